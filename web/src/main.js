// SPDX-License-Identifier: GPL-3.0-or-later
// The page: play against the engine, analyse a position, review a game.
// The rules (legal moves, SAN, FEN, PGN) come from chessops, the board from
// chessground; the engine runs in a Web Worker (engine.js). Each view is a
// controller of its own (play.js, analyse.js, review.js) with its own
// position and search; this module starts the engine, holds the settings
// and hands the board and the keys to the view on show.
import { Engine, threadSupport, settingNotice } from './engine.js';
import { Board } from './view/board.js';
import { Play } from './play.js';
import { PlayView, playChoices } from './view/play.js';
import { Analysis } from './analyse.js';
import { AnalyseView, analyseChoices } from './view/analyse.js';
import { Review } from './review.js';
import { ReviewView, reviewChoices } from './view/review.js';
import { $, isTyping } from './view/dom.js';

// ---- the engine and its log ----

const logLines = [];
function log(text, fromEngine) {
  logLines.push((fromEngine ? '< ' : '> ') + text);
  if (logLines.length > 400) logLines.splice(0, logLines.length - 400);
  if ($('log-box').open) $('log').textContent = logLines.join('\n');
}
$('log-box').addEventListener('toggle', () => {
  $('log').textContent = logLines.join('\n');
});

let threadText = 'one thread';
// The view on show: { controller, view }.
let shown = null;
const threads = threadSupport();
const engine = new Engine({
  line: log,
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
    $('engine-state').textContent = `${engine.name || 'TROSKAV'} · ${threadText}`;
    playView.showStrengthChoice();
  },
});

// One thread by default. More need the threaded build, which runs only where
// the page is cross-origin isolated; otherwise the page says why not.
function offerThreads() {
  const select = $('threads');
  const most = Math.max(1, Math.min(navigator.hardwareConcurrency || 1, 16));
  for (let n = 1; n <= most; n *= 2) select.add(new Option(String(n), String(n)));
  if (!threads.ok) {
    select.disabled = true;
    select.title = threads.why;
    $('threads-note').textContent = `(${threads.why})`;
  }
  select.addEventListener('change', () => {
    const n = Number(select.value);
    engine.settings.set('Threads', n);
    threadText = n > 1 ? `${n} threads` : 'one thread';
    if (n > 1 !== engine.threads) {
      // The other build: whatever ran ends with the old worker.
      engine.threads = n > 1;
      engine.restart();
      for (const v of views) v.controller.restarted(v === shown);
    } else {
      engine.setOption('Threads', n);
      $('engine-state').textContent = `${engine.name || 'TROSKAV'} · ${threadText}`;
    }
  });
}

// The table's size: the engine takes what the browser grants and says so
// when that is less (the notice shows it).
$('hash').addEventListener('change', () => {
  shown.controller.say('');
  engine.stop();
  engine.setOption('Hash', $('hash').value);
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

offerThreads();
engine.start();
playView.newGame();
if (!openLink()) showView('play');
