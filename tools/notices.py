#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Copies a library's copyright notices out of the machine-readable copyright
file Debian installs for its package (/usr/share/doc/PACKAGE/copyright).

    tools/notices.py FILE --files PATTERN... [--exclude PATTERN...] [--as PATHS]

Prints the file's paragraphs whose Files field names one of the PATTERNs (an
exact entry, or a folder prefix ending in "/") and none of the excluded ones,
then the stand-alone License paragraphs that they name without giving the
text. --as replaces the Files field of the printed paragraphs (for a
copyright file that describes where the library sits in another tree). Fails
when no paragraph matches, so that a changed file is not shipped empty."""

import argparse
import sys


def paragraphs(text):
    block = []
    for line in text.splitlines():
        if line.strip():
            block.append(line)
        elif block:
            yield block
            block = []
    if block:
        yield block


def fields(block):
    """The paragraph's fields: name -> (first line value, continuation lines)."""
    result = {}
    name = None
    for line in block:
        if line[0] in " \t" and name:
            result[name][1].append(line)
        else:
            name, _, value = line.partition(":")
            name = name.strip().lower()
            result[name] = (value.strip(), [])
    return result


def matches(entry, patterns):
    return any(entry == p or (p.endswith("/") and entry.startswith(p)) for p in patterns)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("file")
    parser.add_argument("--files", nargs="+", required=True)
    parser.add_argument("--exclude", nargs="*", default=[])
    parser.add_argument("--as", dest="rename")
    args = parser.parse_args()
    with open(args.file, encoding="utf-8") as f:
        blocks = list(paragraphs(f.read()))

    chosen, needed, standalone = [], [], {}
    for block in blocks:
        info = fields(block)
        if "files" in info:
            value, more = info["files"]
            entries = value.split() + [w for line in more for w in line.split()]
            if any(matches(e, args.files) for e in entries) and not any(matches(e, args.exclude) for e in entries):
                chosen.append(block)
                licence, text = info.get("license", ("", []))
                if licence and not text:
                    needed.append(licence)
        elif "license" in info and "format" not in info:
            standalone[info["license"][0]] = block
    if not chosen:
        sys.exit(f"{args.file}: no paragraph for {' '.join(args.files)}")

    out = []
    for block in chosen:
        if args.rename:
            # The Files field goes with its continuation lines.
            start = block.index(next(l for l in block if l.lower().startswith("files:")))
            end = start + 1
            while end < len(block) and block[end][0] in " \t":
                end += 1
            block = block[:start] + [f"Files: {args.rename}"] + block[end:]
        out.append("\n".join(block))
    for licence in dict.fromkeys(needed):
        if licence not in standalone:
            sys.exit(f"{args.file}: the licence {licence} has no text")
        out.append("\n".join(standalone[licence]))
    print("\n\n".join(out))


if __name__ == "__main__":
    main()
