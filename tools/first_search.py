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
import subprocess
import time


class Engine:
    def __init__(self, command):
        self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def wait_for(self, prefix, seen=None):
        for line in self.proc.stdout:
            if seen is not None:
                seen.append(line)
            if line.startswith(prefix):
                return line
        raise RuntimeError("the engine ended before " + prefix)

    def quit(self):
        self.send("quit")
        self.proc.wait(timeout=30)


def search(engine, movetime):
    """One `go movetime` from the start position: (wall ms, nodes)."""
    engine.send("position startpos")
    seen = []
    start = time.monotonic()
    engine.send(f"go movetime {movetime}")
    engine.wait_for("bestmove", seen)
    wall = (time.monotonic() - start) * 1000
    nodes = 0
    for line in seen:
        words = line.split()
        if "nodes" in words:
            nodes = int(words[words.index("nodes") + 1])
    return wall, nodes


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
            engine = Engine([args.engine])
            engine.send("uci")
            engine.wait_for("uciok")
            engine.send(f"setoption name Hash value {megabytes}")
            engine.send(f"setoption name Threads value {threads}")
            engine.send("isready")
            engine.wait_for("readyok")
            ready = (time.monotonic() - start) * 1000
            runs = [search(engine, args.movetime), search(engine, args.movetime)]
            engine.send("ucinewgame")
            engine.send("isready")
            engine.wait_for("readyok")
            runs.append(search(engine, args.movetime))
            engine.quit()
            cells = " ".join(f"{wall:6.0f} ms {nodes:>7}" for wall, nodes in runs)
            print(f"{megabytes:>5} {threads:>7} {ready:>9.0f}   {cells}")


if __name__ == "__main__":
    main()
