#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Nodes per second of two UCI engines, side by side, on the same positions
and the same time per position, one thread each.

Usage: tools/nps_compare.py [--ms 1000] [--positions tools/nps_positions.fen]
                            [ENGINE [OTHER]]
ENGINE defaults to build/troskav, OTHER to /usr/games/glaurung. Prints the
speed of each engine per position, both medians and their ratio.
"""
import argparse
import statistics
import sys

from uci import search_once


def search_nps(command, fen, ms, options):
    return search_once(command, f"go movetime {ms}", f"fen {fen}", options).last("nps")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ms", type=int, default=1000)
    parser.add_argument("--positions", default="tools/nps_positions.fen")
    parser.add_argument("engine", nargs="?", default="build/troskav")
    parser.add_argument("other", nargs="?", default="/usr/games/glaurung")
    args = parser.parse_args()
    fens = [l.strip() for l in open(args.positions) if l.strip() and not l.startswith("#")]
    ours, theirs = [], []
    for i, fen in enumerate(fens, 1):
        a = search_nps(args.engine, fen, args.ms, [])
        b = search_nps(args.other, fen, args.ms, [("Threads", 1)])
        ours.append(a)
        theirs.append(b)
        print(f"{i:2d} {a:>10} {b:>10} {a / b if b else 0:6.2f}  {fen}", flush=True)
    ma, mb = statistics.median(ours), statistics.median(theirs)
    print(f"median nps: {args.engine} {ma:.0f}, {args.other} {mb:.0f}, ratio {ma / mb:.2f}")


if __name__ == "__main__":
    sys.exit(main())
