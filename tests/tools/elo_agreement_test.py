#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The match tool's Elo difference and interval against the one the Python
tools compute (tools/game_results.py): the summary of a match of two fake
engines, its wins, draws and losses read back, must give the same figures
from both.

Usage: elo_agreement_test.py MATCH_TOOL FAKE_ENGINE OPENINGS"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from game_results import elo_interval  # noqa: E402

match_tool, fake, openings = sys.argv[1:4]
engine = f"sh '{fake}' illegal"
out = subprocess.run([match_tool, "--engine", engine, "--engine", engine, "--openings", openings, "--games", "12"],
                     capture_output=True, text=True, timeout=120).stdout
games = re.search(r"wins (\d+), draws (\d+), losses (\d+)", out)
shown = re.search(r"Elo difference \(engine 1 - engine 2\): (\S+)  95% interval \[(\S+), (\S+)\]", out)
if not games or not shown:
    sys.exit("no summary in the match tool's output:\n" + out)


def text(d):
    return ("+inf" if d > 0 else "-inf") if abs(d) == float("inf") else f"{d:+.1f}"


expected = tuple(text(d) for d in elo_interval(*map(int, games.groups())))
if shown.groups() != expected:
    sys.exit(f"the match tool says {shown.groups()}, game_results.py {expected} for {games.groups()}")
print(f"Elo {expected[0]} [{expected[1]}, {expected[2]}] from both, for {'-'.join(games.groups())}")
