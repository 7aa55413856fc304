#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What MultiPV costs: nodes per second and the depth reached by one engine
at MultiPV 1 and at MultiPV N on the same positions with the same time.

Usage: tools/multipv_cost.py [--ms 1000] [--lines 4] [--count 10]
                             [--positions tools/nps_positions.fen] [ENGINE]
ENGINE defaults to build/troskav. Prints, per position, nps and completed
depth at both settings, then the medians and the speed ratio.
"""
import argparse
import statistics

from uci import search_once


def search(command, fen, ms, lines):
    result = search_once(command, f"go movetime {ms}", f"fen {fen}", {"MultiPV": lines})
    # The best line (the only one at MultiPV 1) carries the completed depth.
    best = [i for i in result.infos if "pv" in i and "nps" in i and i.get("multipv", 1) == 1]
    return (best[-1]["nps"], best[-1]["depth"]) if best else (0, 0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ms", type=int, default=1000)
    parser.add_argument("--lines", type=int, default=4)
    parser.add_argument("--count", type=int, default=10)
    parser.add_argument("--positions", default="tools/nps_positions.fen")
    parser.add_argument("engine", nargs="?", default="build/troskav")
    args = parser.parse_args()
    fens = [l.strip() for l in open(args.positions) if l.strip() and not l.startswith("#")][: args.count]
    rows = []
    print(f"{'#':>3} {'nps MultiPV 1':>14} {'depth':>5} {'nps MultiPV ' + str(args.lines):>14} {'depth':>5}")
    for i, fen in enumerate(fens, 1):
        one = search(args.engine, fen, args.ms, 1)
        many = search(args.engine, fen, args.ms, args.lines)
        rows.append((one, many))
        print(f"{i:>3} {one[0]:>14} {one[1]:>5} {many[0]:>14} {many[1]:>5}", flush=True)
    nps1 = statistics.median(r[0][0] for r in rows)
    npsn = statistics.median(r[1][0] for r in rows)
    d1 = statistics.median(r[0][1] for r in rows)
    dn = statistics.median(r[1][1] for r in rows)
    print(f"median {nps1:>10.0f} {d1:>5} {npsn:>14.0f} {dn:>5}   speed ratio {npsn / nps1:.3f}, "
          f"depth {dn - d1:+}")


if __name__ == "__main__":
    main()
