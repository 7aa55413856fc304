#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How often the score an engine reports disagrees with the tablebases.

Usage: tools/tb_verdict_check.py [--positions 300] [--seed 22] [--depth 12]
           [--path tests/data/syzygy] [--fathom /usr/games/fathom]
           [ENGINE ...]            (default: build/troskav)

Draws random legal positions of the endings the tables in the folder hold,
each ending equally often (a fixed seed,
so every run and every engine sees the same set; none of them is a position
of the tests), takes each one's result from Debian's `fathom` command (a win
or loss that the fifty-move rule spoils counts as a draw, as with the
engine's default Syzygy50MoveRule), searches it with each engine to the
given depth with the tables loaded and compares the last reported score:

  wrong sign   a win not above 0, a loss not below 0, a draw not exactly 0
  a pawn off   a win at or below 0, a loss at or above 0, a draw beyond +-100

Prints per engine and per result the positions and both counts.
"""
import argparse
import os
import random
import re
import subprocess

import uci

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


class Engine(uci.Engine):
    def __init__(self, command, tables):
        super().__init__(command, options={"SyzygyPath": tables})

    def legal_count(self, fen):
        self.send(f"position fen {fen}", "go perft 1")
        return int(self.wait_for("Nodes searched")[-1].split()[-1])

    def score(self, fen, depth):
        """The last reported score, a mate as +-30000; None without one."""
        self.send("ucinewgame")
        for info in reversed(self.search(f"go depth {depth}", f"fen {fen}").infos):
            if "cp" in info:
                return info["cp"]
            if "mate" in info:
                return 30000 if info["mate"] > 0 else -30000
        return None


def attacked(board, target, by_white):
    """Whether a piece of that colour attacks square `target` (0 = a1)."""
    tf, tr = target % 8, target // 8
    for sq, p in board.items():
        if p.isupper() != by_white:
            continue
        kind, df, dr = p.upper(), tf - sq % 8, tr - sq // 8
        if kind == "K" and max(abs(df), abs(dr)) == 1:
            return True
        if kind == "N" and sorted((abs(df), abs(dr))) == [1, 2]:
            return True
        if kind == "P" and abs(df) == 1 and dr == (1 if by_white else -1):
            return True
        lines = (kind in "RQ" and (df == 0 or dr == 0)) or (kind in "BQ" and abs(df) == abs(dr))
        if lines and (df or dr):
            step_f, step_r = (df > 0) - (df < 0), (dr > 0) - (dr < 0)
            f, r = sq % 8 + step_f, sq // 8 + step_r
            while (f, r) != (tf, tr) and r * 8 + f not in board:
                f, r = f + step_f, r + step_r
            if (f, r) == (tf, tr):
                return True
    return False


def random_position(rng, endings):
    ending = rng.choice(endings)
    strong, weak = ending.split("v")
    if rng.random() < 0.5:
        white, black = strong, weak
    else:
        white, black = weak, strong
    board = {}
    pieces = [(p, True) for p in white] + [(p, False) for p in black]
    for piece, is_white in pieces:
        while True:
            sq = rng.randrange(64)
            if sq in board or (piece == "P" and sq // 8 in (0, 7)):
                continue
            board[sq] = piece if is_white else piece.lower()
            break
    white_to_move = rng.random() < 0.5
    # Legal: the side not to move is not in check (adjacent kings included).
    their_king = next(sq for sq, p in board.items() if p == ("k" if white_to_move else "K"))
    if attacked(board, their_king, white_to_move):
        return None
    rows = []
    for rank in range(7, -1, -1):
        row, empty = "", 0
        for file in range(8):
            p = board.get(rank * 8 + file)
            if p:
                row += (str(empty) if empty else "") + p
                empty = 0
            else:
                empty += 1
        rows.append(row + (str(empty) if empty else ""))
    return "/".join(rows) + (" w" if white_to_move else " b") + " - - 0 1"


def verdict(fathom, path, fen):
    out = subprocess.run([fathom, "--path=" + path, fen], capture_output=True, text=True).stdout
    m = re.search(r'^\[WDL "(\w+)"\]', out, re.M)
    if not m:
        return None
    return {"Win": 1, "CursedWin": 0, "Draw": 0, "BlessedLoss": 0, "Loss": -1}[m.group(1)]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--positions", type=int, default=300)
    ap.add_argument("--seed", type=int, default=22)
    ap.add_argument("--depth", type=int, default=12)
    ap.add_argument("--path", default=os.path.join(ROOT, "tests", "data", "syzygy"))
    ap.add_argument("--fathom", default="/usr/games/fathom")
    ap.add_argument("engines", nargs="*", default=[os.path.join(ROOT, "build", "troskav")])
    args = ap.parse_args()
    path = os.path.abspath(args.path)

    # The endings of the tables in the folder, each equally often.
    endings = sorted(f[:-5] for f in os.listdir(path) if f.endswith(".rtbw"))
    rng = random.Random(args.seed)
    judge = Engine(args.engines[0], path)
    positions = []
    while len(positions) < args.positions:
        fen = random_position(rng, endings)
        if not fen:
            continue
        # Mates and stalemates have nothing to search.
        if judge.legal_count(fen) == 0:
            continue
        v = verdict(args.fathom, path, fen)
        if v is not None:
            positions.append((fen, v))
    judge.quit()

    names = {1: "win", 0: "draw", -1: "loss"}
    for command in args.engines:
        engine = Engine(command, path)
        counts = {v: [0, 0, 0] for v in names}
        for fen, v in positions:
            s = engine.score(fen, args.depth)
            wrong = s is None or (s <= 0 if v == 1 else s >= 0 if v == -1 else s != 0)
            off = s is None or (s <= 0 if v == 1 else s >= 0 if v == -1 else abs(s) > 100)
            counts[v][0] += 1
            counts[v][1] += wrong
            counts[v][2] += off
        engine.quit()
        total = [sum(c[i] for c in counts.values()) for i in range(3)]
        print(f"{command}: {total[0]} positions, wrong sign {total[1]} ({100 * total[1] / total[0]:.1f}%), "
              f"a pawn off {total[2]} ({100 * total[2] / total[0]:.1f}%)")
        for v, (n, wrong, off) in counts.items():
            print(f"  {names[v]:>5}: {n:>4} positions, wrong sign {wrong:>4}, a pawn off {off:>4}")


if __name__ == "__main__":
    main()
