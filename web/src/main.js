// SPDX-License-Identifier: GPL-3.0-or-later
// The page: play against the engine, analyse a position, review a game.
// The rules (legal moves, SAN, FEN and PGN) come from chess.js, the board
// from chessground; the engine runs in a Web Worker (engine.js).
import { Chessground } from '@lichess-org/chessground';
import { Chess, DEFAULT_POSITION, validateFen } from 'chess.js';
import { Engine, threadSupport } from './engine.js';

const $ = (id) => document.getElementById(id);

// ---- the engine, its log and the page's messages ----

const logLines = [];
function log(text, fromEngine) {
  logLines.push((fromEngine ? '< ' : '> ') + text);
  if (logLines.length > 400) logLines.splice(0, logLines.length - 400);
  if ($('log-box').open) $('log').textContent = logLines.join('\n');
}
$('log-box').addEventListener('toggle', () => { $('log').textContent = logLines.join('\n'); });

function notify(text, kind = 'error') {
  const n = $('notice');
  n.textContent = text;
  n.className = kind;
  n.hidden = !text;
}

const threads = threadSupport();
const engine = new Engine({
  line: log,
  status: (text) => {
    // The engine says when it could not have the memory or threads asked for.
    if (/not available|could be started/.test(text)) notify(`Engine: ${text}`, 'warning');
  },
  restarted: (why) => {
    notify(`The engine ended: ${why}.`);
    onRestart(false);
  },
  ready: () => {
    $('engine-state').textContent = `${engine.name || 'TROSKAV'} · ${threadText}`;
    showStrengthChoice();
  },
});
let threadText = 'one thread';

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
    if ((n > 1) !== engine.threads) {
      // The other build: whatever ran ends with the old worker.
      engine.threads = n > 1;
      engine.restart();
      onRestart(true);
    } else {
      engine.setOption('Threads', n);
      $('engine-state').textContent = `${engine.name || 'TROSKAV'} · ${threadText}`;
    }
  });
}

// ---- the board ----

const ground = Chessground($('board'), {
  coordinates: true,
  movable: { free: false, showDests: true },
  highlight: { lastMove: true, check: true },
  animation: { duration: 150 },
  premovable: { enabled: false },
});

const colourOf = (c) => (c === 'w' ? 'white' : 'black');

function destsOf(chess) {
  const dests = new Map();
  for (const m of chess.moves({ verbose: true })) {
    if (!dests.has(m.from)) dests.set(m.from, []);
    dests.get(m.from).push(m.to);
  }
  return dests;
}

// Shows `chess` on the board; `movable` is the colour the person may move
// ('white', 'black', 'both' or null), `onMove(from, to)` what a move does.
function showBoard(chess, { movable = null, lastMove, onMove } = {}) {
  ground.set({
    fen: chess.fen(),
    turnColor: colourOf(chess.turn()),
    check: chess.inCheck() ? colourOf(chess.turn()) : false,
    lastMove,
    movable: {
      color: movable || undefined,
      dests: movable ? destsOf(chess) : new Map(),
      events: { after: onMove || (() => {}) },
    },
  });
}

function askPromotion() {
  const box = $('promotion');
  box.hidden = false;
  return new Promise((resolve) => {
    for (const b of box.querySelectorAll('button'))
      b.onclick = () => {
        box.hidden = true;
        resolve(b.dataset.piece);
      };
  });
}

// Makes the person's move from `from` to `to` on `chess`, asking for the
// promotion piece when there is a choice; null when the move is not legal.
async function personMove(chess, from, to) {
  const options = chess.moves({ verbose: true }).filter((m) => m.from === from && m.to === to);
  if (!options.length) return null;
  const promotion = options[0].promotion ? await askPromotion() : undefined;
  return chess.move({ from, to, promotion });
}

const uciOf = (m) => m.from + m.to + (m.promotion || '');

// ---- scores ----

// A score from the side to move's view, as White's: { cp } or { mate }.
function whiteView(score, sideToMove) {
  if (!score) return { cp: 0 };
  const sign = sideToMove === 'w' ? 1 : -1;
  return score.mate !== undefined ? { mate: sign * score.mate } : { cp: sign * score.cp };
}

function scoreText(s) {
  if (s.result) return s.result;
  if (s.mate !== undefined) return s.mate > 0 ? `#${s.mate}` : `#-${-s.mate}`;
  return (s.cp > 0 ? '+' : '') + (s.cp / 100).toFixed(2);
}

// White's expected score (0..1) for a score from White's view.
function expected(s) {
  if (s.mate !== undefined) return s.mate > 0 ? 1 : 0;
  return 1 / (1 + Math.exp(-s.cp / 250));
}

// Centipawns for sums and losses, mates counted as 10 pawns.
const centipawns = (s) => (s.mate !== undefined ? (s.mate > 0 ? 1000 : -1000) : Math.max(-1000, Math.min(1000, s.cp)));

function showEval(s) {
  $('eval-fill').style.height = `${(expected(s) * 100).toFixed(1)}%`;
  $('eval-text').textContent = scoreText(s);
}

// The moves of `pv` (UCI) from `fen` as numbered SAN.
function sanLine(fen, pv) {
  const chess = new Chess(fen);
  const parts = [];
  for (const uci of pv) {
    const number = chess.moveNumber();
    const white = chess.turn() === 'w';
    let move;
    try {
      move = chess.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] });
    } catch {
      break;
    }
    if (white) parts.push(`${number}. ${move.san}`);
    else parts.push(parts.length ? move.san : `${number}… ${move.san}`);
  }
  return parts.join(' ');
}

function sanOf(fen, uci) {
  try {
    return new Chess(fen).move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] }).san;
  } catch {
    return uci;
  }
}

// A FEN the person typed, checked; throws with a message that says what is wrong.
function checkedFen(text) {
  const fen = text.trim().replace(/\s+/g, ' ');
  if (!fen) return DEFAULT_POSITION;
  const check = validateFen(fen);
  if (!check.ok) throw new Error(`Illegal FEN: ${check.error}`);
  return fen;
}

// ---- views ----

let view = 'play';
function showView(name) {
  if (view === 'analyse' && name !== 'analyse') stopAnalysis();
  view = name;
  for (const v of ['play', 'analyse', 'review']) {
    $(`view-${v}`).hidden = v !== name;
    $(`tab-${v}`).classList.toggle('active', v === name);
  }
  $('eval-bar').style.visibility = name === 'play' ? 'hidden' : 'visible';
  ({ play: showPlay, analyse: showAnalysis, review: showReview })[name]();
}
for (const tab of document.querySelectorAll('.tab')) tab.addEventListener('click', () => showView(tab.dataset.view));

// A search that was running has ended with the old engine: an analysis or a
// review stops; a game goes on with the new engine after a change of build
// (`resume`), but not after the engine ended on it, which would repeat.
function onRestart(resume) {
  play.thinking = false;
  play.halted = !resume && !play.chess.isGameOver() && play.chess.turn() !== play.person;
  if (analysis.running) $('analyse-status').textContent = 'Stopped.';
  analysis.running = false;
  review.running = false;
  if (view !== 'play') return;
  showPlay();
  if (resume && !play.chess.isGameOver() && play.chess.turn() !== play.person) engineMove();
}

// ---- play ----

const play = { chess: new Chess(), startFen: DEFAULT_POSITION, person: 'w', thinking: false, lastMove: undefined };

function showStrengthChoice() {
  const elo = engine.option('UCI_Elo');
  const usable = elo && engine.has('UCI_LimitStrength');
  $('play-mode-strength').hidden = !usable;
  if (usable) {
    const input = $('play-elo');
    input.min = elo.min;
    input.max = elo.max;
    if (!input.value) input.value = elo.default;
  } else if ($('play-mode').value === 'strength') {
    $('play-mode').value = 'time';
  }
  showModeInputs();
}
function showModeInputs() {
  const strength = $('play-mode').value === 'strength';
  $('play-time-label').hidden = strength;
  $('play-elo-label').hidden = !strength;
}
$('play-mode').addEventListener('change', showModeInputs);

function gameOverText(chess) {
  if (chess.isCheckmate()) return `Checkmate: ${chess.turn() === 'w' ? 'Black' : 'White'} wins.`;
  if (chess.isStalemate()) return 'Stalemate: a draw.';
  if (chess.isThreefoldRepetition()) return 'Threefold repetition: a draw.';
  if (chess.isInsufficientMaterial()) return 'Insufficient material: a draw.';
  if (chess.isDraw()) return 'Fifty-move rule: a draw.';
  return '';
}

function resultOf(chess) {
  if (chess.isCheckmate()) return chess.turn() === 'w' ? '0-1' : '1-0';
  return chess.isGameOver() ? '1/2-1/2' : '*';
}

function showPlay() {
  const chess = play.chess;
  chess.setHeader('Result', resultOf(chess));
  $('play-pgn').value = chess.pgn();
  const over = gameOverText(chess);
  const personToMove = chess.turn() === play.person;
  $('play-status').textContent = over || (play.thinking ? 'TROSKAV is thinking…' : personToMove ? 'Your move.'
    : play.halted ? 'The engine cannot play on from this position: start a new game.' : '');
  showBoard(chess, {
    movable: !over && personToMove && !play.thinking ? colourOf(play.person) : null,
    lastMove: play.lastMove,
    onMove: async (from, to) => {
      const move = await personMove(chess, from, to);
      if (!move) return showPlay();
      play.lastMove = [from, to];
      showPlay();
      if (!chess.isGameOver()) engineMove();
    },
  });
}

async function engineMove() {
  const chess = play.chess;
  play.thinking = true;
  showPlay();
  const strength = $('play-mode').value === 'strength' && engine.has('UCI_Elo');
  const options = {};
  if (engine.has('UCI_LimitStrength')) options.UCI_LimitStrength = strength;
  if (strength) options.UCI_Elo = $('play-elo').value;
  const seconds = Math.max(0.1, Number($('play-time').value) || 1);
  const go = strength ? 'movetime 1000' : `movetime ${Math.round(seconds * 1000)}`;
  const moves = chess.history({ verbose: true }).map(uciOf);
  const game = chess;
  let result;
  try {
    result = await engine.analyse(play.startFen, moves, go, null, { MultiPV: 1, ...options });
  } catch {
    return; // the engine was restarted and the page says why
  } finally {
    if (game === play.chess) play.thinking = false;
  }
  if (game !== play.chess || !result || !result.bestmove || result.bestmove === '(none)') return showPlay();
  const b = result.bestmove;
  chess.move({ from: b.slice(0, 2), to: b.slice(2, 4), promotion: b[4] });
  play.lastMove = [b.slice(0, 2), b.slice(2, 4)];
  showPlay();
}

function newGame() {
  let fen;
  try {
    fen = checkedFen($('play-fen').value);
  } catch (e) {
    notify(e.message);
    return;
  }
  notify('');
  engine.stop();
  engine.send('ucinewgame');
  const chess = new Chess(fen);
  if (fen !== DEFAULT_POSITION) {
    chess.setHeader('SetUp', '1');
    chess.setHeader('FEN', fen);
  }
  const side = $('play-side').value;
  play.person = side === 'auto' ? chess.turn() : side;
  chess.setHeader('White', play.person === 'w' ? 'You' : 'TROSKAV');
  chess.setHeader('Black', play.person === 'b' ? 'You' : 'TROSKAV');
  chess.setHeader('Date', new Date().toISOString().slice(0, 10).replace(/-/g, '.'));
  play.chess = chess;
  play.startFen = fen;
  play.lastMove = undefined;
  play.thinking = false;
  play.halted = false;
  ground.set({ orientation: colourOf(play.person) });
  showPlay();
  if (chess.turn() !== play.person && !chess.isGameOver()) engineMove();
}
$('play-new').addEventListener('click', newGame);
$('play-flip').addEventListener('click', () => ground.toggleOrientation());
$('play-copy').addEventListener('click', async () => {
  $('play-pgn').select();
  try {
    await navigator.clipboard.writeText($('play-pgn').value);
    $('play-status').textContent = 'PGN copied.';
  } catch {
    document.execCommand('copy');
  }
});

// ---- analyse ----

const analysis = { chess: new Chess(), lines: [], running: false, lastMove: undefined };

function showAnalysis() {
  const chess = analysis.chess;
  $('analyse-fen').value = chess.fen();
  showBoard(chess, {
    movable: chess.isGameOver() ? null : 'both',
    lastMove: analysis.lastMove,
    onMove: async (from, to) => {
      const move = await personMove(chess, from, to);
      if (move) analysis.lastMove = [from, to];
      showAnalysis();
      if (move) startAnalysis();
    },
  });
  renderLines();
}

function renderLines() {
  const list = $('analyse-lines');
  list.replaceChildren();
  const fen = analysis.chess.fen();
  const turn = analysis.chess.turn();
  for (const info of analysis.lines) {
    if (!info) continue;
    const s = whiteView(info.score, turn);
    const li = document.createElement('li');
    li.className = 'line';
    const score = document.createElement('b');
    score.textContent = scoreText(s);
    const depth = document.createElement('span');
    depth.className = 'depth';
    depth.textContent = `depth ${info.depth}`;
    const moves = document.createElement('span');
    moves.className = 'moves';
    moves.textContent = sanLine(fen, info.pv);
    li.append(score, ' ', depth, ' ');
    if (info.wdl) {
      // The engine gives win, draw and loss in per mille for the side to
      // move; shown in per cent for White, as the score is.
      const [w, d, l] = turn === 'w' ? info.wdl : [...info.wdl].reverse();
      const wdl = document.createElement('span');
      wdl.className = 'wdl';
      wdl.title = 'White wins / draw / Black wins';
      wdl.textContent = `W ${Math.round(w / 10)}% D ${Math.round(d / 10)}% L ${Math.round(l / 10)}%`;
      li.append(wdl, ' ');
    }
    li.append(moves);
    list.append(li);
  }
  const best = analysis.lines[1];
  showEval(best ? whiteView(best.score, turn) : { cp: 0 });
}

async function startAnalysis() {
  const chess = analysis.chess;
  analysis.lines = [];
  renderLines();
  const over = gameOverText(chess);
  if (over) {
    $('analyse-status').textContent = over;
    return;
  }
  const fen = chess.fen();
  analysis.running = true;
  $('analyse-status').textContent = 'Analysing…';
  let result;
  try {
    result = await engine.analyse(fen, [], 'infinite', (info) => {
      if (fen !== analysis.chess.fen() || !info.score) return;
      analysis.lines[info.multipv] = info;
      renderLines();
      const i = analysis.lines[1];
      if (i) $('analyse-status').textContent = `Analysing: depth ${i.depth}, ${(i.nodes || 0).toLocaleString('en')} nodes, ${Math.round((i.nps || 0) / 1000)} kN/s`;
    }, { MultiPV: Number($('analyse-multipv').value), ...(engine.has('UCI_ShowWDL') ? { UCI_ShowWDL: 'true' } : {}) });
  } catch {
    return;
  }
  if (result && fen === analysis.chess.fen()) {
    analysis.running = false;
    $('analyse-status').textContent = 'Stopped.';
  }
}

function stopAnalysis() {
  if (!analysis.running) return;
  analysis.running = false;
  engine.stop();
}

$('analyse-set').addEventListener('click', () => {
  let fen;
  try {
    fen = checkedFen($('analyse-fen').value);
  } catch (e) {
    notify(e.message);
    return;
  }
  notify('');
  stopAnalysis();
  analysis.chess = new Chess(fen);
  analysis.lastMove = undefined;
  analysis.lines = [];
  showAnalysis();
  startAnalysis();
});
$('analyse-go').addEventListener('click', startAnalysis);
$('analyse-stop').addEventListener('click', stopAnalysis);
$('analyse-multipv').addEventListener('change', () => { if (analysis.running) startAnalysis(); });

// ---- review ----

const review = { positions: [], moves: [], evals: [], best: [], current: 0, running: false };

// How much a move lost, as the drop of the mover's expected score.
const marks = [
  { name: 'blunder', sign: '??', drop: 0.3 },
  { name: 'mistake', sign: '?', drop: 0.2 },
  { name: 'inaccuracy', sign: '?!', drop: 0.1 },
];

function judge(k) {
  // Move k leads from position k to position k + 1.
  const before = review.evals[k], after = review.evals[k + 1];
  if (!before || !after) return null;
  const white = review.moves[k].color === 'w';
  const drop = white ? expected(before) - expected(after) : expected(after) - expected(before);
  const loss = Math.max(0, white ? centipawns(before) - centipawns(after) : centipawns(after) - centipawns(before));
  const mark = marks.find((m) => drop >= m.drop) || null;
  const best = review.best[k];
  const better = mark && best && best !== uciOf(review.moves[k]) ? sanOf(review.positions[k], best) : null;
  return { mark, loss, better };
}

function showReview() {
  const i = review.current;
  const fen = review.positions[i] || DEFAULT_POSITION;
  const chess = new Chess(fen);
  const last = i > 0 ? review.moves[i - 1] : null;
  showBoard(chess, { lastMove: last ? [last.from, last.to] : undefined });
  showEval(review.evals[i] || { cp: 0 });
  for (const li of $('review-moves').children) li.classList.toggle('current', Number(li.dataset.ply) === i);
  for (const dot of $('review-graph').querySelectorAll('circle')) dot.classList.toggle('current', Number(dot.dataset.ply) === i);
}

function jumpTo(ply) {
  review.current = ply;
  showReview();
}

function renderReview() {
  const n = review.positions.length;
  // The graph: White's expected score after every move.
  const svg = $('review-graph');
  const ns = 'http://www.w3.org/2000/svg';
  svg.replaceChildren();
  const mid = document.createElementNS(ns, 'line');
  mid.setAttribute('x1', 0); mid.setAttribute('x2', 600); mid.setAttribute('y1', 80); mid.setAttribute('y2', 80);
  mid.setAttribute('class', 'axis');
  svg.append(mid);
  const x = (i) => (n > 1 ? (i / (n - 1)) * 590 + 5 : 300);
  const y = (s) => 5 + (1 - expected(s)) * 150;
  const points = [];
  for (let i = 0; i < n; ++i) if (review.evals[i]) points.push(`${x(i).toFixed(1)},${y(review.evals[i]).toFixed(1)}`);
  const area = document.createElementNS(ns, 'polyline');
  area.setAttribute('points', points.join(' '));
  area.setAttribute('class', 'curve');
  svg.append(area);
  for (let i = 0; i < n; ++i) {
    if (!review.evals[i]) continue;
    const dot = document.createElementNS(ns, 'circle');
    dot.setAttribute('cx', x(i).toFixed(1));
    dot.setAttribute('cy', y(review.evals[i]).toFixed(1));
    dot.setAttribute('r', 4);
    dot.dataset.ply = i;
    const j = i > 0 ? judge(i - 1) : null;
    if (j?.mark) dot.classList.add(j.mark.name);
    const title = document.createElementNS(ns, 'title');
    title.textContent = `${i === 0 ? 'start' : `after ${review.moves[i - 1].san}`}: ${scoreText(review.evals[i])}`;
    dot.append(title);
    dot.addEventListener('click', () => jumpTo(i));
    svg.append(dot);
  }
  // The moves with their marks, and the summary.
  const list = $('review-moves');
  list.replaceChildren();
  const sides = { w: { name: 'White', count: 0, loss: 0 }, b: { name: 'Black', count: 0, loss: 0 } };
  for (const side of Object.values(sides)) for (const m of marks) side[m.name] = 0;
  review.moves.forEach((move, k) => {
    const li = document.createElement('li');
    li.dataset.ply = k + 1;
    const j = judge(k);
    const number = move.color === 'w' ? `${Math.floor(k / 2) + 1 + review.firstNumberOffset}.` : `${Math.floor(k / 2) + 1 + review.firstNumberOffset}…`;
    li.textContent = `${number} ${move.san}${j?.mark ? j.mark.sign : ''}`;
    if (j) {
      const side = sides[move.color];
      side.count += 1;
      side.loss += j.loss;
      if (j.mark) {
        side[j.mark.name] += 1;
        li.classList.add(j.mark.name);
        const note = document.createElement('span');
        note.className = 'note';
        note.textContent = ` ${j.mark.name}${j.better ? `; better was ${j.better}` : ''} (${scoreText(review.evals[k])} → ${scoreText(review.evals[k + 1])})`;
        li.append(note);
      }
    }
    li.addEventListener('click', () => jumpTo(k + 1));
    list.append(li);
  });
  const summary = $('review-summary');
  summary.replaceChildren();
  const table = document.createElement('table');
  table.innerHTML = '<tr><th></th><th>inaccuracies</th><th>mistakes</th><th>blunders</th><th>average loss</th></tr>';
  for (const side of Object.values(sides)) {
    const tr = document.createElement('tr');
    const cells = [side.name, side.inaccuracy, side.mistake, side.blunder, side.count ? `${Math.round(side.loss / side.count)} cp` : '–'];
    for (const c of cells) {
      const td = document.createElement('td');
      td.textContent = c;
      tr.append(td);
    }
    table.append(tr);
  }
  summary.append(table);
  showReview();
}

async function startReview() {
  const text = $('review-pgn').value.trim();
  const game = new Chess();
  try {
    if (!text) throw new Error('the box is empty');
    game.loadPgn(text);
  } catch (e) {
    notify(`Illegal PGN: ${e.message}`);
    return;
  }
  const moves = game.history({ verbose: true });
  if (!moves.length) {
    notify('Illegal PGN: the game has no moves');
    return;
  }
  notify('');
  const start = moves[0].before;
  review.positions = [start, ...moves.map((m) => m.after)];
  review.moves = moves;
  review.firstNumberOffset = Number(start.split(' ')[5] || 1) - 1;
  review.evals = [];
  review.best = [];
  review.current = 0;
  review.running = true;
  const limit = $('review-limit').value;
  const amount = Math.max(1, Math.round(Number($('review-amount').value) || 10));
  const go = limit === 'depth' ? `depth ${Math.min(amount, 60)}` : `movetime ${amount}`;
  const progress = $('review-progress');
  progress.max = review.positions.length;
  progress.value = 0;
  engine.send('ucinewgame');
  renderReview();
  for (let i = 0; i < review.positions.length && review.running; ++i) {
    $('review-status').textContent = `Reviewing position ${i + 1} of ${review.positions.length}…`;
    const fen = review.positions[i];
    const chess = new Chess(fen);
    if (chess.isGameOver()) {
      // The game's end needs no search: the mated side has lost, anything else is drawn.
      review.evals[i] = chess.isCheckmate() ? { mate: chess.turn() === 'w' ? -1 : 1, result: chess.turn() === 'w' ? '0-1' : '1-0' } : { cp: 0 };
    } else {
      let last = null;
      let result;
      try {
        result = await engine.analyse(fen, [], go, (info) => { if (info.score && info.multipv === 1) last = info; }, { MultiPV: 1 });
      } catch {
        break;
      }
      if (!result) break;
      review.evals[i] = whiteView(last?.score, chess.turn());
      review.best[i] = result.bestmove;
    }
    progress.value = i + 1;
    renderReview();
  }
  const complete = review.evals.length === review.positions.length && review.evals.every(Boolean);
  review.running = false;
  $('review-status').textContent = complete ? 'Review complete.' : 'Review stopped.';
}
$('review-go').addEventListener('click', startReview);
$('review-stop').addEventListener('click', () => {
  review.running = false;
  engine.stop();
});

// ---- start ----

// The table's size: the engine takes what the browser grants and says so
// when that is less (the notice shows it).
$('hash').addEventListener('change', () => {
  notify('');
  engine.stop();
  engine.setOption('Hash', $('hash').value);
});

window.troskav = { engine, showView, play };
offerThreads();
engine.start();
showView('play');
newGame();
