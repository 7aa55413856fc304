// SPDX-License-Identifier: GPL-3.0-or-later
// The review's verdicts and the win chances they rest on.
import test from 'node:test';
import assert from 'node:assert/strict';
import { judge, summary, moveAccuracy } from '../../src/verdicts.js';
import { expected, whiteView, whiteWdl, scoreText } from '../../src/score.js';

// An evaluation with White's chances of `percent` per cent (no draws).
const at = (percent, best) => ({ score: { cp: 0 }, wdl: [percent * 10, 0, 1000 - percent * 10], best, pv: best ? [best, 'e7e5'] : undefined });

test('win chances come from the engine\'s win/draw/loss model, then from the score', () => {
  assert.equal(expected({ score: { cp: 900 }, wdl: [300, 400, 300] }), 0.5);
  assert.equal(expected({ score: { mate: 3 } }), 1);
  assert.equal(expected({ score: { mate: -2 } }), 0);
  assert.ok(Math.abs(expected({ score: { cp: 0 } }) - 0.5) < 1e-9);
  assert.ok(expected({ score: { cp: 100 } }) > 0.5);
  // The side to move's figures turned to White's.
  assert.deepEqual(whiteWdl([700, 200, 100], 'b'), [100, 200, 700]);
  assert.deepEqual(whiteView({ cp: 35 }, 'b'), { cp: -35 });
  assert.deepEqual(whiteView({ mate: 2 }, 'b'), { mate: -2 });
  assert.deepEqual(['+0.35', '−1.20', '0.00', '#3', '#-2'], [{ cp: 35 }, { cp: -120 }, { cp: 0 }, { mate: 3 }, { mate: -2 }].map(scoreText));
});

test('marks follow drops of 5, 10 and 15 points of the mover\'s win chance', () => {
  const cases = [
    // mover, White's chance before, after, the mark
    ['w', 60, 56, null],
    ['w', 60, 55, 'inaccuracy'],
    ['w', 60, 50.5, 'inaccuracy'],
    ['w', 60, 50, 'mistake'],
    ['w', 60, 45, 'blunder'],
    ['b', 40, 44, null],
    ['b', 40, 45, 'inaccuracy'],
    ['b', 40, 50, 'mistake'],
    ['b', 40, 56, 'blunder'],
    ['w', 60, 90, null],  // a gain is never a mark
  ];
  for (const [color, before, after, mark] of cases) {
    const v = judge({ uci: 'a2a3', color }, at(before, 'e2e4'), at(after));
    assert.equal(v.mark?.name ?? null, mark, `${color} ${before} → ${after}`);
    if (mark) {
      assert.equal(v.better, 'e2e4');
      assert.deepEqual(v.line, ['e2e4', 'e7e5']);
    }
  }
});

test('the engine\'s own choice is never marked, and a missing evaluation gives no verdict', () => {
  const v = judge({ uci: 'e2e4', color: 'w' }, at(70, 'e2e4'), at(40));
  assert.equal(v.mark, null);
  assert.equal(Math.round(v.accuracy), 100);
  assert.equal(judge({ uci: 'e2e4', color: 'w' }, at(50), null), null);
});

test('accuracy per side falls with the points lost, and weighs bad moves more than a plain mean', () => {
  assert.equal(Math.round(moveAccuracy(0)), 100);
  assert.ok(moveAccuracy(5) < 85 && moveAccuracy(5) > 75);
  assert.ok(moveAccuracy(40) < 20);
  const moves = [{ color: 'w' }, { color: 'b' }, { color: 'w' }, { color: 'b' }];
  const verdicts = [
    { drop: 0, mark: null, accuracy: 100 },
    { drop: 20, mark: { name: 'blunder' }, accuracy: moveAccuracy(20) },
    { drop: 0, mark: null, accuracy: 100 },
    null,
  ];
  const s = summary(moves, verdicts);
  assert.deepEqual([s.w.moves, s.w.blunder, Math.round(s.w.accuracy)], [2, 0, 100]);
  assert.deepEqual([s.b.moves, s.b.blunder], [1, 1]);
  assert.ok(s.b.accuracy < 50);
  const mixed = summary([{ color: 'w' }, { color: 'w' }], [{ accuracy: 100 }, { accuracy: 10 }]);
  assert.ok(mixed.w.accuracy < 55);
  assert.equal(summary([], []).w.accuracy, null);
});
