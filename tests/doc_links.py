#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every relative link of the project's Markdown pages (the README, doc/,
tools/) reaches a file that exists and, when it names a section, a heading
of that file, so that text moved between pages leaves no link behind.

Usage: tests/doc_links.py [SOURCE_DIR]
"""

import glob
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")


def anchors(path):
    """The section anchors of a Markdown file, as a Markdown renderer makes them."""
    found, fenced = set(), False
    with open(path, encoding="utf-8") as page:
        for line in page:
            if line.startswith("```"):
                fenced = not fenced
            elif not fenced and line.startswith("#"):
                title = line.lstrip("#").strip().lower()
                found.add(re.sub(r"[^\w\- ]", "", title).replace(" ", "-"))
    return found


def links(path):
    fenced = False
    with open(path, encoding="utf-8") as page:
        for number, line in enumerate(page, 1):
            if line.startswith("```"):
                fenced = not fenced
            elif not fenced:
                for target in LINK.findall(re.sub(r"`[^`]*`", "", line)):
                    yield number, target


def main():
    pages = [os.path.join(ROOT, "README.md")]
    for pattern in ("doc/*.md", "tools/README.md", "tools/*/README.md"):
        pages += sorted(glob.glob(os.path.join(ROOT, pattern)))
    faults, count = [], 0
    for page in pages:
        for number, target in links(page):
            if re.match(r"[a-z]+:", target):
                continue  # an address outside the project
            count += 1
            file, _, section = target.partition("#")
            dest = os.path.normpath(os.path.join(os.path.dirname(page), file)) if file else page
            where = f"{os.path.relpath(page, ROOT)}:{number}: {target}"
            if not os.path.exists(dest):
                faults.append(f"{where}: no such file")
            elif section and (not dest.endswith(".md") or section not in anchors(dest)):
                faults.append(f"{where}: no such section")
    for fault in faults:
        print(fault)
    print(f"{count} links in {len(pages)} pages, {len(faults)} broken")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
