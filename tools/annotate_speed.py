#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints how fast troskav-annotate works on 1, 2, 4 ... engines: positions
per second, games per hour, and the speed-up over one engine with its share
of linear, on the same games at the same effort.

Usage: tools/annotate_speed.py [--jobs 1,2,4,N] [--games 16] [--nodes 600000]
                               [--annotate web/annotate/cli.js] [--engine build/troskav]

The games are the openings of tools/nps_positions.fen played out for a few
moves, so each run reviews the same positions. Run it on an idle machine:
every engine wants a core of its own.
"""
import argparse
import os
import subprocess
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(here)


def collection(count):
    """`count` short games: each of the first moves of a standard opening."""
    lines = ["1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O",
             "1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 5. e3 O-O 6. Nf3 h6 7. Bh4 b6 8. cxd5 Nxd5",
             "1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 6. Be3 e5 7. Nb3 Be6 8. f3 Be7",
             "1. c4 e5 2. Nc3 Nf6 3. g3 d5 4. cxd5 Nxd5 5. Bg2 Nb6 6. Nf3 Nc6 7. O-O Be7 8. d3 O-O"]
    return "".join(f'[Event "Speed {i + 1}"]\n[Result "*"]\n\n{lines[i % len(lines)]} *\n\n' for i in range(count))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    cores = os.cpu_count() or 1
    ap.add_argument("--jobs", default=",".join(str(j) for j in sorted({1, 2, 4, cores}) if j <= cores))
    ap.add_argument("--games", type=int, default=16)
    ap.add_argument("--nodes", type=int, default=600000)
    ap.add_argument("--annotate", default=os.path.join(root, "web", "annotate", "cli.js"))
    ap.add_argument("--engine", default=os.path.join(root, "build", "troskav"))
    args = ap.parse_args()
    text = collection(args.games)
    positions = args.games * 17
    print(f"{args.games} games, {positions} positions, {args.nodes} nodes each, {cores} cores")
    print(f"{'engines':>8} {'seconds':>9} {'positions/s':>12} {'games/hour':>11} {'speed-up':>9} {'of linear':>10}")
    base = None
    for jobs in [int(j) for j in args.jobs.split(",")]:
        command = ["node", args.annotate, "--engine", args.engine, "--nodes", str(args.nodes), "-q", "-j", str(jobs)]
        started = time.monotonic()
        subprocess.run(command, input=text, text=True, stdout=subprocess.DEVNULL, check=True)
        seconds = time.monotonic() - started
        rate = positions / seconds
        base = base or rate
        print(f"{jobs:>8} {seconds:>9.1f} {rate:>12.1f} {args.games * 3600 / seconds:>11.0f} {rate / base:>9.2f} {rate / base / jobs:>10.2f}",
              flush=True)


if __name__ == "__main__":
    sys.exit(main())
