#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every relative link of the project's Markdown pages (the README, doc/,
tools/) reaches a file that exists and, when it names a section, a heading
of that file, so that text moved between pages leaves no link behind.

The same holds inside the release's archives: the README that
tools/release_readme.py writes for them, and the doc/ pages they carry
beside it, link only to one another.

Usage: tests/doc_links.py [SOURCE_DIR]
"""

import glob
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")
sys.path.insert(0, os.path.join(ROOT, "tools"))
import release_readme  # noqa: E402


def read(path):
    with open(path, encoding="utf-8") as page:
        return page.read()


def anchors(text):
    """The section anchors of a Markdown text, as a Markdown renderer makes them."""
    found, fenced = set(), False
    for line in text.splitlines():
        if line.startswith("```"):
            fenced = not fenced
        elif not fenced and line.startswith("#"):
            title = line.lstrip("#").strip().lower()
            found.add(re.sub(r"[^\w\- ]", "", title).replace(" ", "-"))
    return found


def links(text):
    fenced = False
    for number, line in enumerate(text.splitlines(), 1):
        if line.startswith("```"):
            fenced = not fenced
        elif not fenced:
            for target in LINK.findall(re.sub(r"`[^`]*`", "", line)):
                yield number, target


def check(pages, where):
    """The broken links of PAGES, a map from each page's path (relative to
    the top of its tree) to its text, of which only these pages exist in the
    tree but for the files that WHERE holds on disk (None: none), and the
    number of links checked."""
    faults, count = [], 0
    for page, text in pages.items():
        for number, target in links(text):
            if re.match(r"[a-z]+:", target):
                continue  # an address outside the project
            count += 1
            file, _, section = target.partition("#")
            dest = os.path.normpath(os.path.join(os.path.dirname(page), file)) if file else page
            at = f"{page}:{number}: {target}"
            if dest in pages:
                content = pages[dest]
            elif where and os.path.exists(os.path.join(where, dest)):
                content = read(os.path.join(where, dest)) if dest.endswith(".md") else None
            else:
                faults.append(f"{at}: no such file")
                continue
            if section and (content is None or section not in anchors(content)):
                faults.append(f"{at}: no such section")
    return faults, count


def main():
    paths = [os.path.join(ROOT, "README.md")]
    for pattern in ("doc/*.md", "tools/README.md", "tools/*/README.md"):
        paths += sorted(glob.glob(os.path.join(ROOT, pattern)))
    source = {os.path.relpath(p, ROOT): read(p) for p in paths}
    faults, count = check(source, ROOT)
    # The archive's tree: its README and the doc/ pages it carries, nothing else.
    readme = release_readme.release_readme(ROOT)
    archive = {"README.md": readme}
    archive.update({doc: read(os.path.join(ROOT, doc)) for doc in release_readme.shipped_docs(readme)})
    more, number = check(archive, None)
    faults += [f"archive {fault}" for fault in more]
    for fault in faults:
        print(fault)
    print(f"{count} links in {len(source)} pages and {number} in the archive's {len(archive)}, {len(faults)} broken")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
