#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Thread scaling of the engine: nodes per second at several thread counts,
side by side, on the same positions and the same time per position, and the
mean time to reach a fixed depth.

Usage: tools/thread_scaling.py [--ms 1000] [--threads 1,2,4,8] [--depth 16]
                               [--depth-threads 1,4] [--hash 64]
                               [--positions tools/nps_positions.fen] [ENGINE]
ENGINE defaults to build/troskav. Prints a table of nodes per second per
thread count (median over the positions, and the ratio to one thread), then
the mean time to depth for each thread count of --depth-threads. A run of
--depth 0 skips the time-to-depth part.
"""
import argparse
import statistics

import uci


def run(command, fen, go, threads, hash_mb):
    """Searches one position from a new game; returns nodes and ms of the
    last info line, and the wall time to "bestmove"."""
    with uci.Engine(command, options={"Threads": threads, "Hash": hash_mb}) as engine:
        engine.send("ucinewgame")
        result = engine.search(go, f"fen {fen}")
    both = lambda info: "nodes" in info and "time" in info  # noqa: E731
    return result.last("nodes", 0, both), max(result.last("time", 0, both), 1), result.wall_ms


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ms", type=int, default=1000)
    parser.add_argument("--threads", default="1,2,4,8")
    parser.add_argument("--depth", type=int, default=16)
    parser.add_argument("--depth-threads", default="1,4")
    parser.add_argument("--hash", type=int, default=64)
    parser.add_argument("--positions", default="tools/nps_positions.fen")
    parser.add_argument("engine", nargs="?", default="build/troskav")
    args = parser.parse_args()
    fens = [l.strip() for l in open(args.positions) if l.strip() and not l.startswith("#")]
    counts = [int(t) for t in args.threads.split(",")]

    nps = {t: [] for t in counts}
    for fen in fens:
        for t in counts:
            nodes, millis, _ = run(args.engine, fen, f"go movetime {args.ms}", t, args.hash)
            nps[t].append(nodes * 1000 // millis)
    base = statistics.median(nps[counts[0]])
    print(f"Nodes per second, {len(fens)} positions, {args.ms} ms each (median over positions)")
    print(f"{'threads':>8} {'median nps':>12} {'total nps':>12} {'x 1 thread':>10} {'per thread':>10}")
    for t in counts:
        med = statistics.median(nps[t])
        total = sum(nps[t]) // len(nps[t])
        print(f"{t:>8} {int(med):>12} {total:>12} {med / base:>10.2f} {med / base / t:>10.2f}")

    if args.depth > 0:
        print(f"\nTime to depth {args.depth} (mean wall time over {len(fens)} positions)")
        print(f"{'threads':>8} {'mean ms':>10} {'x 1 thread':>10}")
        first = None
        for t in [int(x) for x in args.depth_threads.split(",")]:
            times = [run(args.engine, fen, f"go depth {args.depth}", t, args.hash)[2] for fen in fens]
            mean = statistics.mean(times)
            first = first or mean
            print(f"{t:>8} {mean:>10.0f} {first / mean:>10.2f}")


if __name__ == "__main__":
    main()
