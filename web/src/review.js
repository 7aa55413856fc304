// SPDX-License-Identifier: GPL-3.0-or-later
// The review view: a game read from PGN, each position of its main line
// evaluated at full strength, every move judged (verdicts.js), a graph of
// White's chances and each side's accuracy, and beside each marked move
// the reasons (reasons.js) from the engine's breakdown of the two lines'
// ends. Everything is drawn as it arrives, one position at a time. Leaving the view pauses the review;
// coming back goes on where it was.
import { Rules, DEFAULT_POSITION } from './rules.js';
import { importPgn, gameTitles, mainLine, exportPgn } from './pgn.js';
import { gamesOf } from './chooser.js';
import { MoveList, stepFrom } from './movelist.js';
import { judge, summary } from './verdicts.js';
import { explainMove, endsOf } from './reasons.js';
import { whiteView, whiteWdl, scoreText, expected } from './score.js';
import { sanLine, sanOf } from './san.js';
import { openingName } from './openings.js';
import { $, notify, fullStrength, lastMoveOf } from './view.js';

const svgNs = 'http://www.w3.org/2000/svg';
const svg = (name, attributes) => {
  const el = document.createElementNS(svgNs, name);
  for (const [k, v] of Object.entries(attributes)) el.setAttribute(k, v);
  return el;
};

export class Review {
  constructor({ engine, board }) {
    this.name = 'review';
    this.engine = engine;
    this.board = board;
    this.orientation = 'white';
    this.tree = null;
    this.moves = [];
    this.evals = [];
    this.verdicts = [];
    this.current = null;
    this.running = false;
    this.paused = false;
    this.generation = 0;
    this.moveList = new MoveList($('review-moves'), (node) => this.goTo(node));
    $('review-go').addEventListener('click', () => this.run());
    $('review-stop').addEventListener('click', () => this.stop());
    $('review-pgn').addEventListener('input', () => this.offerGamesSoon());
    $('review-export').addEventListener('click', () => this.exportGame());
    $('review-link').addEventListener('click', () => this.link());
    $('review-graph').addEventListener('click', (e) => {
      const ply = e.target?.dataset?.ply;
      if (ply !== undefined) this.goTo(Number(ply) === 0 ? this.tree.root : this.moves[Number(ply) - 1]);
    });
  }

  enter() {
    this.board.activate(this);
    this.paused = false;
    this.wake?.();
    this.redraw();
  }

  leave() {
    if (this.running) {
      this.paused = true;
      this.engine.stop();
    }
  }

  flip() {
    this.orientation = this.orientation === 'white' ? 'black' : 'white';
    this.redraw();
  }

  key(key) {
    if (!this.tree) return;
    const next = stepFrom(this.current, this.tree.root, key);
    if (next && next !== this.current) this.goTo(next);
  }

  // Several games pasted: a choice of which to review, from the games' tags
  // alone (chooser.js), the choice kept while it is there.
  offerGames() {
    clearTimeout(this.offerTimer);
    this.offerTimer = null;
    const select = $('review-game');
    const chosen = Number(select.value) || 0;
    const titles = gameTitles(gamesOf($('review-pgn').value));
    // Typing in a game's moves changes no title: the list stays as it is.
    if (titles.join('\n') === this.titles) return;
    this.titles = titles.join('\n');
    select.replaceChildren(...titles.map((t, i) => new Option(t, String(i))));
    if (chosen < titles.length) select.value = String(chosen);
    $('review-game-label').hidden = titles.length < 2;
  }

  // The same once the typing pauses: a keystroke in a long text stays instant.
  offerGamesSoon() {
    clearTimeout(this.offerTimer);
    this.offerTimer = setTimeout(() => this.offerGames(), 200);
  }

  // Forgets the results of the last review, so that nothing of an old game
  // stands beside a new one or a text that was refused.
  clearResults() {
    this.tree = null;
    this.moves = [];
    this.evals = [];
    this.verdicts = [];
    this.current = null;
    this.moveList.render({ children: [], comment: '' });
    $('review-graph').replaceChildren();
    this.dots = [];
    this.currentDot = null;
    for (const id of ['review-summary', 'review-reasons']) $(id).replaceChildren();
    for (const id of ['review-opening', 'review-comment', 'review-status']) $(id).textContent = '';
    $('review-export-text').value = '';
    $('review-export-text').hidden = true;
    $('review-progress').value = 0;
    this.redraw();
  }

  // A text that cannot be reviewed: what ran stops, and the old results go.
  refuse(why) {
    this.stop();
    this.clearResults();
    notify(this.name, `This game cannot be read: ${why}.`);
  }

  indexOf(node) { return node === this.tree.root ? 0 : this.moves.indexOf(node) + 1; }

  goTo(node) {
    this.current = node;
    this.redraw();
  }

  redraw() {
    if (this.board.owner !== this) return;
    const node = this.current;
    const fen = node ? node.fen : DEFAULT_POSITION;
    this.board.show(this, new Rules(fen, { chess960: !!this.tree?.chess960 }), { lastMove: lastMoveOf(node), orientation: this.orientation });
    if (!this.tree) return this.board.showEval(this, null);
    const i = this.indexOf(node);
    const onMain = i > 0 || node === this.tree.root;
    this.board.showEval(this, onMain ? this.evals[i] || null : null);
    this.moveList.highlight(node === this.tree.root ? null : node);
    this.currentDot?.classList.remove('current');
    this.currentDot = onMain ? this.dots[i] : null;
    this.currentDot?.classList.add('current');
    this.showComment(onMain ? i : -1);
  }

  // The verdict on the move that led to position `i`, with the better move and its line.
  showComment(i) {
    const box = $('review-comment');
    const v = i > 0 ? this.verdicts[i - 1] : null;
    if (!v) {
      box.textContent = '';
      $('review-reasons').replaceChildren();
      return;
    }
    const move = this.moves[i - 1];
    const before = this.evals[i - 1], after = this.evals[i];
    let text = `${move.white ? `${move.number}.` : `${move.number}…`} ${move.san}: ${scoreText(before.score)} → ${scoreText(after.score)}, `;
    text += `${v.drop.toFixed(1)} points of win chance lost`;
    if (v.mark) text = `${text}, ${v.mark.name}. Better was ${sanOf(move.parent.fen, v.better)}: ${sanLine(move.parent.fen, v.line)}`;
    else if (before.best === move.uci) text += ', the engine\'s choice';
    box.textContent = `${text}.`;
    const reasons = v.mark ? v.reasons || [] : [];
    $('review-reasons').replaceChildren(...reasons.map((r) => Object.assign(document.createElement('li'), { textContent: r })));
  }

  // Finds the reasons for the mark on the move that led to position i:
  // the two lines checked on the board, ranked by the engine's breakdown of
  // the boards after the played and the better move (reasons.js). A failure
  // leaves no reasons.
  async explainMark(i) {
    const v = this.verdicts[i - 1];
    if (!v?.mark || !v.line) return;
    const move = this.moves[i - 1];
    const start = move.parent.fen, played = [move.uci, ...(this.evals[i].pv || [])];
    let reasons = [];
    try {
      const ends = endsOf(start, played, v.line);
      const options = fullStrength(this.engine, { chess960: this.tree.chess960 });
      const termsPlayed = await this.engine.explain(ends.played.fen, options);
      const termsBetter = await this.engine.explain(ends.better.fen, options);
      reasons = explainMove({ start, played, better: v.line, termsPlayed, termsBetter, before: this.evals[i - 1], after: this.evals[i] });
    } catch {
      reasons = [];
    }
    if (this.verdicts[i - 1] !== v) return;
    v.reasons = reasons;
    this.moveList.note(move, reasons.join('; '));
    if (this.indexOf(this.current) === i) this.redraw();
  }

  // Reviews the game in the box; whatever fails is said in the view's notice.
  run() {
    return this.start().catch((e) => {
      this.stop();
      notify(this.name, `The review stopped: ${e.message}.`);
    });
  }

  // Reads the game and starts evaluating its positions.
  async start() {
    if (this.offerTimer) this.offerGames();
    const text = $('review-pgn').value;
    let tree;
    try {
      if (!text.trim()) throw new Error('the box is empty');
      tree = importPgn(text, Number($('review-game').value || 0)).tree;
    } catch (e) {
      return this.refuse(e.message);
    }
    const moves = mainLine(tree.root);
    if (!moves.length) return this.refuse('it has no moves');
    notify(this.name, '');
    if (this.running) this.engine.stop();
    const generation = ++this.generation;
    this.clearResults();
    this.moves = moves;
    this.tree = tree;
    this.evals = [];
    this.verdicts = [];
    this.current = tree.root;
    this.running = true;
    this.paused = false;
    this.moveList.render(tree.root);
    $('review-opening').textContent = openingName(this.moves[Math.min(this.moves.length, 12) - 1]);
    this.drawGraphFrame();
    this.redraw();
    const positions = [tree.root, ...this.moves];
    const progress = $('review-progress');
    progress.max = positions.length;
    progress.value = 0;
    const limit = $('review-limit').value;
    const amount = Math.max(1, Math.round(Number($('review-amount').value) || 1));
    const go = { depth: `depth ${Math.min(amount, 60)}`, movetime: `movetime ${amount}`, nodes: `nodes ${amount}` }[limit];
    // The table from before (a game, another review) would colour the results.
    this.engine.send('ucinewgame');
    const started = Date.now();
    for (let i = 0; i < positions.length; ++i) {
      if (generation !== this.generation) return;
      $('review-status').textContent = `Reviewing position ${i + 1} of ${positions.length}…`;
      let evaluation = null;
      while (!evaluation) {
        while (this.paused) await new Promise((resolve) => { this.wake = resolve; });
        if (generation !== this.generation) return;
        try {
          evaluation = await this.evaluate(positions[i].fen, go, tree.chess960);
        } catch {
          if (generation === this.generation) this.finish(false);
          return;
        }
        if (generation !== this.generation) return;
        if (this.paused) evaluation = null;  // stopped halfway by leaving: done again on return
        else if (!evaluation) return this.finish(false);
      }
      this.record(i, evaluation);
      if (i > 0) await this.explainMark(i);
      if (generation !== this.generation) return;
      progress.value = i + 1;
    }
    this.seconds = (Date.now() - started) / 1000;
    this.finish(true);
  }

  finish(complete) {
    this.running = false;
    $('review-status').textContent = complete ? `Review complete (${this.seconds.toFixed(1)} s).` : 'Review stopped.';
  }

  // One position's evaluation: { score, wdl, best, pv }, White's view.
  async evaluate(fen, go, chess960) {
    const rules = new Rules(fen, { chess960 });
    const turn = rules.turn();
    if (rules.isGameOver()) {
      const mated = rules.isCheckmate();
      const wdl = mated ? (turn === 'w' ? [0, 0, 1000] : [1000, 0, 0]) : [0, 1000, 0];
      return { score: mated ? { mate: 0, result: turn === 'w' ? '0-1' : '1-0' } : { cp: 0 }, wdl };
    }
    this.engine.owner = this;
    let last = null;
    const result = await this.engine.analyse(fen, [], go, (info) => {
      if (info.score && info.multipv === 1 && (!info.bound || !last)) last = info;
    }, { MultiPV: 1, ...fullStrength(this.engine, { chess960 }) });
    if (!result || !last) return null;
    return { score: whiteView(last.score, turn), wdl: whiteWdl(last.wdl, turn), best: result.bestmove, pv: last.pv };
  }

  // Stores position i's evaluation and draws what it settles: its point on
  // the graph and the verdict on the move that led to it.
  record(i, evaluation) {
    this.evals[i] = evaluation;
    this.drawPoint(i);
    if (i > 0) {
      const move = this.moves[i - 1];
      // A null move is no move of the player's: never judged.
      const v = move.uci === '0000' ? null : judge(move, this.evals[i - 1], evaluation);
      this.verdicts[i - 1] = v;
      const title = v?.mark ? `${v.mark.name}: better was ${sanOf(move.parent.fen, v.better)}` : '';
      if (v) this.moveList.mark(move, v.mark, title);
      if (v?.mark) this.dots[i].classList.add(v.mark.name);
    }
    this.drawSummary();
    if (this.indexOf(this.current) === i || this.indexOf(this.current) === i - 1) this.redraw();
  }

  x(i) { return this.moves.length ? (i / this.moves.length) * 590 + 5 : 300; }
  y(e) { return 5 + (1 - expected(e)) * 150; }

  drawGraphFrame() {
    const graph = $('review-graph');
    graph.replaceChildren(svg('line', { x1: 0, x2: 600, y1: 80, y2: 80, class: 'axis' }));
    this.segments = svg('g', { class: 'curve' });
    this.dotLayer = svg('g', {});
    graph.append(this.segments, this.dotLayer);
    this.dots = [];
    this.currentDot = null;
  }

  drawPoint(i) {
    const e = this.evals[i];
    if (i > 0 && this.evals[i - 1])
      this.segments.append(svg('line', { x1: this.x(i - 1).toFixed(1), y1: this.y(this.evals[i - 1]).toFixed(1), x2: this.x(i).toFixed(1), y2: this.y(e).toFixed(1) }));
    const dot = svg('circle', { cx: this.x(i).toFixed(1), cy: this.y(e).toFixed(1), r: 4, 'data-ply': i });
    const title = svg('title', {});
    title.textContent = `${i === 0 ? 'start' : `after ${this.moves[i - 1].san}`}: ${scoreText(e.score)}`;
    dot.append(title);
    this.dots[i] = dot;
    this.dotLayer.append(dot);
  }

  drawSummary() {
    const s = summary(this.moves, this.verdicts);
    const table = document.createElement('table');
    table.innerHTML = '<tr><th></th><th>accuracy</th><th title="inaccuracies">?!</th><th title="mistakes">?</th><th title="blunders">??</th></tr>';
    for (const [c, name] of [['w', 'White'], ['b', 'Black']]) {
      const tr = document.createElement('tr');
      tr.dataset.side = c;
      const side = s[c];
      for (const cell of [name, side.accuracy === null ? '–' : `${Math.round(side.accuracy)}%`, side.inaccuracy, side.mistake, side.blunder])
        tr.append(Object.assign(document.createElement('td'), { textContent: String(cell) }));
      table.append(tr);
    }
    $('review-summary').replaceChildren(table);
  }

  stop() {
    if (!this.running) return;
    this.generation += 1;
    this.paused = false;
    this.wake?.();
    this.engine.stop();
    this.running = false;
    $('review-status').textContent = 'Review stopped.';
  }

  restarted() {
    if (!this.running) return;
    this.generation += 1;
    this.running = false;
    $('review-status').textContent = 'Review stopped.';
  }

  // A link to the page that opens the game in the box in this view.
  link() {
    const text = `${location.origin}${location.pathname}#pgn=${encodeURIComponent($('review-pgn').value.trim())}`;
    $('review-export-text').value = text;
    $('review-export-text').hidden = false;
    navigator.clipboard?.writeText(text).catch(() => {});
  }

  // The game with the review's evaluations and marks, as PGN.
  exportGame() {
    if (!this.tree) return;
    const text = exportPgn(this.tree.headers, this.tree.root, { evals: this.evals, verdicts: this.verdicts, chess960: this.tree.chess960 });
    $('review-export-text').value = text;
    $('review-export-text').hidden = false;
    navigator.clipboard?.writeText(text).catch(() => {});
  }
}
