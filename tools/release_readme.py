#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the README of the release's archives and Debian package from
packaging/release-README.md: its version (@VERSION@, and the Debian
package's @DEBVERSION@ from packaging/changelog) and bench count filled in, and each
line "@SECTION Title@" replaced by the body of the project README's section
of that title, so that what both say (front ends, options) is written once.

    tools/release_readme.py [--docs] [SOURCE_DIR]

Prints the README, or with --docs the doc/ pages it links to (one a line),
which the archives carry beside it.
"""

import os
import re
import sys

TEMPLATE = os.path.join("packaging", "release-README.md")
SECTION = re.compile(r"^@SECTION (.+)@$")
HEADING = re.compile(r"^(#+) (.+)$")
DOC_LINK = re.compile(r"\]\((doc/[A-Za-z]+\.md)")


def section(readme, title):
    """The lines of README.md's section TITLE, up to its next heading."""
    body, inside, fenced = [], False, False
    for line in readme:
        if line.startswith("```"):
            fenced = not fenced
        heading = None if fenced else HEADING.match(line)
        if heading and inside:
            break
        if heading and heading.group(2) == title:
            inside = True
        elif inside:
            body.append(line)
    if not inside:
        raise SystemExit(f"release_readme: README.md has no section '{title}'")
    while body and not body[0].strip():
        body.pop(0)
    while body and not body[-1].strip():
        body.pop()
    return body


def release_readme(root):
    """The text of the release's README."""
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        readme = f.read().splitlines()
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        version = re.search(r"^project\(troskav VERSION ([0-9.]+)", f.read(), re.M).group(1)
    with open(os.path.join(root, "packaging", "changelog"), encoding="utf-8") as f:
        debversion = re.match(r"troskav \(([^)]+)\)", f.readline()).group(1)
    with open(os.path.join(root, "tests", "bench_nodes.txt"), encoding="utf-8") as f:
        bench = f.readline().strip()
    out = []
    with open(os.path.join(root, TEMPLATE), encoding="utf-8") as f:
        for line in f.read().splitlines():
            wanted = SECTION.match(line)
            if wanted:
                out += section(readme, wanted.group(1))
            else:
                for marker, value in (("@VERSION@", version), ("@DEBVERSION@", debversion), ("@BENCH@", bench)):
                    line = line.replace(marker, value)
                out.append(line)
    text = "\n".join(out) + "\n"
    left = re.search(r"@[A-Z]+@|@SECTION", text)
    if left:
        raise SystemExit(f"release_readme: {TEMPLATE} has an unknown marker {left.group(0)}")
    return text


def shipped_docs(text):
    """The doc/ pages a README links to, in order."""
    return sorted(set(DOC_LINK.findall(text)))


def main():
    args = sys.argv[1:]
    docs = "--docs" in args
    args = [a for a in args if a != "--docs"]
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), ".."))
    text = release_readme(root)
    sys.stdout.write("".join(p + "\n" for p in shipped_docs(text)) if docs else text)


if __name__ == "__main__":
    main()
