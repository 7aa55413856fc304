// SPDX-License-Identifier: GPL-3.0-or-later
// The views' controllers run without a page: Play and Analyse against an
// engine that answers from a table, driven by the calls their views make.
import test from 'node:test';
import assert from 'node:assert/strict';
import { Play } from '../../src/play.js';
import { Analysis } from '../../src/analyse.js';
import { mainLine } from '../../src/tree.js';

const start = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
const settle = () => new Promise((resolve) => setTimeout(resolve, 10));
const sans = (root) => mainLine(root).map((n) => n.san);

// An engine that answers each search at once: `answer(fen)` gives
// { bestmove, infos }; what it was asked is in `searches`.
function engine(answer) {
  return {
    settings: new Map(),
    searches: [],
    has: () => true,
    option: () => null,
    send() {},
    stop() {},
    async explain() {
      return null;
    },
    async analyse(fen, moves, go, onInfo, options) {
      this.searches.push({ fen, go, options });
      const { bestmove, infos = [] } = answer(fen);
      for (const info of infos) onInfo?.(info);
      return { bestmove };
    },
  };
}

test('Play: the engine answers the person, a takeback takes both moves, a cancelled promotion plays nothing', async () => {
  const e = engine(() => ({ bestmove: 'e7e5' }));
  const play = new Play({ engine: e, choices: () => ({ strength: false, elo: '', seconds: '0.5' }) });
  const changes = [];
  play.onChange((what) => changes.push(what));
  play.newGame({ fen: '', side: 'w', clock: '' });
  play.enter();
  await play.move('e2', 'e4', () => assert.fail('e4 is no promotion'));
  await settle();
  assert.deepEqual(sans(play.root), ['e4', 'e5']);
  assert.deepEqual(
    [e.searches[0].go, e.searches[0].options.UCI_LimitStrength, play.result()],
    ['movetime 500', 'false', '*']
  );
  assert.ok(changes.includes('tree') && changes.includes('game'));
  play.takeback();
  assert.equal(play.last, play.root);
  assert.equal(play.root.children.length, 0);

  play.newGame({ fen: '4k3/P7/8/8/8/8/8/4K3 w - - 0 1', side: 'w', clock: '' });
  changes.length = 0;
  await play.move('a7', 'a8', async () => null);
  assert.equal(play.root.children.length, 0);
  assert.deepEqual(changes, ['position']);
  await play.move('a7', 'a8', async (colour) => (colour === 'w' ? 'n' : null));
  assert.equal(play.root.children[0].san, 'a8=N');
});

test('Analyse: a click on a line plays it and searches there; a FEN it cannot take is said in its notice', async () => {
  const info = { multipv: 1, depth: 8, score: { cp: 25 }, pv: ['e2e4', 'e7e5', 'g1f3'] };
  const e = engine((fen) => ({ bestmove: 'e2e4', infos: fen === start ? [info] : [] }));
  const analysis = new Analysis({ engine: e, choices: () => ({ lines: 2, terms: false }) });
  assert.equal(analysis.setPosition(start), true);
  await settle();
  assert.deepEqual([analysis.lines[1], analysis.status, e.searches[0].options.MultiPV], [info, 'Stopped.', 2]);
  analysis.playLine(analysis.lines[1], 2);
  await settle();
  assert.deepEqual(sans(analysis.root), ['e4', 'e5']);
  assert.equal(e.searches[1].fen, analysis.current.fen);
  assert.equal(analysis.setPosition('8/8/8/8/8/8/8/8 w - - 0 1'), false);
  assert.match(analysis.notice.text, /^This position cannot be analysed: /);
  assert.deepEqual(sans(analysis.root), ['e4', 'e5']);
});
