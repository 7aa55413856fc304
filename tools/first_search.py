#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""First-search latency: how long a fresh engine takes to get ready after
its options, and how long its first searches take and how far they get.

For each Hash size and thread count it starts the engine, sends the options
and "isready" (timed: "uci" to "readyok"), then plays `go movetime T` twice,
"ucinewgame" with "isready", and once more, each from the start position,
and prints the wall time from "go" to "bestmove" and the nodes searched.

Usage: tools/first_search.py [--engine build/troskav] [--hash 64,1024,2048]
                             [--threads 1,8] [--movetime 100]
"""
import argparse
import time

import uci


def search(engine, movetime):
    """One `go movetime` from the start position: (wall ms, nodes)."""
    engine.send("position startpos")
    result = engine.search(f"go movetime {movetime}")
    return result.wall_ms, result.last("nodes")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--engine", default="build/troskav")
    parser.add_argument("--hash", default="64,1024,2048")
    parser.add_argument("--threads", default="1,8")
    parser.add_argument("--movetime", type=int, default=100)
    args = parser.parse_args()
    print(f"{'Hash':>5} {'Threads':>7} {'ready ms':>9}   {'first':>16} {'second':>16} {'new game':>16}")
    for threads in (int(t) for t in args.threads.split(",")):
        for megabytes in (int(h) for h in args.hash.split(",")):
            start = time.monotonic()
            engine = uci.Engine(args.engine, options={"Hash": megabytes, "Threads": threads})
            ready = (time.monotonic() - start) * 1000
            runs = [search(engine, args.movetime), search(engine, args.movetime)]
            engine.send("ucinewgame")
            engine.isready()
            runs.append(search(engine, args.movetime))
            engine.quit()
            cells = " ".join(f"{wall:6.0f} ms {nodes:>7}" for wall, nodes in runs)
            print(f"{megabytes:>5} {threads:>7} {ready:>9.0f}   {cells}")


if __name__ == "__main__":
    main()
