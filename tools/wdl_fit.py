#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fits the win-draw-loss model of UCI_ShowWDL to the engine's own games.

Usage:
  tools/wdl_fit.py play --pgn games.pgn [--games 200] [--tc 10+0.1]
                        [--concurrency 2] [--engine build/troskav]
                        [--match build/troskav_match]
                        [--openings tools/match/openings100.txt]
  tools/wdl_fit.py fit games.pgn [more.pgn ...] [--engine build/troskav]
                       [--holdout 5] [--degree 1]
  tools/wdl_fit.py all --pgn games.pgn [play options]   (play, then fit)

"play" runs the match tool with the engine against itself (openings played
twice, colours swapped); its PGN keeps the score of every engine move.
"fit" replays the games (the engine itself answers "go perft 1" and "d", so
that every SAN move is resolved against the legal moves), takes from every
engine move the score and the material of the position it was played in, and
the game's result from the mover's view. Every `--holdout`-th game is held
back. The model:

  m = clamp(material, 17, 78) / 58   (pawn 1, knight and bishop 3, rook 5, queen 9)
  a(m) = a0 + a1 m + a2 m^2 + a3 m^3,  b(m) = b0 + b1 m + b2 m^2 + b3 m^3
  (the terms above --degree stay 0; on the engine's games degree 1 predicted
  the held-out games best, higher degrees fitted the training games closer)
  P(win)  = 1 / (1 + exp((a - s) / b)),  P(loss) = 1 / (1 + exp((a + s) / b))

with s the score in centipawns, side to move's view. Mates and scores beyond
2000 are left out (they map to certain results). The fit maximises the
likelihood of the training games (Nelder-Mead). It prints the parameters as
the engine's source holds them, the log-loss of the fit and of a model that
knows only the overall frequencies, on the training and the held-out games,
and a calibration table of the held-out positions by predicted score.
"""
import argparse
import math
import os
import re
import subprocess
import sys

import uci
from game_results import read_pgn

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
VALUES = {"p": 1, "n": 3, "b": 3, "r": 5, "q": 9}


# ---- Playing -------------------------------------------------------------------

def play(args):
    cmd = [args.match, "--engine", args.engine, "--engine", args.engine, "--option", "Hash=16",
           "--openings", args.openings, "--tc", args.tc, "--concurrency", str(args.concurrency),
           "--pgn", args.pgn]
    if args.games:
        cmd += ["--games", str(args.games)]
    print("# " + " ".join(cmd), file=sys.stderr)
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)


# ---- Reading the games ---------------------------------------------------------

class Board(uci.Engine):
    """The engine as an oracle: legal moves and the position after a move."""

    def legal(self, fen):
        self.send(f"position fen {fen}", "go perft 1")
        out = self.wait_for("Nodes searched")
        return [l.split(":")[0] for l in out if re.match(r"^[a-h][1-8][a-h][1-8][nbrq]?: ", l)]

    def after(self, fen, move):
        self.send(f"position fen {fen} moves {move}", "d")
        return next(l[5:] for l in self.wait_for("Checkers") if l.startswith("Fen: "))


def squares(fen):
    board = {}
    for r, row in enumerate(fen.split()[0].split("/")):
        f = 0
        for ch in row:
            if ch.isdigit():
                f += int(ch)
            else:
                board["abcdefgh"[f] + str(8 - r)] = ch
                f += 1
    return board


def material(fen):
    return sum(VALUES.get(ch.lower(), 0) for ch in fen.split()[0])


def resolve(san, fen, legal):
    """The coordinate move of a SAN move among the legal moves."""
    board = squares(fen)
    s = re.sub(r"[+#!?]", "", san)
    white = fen.split()[1] == "w"
    if s.startswith("O-O"):
        rank = "1" if white else "8"
        target = ("c" if s == "O-O-O" else "g") + rank
        return next(m for m in legal if m[:2] == "e" + rank and m[2:4] == target and board.get(m[:2], "").lower() == "k")
    promotion = ""
    if "=" in s:
        s, promotion = s.split("=")
        promotion = promotion.lower()
    piece = s[0] if s[0] in "NBRQK" else "P"
    dest = s[-2:]
    hint = s[1:-2] if piece != "P" else s[:-2]
    hint = hint.replace("x", "")
    found = []
    for m in legal:
        if m[2:4] != dest or m[4:] != promotion:
            continue
        p = board.get(m[:2], "")
        if p.upper() != piece:
            continue
        if any(h not in m[:2] for h in hint):
            continue
        found.append(m)
    if len(found) != 1:
        raise ValueError(f"cannot resolve {san} in {fen}: {found}")
    return found[0]


SCORE = re.compile(r"^([+-])(M?)(\d+(?:\.\d+)?)/")


def samples(games, engine):
    """Per game: [(material, score, result)] of the engine moves, result
    +1/0/-1 from the mover's view; mates give score None."""
    board = Board(engine)
    out = []
    for played in games:
        white_score = played.score(white=True)
        if white_score is None:
            continue
        result = round(2 * white_score - 1)
        fen = played.tags.get("FEN", START)
        game = []
        for san, comment in played.moves:
            mover = 1 if fen.split()[1] == "w" else -1
            m = SCORE.match(comment or "")
            if m:
                score = None if m.group(2) else round(float(m.group(3)) * 100) * (1 if m.group(1) == "+" else -1)
                game.append((material(fen), score, result * mover))
            fen = board.after(fen, resolve(san, fen, board.legal(fen)))
        out.append(game)
    board.quit()
    return out


# ---- The model -------------------------------------------------------------------

def probabilities(params, mat, score):
    m = min(max(mat, 17), 78) / 58.0
    a = max(((params[3] * m + params[2]) * m + params[1]) * m + params[0], 1.0)
    b = max(((params[7] * m + params[6]) * m + params[5]) * m + params[4], 1.0)
    win = 1.0 / (1.0 + math.exp(min((a - score) / b, 700)))
    loss = 1.0 / (1.0 + math.exp(min((a + score) / b, 700)))
    return win, max(1.0 - win - loss, 0.0), loss


def log_loss(params, data):
    """Mean negative log-likelihood over (material, score, result, count)."""
    total = n = 0
    for mat, score, result, count in data:
        p = probabilities(params, mat, score)[{1: 0, 0: 1, -1: 2}[result]]
        total -= count * math.log(max(p, 1e-9))
        n += count
    return total / n


def grouped(games):
    counts = {}
    for game in games:
        for mat, score, result in game:
            if score is None or abs(score) > 2000:
                continue
            # Scores to the nearest 5 centipawns: far finer than the model's
            # width, and it makes the fit several times faster.
            key = (mat, 5 * round(score / 5), result)
            counts[key] = counts.get(key, 0) + 1
    return [k + (v,) for k, v in counts.items()]


def nelder_mead(f, x0, step, iterations):
    n = len(x0)
    simplex = [list(x0)] + [[x0[j] + (step[j] if j == i else 0) for j in range(n)] for i in range(n)]
    values = [f(x) for x in simplex]
    for _ in range(iterations):
        order = sorted(range(n + 1), key=lambda i: values[i])
        simplex = [simplex[i] for i in order]
        values = [values[i] for i in order]
        centre = [sum(simplex[i][j] for i in range(n)) / n for j in range(n)]
        worst = simplex[-1]
        reflected = [centre[j] + (centre[j] - worst[j]) for j in range(n)]
        fr = f(reflected)
        if fr < values[0]:
            expanded = [centre[j] + 2 * (centre[j] - worst[j]) for j in range(n)]
            fe = f(expanded)
            simplex[-1], values[-1] = (expanded, fe) if fe < fr else (reflected, fr)
        elif fr < values[-2]:
            simplex[-1], values[-1] = reflected, fr
        else:
            contracted = [centre[j] + 0.5 * (worst[j] - centre[j]) for j in range(n)]
            fc = f(contracted)
            if fc < values[-1]:
                simplex[-1], values[-1] = contracted, fc
            else:
                best = simplex[0]
                simplex = [best] + [[best[j] + 0.5 * (x[j] - best[j]) for j in range(n)] for x in simplex[1:]]
                values = [values[0]] + [f(x) for x in simplex[1:]]
    i = min(range(n + 1), key=lambda k: values[k])
    return simplex[i], values[i]


def fit(args):
    games = []
    for path in args.pgn_files:
        games += read_pgn(path)
    data = samples(games, args.engine)
    test = [g for i, g in enumerate(data) if i % args.holdout == args.holdout - 1]
    train = [g for i, g in enumerate(data) if i % args.holdout != args.holdout - 1]
    train_data, test_data = grouped(train), grouped(test)
    print(f"games: {len(train)} for the fit, {len(test)} held out; positions: "
          f"{sum(r[3] for r in train_data)} and {sum(r[3] for r in test_data)}")

    # First a model without material, then the full one from there.
    x, _ = nelder_mead(lambda p: log_loss([p[0], 0, 0, 0, p[1], 0, 0, 0], train_data), [150.0, 60.0], [40.0, 20.0], 200)
    params = [x[0], 0.0, 0.0, 0.0, x[1], 0.0, 0.0, 0.0]
    # The terms of degree above --degree stay 0.
    d = args.degree + 1

    def full(p):
        return p[:d] + [0.0] * (4 - d) + p[d:] + [0.0] * (4 - d)

    free = params[:d] + params[4:4 + d]
    for _ in range(2):
        free, _ = nelder_mead(lambda p: log_loss(full(p), train_data), free, [30.0] * d + [15.0] * d, 1200)
    params = full(free)

    def frequencies(data):
        n = sum(r[3] for r in data)
        return [sum(r[3] for r in data if r[2] == k) / n for k in (1, 0, -1)]

    base = frequencies(train_data)

    def base_loss(data):
        n = sum(r[3] for r in data)
        return -sum(r[3] * math.log(base[{1: 0, 0: 1, -1: 2}[r[2]]]) for r in data) / n

    print("\nCentreTerms = {%s};" % ", ".join(f"{p:.2f}" for p in params[:4]))
    print("WidthTerms = {%s};" % ", ".join(f"{p:.2f}" for p in params[4:]))
    print(f"\nlog-loss per position   fit      frequencies only ({base[0]:.3f}/{base[1]:.3f}/{base[2]:.3f})")
    print(f"  training games       {log_loss(params, train_data):.4f}   {base_loss(train_data):.4f}")
    print(f"  held-out games       {log_loss(params, test_data):.4f}   {base_loss(test_data):.4f}")

    print("\nheld-out positions by predicted score (W + D/2), side to move's view:")
    print(f"{'predicted':>11} {'positions':>9} {'W D L predicted':>20} {'W D L seen':>20} {'score pred/seen':>16}")
    bins = [[] for _ in range(10)]
    for mat, score, result, count in test_data:
        w, d, l = probabilities(params, mat, score)
        bins[min(int((w + d / 2) * 10), 9)].append((w, d, l, result, count))
    for i, b in enumerate(bins):
        n = sum(x[4] for x in b)
        if n == 0:
            continue
        pw, pd, pl = (sum(x[k] * x[4] for x in b) / n for k in range(3))
        sw, sd, sl = (sum(x[4] for x in b if x[3] == r) / n for r in (1, 0, -1))
        print(f"{i / 10:>5.1f}-{(i + 1) / 10:.1f} {n:>9} {pw:>6.3f} {pd:.3f} {pl:.3f}   {sw:>6.3f} {sd:.3f} {sl:.3f}"
              f"   {pw + pd / 2:.3f}/{sw + sd / 2:.3f}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    sub = ap.add_subparsers(dest="command", required=True)
    for name in ("play", "all"):
        p = sub.add_parser(name)
        p.add_argument("--pgn", required=True)
        p.add_argument("--games", type=int, default=0)
        p.add_argument("--tc", default="10+0.1")
        p.add_argument("--concurrency", type=int, default=2)
        p.add_argument("--match", default=os.path.join(ROOT, "build", "troskav_match"))
        p.add_argument("--openings", default=os.path.join(HERE, "match", "openings100.txt"))
        p.add_argument("--engine", default=os.path.join(ROOT, "build", "troskav"))
        p.add_argument("--holdout", type=int, default=5)
    p = sub.add_parser("fit")
    p.add_argument("pgn_files", nargs="+")
    p.add_argument("--engine", default=os.path.join(ROOT, "build", "troskav"))
    p.add_argument("--holdout", type=int, default=5)
    for p in (sub.choices["all"], sub.choices["fit"]):
        p.add_argument("--degree", type=int, default=1, choices=[0, 1, 2, 3],
                       help="degree of the material polynomials (default 1)")
    args = ap.parse_args()
    if args.command in ("play", "all"):
        play(args)
    if args.command == "all":
        args.pgn_files = [args.pgn]
    if args.command in ("fit", "all"):
        fit(args)


if __name__ == "__main__":
    main()
