// SPDX-License-Identifier: GPL-3.0-or-later
// Scores and win chances. The engine reports a score ({ cp } or { mate })
// and, with UCI_ShowWDL, its own model's chances of a win, a draw and a loss
// in per mille, both from the side to move's view. The page shows and judges
// everything from White's view.

// A score from the side to move's view, as White's: { cp } or { mate }.
export function whiteView(score, sideToMove) {
  if (!score) return { cp: 0 };
  const sign = sideToMove === 'w' ? 1 : -1;
  return score.mate !== undefined ? { mate: sign * score.mate } : { cp: sign * score.cp };
}

// Win, draw and loss per mille from the side to move's view, as White's.
export function whiteWdl(wdl, sideToMove) {
  if (!wdl) return null;
  return sideToMove === 'w' ? [...wdl] : [wdl[2], wdl[1], wdl[0]];
}

export function scoreText(s) {
  if (!s) return '';
  if (s.result) return s.result;
  if (s.mate !== undefined) return s.mate > 0 ? `#${s.mate}` : `#-${-s.mate}`;
  return (s.cp > 0 ? '+' : s.cp < 0 ? '−' : '') + (Math.abs(s.cp) / 100).toFixed(2);
}

// White's expected score (0..1) for a score from White's view, when the
// engine gave no win/draw/loss figures (a logistic curve in centipawns).
export function expectedOfScore(s) {
  if (!s) return 0.5;
  if (s.mate !== undefined) return s.mate > 0 ? 1 : s.mate < 0 ? 0 : 0.5;
  return 1 / (1 + Math.exp(-s.cp / 250));
}

// White's expected score (0..1) of an evaluation { score, wdl } (both from
// White's view): the engine's win/draw/loss model when it gave one.
export function expected(evaluation) {
  if (!evaluation) return 0.5;
  if (evaluation.wdl) {
    const [w, d, l] = evaluation.wdl;
    const total = w + d + l;
    if (total > 0) return (w + d / 2) / total;
  }
  return expectedOfScore(evaluation.score);
}

// The review's win chance: lichess's published curve of a player's winning
// chances (0..100) against a score in the centipawns of a deep judge,
// clamped to ±1000 as lichess does, and mates as a certain result.
export function lichessWin(cp) {
  const c = Math.max(-1000, Math.min(1000, cp));
  return 50 + 50 * (2 / (1 + Math.exp(-0.00368208 * c)) - 1);
}

// This engine's centipawns times `judgeScale` are the judge's: the factor
// that fits the engine's scores of the review's deeper look (on which every
// mark rests) to Debian's Stockfish 15.1 at depth 18 on the positions of
// real games, fitted by tools/review_agreement.mjs --fit (doc/browser.md
// gives the figures).
export const judgeScale = 1.25;

// White's win chance (0..100) on that curve for a score from White's view
// ({ cp }, { mate } or a finished game's { result }).
export function whiteWin(score, scale = judgeScale) {
  if (!score) return 50;
  if (score.result) return score.result === '1-0' ? 100 : score.result === '0-1' ? 0 : 50;
  if (score.mate !== undefined) return score.mate > 0 ? 100 : score.mate < 0 ? 0 : 50;
  return lichessWin(scale * score.cp);
}

// Per cent of White's win chance, for a bar or a graph.
export const whitePercent = (evaluation) => Math.round(expected(evaluation) * 1000) / 10;
