# SPDX-License-Identifier: GPL-3.0-or-later
"""Games as the match tool writes them to PGN, and what their results say:
a score and the Elo difference with its 95% interval.

read_pgn(path) gives the games (tags, and the moves with the comment that
follows each); Game.score(white) a side's result; elo(score) the difference
a score fraction means under the logistic model, and elo_interval(wins,
draws, losses) the difference with the interval that the variance of one
game's score (wins, draws and losses as a trinomial) gives.
"""
import math
import re

TAG = re.compile(r'^\[(\w+) "(.*)"\]$', re.M)
TOKEN = re.compile(r"\{[^}]*\}|[^\s{}]+")
MOVE_NUMBER = re.compile(r"^\d+\.+$")
RESULTS = {"1-0": 1.0, "1/2-1/2": 0.5, "0-1": 0.0}
SECONDS = re.compile(r"([\d.]+)s$")


class Game:
    """One game: `tags` (name -> value) and `moves`, a list of (SAN, the
    comment after the move or None)."""

    def __init__(self, tags, moves):
        self.tags = tags
        self.moves = moves

    def finished(self):
        return self.tags.get("Result") in RESULTS

    def score(self, white):
        """White's result (1, 0.5, 0) when `white`, else Black's; None for
        an unfinished game."""
        s = RESULTS.get(self.tags.get("Result"))
        return None if s is None else s if white else 1.0 - s

    def white_first(self):
        fen = self.tags.get("FEN")
        return fen is None or fen.split()[1] == "w"

    def seconds(self, white):
        """The seconds the side spent on each of its moves, from the comments
        that end in "Ns" (book moves have none)."""
        first = 0 if self.white_first() == white else 1
        found = (SECONDS.search(c or "") for _, c in self.moves[first::2])
        return [float(m.group(1)) for m in found if m]


def read_pgn(path):
    """The games of a PGN file that have a Result tag."""
    with open(path) as f:
        text = f.read()
    games = []
    for block in re.split(r"\n\s*\n(?=\[)", text.strip()):
        tags = dict(TAG.findall(block))
        body = "\n".join(l for l in block.splitlines() if not l.startswith("["))
        moves = []
        for token in TOKEN.findall(body):
            if token.startswith("{"):
                if moves and moves[-1][1] is None:
                    moves[-1] = (moves[-1][0], token[1:-1])
            elif not MOVE_NUMBER.match(token) and token not in ("1-0", "0-1", "1/2-1/2", "*"):
                moves.append((token, None))
        if "Result" in tags:
            games.append(Game(tags, moves))
    return games


def elo(score):
    """The Elo difference of a score fraction; +-inf at 1 and 0. (+ 0.0
    prints an even score as +0, not -0.)"""
    if 0 < score < 1:
        return -400 * math.log10(1 / score - 1) + 0.0
    return math.copysign(math.inf, score - 0.5)


def elo_interval(wins, draws, losses):
    """(difference, low, high): the Elo difference of the score and the ends
    of its 95% interval (+-1.96 standard errors of the mean score, mapped
    through elo(); an end beyond a score of 0 or 1 is -inf or +inf)."""
    n = wins + draws + losses
    p = (wins + draws / 2) / n
    se = math.sqrt((wins * (1 - p) ** 2 + draws * (0.5 - p) ** 2 + losses * p ** 2) / n / n)
    return elo(p), elo(p - 1.96 * se), elo(p + 1.96 * se)
