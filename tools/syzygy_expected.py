#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints the expected rows of tests/search/syzygy_test.cpp for a list of FENs.

Runs Debian's `fathom` command (package `fathom`) on each FEN given on the
command line or on standard input, one a line, with the project's test tables,
and prints a C++ initialiser per position: FEN, the root's WDL and DTZ, and the
winning, drawing and losing moves as fathom lists them. The tests keep these
rows as data and never run fathom themselves.

    tools/syzygy_expected.py [--path DIR] [FEN ...]
"""
import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--path", default=os.path.join(HERE, "..", "tests", "data", "syzygy"))
    parser.add_argument("--fathom", default="/usr/games/fathom")
    parser.add_argument("fens", nargs="*")
    args = parser.parse_args()
    fens = args.fens or [line.strip() for line in sys.stdin if line.strip()]
    for fen in fens:
        out = subprocess.run([args.fathom, "--path=" + os.path.abspath(args.path), fen],
                             capture_output=True, text=True).stdout
        tags = dict(re.findall(r'^\[(\w+) "([^"]*)"\]', out, re.M))
        if "WDL" not in tags:
            print(f"// {fen}: fathom cannot probe it", file=sys.stderr)
            continue
        print('    {"%s", "%s", %s, "%s", "%s", "%s"},' % (
            fen, tags["WDL"], tags["DTZ"], tags["WinningMoves"], tags["DrawingMoves"], tags["LosingMoves"]))


if __name__ == "__main__":
    main()
