#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What extra search threads are worth: a match of the engine at one thread
count against itself (or another build) at another, the time to a fixed
depth and the nodes per second at several thread counts.

Usage:
  tools/thread_gain.py match [--threads 4] [--against 1] [--tc 3+0.03]
                             [--games 100] [--concurrency 2] [--hash 32]
                             [--openings tools/match/openings100.txt]
                             [--other ENGINE] [--tc2 TC] [--pgn FILE] [ENGINE]
  tools/thread_gain.py depth [--depth 15] [--threads 1,4,8] [--hash 64]
                             [--positions tools/nps_positions.fen] [ENGINE]
  tools/thread_gain.py nps [--ms 1000] [--threads 1,2,4,8] [--hash 64]
                           [--positions tools/nps_positions.fen] [ENGINE]
  tools/thread_gain.py pool PGN [PGN ...]

ENGINE defaults to build/troskav; --other (default: ENGINE) plays at
--against threads, on the clock --tc2 when given (time odds: one thread on
four times the clock shows what the four threads' nodes could be worth). "match" prints the match tool's summary (score and Elo
with its 95% interval) and the machine's load before and after, since a
loaded machine gives a many-thread engine fewer cores than it asks for.
"depth" prints, per thread count, the mean wall time to "bestmove" of
"go depth N" from a new game over the positions, and its ratio to the first
count's.
"nps" prints, per thread count, the nodes per second of "go movetime" from
a new game (the last info line's nodes over its time), the median and the
mean over the positions, the median's ratio to the first count's and that
ratio per thread.
"pool" reads the PGN files of "match --pgn" runs and prints, for each and
for all of them together, engine 1's wins, draws and losses, its Elo with
the 95% interval from the trinomial variance, and each engine's mean
seconds per move from the move comments: runs of one build spread more
than a single run's interval says, so a verdict should rest on several,
and a thread count that spends less of its clock shows up here.
"""
import argparse
import os
import statistics
import subprocess
import sys

import uci
from game_results import elo_interval, read_pgn


def load():
    return " ".join(f"{x:.1f}" for x in os.getloadavg())


def match(args):
    other = args.other or args.engine
    command = [args.match_tool, "--engine", args.engine, "--engine", other,
               "--option1", f"Threads={args.threads}", "--option2", f"Threads={args.against}",
               "--option", f"Hash={args.hash}", "--openings", args.openings, "--games", str(args.games),
               "--tc", args.tc, "--concurrency", str(args.concurrency)]
    if args.tc2:
        command += ["--tc2", args.tc2]
    if args.pgn:
        command += ["--pgn", args.pgn]
    print(f"{args.threads} threads ({args.engine}) against {args.against} ({other}), {args.games} games at "
          f"{args.tc}{' (the other at ' + args.tc2 + ')' if args.tc2 else ''}, {args.concurrency} at once; load before: {load()}", flush=True)
    result = subprocess.run(command, stdout=subprocess.PIPE, text=True)
    games = [l for l in result.stdout.splitlines() if l.startswith("Game ")]
    summary = [l for l in result.stdout.splitlines() if l and not l.startswith("Game ")]
    print(f"{len(games)} games played; load after: {load()}")
    if games and "score" in games[-1]:
        print(f"engine 1 (the first thread count) score {games[-1].split('score')[-1].strip()}")
    print("\n".join(summary))
    return result.returncode


def searches(args, go):
    """The positions and thread counts of the arguments, and a function that
    searches one position with `go` from a new game in a fresh engine."""
    fens = [l.strip() for l in open(args.positions) if l.strip() and not l.startswith("#")]
    counts = [int(t) for t in args.threads.split(",")]

    def search(fen, threads):
        with uci.Engine(args.engine, options={"Threads": threads, "Hash": args.hash}) as engine:
            engine.send("ucinewgame")
            return engine.search(go, f"fen {fen}")

    return fens, counts, search


def depth(args):
    fens, counts, search = searches(args, f"go depth {args.depth}")
    print(f"Time to depth {args.depth}, mean wall ms over {len(fens)} positions (load before: {load()})")
    print(f"{'threads':>8} {'mean ms':>10} {'x first':>8}")
    first = None
    for t in counts:
        mean = statistics.mean(search(fen, t).wall_ms for fen in fens)
        first = first or mean
        print(f"{t:>8} {mean:>10.0f} {first / mean:>8.2f}", flush=True)
    print(f"load after: {load()}")
    return 0


def nps(args):
    fens, counts, search = searches(args, f"go movetime {args.ms}")
    speeds = {t: [] for t in counts}
    both = lambda info: "nodes" in info and "time" in info  # noqa: E731
    for fen in fens:
        for t in counts:
            result = search(fen, t)
            speeds[t].append(result.last("nodes", 0, both) * 1000 // max(result.last("time", 0, both), 1))
    base = statistics.median(speeds[counts[0]])
    print(f"Nodes per second, {len(fens)} positions, {args.ms} ms each (median over positions)")
    print(f"{'threads':>8} {'median nps':>12} {'mean nps':>12} {'x 1 thread':>10} {'per thread':>10}")
    for t in counts:
        med = statistics.median(speeds[t])
        mean = sum(speeds[t]) // len(speeds[t])
        print(f"{t:>8} {int(med):>12} {mean:>12} {med / base:>10.2f} {med / base / t:>10.2f}")
    return 0


def read_games(path):
    """Per finished game: engine 1's result (1, 0.5, 0) and the seconds each
    engine spent on its moves. The match tool names engine 1 "... (1)"."""
    games = []
    for game in read_pgn(path):
        if game.finished():
            first_white = game.tags.get("White", "").endswith("(1)")
            games.append((game.score(first_white), {1: game.seconds(first_white), 2: game.seconds(not first_white)}))
    return games


def summary(games):
    n = len(games)
    w = sum(1 for s, _ in games if s == 1.0)
    d = sum(1 for s, _ in games if s == 0.5)
    p = (w + d / 2) / n
    elo, low, high = elo_interval(w, d, n - w - d)
    times = {e: [t for _, spent in games for t in spent[e]] for e in (1, 2)}
    mean = {e: statistics.mean(times[e]) if times[e] else 0 for e in (1, 2)}
    return (f"{n:>6} {w:>5}-{d}-{n - w - d:<5} {100 * p:5.1f}% {elo:+6.0f} [{low:+.0f}, {high:+.0f}]   "
            f"{mean[1]:.3f} {mean[2]:.3f}")


def pool(args):
    print(f"{'games':>6} {'W-D-L':<11} {'score':>6} {'Elo':>6} [95%]          s/move: engine 1, 2")
    everything = []
    for path in args.pgn:
        games = read_games(path)
        if games:
            print(f"{summary(games)}   {path}")
        everything += games
    if not everything:
        print("no finished games")
        return 1
    if len(args.pgn) > 1:
        print(f"{summary(everything)}   all together")
    return 0


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="mode", required=True)
    m = sub.add_parser("match")
    m.add_argument("--threads", type=int, default=4)
    m.add_argument("--against", type=int, default=1)
    m.add_argument("--tc", default="3+0.03")
    m.add_argument("--games", type=int, default=100)
    m.add_argument("--concurrency", type=int, default=2)
    m.add_argument("--hash", type=int, default=32)
    m.add_argument("--openings", default="tools/match/openings100.txt")
    m.add_argument("--other")
    m.add_argument("--tc2")
    m.add_argument("--pgn")
    m.add_argument("--match-tool", default="build/troskav_match")
    m.add_argument("engine", nargs="?", default="build/troskav")
    # The searches over the positions at each thread count.
    for mode, limit, default, threads in (("depth", "--depth", 15, "1,4,8"), ("nps", "--ms", 1000, "1,2,4,8")):
        s = sub.add_parser(mode)
        s.add_argument(limit, type=int, default=default)
        s.add_argument("--threads", default=threads)
        s.add_argument("--hash", type=int, default=64)
        s.add_argument("--positions", default="tools/nps_positions.fen")
        s.add_argument("engine", nargs="?", default="build/troskav")
    p = sub.add_parser("pool")
    p.add_argument("pgn", nargs="+")
    args = parser.parse_args()
    sys.exit({"match": match, "depth": depth, "nps": nps, "pool": pool}[args.mode](args))


if __name__ == "__main__":
    main()
