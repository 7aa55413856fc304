# SPDX-License-Identifier: GPL-3.0-or-later
"""A UCI engine driven as a front end drives it, for the measuring tools.

    with Engine("build/troskav", options={"Hash": 64}) as engine:
        result = engine.search("go depth 12", position="startpos")
        print(result.bestmove, result.last("nodes"), result.wall_ms)

Engine(command, runner=..., options=...) starts the process (the runner is a
prefix such as "wine" or "qemu-aarch64 -L /usr/aarch64-linux-gnu"), says
"uci" and waits for "uciok", sets the options and waits for "readyok".
send() writes lines, wait_for() reads up to the first line that starts with
a prefix, within a time limit; search() sends a go line and returns every
line up to "bestmove", the info lines parsed by parse_info(); quit() ends
the engine. A line that does not come in time, or an engine that ends
early, raises EngineError.
"""
import collections
import os
import select
import shlex
import subprocess
import time

# Bounds for the handshake: generous, since Wine or an emulated processor
# takes seconds to start and a large table takes a while to clear.
READY_SECONDS = 120

# The info fields that carry one integer.
NUMBERS = ("depth", "seldepth", "multipv", "nodes", "nps", "time", "hashfull", "tbhits", "cpuload",
           "currmovenumber")


class EngineError(RuntimeError):
    """The engine ended, or a line it should print did not come in time.
    `seen` holds the lines read while waiting."""

    def __init__(self, message, seen):
        super().__init__(message)
        self.seen = seen


def parse_info(line):
    """The fields of one "info" line as a dict: the numbers of NUMBERS, the
    score as "cp" or "mate" with "bound" ("lowerbound" or "upperbound") when
    the line has one, "wdl" as a tuple (win, draw, loss), "pv" as a list of
    moves, "currmove" and "string" (the rest of the line)."""
    words = line.split()
    info = {}
    i = 1 if words and words[0] == "info" else 0
    while i < len(words):
        key = words[i]
        if key == "string":
            info["string"] = line.split("string", 1)[1].strip()
            break
        if key == "pv":
            info["pv"] = words[i + 1:]
            break
        if key == "score" and i + 2 < len(words):
            info[words[i + 1]] = int(words[i + 2])
            i += 3
            if i < len(words) and words[i] in ("lowerbound", "upperbound"):
                info["bound"] = words[i]
                i += 1
            continue
        if key == "wdl" and i + 3 < len(words):
            info["wdl"] = tuple(int(w) for w in words[i + 1:i + 4])
            i += 4
            continue
        if key in NUMBERS and i + 1 < len(words):
            info[key] = int(words[i + 1])
            i += 2
            continue
        if key == "currmove" and i + 1 < len(words):
            info["currmove"] = words[i + 1]
            i += 2
            continue
        i += 1
    return info


class SearchResult:
    """What one search printed: `lines` up to and including "bestmove",
    `infos` its info lines parsed, `bestmove` and `ponder` (or None), and
    `wall_ms` from sending the go line to reading "bestmove"."""

    def __init__(self, lines, wall_ms):
        self.lines = lines
        self.wall_ms = wall_ms
        self.infos = [parse_info(l) for l in lines if l.startswith("info")]
        words = lines[-1].split()
        self.bestmove = words[1] if len(words) > 1 else None
        self.ponder = words[3] if len(words) > 3 and words[2] == "ponder" else None

    def last(self, key, default=0, where=None):
        """The value of `key` in the last info line that has it (and that
        `where(info)` accepts), or `default`."""
        for info in reversed(self.infos):
            if key in info and (where is None or where(info)):
                return info[key]
        return default


class Engine:
    """A UCI engine as a child process. command: a path or an argument list;
    runner: a prefix (string or list) the command runs under; options: a dict
    or pairs for "setoption" once "uciok" came; env: the process's
    environment; newline: what ends each line sent ("\\r\\n" as Windows front
    ends send); handshake=False starts the process and sends nothing."""

    def __init__(self, command, runner=None, options=(), env=None, newline="\n", handshake=True):
        command = [command] if isinstance(command, str) else list(command)
        prefix = shlex.split(runner) if isinstance(runner, str) else list(runner or [])
        self.newline = newline
        self.process = subprocess.Popen(prefix + command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, env=env)
        self._lines = collections.deque()  # read, not yet returned
        self._partial = b""  # the start of a line still being written
        self._ended = False
        if handshake:
            try:
                self.send("uci")
                self.wait_for("uciok", READY_SECONDS)
                self.set_options(options)
                self.isready()
            except EngineError:
                self.process.kill()
                self.process.wait()
                raise

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.quit()

    def send(self, *lines):
        """Writes the lines at once."""
        try:
            self.process.stdin.write("".join(l + self.newline for l in lines).encode())
            self.process.stdin.flush()
        except OSError:
            raise EngineError(f"the engine ended before \"{lines[0]}\"", []) from None

    def read(self, seconds=None):
        """The next line, or None when the engine ended; EngineError when no
        line comes within `seconds` (None: no limit). The pipe is read in large
        chunks straight from its descriptor, so that the lines a long search
        printed cost little to skip and a measured reply is seen at once."""
        end = None if seconds is None else time.monotonic() + seconds
        fd = self.process.stdout.fileno()
        while not self._lines:
            if self._ended:
                return None
            left = None if end is None else max(0.0, end - time.monotonic())
            if not select.select([fd], [], [], left)[0]:
                raise EngineError(f"no line within {seconds} s", [])
            chunk = os.read(fd, 1 << 16)
            if not chunk:
                self._ended = True
                chunk = b"\n" if self._partial else b""  # the last line, unterminated
            *complete, self._partial = (self._partial + chunk).split(b"\n")
            self._lines.extend(l.decode("utf-8", "replace").rstrip("\r") for l in complete)
        return self._lines.popleft()

    def drain(self):
        """The lines the engine has printed so far, without waiting: a tool
        that times a reply calls it first, so that skipping a search's
        earlier lines is not counted."""
        lines = []
        while self._lines or select.select([self.process.stdout.fileno()], [], [], 0)[0]:
            line = self.read()
            if line is None:
                break
            lines.append(line)
        return lines

    def wait_for(self, prefix, seconds=None):
        """Every line up to and including the first that starts with
        `prefix`; EngineError when it does not come within `seconds` (None:
        no limit) or the engine ends first."""
        end = None if seconds is None else time.monotonic() + seconds
        seen = []
        while True:
            left = None if end is None else max(0.0, end - time.monotonic())
            try:
                line = self.read(left)
            except EngineError:
                raise EngineError(f"no \"{prefix}\" within {seconds} s", seen) from None
            if line is None:
                raise EngineError(f"the engine ended before \"{prefix}\"", seen)
            seen.append(line)
            if line.startswith(prefix):
                return seen

    def set_options(self, options):
        for name, value in (options.items() if isinstance(options, dict) else options):
            self.send(f"setoption name {name} value {value}")

    def isready(self, seconds=READY_SECONDS):
        """Sends "isready" and waits for "readyok"; returns the lines before it."""
        self.send("isready")
        return self.wait_for("readyok", seconds)[:-1]

    def search(self, go, position=None, seconds=None):
        """Sends the position (the words after "position") when given, then
        the go line, and reads up to "bestmove" (within `seconds`: None is no
        limit). The wall time starts at the first line sent."""
        lines = ([f"position {position}"] if position else []) + [go]
        start = time.monotonic()
        self.send(*lines)
        seen = self.wait_for("bestmove", seconds)
        return SearchResult(seen, (time.monotonic() - start) * 1000)

    def quit(self, seconds=30):
        """Sends "quit" and waits for the process; returns its exit status,
        or None when it had to be killed."""
        try:
            self.send("quit")
            self.process.stdin.close()
        except (EngineError, OSError):
            pass  # it has ended already
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None


def search_once(command, go, position=None, options=(), runner=None):
    """One search in a fresh engine, as the measuring tools run it: start,
    options, "isready", the search, "quit". Returns the SearchResult."""
    with Engine(command, runner=runner, options=options) as engine:
        return engine.search(go, position)
