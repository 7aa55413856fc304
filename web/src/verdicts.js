// SPDX-License-Identifier: GPL-3.0-or-later
// The review's verdicts: how much each move lowered the mover's chances, the
// mark that earns, and each side's accuracy. An evaluation is { score, best,
// pv, lines } of one position, score from White's view, best and pv the
// engine's preferred move and line there (UCI), and lines, when the search
// gave two, [{ score, pv }] best first (White's view). The chances are on
// lichess's curve of the score put on the judge's scale (score.js), so that
// the thresholds mean what lichess's rule means.
import { whiteWin } from './score.js';

// Drops of the mover's win chance, in percentage points (0..100).
export const marks = [
  { name: 'blunder', sign: '??', nag: 4, drop: 15 },
  { name: 'mistake', sign: '?', nag: 2, drop: 10 },
  { name: 'inaccuracy', sign: '?!', nag: 6, drop: 5 },
];

// A move's accuracy (0..100) from its drop in points, on the curve that
// gives 100 for no loss and falls quickly for the first points lost.
export function moveAccuracy(drop) {
  const a = 103.1668 * Math.exp(-0.04354 * Math.max(0, drop)) - 3.1669;
  return Math.max(0, Math.min(100, a));
}

export const isNullMove = (move) => !move || move.uci === '0000' || move.san === '--';

// The mover's loss in points between White's chances `before` and `after`,
// rounded so that a drop of exactly 5 points is 5, not 4.999999.
const lossOf = (white, before, after) => Math.round(Math.max(0, (white ? 1 : -1) * (before - after)) * 1e6) / 1e6;

// The verdict on move `move` ({ uci, color }) between the evaluations of the
// position before and after it: { drop, mark, accuracy, better, line } or
// null while either is missing, and for a null move, which is never judged.
// No mark for the engine's own choice, for a move of opening theory
// (`theory`), nor for a move that the search before it scored as its second
// line within the thresholds, nor for one whose score searched alone from
// the same position (`alone`, White's view) is within them; a marked move
// names the engine's choice (`better`, UCI) and line (`line`). `scale` replaces the judge's scale
// (score.js), for measuring.
export function judge(move, before, after, { theory = false, scale, alone } = {}) {
  if (!before || !after || isNullMove(move)) return null;
  const white = move.color === 'w';
  let drop = lossOf(white, whiteWin(before.score, scale), whiteWin(after.score, scale));
  // The same search's score of the played move, when it was its second line,
  // is the fairer figure: both lines were searched alike.
  const second = before.lines?.[1];
  if (before.lines?.[0] && second?.pv?.[0] === move.uci)
    drop = Math.min(drop, lossOf(white, whiteWin(before.lines[0].score, scale), whiteWin(second.score, scale)));
  // Likewise the played move searched alone from the same position.
  if (before.lines?.[0] && alone)
    drop = Math.min(drop, lossOf(white, whiteWin(before.lines[0].score, scale), whiteWin(alone, scale)));
  const preferred = before.best && before.best === move.uci;
  const mark = preferred || theory ? null : marks.find((m) => drop >= m.drop) || null;
  const verdict = { drop, mark, accuracy: moveAccuracy(preferred || theory ? 0 : drop) };
  if (preferred) verdict.choice = true;
  if (theory) verdict.theory = true;
  if (mark && before.best) {
    verdict.better = before.best;
    verdict.line = before.pv && before.pv.length ? before.pv : [before.best];
  }
  return verdict;
}

// Each side's counts of marks and accuracy from the verdicts so far:
// { w: { moves, inaccuracy, mistake, blunder, accuracy }, b: ... };
// accuracy is null for a side with no judged move. The side's accuracy is
// the mean of the arithmetic and the harmonic mean of its moves', so that a
// few bad moves weigh more than in a plain average.
export function summary(moves, verdicts) {
  const sides = {};
  for (const c of ['w', 'b']) sides[c] = { moves: 0, inaccuracy: 0, mistake: 0, blunder: 0, sum: 0, inverse: 0 };
  moves.forEach((move, k) => {
    const v = verdicts[k];
    if (!v) return;
    const s = sides[move.color];
    s.moves += 1;
    if (v.mark) s[v.mark.name] += 1;
    s.sum += v.accuracy;
    s.inverse += 1 / Math.max(v.accuracy, 1);
  });
  const out = {};
  for (const [c, s] of Object.entries(sides)) {
    const accuracy = s.moves ? (s.sum / s.moves + s.moves / s.inverse) / 2 : null;
    out[c] = { moves: s.moves, inaccuracy: s.inaccuracy, mistake: s.mistake, blunder: s.blunder, accuracy };
  }
  return out;
}
