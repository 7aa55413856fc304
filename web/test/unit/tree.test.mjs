// SPDX-License-Identifier: GPL-3.0-or-later
// The game tree the views and the PGN reader share: moves added as the
// views add them (a move made again is the node there is), numbered from
// the root's FEN, stepped through with the keys, and a line cut off.
import test from 'node:test';
import assert from 'node:assert/strict';
import { rootNode, addLine, cut, mainLine, pathTo, step } from '../../src/tree.js';
import { Rules } from '../../src/rules.js';

const start = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
const moves = (fen, sans) => {
  const rules = new Rules(fen);
  return sans.split(' ').map((san) => rules.playSan(san));
};
const sans = (nodes) => nodes.map((n) => n.san);

test('moves made again follow the nodes there are; keys step and a line is cut', () => {
  const root = rootNode(start);
  const nf3 = addLine(root, moves(start, 'e4 e5 Nf3'));
  const d5 = addLine(root, moves(start, 'd4 d5'));
  const [e4, e5] = mainLine(root);
  assert.equal(addLine(root, moves(start, 'e4 e5')), e5);
  assert.deepEqual(sans(root.children), ['e4', 'd4']);
  assert.deepEqual(sans(mainLine(root)), ['e4', 'e5', 'Nf3']);
  assert.deepEqual(sans(pathTo(d5)), [undefined, 'd4', 'd5']);
  assert.equal(nf3.fen, 'rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2');
  for (const [from, where, to] of [
    [root, 'back', root],
    [e5, 'back', e4],
    [root, 'forward', e4],
    [nf3, 'forward', nf3],
    [d5.parent, 'end', d5],
    [e4, 'end', nf3],
    [nf3, 'start', root],
    [nf3, 'sideways', null],
  ])
    assert.equal(step(from, root, where), to, `${from.san || 'root'} ${where}`);
  assert.equal(cut(d5.parent), root);
  assert.deepEqual(sans(root.children), ['e4']);
});

test('moves are numbered from the FEN they start from', () => {
  for (const [fen, line, labels] of [
    [start, 'e4 e5 Nf3', ['1 w', '1 b', '2 w']],
    ['rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 12', 'e5 Nf3', ['12 b', '13 w']],
    ['4k3/8/8/8/8/8/8/4K2R w K - 0 0', 'O-O Kd7', ['1 w', '1 b']],
  ]) {
    const root = rootNode(fen);
    addLine(root, moves(fen, line));
    assert.deepEqual(
      mainLine(root).map((n) => `${n.number} ${n.white ? 'w' : 'b'}`),
      labels,
      fen
    );
  }
});
