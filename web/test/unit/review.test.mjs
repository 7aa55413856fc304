// SPDX-License-Identifier: GPL-3.0-or-later
// The review's verdicts, the win chances they rest on, and the review's
// loop (reviewer.js) against a table of engine answers.
import test from 'node:test';
import assert from 'node:assert/strict';
import { judge, summary, moveAccuracy } from '../../src/verdicts.js';
import { expected, whiteView, whiteWdl, scoreText, lichessWin, whiteWin, judgeScale } from '../../src/score.js';
import { Reviewer, goArguments, reasonsFor } from '../../src/reviewer.js';
import { Rules } from '../../src/rules.js';

const start = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

// The engine's centipawns (White's view) that give White `percent` on the
// review's curve.
const cpFor = (percent) => -Math.log(100 / percent - 1) / 0.00368208 / judgeScale;
// An evaluation with White's chances of `percent` per cent.
const at = (percent, best) => ({ score: { cp: cpFor(percent) }, best, pv: best ? [best, 'e7e5'] : undefined });

test("win chances: lichess's curve on the judge's scale, mates and results as certain", () => {
  assert.equal(lichessWin(0), 50);
  assert.ok(Math.abs(lichessWin(100) + lichessWin(-100) - 100) < 1e-9);
  // Lichess's published points: +1.00 is about 59.1%, +3.00 about 75.1%.
  assert.ok(Math.abs(lichessWin(100) - 59.1) < 0.05 && Math.abs(lichessWin(300) - 75.1) < 0.05);
  assert.equal(lichessWin(5000), lichessWin(1000));
  assert.ok(Math.abs(whiteWin({ cp: 100 }) - lichessWin(100 * judgeScale)) < 1e-9);
  assert.deepEqual(
    [{ mate: 3 }, { mate: -2 }, { mate: 0, result: '0-1' }, { mate: 0, result: '1-0' }, { cp: 0 }].map((s) =>
      whiteWin(s)
    ),
    [100, 0, 0, 100, 50]
  );
  // The engine's own model still draws the bar.
  assert.equal(expected({ score: { cp: 900 }, wdl: [300, 400, 300] }), 0.5);
  assert.deepEqual(whiteWdl([700, 200, 100], 'b'), [100, 200, 700]);
  assert.deepEqual(whiteView({ cp: 35 }, 'b'), { cp: -35 });
  assert.deepEqual(whiteView({ mate: 2 }, 'b'), { mate: -2 });
  assert.deepEqual(
    ['+0.35', '−1.20', '0.00', '#3', '#-2'],
    [{ cp: 35 }, { cp: -120 }, { cp: 0 }, { mate: 3 }, { mate: -2 }].map(scoreText)
  );
});

test("marks follow drops of 5, 10 and 15 points of the mover's win chance", () => {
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
    ['w', 60, 90, null], // a gain is never a mark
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

test("no mark for the engine's choice, theory, a second line within the threshold or a null move", () => {
  const mover = { uci: 'e2e4', color: 'w' };
  const choice = judge(mover, at(70, 'e2e4'), at(40));
  assert.deepEqual([choice.mark, choice.choice, Math.round(choice.accuracy)], [null, true, 100]);
  const theory = judge(mover, at(70, 'd2d4'), at(40), { theory: true });
  assert.deepEqual([theory.mark, theory.theory], [null, true]);
  // The deeper search scored the played move as its second line 3 points
  // below its first: that figure counts, not the 30 of the other search.
  const twoLines = {
    ...at(70, 'd2d4'),
    lines: [
      { score: at(70).score, pv: ['d2d4'] },
      { score: at(67).score, pv: ['e2e4'] },
    ],
  };
  assert.equal(judge(mover, twoLines, at(40)).mark, null);
  const thirdLine = { ...twoLines, lines: [twoLines.lines[0], { score: at(67).score, pv: ['c2c4'] }] };
  assert.equal(judge(mover, thirdLine, at(40)).mark.name, 'blunder');
  assert.equal(judge({ uci: '0000', san: '--', color: 'w' }, at(70), at(10)), null);
  assert.equal(judge(mover, at(50), null), null);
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

// The positions of a game given in SAN ('--' a null move), as the review
// hands them to the reviewer.
function positionsOf(sans, fen = start) {
  const rules = new Rules(fen);
  const out = [{ fen: rules.fen() }];
  for (const san of sans.split(' ')) {
    const m = san === '--' ? rules.playNull() : rules.playSan(san);
    out.push({ fen: m.fen, move: { ...m, san: m.san } });
  }
  return out;
}

// An engine that answers from tables: White's chances (per cent) after the
// moves of the game, per pass (the first, and the deeper look with two
// lines), and 50 where a table says nothing; its best
// move is always a2a3 (never played in these games), its second line the
// played move when `second` names it; the played move searched alone
// scores as `alone` says. It records what it was asked.
function tableEngine(positions, { first = {}, deeper = {}, second = {}, alone = {} }) {
  const asked = [];
  const byFen = new Map(positions.map((p, i) => [p.fen, i]));
  const search = async ({ fen, go, multipv, fresh }) => {
    asked.push({ fen, go, multipv, fresh });
    const i = byFen.get(fen);
    const deep = multipv === 2;
    // The played move searched alone scores as the position after it
    // unless `alone` says otherwise.
    const only = / searchmoves /.test(go);
    const white = only ? (alone[i + 1] ?? deeper[i + 1] ?? 50) : ((deep ? deeper[i] : first[i]) ?? 50);
    const turn = fen.split(' ')[1];
    const cp = (percent) => Math.round(cpFor(percent)) * (turn === 'w' ? 1 : -1);
    const lines = [{ score: { cp: cp(white) }, pv: ['a2a3'] }];
    if (deep && second[i + 1] !== undefined)
      lines.push({ score: { cp: cp(second[i + 1]) }, pv: [positions[i + 1].move.uci] });
    return { bestmove: 'a2a3', lines };
  };
  return { search, asked };
}

const review = async (sans, tables, effort = { limit: 'nodes', amount: 1000 }) => {
  const positions = positionsOf(sans);
  const engine = tableEngine(positions, tables);
  const reviewer = new Reviewer({ positions, search: engine.search, effort });
  const { verdicts, evals } = await reviewer.run();
  return { marks: verdicts.map((v) => v?.mark?.name ?? null), verdicts, evals, asked: engine.asked };
};

test('opening theory is never marked, however the engine scores it', async () => {
  // Each case: a game, and the ply of the move the engine sees drop 12
  // points at both passes (position ply - 1 → ply).
  const cases = [
    ['e4 c5', 2], // 1...c5
    ['e4 c5 c4', 3], // 2.c4
    ['e4 c6', 2], // 1...c6 in a Caro-Kann
    ['e4 c6 d4 d5 Nc3 dxe4 Nxe4 Nd7 Ng5', 9], // 5.Ng5, a main line
    ['d4 Nf6 c4 g6 Nc3 Bg7 e4 d6 Nf3 O-O Be2 e5', 12], // 6...e5 in a King's Indian
  ];
  for (const [sans, ply] of cases) {
    const white = ply % 2 === 1;
    const after = white ? 38 : 62;
    const { marks, verdicts } = await review(sans, { first: { [ply]: after }, deeper: { [ply]: after } });
    assert.equal(marks[ply - 1], null, sans);
    assert.equal(verdicts[ply - 1].theory, true, sans);
  }
});

test('a mark stands only where the deeper look agrees, and that look also finds what the first pass missed', async () => {
  // 1.e4 e5 2.Qh5 Nc6 3.Bc4 Nf6?? 4.Qxf7#: out of theory from 2...Nc6 on.
  const game = 'e4 e5 Qh5 Nc6 Bc4 Nf6 Qxf7#';
  // The blunder: both passes see White winning after 3...Nf6.
  const blunder = await review(game, { first: { 6: 99 }, deeper: { 6: 99 } });
  assert.deepEqual(blunder.marks, [null, null, null, null, null, 'blunder', null]);
  assert.equal(blunder.verdicts[5].better, 'a2a3');
  assert.equal(blunder.evals[7].score.result, '1-0');
  // The first pass sees 3.Bc4 drop 12 points; the deeper look does not.
  const noise = await review(game, { first: { 5: 38, 6: 99 }, deeper: { 6: 99 } });
  assert.equal(noise.marks[4], null);
  assert.equal(noise.marks[5], 'blunder');
  // The first pass saw nothing at 2...Nc6; the deeper look, called by the
  // swing next to it, sees it lose 12 points.
  const hidden = await review(game, { first: { 5: 38, 6: 99 }, deeper: { 4: 62, 5: 62, 6: 99 } });
  assert.equal(hidden.marks[3], 'mistake');
  // The deeper search scores the played 3...Nf6 as its second line, within
  // 3 points of its first: no mark, whatever the position after it says.
  const second = await review(game, { first: { 6: 99 }, deeper: { 6: 99 }, second: { 6: 53 } });
  assert.equal(second.marks[5], null);
  // Outside the two lines, the played move searched alone from the same
  // position loses 3 points: no mark either.
  const alone = await review(game, { first: { 6: 99 }, deeper: { 6: 99 }, alone: { 6: 53 } });
  assert.equal(alone.marks[5], null);
  assert.ok(alone.asked.some((a) => a.fen === positionsOf(game)[5].fen && / searchmoves g8f6$/.test(a.go)));
  // Every search starts from cleared tables; the second look searches two
  // lines at twice the nodes; the finished position is not searched.
  assert.ok(second.asked.every((a) => a.fresh));
  assert.ok(second.asked.some((a) => a.multipv === 2 && a.go === 'nodes 2000'));
  assert.ok(second.asked.every((a) => a.fen !== positionsOf(game)[7].fen));
});

test('a null move is never judged, and the moves around it are', async () => {
  // White's chances jump at the null move; 2...e5 then loses 17 points.
  const figures = { 2: 80, 3: 80, 4: 97 };
  const { verdicts, marks } = await review('e4 -- d4 e5', { first: figures, deeper: figures });
  assert.equal(verdicts[1], null);
  assert.deepEqual(marks, [null, null, null, 'blunder']);
});

test('the effort sets both passes: nodes, depth or time', () => {
  assert.deepEqual(
    [false, true].map((d) => goArguments({ limit: 'nodes', amount: '600000' }, d)),
    ['nodes 600000', 'nodes 1200000']
  );
  assert.deepEqual(
    [false, true].map((d) => goArguments({ limit: 'depth', amount: 12 }, d)),
    ['depth 12', 'depth 15']
  );
  assert.deepEqual(
    [false, true].map((d) => goArguments({ limit: 'movetime', amount: 500 }, d)),
    ['movetime 500', 'movetime 1000']
  );
});

test("a mark's reasons ask the engine once for each board they compare, and read its facts", async () => {
  const start = '8/pp3k2/8/2p5/1P6/P7/5K2/8 w - - 0 1';
  const afterMove = '8/pp3k2/8/1Pp5/8/P7/5K2/8 b - - 0 1';
  const mark = { verdict: { mark: { name: 'mistake' }, line: ['f2e3', 'f7e6', 'e3d3', 'e6d5'] } };
  const given = { start, uci: 'b4b5', before: at(50), after: { ...at(30), pv: ['f7e6', 'f2e3', 'e6d5'] }, ...mark };
  const asked = [];
  const facts = (fen) => ({ white: {}, black: fen === afterMove ? { passed: ['c5'] } : {} });
  const reasons = await reasonsFor({ ...given, explain: async (fen) => (asked.push(fen), { facts: facts(fen) }) });
  assert.deepEqual(reasons, ['a passed pawn on c5 for Black']);
  // Before the move, after each move and after each reply.
  assert.equal(asked.length, 5);
  assert.equal(new Set(asked).size, 5);
  assert.deepEqual(asked.slice(0, 2), [start, afterMove]);
  // An engine that gives no breakdown leaves the structure unsaid.
  assert.deepEqual(await reasonsFor({ ...given, explain: async () => null }), []);
});
