#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Time from "stop" to "bestmove", and from "isready" to "readyok" during a
search, with a given number of threads.

Usage: tools/stop_latency.py [--threads 8] [--runs 10] [--ms 500] [ENGINE]
Prints the median and the largest of each, in milliseconds.
"""
import argparse
import statistics
import subprocess
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--ms", type=int, default=500)
    parser.add_argument("engine", nargs="?", default="build/troskav")
    args = parser.parse_args()
    proc = subprocess.Popen([args.engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def send(line):
        proc.stdin.write(line + "\n")
        proc.stdin.flush()

    def wait_for(prefix):
        for line in proc.stdout:
            if line.startswith(prefix):
                return
        raise SystemExit("engine ended")

    send(f"setoption name Threads value {args.threads}")
    send("isready")
    wait_for("readyok")
    stops, readies = [], []
    for _ in range(args.runs):
        send("position startpos")
        send("go infinite")
        time.sleep(args.ms / 1000)
        t = time.monotonic()
        send("isready")
        wait_for("readyok")
        readies.append((time.monotonic() - t) * 1000)
        t = time.monotonic()
        send("stop")
        wait_for("bestmove")
        stops.append((time.monotonic() - t) * 1000)
    send("quit")
    proc.wait()
    print(f"threads {args.threads}, {args.runs} runs: stop to bestmove median {statistics.median(stops):.2f} ms, "
          f"max {max(stops):.2f} ms; isready to readyok median {statistics.median(readies):.2f} ms, "
          f"max {max(readies):.2f} ms")


if __name__ == "__main__":
    main()
