#!/usr/bin/env python3
"""Calibration of UCI_Elo: matches of the engine at UCI_LimitStrength true,
UCI_Elo N against a reference engine at the same setting, N over a list of
levels, and one table of the results.

Usage: tools/strength_calibration.py [--levels 1400,1800,...] [--games 40]
           [--tc 10+0.1] [--concurrency 2] [--parallel 2]
           [--reference /usr/games/stockfish] [--engine build/troskav]
           [--match build/troskav_match] [--openings tools/match/openings100.txt]
           [--pgn-dir DIR]

A level is well calibrated when it scores about 50% against the reference at
the same rating. Each level is one run of the match tool (openings played
twice, colours swapped); --parallel levels run at once, each with
--concurrency games at once. The table gives, per level: games, wins, draws
and losses of the engine, its score, the Elo difference to the reference
with its 95% error, and the engine's faults (time losses, illegal moves,
crashes). The last line says whether the levels rise monotonically, judged by
the reference rating plus the difference.
"""
import argparse
import math
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

SUMMARY = re.compile(r"Games: (\d+)\s+engine 1: wins (\d+), draws (\d+), losses (\d+)")
FAULTS = re.compile(r"Faults of engine 1 .*: illegal moves (\d+), time losses (\d+) \(hangs (\d+)\), crashes (\d+)")


def elo_of(score):
    """Elo difference of a score fraction under the logistic model."""
    if score <= 0:
        return -math.inf
    if score >= 1:
        return math.inf
    return -400.0 * math.log10(1.0 / score - 1.0)


def elo_with_error(wins, draws, losses):
    """The difference and the half width of its 95% interval (from the
    variance of one game's score)."""
    n = wins + draws + losses
    s = (wins + 0.5 * draws) / n
    var = (wins * (1 - s) ** 2 + draws * (0.5 - s) ** 2 + losses * s ** 2) / n
    se = math.sqrt(var / n)
    lo, hi = elo_of(max(s - 1.96 * se, 1e-6)), elo_of(min(s + 1.96 * se, 1 - 1e-6))
    return elo_of(s), (hi - lo) / 2


def match_command(args, level, pgn):
    cmd = [args.match, "--engine", args.engine, "--engine", args.reference,
           "--option", "Hash=16", "--option", "Threads=1",
           "--option", "UCI_LimitStrength=true", "--option", f"UCI_Elo={level}",
           "--openings", args.openings, "--games", str(args.games), "--tc", args.tc,
           "--concurrency", str(args.concurrency)]
    if pgn:
        cmd += ["--pgn", pgn]
    return cmd


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--levels", default="1400,1700,2000,2300,2600,2850")
    ap.add_argument("--games", type=int, default=40)
    ap.add_argument("--tc", default="10+0.1")
    ap.add_argument("--concurrency", type=int, default=2)
    ap.add_argument("--parallel", type=int, default=2)
    ap.add_argument("--reference", default="/usr/games/stockfish")
    ap.add_argument("--engine", default=os.path.join(ROOT, "build", "troskav"))
    ap.add_argument("--match", default=os.path.join(ROOT, "build", "troskav_match"))
    ap.add_argument("--openings", default=os.path.join(HERE, "match", "openings100.txt"))
    ap.add_argument("--pgn-dir", default="")
    args = ap.parse_args()
    levels = [int(x) for x in args.levels.split(",") if x]

    results = {}
    pending = list(levels)
    running = []
    while pending or running:
        while pending and len(running) < args.parallel:
            level = pending.pop(0)
            pgn = os.path.join(args.pgn_dir, f"level{level}.pgn") if args.pgn_dir else ""
            proc = subprocess.Popen(match_command(args, level, pgn), stdout=subprocess.PIPE, text=True)
            running.append((level, proc))
        level, proc = running.pop(0)
        out, _ = proc.communicate()
        m, f = SUMMARY.search(out), FAULTS.search(out)
        if not m:
            sys.exit(f"level {level}: the match printed no summary:\n{out}")
        results[level] = [int(x) for x in m.groups()[1:]] + ([int(x) for x in f.groups()] if f else [0, 0, 0, 0])
        w, d, l = results[level][:3]
        print(f"# level {level} done: +{w} ={d} -{l}", file=sys.stderr, flush=True)

    print(f"{'level':>6} {'games':>6} {'W':>4} {'D':>4} {'L':>4} {'score':>7} {'Elo diff':>9} {'error':>7} "
          f"{'faults (time/illegal/crash)':>28}")
    estimates = []
    for level in levels:
        w, d, l, illegal, time_losses, _hangs, crashes = results[level]
        n = w + d + l
        diff, err = elo_with_error(w, d, l)
        estimates.append(level + (diff if math.isfinite(diff) else math.copysign(800, diff)))
        print(f"{level:>6} {n:>6} {w:>4} {d:>4} {l:>4} {100.0 * (w + 0.5 * d) / n:>6.1f}% {diff:>+9.0f} "
              f"{err:>7.0f} {f'{time_losses}/{illegal}/{crashes}':>28}")
    rising = all(a < b for a, b in zip(estimates, estimates[1:]))
    print("estimated ratings: " + ", ".join(f"{e:.0f}" for e in estimates) +
          ("  (monotonic)" if rising else "  (NOT monotonic)"))


if __name__ == "__main__":
    main()
