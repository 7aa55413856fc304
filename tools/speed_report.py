#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints, side by side in one run, the figures of the engine against other
UCI engines named on the command line:

- start-up: the whole process for "uci", "setoption name Hash value N"
  (16 MiB by default, so that every engine readies a table of one size; 0
  sends no option, so that each readies its default table), "isready",
  "quit" (runs of all engines interleaved, so that a busy machine hurts them
  alike), with the peak resident memory of those runs;
- peak memory with the Hash option at 16, 64 and 1024 MiB, idle (after
  "isready") and after a search of a fixed time;
- perft time of the start position at depth 6 and of the second position
  of tests/data/perft.epd at depth 5 (engines without "go perft" are left
  out);
- the fuzzing rate of both harnesses, when they are built.

Usage: tools/speed_report.py [--troskav build/troskav] [--fuzz-dir build-fuzz]
                             [--seeds DIR] [--runs 30] [--fuzz-seconds 10]
                             [--search-ms 1000] [--startup-hash 16]
                             [--sections startup,memory,perft,fuzz]
                             [other engines...]
(--seeds: the source tree whose tests/fuzz corpora seed the fuzzing runs,
by default this one; give the tree a measured build came from.)
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import uci

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MiB = 1024  # ru_maxrss is in KiB


class Engine(uci.Engine):
    """A UCI engine with the peak of its resident memory at hand."""

    def __init__(self, path):
        super().__init__(path, handshake=False)

    def answered(self, prefix, seconds):
        """Whether a line starting with `prefix` came within `seconds`."""
        try:
            return self.wait_for(prefix, seconds)[-1]
        except uci.EngineError:
            return None

    def peak_kb(self):
        """Peak resident memory of the engine so far, in KiB. (The process's
        own high-water mark: the rusage of a child also counts the memory of
        this script, which the child had until it started the engine.)"""
        with open("/proc/%d/status" % self.process.pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return 0


def start_up(path, hash_mb):
    """Seconds of one whole process for uci, the Hash option, isready, quit."""
    start = time.perf_counter()
    proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    option = b"setoption name Hash value %d\n" % hash_mb if hash_mb else b""
    proc.stdin.write(b"uci\n" + option + b"isready\nquit\n")
    proc.stdin.close()
    proc.wait()
    return time.perf_counter() - start


def memory(path, hash_mb, search_ms):
    """Peak KiB after uci and isready (with the Hash option when given), and
    after a search of search_ms."""
    engine = Engine(path)
    engine.send("uci")
    engine.answered("uciok", 30)
    if hash_mb:
        engine.send("setoption name Hash value %d" % hash_mb)
    engine.send("isready")
    engine.answered("readyok", 60)
    idle_kb = engine.peak_kb()
    busy_kb = None
    if search_ms:
        engine.send("position startpos")
        engine.send("go movetime %d" % search_ms)
        engine.answered("bestmove", search_ms / 1000 + 60)
        busy_kb = engine.peak_kb()
    engine.quit()
    return idle_kb, busy_kb


def perft(path, positions):
    """Seconds and counts per position, or None without a perft command."""
    engine = Engine(path)
    engine.send("uci")
    if not engine.answered("uciok", 30):
        engine.quit()
        return None
    engine.send("isready")
    engine.answered("readyok", 60)
    engine.send("position startpos")
    engine.send("go perft 1")
    if not engine.answered("Nodes searched", 3):
        engine.send("stop")
        engine.quit()
        return None
    results = []
    for position, depth in positions:
        engine.send("position " + position)
        engine.send("isready")
        engine.answered("readyok", 60)
        start = time.perf_counter()
        engine.send("go perft %d" % depth)
        line = engine.answered("Nodes searched", 600)
        seconds = time.perf_counter() - start
        results.append((seconds, line.split(":")[-1].strip() if line else "?"))
    engine.quit()
    return results


def fuzz_rate(binary, seeds, seconds):
    """Inputs tried and inputs per second of one harness on one core."""
    work = tempfile.mkdtemp(prefix="troskav-fuzz-rate-")
    try:
        args = [binary, "-max_total_time=%d" % seconds, "-timeout=10", "-rss_limit_mb=4096",
                "-print_final_stats=1", "-artifact_prefix=" + work + "/", work]
        if os.path.isdir(seeds):
            args.append(seeds)
        out = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             stdin=subprocess.DEVNULL).stdout.decode(errors="replace")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    runs = re.search(r"stat::number_of_executed_units:\s*(\d+)", out)
    return int(runs.group(1)) if runs else None


def second_perft_position():
    with open(os.path.join(ROOT, "tests", "data", "perft.epd")) as f:
        fens = [line.split(" ;")[0].strip() for line in f if line.strip() and not line.startswith("#")]
    return fens[1]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--troskav", default=os.path.join(ROOT, "build", "troskav"))
    parser.add_argument("--fuzz-dir", default=os.path.join(ROOT, "build-fuzz"))
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--fuzz-seconds", type=int, default=10)
    parser.add_argument("--search-ms", type=int, default=1000)
    parser.add_argument("--seeds", default=ROOT)
    parser.add_argument("--startup-hash", type=int, default=16)
    parser.add_argument("--sections", default="startup,memory,perft,fuzz",
                        help="the parts of the report to run, comma-separated")
    parser.add_argument("others", nargs="*")
    args = parser.parse_args()

    engines = [args.troskav] + args.others
    names = [os.path.basename(e) if e != args.troskav else "troskav" for e in engines]
    # Builds that share a name (two checkouts of this engine, say) go by
    # their paths, so that every row says which one it is.
    names = [e if names.count(n) > 1 else n for e, n in zip(engines, names)]
    width = max(len(n) for n in names + ["troskav_fuzz_parse"]) + 2
    print("speed report, %s, %d cores, %s" % (time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), os.cpu_count(),
                                               args.troskav))

    sections = set(args.sections.split(","))
    if "startup" in sections:
        start_up_report(engines, names, width, args)
    if "memory" in sections:
        memory_report(engines, names, width, args)
    if "perft" in sections:
        perft_report(engines, names, width)
    if "fuzz" in sections:
        fuzz_report(width, args)
    return 0


def start_up_report(engines, names, width, args):
    print("\nstart-up: whole process for uci, %s, isready, quit; %d runs each, interleaved"
          % ("Hash %d MiB" % args.startup_hash if args.startup_hash else "default Hash", args.runs))
    times = {e: [] for e in engines}
    for e in engines:
        start_up(e, args.startup_hash)  # warm the page cache
    for _ in range(args.runs):
        for e in engines:
            times[e].append(start_up(e, args.startup_hash) * 1000)
    print("%-*s %9s %9s %9s %9s %9s %18s" % (width, "engine", "mean ms", "sd ms", "min ms", "median", "max ms",
                                             "peak MiB (default)"))
    for e, n in zip(engines, names):
        t = times[e]
        peak = memory(e, 0, 0)[0]
        print("%-*s %9.2f %9.2f %9.2f %9.2f %9.2f %18.1f" % (width, n, statistics.mean(t), statistics.stdev(t) if len(t) > 1 else 0,
                                                           min(t), statistics.median(t), max(t), peak / MiB))


def memory_report(engines, names, width, args):

    print("\npeak memory in MiB with the Hash option: idle (after isready) / after go movetime %d" % args.search_ms)
    sizes = (16, 64, 1024)
    print("%-*s" % (width, "engine") + "".join("%22s" % ("Hash %d" % h) for h in sizes))
    for e, n in zip(engines, names):
        cells = []
        for h in sizes:
            idle, busy = memory(e, h, args.search_ms)
            cells.append("%22s" % ("%.1f / %.1f" % (idle / MiB, busy / MiB)))
        print("%-*s" % (width, n) + "".join(cells))


def perft_report(engines, names, width):
    positions = [("startpos", 6), ("fen " + second_perft_position(), 5)]
    print("\nperft: seconds (leaves) from go perft to the total")
    print("  1: startpos, depth 6\n  2: %s, depth 5" % positions[1][0][4:])
    print("%-*s %28s %28s" % (width, "engine", "1", "2"))
    for e, n in zip(engines, names):
        results = perft(e, positions)
        if results is None:
            print("%-*s %28s" % (width, n, "(no perft command)"))
            continue
        print("%-*s" % (width, n) + "".join(" %28s" % ("%.3f (%s)" % r) for r in results))


def fuzz_report(width, args):
    print("\nfuzzing: inputs per second on one core, %d s from the seed corpus" % args.fuzz_seconds)
    for target, seeds in (("troskav_fuzz", "tests/fuzz/corpus"), ("troskav_fuzz_parse", "tests/fuzz/parse_corpus")):
        binary = os.path.join(args.fuzz_dir, target)
        if not os.access(binary, os.X_OK):
            print("%-*s %s" % (width, target, "(not built)"))
            continue
        runs = fuzz_rate(binary, os.path.join(args.seeds, seeds), args.fuzz_seconds)
        if runs is None:
            print("%-*s %s" % (width, target, "(no statistics: a fault?)"))
        else:
            print("%-*s %12.0f inputs/s (%d inputs)" % (width, target, runs / args.fuzz_seconds, runs))


if __name__ == "__main__":
    sys.exit(main())
