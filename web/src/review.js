// SPDX-License-Identifier: GPL-3.0-or-later
// The review view: a game read from PGN, its main line evaluated at full
// strength and every move judged by the review's loop (reviewer.js: a first
// pass, then a deeper look where it found a swing), a graph of White's
// chances and each side's accuracy, and beside each marked move the reasons
// (reasons.js) from the engine's breakdown of the two lines' ends.
// Everything is drawn as it arrives. Leaving the view pauses the review;
// coming back goes on where it was, with the same results as if it had not
// paused.
import { Rules, DEFAULT_POSITION } from './rules.js';
import { importPgn, gameTitles, exportPgn } from './pgn.js';
import { mainLine, step } from './tree.js';
import { gamesOf } from './chooser.js';
import { MoveList } from './view/movelist.js';
import { summary } from './verdicts.js';
import { Reviewer, reasonsFor } from './reviewer.js';
import { scoreText, whiteWin } from './score.js';
import { sanLine, sanOf } from './san.js';
import { openingName } from './openings.js';
import { fullStrength } from './engine.js';
import { $, notify, lastMoveOf } from './view/dom.js';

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

  say(text, kind) {
    notify(this.name, text, kind);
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

  step(where) {
    if (!this.tree) return;
    const next = step(this.current, this.tree.root, where);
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
    this.moveList.render(null);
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

  indexOf(node) {
    return node === this.tree.root ? 0 : this.moves.indexOf(node) + 1;
  }

  goTo(node) {
    this.current = node;
    this.redraw();
  }

  redraw() {
    if (this.board.owner !== this) return;
    const node = this.current;
    const fen = node ? node.fen : DEFAULT_POSITION;
    this.board.show(this, new Rules(fen, { chess960: !!this.tree?.chess960 }), {
      lastMove: lastMoveOf(node),
      orientation: this.orientation,
    });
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
    const before = this.evals[i - 1],
      after = this.evals[i];
    let text = `${move.white ? `${move.number}.` : `${move.number}…`} ${move.san}: ${scoreText(before.score)} → ${scoreText(after.score)}, `;
    // The engine's own choice and a move of theory lose nothing by the
    // review's reckoning, whatever the figures of the two searches say.
    if (v.choice) text += "the engine's choice";
    else if (v.theory) text += 'opening theory';
    else text += `${v.drop.toFixed(1)} points of win chance lost`;
    if (v.mark)
      text = `${text}, ${v.mark.name}. Better was ${sanOf(move.parent.fen, v.better)}: ${sanLine(move.parent.fen, v.line)}`;
    box.textContent = `${text}.`;
    const reasons = v.mark ? v.reasons || [] : [];
    $('review-reasons').replaceChildren(
      ...reasons.map((r) => Object.assign(document.createElement('li'), { textContent: r }))
    );
  }

  // Finds the reasons for the mark on the move that led to position i:
  // the two lines checked on the board, ranked by the engine's breakdown of
  // the boards after the played and the better move (reasons.js). A failure
  // leaves no reasons.
  async explainMark(i) {
    const v = this.verdicts[i - 1];
    if (!v?.mark || !v.line) return;
    const move = this.moves[i - 1];
    let reasons;
    try {
      const options = fullStrength(this.engine, { chess960: this.tree.chess960 });
      reasons = await reasonsFor({
        start: move.parent.fen,
        uci: move.uci,
        before: this.evals[i - 1],
        after: this.evals[i],
        verdict: v,
        explain: (fen) => this.engine.explain(fen, options),
      });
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
    $('review-opening').textContent = openingName(this.moves[this.moves.length - 1]);
    this.drawGraphFrame();
    this.redraw();
    const positions = [tree.root, ...this.moves];
    const progress = $('review-progress');
    progress.max = positions.length;
    progress.value = 0;
    const effort = { limit: $('review-limit').value, amount: $('review-amount').value };
    const threads = Number(this.engine.settings.get('Threads') || 1);
    notify(
      this.name,
      threads > 1
        ? `With ${threads} threads a review can differ from one run to the next; choose one thread in the engine menu (⚙) for results that repeat.`
        : '',
      'warning'
    );
    const reviewer = new Reviewer({
      positions: positions.map((node) => ({ fen: node.fen, move: node === tree.root ? undefined : node })),
      search: (request) => this.search(request, generation, tree.chess960),
      effort,
      chess960: tree.chess960,
    });
    const started = Date.now();
    let result;
    try {
      result = await reviewer.run({
        evaluation: (i, e) => this.record(i, e),
        verdict: (k, v) => this.settle(k, v),
        progress: ({ pass, done, total }) => {
          if (pass === 'first') {
            $('review-status').textContent = `Reviewing position ${done + 1} of ${total}…`;
            progress.value = done;
          } else if (pass === 'deeper') {
            $('review-status').textContent = `Looking again at position ${done + 1} of ${total}…`;
            progress.value = positions.length;
          }
        },
      });
    } catch (e) {
      // A review replaced or stopped ends quietly; any other failure is
      // said in the view's notice (run).
      if (generation !== this.generation) return;
      throw e;
    }
    if (generation !== this.generation) return;
    this.evals = result.evals;
    this.verdicts = result.verdicts;
    this.drawGraph();
    for (let i = 1; i < positions.length; ++i) {
      if (this.verdicts[i - 1]?.mark) await this.explainMark(i);
      if (generation !== this.generation) return;
    }
    progress.value = positions.length;
    this.seconds = (Date.now() - started) / 1000;
    this.finish(true);
  }

  finish(complete) {
    this.running = false;
    $('review-status').textContent = complete ? `Review complete (${this.seconds.toFixed(1)} s).` : 'Review stopped.';
  }

  // One of the reviewer's searches, from a cleared table: { bestmove, lines }
  // from the side to move's view. Leaving the view stops it; it is done
  // again from the start when the view is shown again, which gives the same
  // figures as if it had never stopped. Throws when the review was replaced
  // or stopped, or the engine failed.
  async search({ fen, go, multipv, fresh }, generation, chess960) {
    for (;;) {
      while (this.paused)
        await new Promise((resolve) => {
          this.wake = resolve;
        });
      if (generation !== this.generation) throw new Error('the review was stopped');
      this.engine.owner = this;
      const lines = [];
      const result = await this.engine.analyse(
        fen,
        [],
        go,
        (info) => {
          const k = info.multipv - 1;
          if (info.score && (!info.bound || !lines[k])) lines[k] = info;
        },
        { MultiPV: multipv, ...fullStrength(this.engine, { chess960 }) },
        { newGame: fresh }
      );
      if (generation !== this.generation) throw new Error('the review was stopped');
      if (this.paused) continue;
      if (!result || !lines[0]) throw new Error('the engine gave no result');
      return { bestmove: result.bestmove, lines };
    }
  }

  // Stores position i's evaluation and draws it: its point on the graph
  // (the whole graph again when a deeper look replaced a figure).
  record(i, evaluation) {
    const again = !!this.evals[i];
    this.evals[i] = evaluation;
    if (again) this.drawGraph();
    else this.drawPoint(i);
    if (this.indexOf(this.current) === i || this.indexOf(this.current) === i - 1) this.redraw();
  }

  // Stores the verdict on move k (from position k to k + 1) and draws it:
  // its mark in the move list and on the graph, and the summary.
  settle(k, verdict) {
    this.verdicts[k] = verdict;
    const move = this.moves[k];
    const mark = verdict?.mark || null;
    this.moveList.mark(move, mark, mark ? `${mark.name}: better was ${sanOf(move.parent.fen, verdict.better)}` : ' ');
    const dot = this.dots[k + 1];
    dot?.classList.remove('inaccuracy', 'mistake', 'blunder');
    if (mark) dot?.classList.add(mark.name);
    this.drawSummary();
    if (this.indexOf(this.current) === k + 1) this.redraw();
  }

  x(i) {
    return this.moves.length ? (i / this.moves.length) * 590 + 5 : 300;
  }
  // White's chances on the curve the verdicts use.
  y(e) {
    return 5 + (1 - whiteWin(e.score) / 100) * 150;
  }

  drawGraph() {
    this.drawGraphFrame();
    this.evals.forEach((e, i) => {
      if (e) this.drawPoint(i);
    });
    this.verdicts.forEach((v, k) => {
      if (v?.mark) this.dots[k + 1]?.classList.add(v.mark.name);
    });
    if (this.current) {
      const i = this.indexOf(this.current);
      this.currentDot = this.dots[i] || null;
      this.currentDot?.classList.add('current');
    }
  }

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
      this.segments.append(
        svg('line', {
          x1: this.x(i - 1).toFixed(1),
          y1: this.y(this.evals[i - 1]).toFixed(1),
          x2: this.x(i).toFixed(1),
          y2: this.y(e).toFixed(1),
        })
      );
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
    table.innerHTML =
      '<tr><th></th><th>accuracy</th><th title="inaccuracies">?!</th><th title="mistakes">?</th><th title="blunders">??</th></tr>';
    for (const [c, name] of [
      ['w', 'White'],
      ['b', 'Black'],
    ]) {
      const tr = document.createElement('tr');
      tr.dataset.side = c;
      const side = s[c];
      for (const cell of [
        name,
        side.accuracy === null ? '–' : `${Math.round(side.accuracy)}%`,
        side.inaccuracy,
        side.mistake,
        side.blunder,
      ])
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
    const text = exportPgn(this.tree.headers, this.tree.root, {
      evals: this.evals,
      verdicts: this.verdicts,
      chess960: this.tree.chess960,
    });
    $('review-export-text').value = text;
    $('review-export-text').hidden = false;
    navigator.clipboard?.writeText(text).catch(() => {});
  }
}
