#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Calibration of UCI_Elo: matches of the engine at UCI_LimitStrength true,
UCI_Elo N against a reference engine at the same setting, N over a list of
levels, and one table of the results.

Usage: tools/strength_calibration.py [--levels 1400,1800,...] [--games 40]
           [--tc 10+0.1] [--concurrency 2] [--parallel 2]
           [--reference /usr/games/stockfish] [--engine build/troskav]
           [--match build/troskav_match] [--openings tools/match/openings100.txt]
           [--pgn-dir DIR] [--tally DIR ...] [--full]

A level is well calibrated when it scores about 50% against the reference at
the same rating. Each level is one run of the match tool (openings played
twice, colours swapped); --parallel levels run at once, each with
--concurrency games at once. The table gives, per level: games, wins, draws
and losses of the engine, its score, the Elo difference to the reference
with the half width of its 95% interval (inf when the interval reaches a
score of 0 or 1), and the engine's faults (time losses, illegal moves,
crashes). The last line says whether the levels rise monotonically, judged by
the reference rating plus the difference.

With --tally no game is played: the table counts the games of earlier runs
from the files levelN.pgn in the folders given (their --pgn-dir), so that
runs on different openings add up.

With --full the engine plays at full strength (UCI_LimitStrength false)
against the reference at each level, and the files are fullN.pgn; the last
line gives full strength on the reference's scale from all the games.

Every engine process gets a core of its own: a shared core slows a search,
and a slowed full-strength search loses to a level it would beat. --cores
LIST (e.g. 4-11 or 0,2,4,6) runs the games on those cores only (taskset),
and the tool refuses to start when the engines (two per game, --concurrency
games per level, --parallel levels) outnumber the cores, or when one of the
cores is busy with something else (more than 10% of it over two seconds);
--force plays anyway and says so. Without --cores the games may use every
core, with the same checks on the whole machine.
"""
import argparse
import math
import os
import re
import subprocess
import sys
import time

from game_results import elo_interval, read_pgn

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

SUMMARY = re.compile(r"Games: (\d+)\s+engine 1: wins (\d+), draws (\d+), losses (\d+)")
FAULTS = re.compile(r"Faults of engine 1 .*: illegal moves (\d+), time losses (\d+) \(hangs (\d+)\), crashes (\d+)")


def core_list(text):
    """The cores of a list such as 4-7,9."""
    cores = []
    for part in text.split(","):
        low, _, high = part.partition("-")
        cores += range(int(low), int(high or low) + 1)
    return sorted(set(cores))


def busy_shares(cores, seconds=2.0):
    """The share of each core's time spent on something else over
    `seconds`, from /proc/stat: {core: share}."""
    def sample():
        times = {}
        with open("/proc/stat") as f:
            for line in f:
                m = re.match(r"cpu(\d+) (.*)", line)
                if m:
                    values = [int(x) for x in m.group(2).split()]
                    idle = values[3] + (values[4] if len(values) > 4 else 0)
                    times[int(m.group(1))] = (sum(values), idle)
        return times
    before = sample()
    time.sleep(seconds)
    after = sample()
    shares = {}
    for core in cores:
        total = after[core][0] - before[core][0]
        idle = after[core][1] - before[core][1]
        shares[core] = 1 - idle / total if total else 0.0
    return shares


def check_cores(args):
    """The cores the games run on, after the checks that every engine has
    one of its own and nothing else runs there; exits when a check fails
    without --force."""
    cores = core_list(args.cores) if args.cores else list(range(os.cpu_count() or 1))
    engines = 2 * args.concurrency * (1 if args.tally else args.parallel)
    problems = []
    if engines > len(cores):
        problems.append(f"{engines} engine processes ({args.parallel} levels x {args.concurrency} games x 2) "
                        f"for {len(cores)} cores")
    busy = {c: s for c, s in busy_shares(cores).items() if s > 0.10}
    if busy:
        problems.append("busy cores: " + ", ".join(f"{c} ({100 * s:.0f}%)" for c, s in sorted(busy.items())))
    for p in problems:
        print(f"strength_calibration: {p}{' (--force: playing anyway)' if args.force else ''}", file=sys.stderr)
    if problems and not args.force:
        sys.exit("strength_calibration: every engine needs a core of its own with nothing else running there: "
                 "free the cores, choose others with --cores, or lower --concurrency/--parallel")
    print(f"# {engines} engines on cores {args.cores or 'all'} ({len(cores)})", file=sys.stderr, flush=True)
    return cores


def engine_name(command):
    """The name the engine gives itself (the match tool's PGN uses it)."""
    out = subprocess.run([command], input="uci\nquit\n", capture_output=True, text=True).stdout
    return next(l[8:].strip() for l in out.splitlines() if l.startswith("id name "))


def pgn_name(level, full):
    return f"{'full' if full else 'level'}{level}.pgn"


def tally(folders, level, name, full):
    """Wins, draws, losses of the engine called `name` and its faults
    (illegal moves, time losses, hangs, crashes) in the games of levelN.pgn
    in the folders."""
    totals = [0] * 7
    for folder in folders:
        path = os.path.join(folder, pgn_name(level, full))
        if not os.path.exists(path):
            continue
        for game in read_pgn(path):
            score = game.score(game.tags.get("White") == name)
            if score is None:
                continue
            totals[{1: 0, 0.5: 1, 0: 2}[score]] += 1
            if score == 0:
                fault = {"rules infraction": 3, "time forfeit": 4, "abandoned": 6}.get(game.tags.get("Termination"))
                if fault:
                    totals[fault] += 1
    return totals


def full_strength(games):
    """The rating (most likely, and the 95% interval by the likelihood ratio)
    of one player from its games (reference rating, wins, draws, losses)
    against references of several ratings, on the logistic Elo curve; a draw
    counts as half a win and half a loss."""
    def log_likelihood(rating):
        total = 0.0
        for reference, w, d, l in games:
            p = 1 / (1 + 10 ** ((reference - rating) / 400))
            total += (w + d / 2) * math.log(p) + (l + d / 2) * math.log(1 - p)
        return total
    ratings = range(0, 4001)
    values = [log_likelihood(r) for r in ratings]
    top = max(values)
    inside = [r for r, v in zip(ratings, values) if v > top - 1.92]
    return ratings[values.index(top)], inside[0], inside[-1]


def match_command(args, level, pgn):
    cmd = [args.match, "--engine", args.engine, "--engine", args.reference,
           "--option", "Hash=16", "--option", "Threads=1",
           "--option", "UCI_LimitStrength=true", "--option", f"UCI_Elo={level}",
           "--openings", args.openings, "--games", str(args.games), "--tc", args.tc,
           "--concurrency", str(args.concurrency)]
    if args.full:
        cmd += ["--option1", "UCI_LimitStrength=false"]
    if pgn:
        cmd += ["--pgn", pgn]
    return cmd


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--levels", default="1350,1600,1850,2100,2200,2250")
    ap.add_argument("--games", type=int, default=40)
    ap.add_argument("--tc", default="10+0.1")
    ap.add_argument("--concurrency", type=int, default=2)
    ap.add_argument("--parallel", type=int, default=2)
    ap.add_argument("--reference", default="/usr/games/stockfish")
    ap.add_argument("--engine", default=os.path.join(ROOT, "build", "troskav"))
    ap.add_argument("--match", default=os.path.join(ROOT, "build", "troskav_match"))
    ap.add_argument("--openings", default=os.path.join(HERE, "match", "openings100.txt"))
    ap.add_argument("--pgn-dir", default="")
    ap.add_argument("--tally", nargs="+", default=[], metavar="DIR")
    ap.add_argument("--full", action="store_true", help="the engine at full strength against each level")
    ap.add_argument("--cores", default="", help="the cores to play on, e.g. 4-11 (default: all)")
    ap.add_argument("--force", action="store_true", help="play even when engines would share cores")
    args = ap.parse_args()
    levels = [int(x) for x in args.levels.split(",") if x]

    results = {}
    if args.tally:
        name = engine_name(args.engine)
        for level in levels:
            results[level] = tally(args.tally, level, name, args.full)
    if not args.tally:
        check_cores(args)
    pending = [] if args.tally else list(levels)
    running = []
    while pending or running:
        while pending and len(running) < args.parallel:
            level = pending.pop(0)
            pgn = os.path.join(args.pgn_dir, pgn_name(level, args.full)) if args.pgn_dir else ""
            pin = ["taskset", "-c", args.cores] if args.cores else []
            proc = subprocess.Popen(pin + match_command(args, level, pgn), stdout=subprocess.PIPE, text=True)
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
        if n == 0:
            print(f"{level:>6} {0:>6}  no games")
            continue
        # The half width of the 95% interval (inf when it reaches a score of 0 or 1).
        diff, low, high = elo_interval(w, d, l)
        err = (high - low) / 2 if math.isfinite(high - low) else math.inf
        estimates.append(level + (diff if math.isfinite(diff) else math.copysign(800, diff)))
        print(f"{level:>6} {n:>6} {w:>4} {d:>4} {l:>4} {100.0 * (w + 0.5 * d) / n:>6.1f}% {diff:>+9.0f} "
              f"{err:>7.0f} {f'{time_losses}/{illegal}/{crashes}':>28}")
    if args.full:
        games = [(level, *results[level][:3]) for level in levels]
        if any(sum(g[1:]) for g in games):
            best, low, high = full_strength(games)
            print(f"full strength, from all games: {best} (95%: {low} to {high})")
        return
    rising = all(a < b for a, b in zip(estimates, estimates[1:]))
    print("estimated ratings: " + ", ".join(f"{e:.0f}" for e in estimates) +
          ("  (monotonic)" if rising else "  (NOT monotonic)"))


if __name__ == "__main__":
    main()
