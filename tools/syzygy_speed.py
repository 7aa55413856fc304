#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Nodes per second and tablebase hits of the engine on endings of 5 to 8
pieces, each searched for the same time without and with tablebases.

Usage: tools/syzygy_speed.py [--ms 2000] [--path tests/data/syzygy]
                             [--threads 1] [ENGINE]
ENGINE defaults to build/troskav. Prints, per position, nodes, nps and tbhits
of both searches, then the totals.
"""
import argparse

from uci import search_once

POSITIONS = [
    ("KRPvKR", "8/8/4k3/8/3PK3/8/6R1/2r5 w - - 0 1"),
    ("KQPvKR", "8/8/2k5/3p4/8/4K3/3R4/7q b - - 0 1"),
    ("KBNPvK", "8/8/8/4k3/8/2P5/8/2B1K1N1 w - - 0 1"),
    ("KRPvKRP", "8/5k2/8/3p4/3P4/2K5/4R3/6r1 w - - 0 1"),
    ("KNPvKBP", "8/8/4k3/2p5/2P1N3/3K4/6b1/8 w - - 0 1"),
    ("KQRvKQ", "8/2q5/3k4/8/8/3K1Q2/8/3R4 w - - 0 1"),
    ("KBPvKNP", "8/8/1p2k3/2n5/8/1P2K3/3B4/8 b - - 0 1"),
    ("KRPPvKPP", "6k1/5pp1/8/8/8/8/5PP1/R5K1 w - - 0 1"),
    ("KPPPvKPPP", "8/5kpp/8/8/8/8/5PPP/6K1 w - - 0 1"),
]


def search(engine, fen, ms, options):
    infos = [i for i in search_once(engine, f"go movetime {ms}", f"fen {fen}", options).infos if "nodes" in i]
    last = infos[-1] if infos else {}
    return last.get("nodes", 0), last.get("nps", 0), last.get("tbhits", 0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ms", type=int, default=2000)
    parser.add_argument("--path", default="tests/data/syzygy")
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("engine", nargs="?", default="build/troskav")
    args = parser.parse_args()
    base = [("Hash", 64)] + ([("Threads", args.threads)] if args.threads > 1 else [])
    print(f"{'ending':10} {'nodes':>10} {'nps':>9}   {'nodes tb':>10} {'nps tb':>9} {'tbhits':>9}")
    totals = [0, 0, 0, 0, 0]
    for name, fen in POSITIONS:
        n0, s0, _ = search(args.engine, fen, args.ms, base)
        n1, s1, h1 = search(args.engine, fen, args.ms, base + [("SyzygyPath", args.path)])
        print(f"{name:10} {n0:>10} {s0:>9}   {n1:>10} {s1:>9} {h1:>9}")
        for i, v in enumerate((n0, s0, n1, s1, h1)):
            totals[i] += v
    k = len(POSITIONS)
    print(f"{'total':10} {totals[0]:>10} {totals[1] // k:>9}   {totals[2]:>10} {totals[3] // k:>9} {totals[4]:>9}"
          "   (nps: mean per position)")


if __name__ == "__main__":
    main()
