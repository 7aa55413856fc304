// SPDX-License-Identifier: GPL-3.0-or-later
// The review's verdicts: how much each move lowered the mover's chances, the
// mark that earns, and each side's accuracy. An evaluation is { score, wdl,
// best, pv } of one position, score and wdl from White's view (wdl: the
// engine's win/draw/loss model, per mille), best and pv the engine's
// preferred move and line there (UCI).
import { expected } from './score.js';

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

// The verdict on move `move` ({ uci, color }) between the evaluations of the
// position before and after it: { drop, mark, better } or null while either
// is missing. The engine's own choice is never marked; a marked move names
// the engine's choice (`better`, UCI) and line (`line`).
export function judge(move, before, after) {
  if (!before || !after) return null;
  const white = move.color === 'w';
  // Rounded so that a drop of exactly 5 points is 5, not 4.999999.
  const drop = Math.round(Math.max(0, (white ? 1 : -1) * (expected(before) - expected(after)) * 100) * 1e6) / 1e6;
  const preferred = before.best && before.best === move.uci;
  const mark = preferred ? null : marks.find((m) => drop >= m.drop) || null;
  const verdict = { drop, mark, accuracy: moveAccuracy(preferred ? 0 : drop) };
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
