// SPDX-License-Identifier: GPL-3.0-or-later
// The page: play against the engine, analyse a position, review a game.
// The rules (legal moves, SAN, FEN, PGN) come from chessops, the board from
// chessground; the engine runs in a Web Worker (engine.js). Each view is a
// controller (play.js, analyse.js, review.js: its state and engine calls,
// no element of the page) and a view (view/: it draws the controller and
// turns the person's clicks and keys into its calls). This module wires
// them, the engine and its menu, shows one view at a time and gives it the
// board, the keys and the engine's messages.
import { Engine, threadSupport, settingNotice } from './engine.js';
import { Board } from './view/board.js';
import { Play } from './play.js';
import { PlayView, playChoices } from './view/play.js';
import { Analysis } from './analyse.js';
import { AnalyseView, analyseChoices } from './view/analyse.js';
import { Review } from './review.js';
import { ReviewView, reviewChoices } from './view/review.js';
import { EngineMenu } from './view/engine-menu.js';
import { $, isTyping } from './view/dom.js';

// ---- the engine and its menu ----

// The view on show: { controller, view }.
let shown = null;
const menu = new EngineMenu({
  threads: threadSupport(),
  // One thread by default. More need the threaded build, which runs only
  // where the page is cross-origin isolated.
  onThreads: (n) => {
    engine.settings.set('Threads', n);
    if (n > 1 !== engine.threads) {
      // The other build: whatever ran ends with the old worker.
      engine.threads = n > 1;
      engine.restart();
      for (const v of views) v.controller.restarted(v === shown);
    } else {
      engine.setOption('Threads', n);
      menu.showEngine(engine.name);
    }
  },
  // The table's size: the engine takes what the browser grants and says so
  // when that is less (the notice shows it).
  onHash: (mb) => {
    shown.controller.say('');
    engine.stop();
    engine.setOption('Hash', mb);
  },
});
const engine = new Engine({
  line: (text, fromEngine) => menu.log(text, fromEngine),
  status: (text) => {
    // The engine says when it could not have the memory or threads asked for.
    const words = settingNotice(text);
    if (words) (shown ? shown.controller : play).say(`Engine: ${words}`, 'warning');
  },
  restarted: (why) => {
    // The view whose search the engine ended on says so; the others go on.
    (engine.owner || shown.controller).say(`The engine ended: ${why}.`);
    for (const { controller } of views) controller.restarted(false);
  },
  ready: () => {
    menu.showEngine(engine.name);
    playView.showStrengthChoice();
  },
});

// ---- the views ----
// Each view is a controller (its state and engine calls, no element of the
// page) and the view that draws it and turns the person's clicks and keys
// into its calls.

const board = new Board($('board'), $('promotion'));
const play = new Play({ engine, choices: playChoices });
const playView = new PlayView(play, board);
const analysis = new Analysis({ engine, choices: analyseChoices });
const review = new Review({ engine, choices: reviewChoices });
const reviewView = new ReviewView(review, board);
const views = [
  { controller: play, view: playView },
  { controller: analysis, view: new AnalyseView(analysis, board) },
  { controller: review, view: reviewView },
];

function showView(name) {
  const next = views.find((v) => v.controller.name === name);
  if (next === shown) return;
  shown?.controller.leave();
  shown = next;
  for (const v of views) {
    $(`view-${v.controller.name}`).hidden = v !== shown;
    $(`tab-${v.controller.name}`).classList.toggle('active', v === shown);
  }
  document.body.dataset.view = name;
  shown.view.enter();
}
for (const tab of document.querySelectorAll('.tab')) tab.addEventListener('click', () => showView(tab.dataset.view));
$('flip').addEventListener('click', () => shown.controller.flip());

const steps = { ArrowLeft: 'back', ArrowRight: 'forward', Home: 'start', End: 'end' };
document.addEventListener('keydown', (e) => {
  if (isTyping(e) || e.altKey || e.ctrlKey || e.metaKey) return;
  if (steps[e.key]) {
    e.preventDefault();
    shown.controller.step(steps[e.key]);
  } else if (e.key === 'f') {
    shown.controller.flip();
  } else if (e.key === 'Escape') {
    board.cancelPromotion();
  }
});

// A link to the page can carry a position (#fen=...) or a game (#pgn=...).
function openLink() {
  const hash = new URLSearchParams(location.hash.slice(1));
  if (hash.has('pgn')) {
    reviewView.open(hash.get('pgn'));
    showView('review');
    review.run();
    return true;
  }
  if (hash.has('fen')) {
    showView('analyse');
    analysis.setPosition(hash.get('fen'));
    return true;
  }
  return false;
}

engine.start();
playView.newGame();
if (!openLink()) showView('play');
