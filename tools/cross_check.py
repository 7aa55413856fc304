#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks of a cross-built engine, run through an emulator (Wine for the
Windows build, qemu-user for another processor) against the engine of the
build machine.

Usage: tools/cross_check.py --exe EXE --host-build build [--windows] [--runner CMD] [CHECK ...]
  e.g. tools/cross_check.py --exe build-windows/troskav.exe --host-build build --windows
       tools/cross_check.py --exe build-arm64/troskav --host-build build \
           --runner "qemu-aarch64 -L /usr/aarch64-linux-gnu" bench session threads syzygy

CHECK is one or more of: prefix bench session threads hash syzygy drives match (all
of them, in that order, when none is given). "prefix" creates the Wine prefix
(the folder `wineprefix` beside the executable unless WINEPREFIX is set),
which the other checks of a Windows build expect. Each check prints what it
saw; the exit status is 0 when every check passed, 1 otherwise.

Wine runs without a display and without its debugging output. Its start-up
costs a second or more and an emulated processor is several times slower,
so the bounds below are generous.
"""

import argparse
import os
import re
import shlex
import subprocess
import sys
import time

from uci import Engine, EngineError

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLES = os.path.join(ROOT, "tests", "data", "syzygy")
VARYING = re.compile(r"\b(time|nps|hashfull|cpuload) \d+")


def without_times(line):
    return VARYING.sub(r"\1 _", line)


def engine_line(engine, seconds):
    """The engine's next line, or a mark in angle brackets when none came in
    time or the engine ended: a check reports what it saw and goes on."""
    try:
        line = engine.read(seconds)
    except EngineError as error:
        return f"<{error}>"
    return "<eof>" if line is None else line


def line_starting(engine, prefix, seconds, seen=None):
    """The first line that starts with `prefix` (every line read before it,
    and it, appended to `seen` when given), or a mark in angle brackets as
    engine_line() gives."""
    try:
        lines = engine.wait_for(prefix, seconds)
        last = lines[-1]
    except EngineError as error:
        lines, last = error.seen, f"<{error}>"
    if seen is not None:
        seen.extend(lines)
    return last


class Checks:
    def __init__(self, exe, host_build, windows, runner):
        self.exe = os.path.abspath(exe)
        self.windows = windows
        self.linux = os.path.join(os.path.abspath(host_build), "troskav")
        self.match_tool = os.path.join(os.path.abspath(host_build), "troskav_match")
        self.env = dict(os.environ)
        self.env.setdefault("WINEPREFIX", os.path.join(os.path.dirname(self.exe), "wineprefix"))
        self.env["WINEDEBUG"] = "-all"
        # No Mono or Gecko: their installers would ask for a display.
        self.env["WINEDLLOVERRIDES"] = "mscoree,mshtml="
        self.env.pop("DISPLAY", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.runner = shlex.split(runner if runner is not None else "wine" if windows else "")
        self.engine = self.runner + [self.exe]
        self.name = "Windows" if windows else "cross build"
        # Front ends on Windows end their lines with "\r\n".
        self.newline = "\r\n" if windows else "\n"
        self.failures = 0

    def fail(self, message):
        print("  FAILED: " + message)
        self.failures += 1

    def run(self, command, input_text="", seconds=300):
        done = subprocess.run(command, input=input_text.encode(), stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, env=self.env, timeout=seconds)
        return done.returncode, done.stdout.decode("utf-8", "replace").replace("\r\n", "\n")

    def path(self, path):
        """A path as the engine under test sees it: under Wine, drive Z: is /."""
        path = os.path.abspath(path)
        return "Z:" + path.replace("/", "\\") if self.windows else path

    def prefix(self):
        if not self.windows:
            print("  no prefix needed")
            return
        folder = self.env["WINEPREFIX"]
        start = time.monotonic()
        if not os.path.isdir(os.path.join(folder, "drive_c")):
            subprocess.run(["wineboot", "--init"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=300, check=True)
            subprocess.run(["wineserver", "--wait"], env=self.env, timeout=300)
        print(f"  prefix {folder} ready in {time.monotonic() - start:.1f} s")

    def bench(self):
        counts = []
        for name, command in (("Linux", [self.linux, "bench"]), (self.name, self.engine + ["bench"])):
            code, out = self.run(command)
            found = re.search(r"^(\d+) nodes (\d+) nps", out, re.M)
            print(f"  {name}: {found.group(0) if found else 'no total'} (exit {code})")
            counts.append(found.group(1) if found else None)
            if code != 0 or not found:
                self.fail(f"{name} bench did not end with a total")
        if counts[0] != counts[1]:
            self.fail(f"node counts differ: {counts[0]} on Linux, {counts[1]} on the {self.name}")

    def session(self):
        session, inside = [], False
        with open(os.path.join(ROOT, "doc", "protocol.md"), encoding="utf-8") as page:
            for line in page.read().splitlines():
                if line == "<!-- session -->":
                    inside = True
                elif line == "<!-- end of session -->":
                    inside = False
                elif inside and (line.startswith("> ") or line.startswith("< ") or line == "< "):
                    session.append(line)
        # Replayed as the session test does: each reply read before the next
        # command is sent.
        engine = Engine(self.engine, env=self.env, newline=self.newline, handshake=False)
        replies = 0
        for step in session:
            if step.startswith(">"):
                engine.send(step[2:])
                continue
            want, got = without_times(step[2:]), without_times(engine_line(engine, 30))
            replies += 1
            if want != got:
                self.fail(f"reply {replies}: expected {want!r}, got {got!r}")
                break
        code = engine.quit()
        print(f"  {len(session)} lines of the session, {replies} replies read (exit {code})")
        if code != 0:
            self.fail(f"exit status {code}")

    def threads(self):
        engine = Engine(self.engine, env=self.env, newline=self.newline, handshake=False)
        engine.send("setoption name Threads value 4")
        engine.send("isready")
        if line_starting(engine, "readyok", 60) != "readyok":
            self.fail("no readyok after Threads 4")
        engine.send("position startpos moves e2e4 e7e5")
        engine.send("go infinite")
        first = line_starting(engine, "info depth", 30)
        if not first.startswith("info depth"):
            self.fail("the search printed no progress: " + first)
        time.sleep(1.0)
        seen = []
        start = time.monotonic()
        engine.send("isready")
        ready = line_starting(engine, "readyok", 10, seen)
        ready_ms = (time.monotonic() - start) * 1000
        if ready != "readyok" or any(l.startswith("bestmove") for l in seen):
            self.fail("isready during the search: " + ready)
        start = time.monotonic()
        engine.send("stop")
        best = line_starting(engine, "bestmove", 10)
        stop_ms = (time.monotonic() - start) * 1000
        if not re.match(r"bestmove [a-h][1-8][a-h][1-8]", best):
            self.fail("stop during the search: " + best)
        code = engine.quit()
        print(f"  4 threads: readyok after {ready_ms:.0f} ms, {best} after {stop_ms:.0f} ms (exit {code})")
        if code != 0:
            self.fail(f"exit status {code}")

    def hash(self):
        engine = Engine(self.engine, env=self.env, newline=self.newline, handshake=False)
        start = time.monotonic()
        engine.send("setoption name Hash value 1024")
        engine.send("isready")
        ready = line_starting(engine, "readyok", 120)
        ready_s = time.monotonic() - start
        if ready != "readyok":
            self.fail("no readyok after Hash 1024: " + ready)
        engine.send("position startpos")
        engine.send("go depth 14")
        seen = []
        best = line_starting(engine, "bestmove", 120, seen)
        if not re.match(r"bestmove [a-h][1-8][a-h][1-8]", best):
            self.fail("search with 1024 MiB: " + best)
        code = engine.quit()
        print(f"  Hash 1024: readyok after {ready_s:.1f} s, {best} (exit {code})")
        if code != 0:
            self.fail(f"exit status {code}")

    def syzygy(self):
        # The same sessions on both builds, with the Windows form of the
        # paths (and ';' between folders) on Windows: one search thread
        # searches alike, so the replies must agree but for times.
        missing = os.path.join(ROOT, "tests", "data", "no-such-folder")

        def replies(command, path):
            engine = Engine(command, env=self.env, newline=self.newline if command == self.engine else "\n",
                            handshake=False)
            seen = []
            engine.send("setoption name SyzygyPath value " + path)
            engine.send("isready")
            line_starting(engine, "readyok", 60, seen)
            for fen, depth in (("8/8/8/8/8/2k5/8/1QK5 w - - 0 1", 8), ("8/8/8/4k3/8/8/3KP3/8 w - - 0 1", 10)):
                engine.send("position fen " + fen)
                engine.send(f"go depth {depth}")
                line_starting(engine, "bestmove", 60, seen)
            return engine.quit(), [without_times(l) for l in seen]

        _, linux = replies([self.linux], missing + ":" + TABLES)
        separator = ";" if self.windows else ":"
        code, tested = replies(self.engine, self.path(missing) + separator + self.path(TABLES))
        found = [l for l in tested if l.startswith("info string")]
        print("  " + (found[0] if found else "no info string"))
        print("  " + next((l for l in reversed(tested) if l.startswith("bestmove")), "no bestmove"))
        if not found or not found[0].startswith("info string found "):
            self.fail("the tables were not loaded")
        if not any(" tbhits " in l and " tbhits 0 " not in l for l in tested):
            self.fail("no search found a table result")
        # The messages name the folders in each system's form.
        linux_rest = [l for l in linux if not l.startswith("info string")]
        tested_rest = [l for l in tested if not l.startswith("info string")]
        if linux_rest != tested_rest:
            for want, got in zip(linux_rest, tested_rest):
                if want != got:
                    self.fail(f"Linux said {want!r}, the {self.name} {got!r}")
                    break
            else:
                self.fail(f"{len(linux_rest)} lines on Linux, {len(tested_rest)} on the {self.name}")
        if code != 0:
            self.fail(f"exit status {code}")

    def drives(self):
        # Windows only: tables split over two drives, the second one mapped
        # to a folder on another file system (/dev/shm), where the private
        # folder's hard links cannot reach, in folders with spaces in their
        # names; a damaged table and a misnamed one beside good ones on that
        # drive. Every good table loads; nothing of the engine's is left in
        # the temporary folder after quit, and a folder a killed engine left
        # there goes at the next start.
        if not self.windows:
            print("  Windows only")
            return
        import glob
        import shutil
        prefix = self.env["WINEPREFIX"]
        devices = os.path.join(prefix, "dosdevices")
        letter = next(l for l in "defghijklmnopqrstuvwxy" if not os.path.lexists(os.path.join(devices, l + ":")))
        other = f"/dev/shm/troskav-drive-{os.getpid()}"
        local = os.path.join(prefix, "drive_c", "troskav tables")
        temps = glob.glob(os.path.join(prefix, "drive_c", "users", "*", "Temp")) or [os.path.join(prefix, "drive_c", "windows", "temp")]
        try:
            for folder in (os.path.join(other, "dtz tables"), os.path.join(other, "with damage"), local):
                os.makedirs(folder, exist_ok=True)
            os.symlink(other, os.path.join(devices, letter + ":"))
            for name in os.listdir(TABLES):
                shutil.copy(os.path.join(TABLES, name),
                            os.path.join(local if name.endswith(".rtbw") else os.path.join(other, "dtz tables"), name))
            damaged = os.path.join(other, "with damage")
            for name in ("KQvK.rtbw", "KQvK.rtbz"):
                shutil.copy(os.path.join(TABLES, name), os.path.join(damaged, name))
            with open(os.path.join(TABLES, "KRvKP.rtbw"), "rb") as good, open(os.path.join(damaged, "krvkp.RTBW"), "wb") as bad:
                bad.write(good.read(80))
            stale = os.path.join(temps[0], "troskav-syzygy-99999-0")
            os.makedirs(stale, exist_ok=True)
            drive = letter.upper() + ":\\"
            cases = (
                ("C:\\troskav tables;" + drive + "dtz tables", "info string found 10 tablebases, up to 4 pieces"),
                (drive + "with damage;" + drive + "dtz tables;C:\\troskav tables",
                 "info string found 10 tablebases, up to 4 pieces; left out " + drive + "with damage\\krvkp.RTBW: truncated (80 bytes)"),
            )
            for path, want in cases:
                engine = Engine(self.engine, env=self.env, newline=self.newline, handshake=False)
                seen = []
                engine.send("setoption name SyzygyPath value " + path)
                engine.send("isready")
                line_starting(engine, "readyok", 60, seen)
                engine.send("position fen 8/8/8/8/8/5k2/4p3/1R2K3 w - - 0 1")
                engine.send("go depth 10")
                best = line_starting(engine, "bestmove", 60, seen)
                code = engine.quit()
                said = next((l for l in seen if l.startswith("info string")), "no info string")
                print(f"  {path}: {said}; {best} (exit {code})")
                if said != want:
                    self.fail(f"expected {want!r}")
                if not any(" tbhits " in l and " tbhits 0 " not in l for l in seen) or not best.startswith("bestmove b1b3"):
                    self.fail("the search did not use the tables")
                if code != 0:
                    self.fail(f"exit status {code}")
                left = [n for t in temps for n in os.listdir(t) if n.startswith("troskav-syzygy-")]
                if left:
                    self.fail("left in the temporary folder: " + " ".join(left))
        finally:
            if os.path.islink(os.path.join(devices, letter + ":")):
                os.remove(os.path.join(devices, letter + ":"))
            shutil.rmtree(other, ignore_errors=True)
            shutil.rmtree(local, ignore_errors=True)

    def match(self):
        command = [self.match_tool, "--engine", shlex.join(self.engine), "--engine", self.linux,
                   "--option", "Hash=32", "--games", "10", "--concurrency", "2", "--tc", "4+0.1",
                   "--maxplies", "200", "--fail-on-errors"]
        start = time.monotonic()
        code, out = self.run(command, seconds=900)
        lines = [l for l in out.splitlines() if l and not l.startswith("Game ")]
        for l in lines[-6:]:
            print("  " + l)
        print(f"  {time.monotonic() - start:.0f} s (exit {code})")
        if code != 0:
            self.fail("the match saw faults")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True, help="the cross-built engine")
    parser.add_argument("--host-build", required=True, help="the Linux build folder (troskav, troskav_match)")
    parser.add_argument("--windows", action="store_true", help="the engine is a Windows build (Wine paths and prefix)")
    parser.add_argument("--runner", help='the emulator command (default "wine" for --windows, none otherwise)')
    all_checks = ["prefix", "bench", "session", "threads", "hash", "syzygy", "drives", "match"]
    parser.add_argument("checks", nargs="*", metavar="CHECK")
    args = parser.parse_args()
    for name in args.checks:
        if name not in all_checks:
            parser.error(f"unknown check {name}: choose from {' '.join(all_checks)}")
    checks = Checks(args.exe, args.host_build, args.windows, args.runner)
    for name in args.checks or all_checks:
        print(f"{name}:", flush=True)
        start = time.monotonic()
        before = checks.failures
        try:
            getattr(checks, name)()
        except (subprocess.TimeoutExpired, subprocess.CalledProcessError, OSError, EngineError) as error:
            checks.fail(str(error))
        print(f"  {'passed' if checks.failures == before else 'failed'} in {time.monotonic() - start:.1f} s",
              flush=True)
    sys.exit(1 if checks.failures else 0)


if __name__ == "__main__":
    main()
