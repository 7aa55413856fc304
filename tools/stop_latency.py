#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Time from "stop" to "bestmove", and from "isready" to "readyok" during a
search, with a given number of threads.

Usage: tools/stop_latency.py [--threads 8] [--runs 10] [--ms 500] [ENGINE]
Prints the median and the largest of each, in milliseconds.
"""
import argparse
import statistics
import time

import uci


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--ms", type=int, default=500)
    parser.add_argument("engine", nargs="?", default="build/troskav")
    args = parser.parse_args()
    engine = uci.Engine(args.engine, options={"Threads": args.threads})
    stops, readies = [], []
    for _ in range(args.runs):
        engine.send("position startpos", "go infinite")
        time.sleep(args.ms / 1000)
        engine.drain()
        t = time.monotonic()
        engine.isready()
        readies.append((time.monotonic() - t) * 1000)
        engine.drain()
        t = time.monotonic()
        engine.send("stop")
        engine.wait_for("bestmove", 60)
        stops.append((time.monotonic() - t) * 1000)
    engine.quit()
    print(f"threads {args.threads}, {args.runs} runs: stop to bestmove median {statistics.median(stops):.2f} ms, "
          f"max {max(stops):.2f} ms; isready to readyok median {statistics.median(readies):.2f} ms, "
          f"max {max(readies):.2f} ms")


if __name__ == "__main__":
    main()
