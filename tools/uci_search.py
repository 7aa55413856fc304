# SPDX-License-Identifier: GPL-3.0-or-later
"""One search of a UCI engine as the measuring tools run it: a fresh process,
the set-up lines, "isready", then the search, every line up to "bestmove"
handed to the caller, and "quit"."""
import subprocess
import time


def run_search(command, setup, search, observe):
    """command: the engine's argument list. setup: lines sent before
    "isready" (options). search: lines sent once the engine is ready, the
    last of them the go line. observe(words, line) is called for every line
    the search prints before "bestmove". Returns the wall time in ms from the
    search's first line to "bestmove"."""
    proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    proc.stdin.write("".join(line + "\n" for line in setup) + "isready\n")
    proc.stdin.flush()
    for line in proc.stdout:
        if line.strip() == "readyok":
            break
    start = time.monotonic()
    proc.stdin.write("".join(line + "\n" for line in search))
    proc.stdin.flush()
    for line in proc.stdout:
        if line.startswith("bestmove"):
            break
        observe(line.split(), line)
    wall = (time.monotonic() - start) * 1000
    proc.stdin.write("quit\n")
    proc.stdin.flush()
    proc.wait()
    return wall


class EngineProcess:
    """A UCI engine as a child process driven line by line: ask() sends
    lines and returns every line printed up to and including the first that
    starts with `until`; close() sends "quit" and waits."""

    def __init__(self, command):
        self.proc = subprocess.Popen([command], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def ask(self, lines, until):
        self.proc.stdin.write("".join(line + "\n" for line in lines))
        self.proc.stdin.flush()
        out = []
        for line in self.proc.stdout:
            out.append(line.rstrip("\n"))
            if line.startswith(until):
                return out
        raise RuntimeError("the engine ended")

    def close(self):
        self.proc.stdin.write("quit\n")
        self.proc.stdin.flush()
        self.proc.wait()
