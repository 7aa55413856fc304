#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The measuring tools' UCI driver (tools/uci.py) against the engine: the
handshake with options under a runner, a search with its info lines parsed,
a mate score, "isready" and "stop" during a search, a clean quit, and the
errors for a program that never answers and one that ends.

Usage: uci_driver_test.py ENGINE"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import uci  # noqa: E402

engine_path = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what)


engine = uci.Engine(engine_path, runner="env", options={"Hash": 16, "UCI_ShowWDL": "true"})
result = engine.search("go depth 5", "startpos", seconds=120)
last = [i for i in result.infos if "pv" in i][-1]
check(last["depth"] == 5 and "cp" in last and last["nodes"] > 0, f"the last pv line: {last}")
check(sum(last["wdl"]) == 1000, f"wdl: {last.get('wdl')}")
check(result.bestmove == last["pv"][0], f"bestmove {result.bestmove} against pv {last['pv']}")
check(result.ponder in (None, last["pv"][1] if len(last["pv"]) > 1 else None), f"ponder {result.ponder}")
depths = [i["depth"] for i in result.infos if "pv" in i]
check(depths == sorted(depths) and depths[0] == 1, f"depths {depths}")

engine.send("ucinewgame")
engine.isready()
mate = engine.search("go depth 4", "fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", seconds=120)
check(mate.last("mate", None) == 1 and mate.bestmove == "a1a8", f"mate in one: {mate.lines[-2:]}")

engine.send("position startpos", "go infinite")
engine.isready()
engine.send("stop")
check(engine.wait_for("bestmove", 120)[-1].startswith("bestmove "), "bestmove after stop")
check(engine.quit() == 0, "exit status after quit")

silent = uci.Engine(["sh", "-c", "cat > /dev/null"], handshake=False)
try:
    silent.send("uci")
    silent.wait_for("uciok", 0.5)
    check(False, "a program that never answers")
except uci.EngineError as e:
    check("uciok" in str(e), f"the timeout says what it waited for: {e}")
silent.quit()

try:
    uci.Engine(["true"])
    check(False, "a program that ends at once")
except uci.EngineError as e:
    check("ended" in str(e), f"the end says so: {e}")

print("uci driver: " + ("ok" if not failures else f"{len(failures)} failed"))
sys.exit(1 if failures else 0)
