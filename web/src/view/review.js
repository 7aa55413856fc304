// SPDX-License-Identifier: GPL-3.0-or-later
// The review view: draws the controller (review.js) into the page's Review
// section and the board while it owns it: the game chooser, the moves with
// their marks and reasons, the graph of White's chances (under the board),
// the marked move's comment, the summary, the progress and the export box;
// turns the buttons, the text box, the graph and the move list into the
// controller's calls. Everything is drawn as it arrives.
import { View } from './view.js';
import { $, lastMoveOf } from './dom.js';
import { Rules, DEFAULT_POSITION } from '../rules.js';
import { summary } from '../verdicts.js';
import { scoreText, whiteWin } from '../score.js';
import { sanLine, sanOf } from '../san.js';

const svgNs = 'http://www.w3.org/2000/svg';
const svg = (name, attributes) => {
  const el = document.createElementNS(svgNs, name);
  for (const [k, v] of Object.entries(attributes)) el.setAttribute(k, v);
  return el;
};

// The text and the review's settings, as the controller reads them.
export const reviewChoices = () => ({
  text: $('review-pgn').value,
  game: $('review-game').value,
  limit: $('review-limit').value,
  amount: $('review-amount').value,
});

export class ReviewView extends View {
  constructor(review, board) {
    super(review, board, 'review-moves');
    this.review = review;
    this.dots = [];
    this.currentDot = null;
    $('review-go').addEventListener('click', () => review.run());
    $('review-stop').addEventListener('click', () => review.stop());
    $('review-pgn').addEventListener('input', () => review.offerGamesSoon());
    $('review-export').addEventListener('click', () => {
      const text = review.exportGame();
      if (text) navigator.clipboard?.writeText(text).catch(() => {});
    });
    $('review-link').addEventListener('click', () => this.link());
    $('review-graph').addEventListener('click', (e) => {
      const ply = e.target?.dataset?.ply;
      if (ply !== undefined) review.goToPly(Number(ply));
    });
  }

  // A game given to the page (a link): put in the box and its games offered.
  open(text) {
    $('review-pgn').value = text;
    this.review.offerGames();
  }

  // A link to the page that opens the game in the box in this view.
  link() {
    const text = `${location.origin}${location.pathname}#pgn=${encodeURIComponent($('review-pgn').value.trim())}`;
    this.review.showExport(text);
    navigator.clipboard?.writeText(text).catch(() => {});
  }

  // The position of the current node on the main line, or -1 off it.
  currentIndex() {
    const r = this.review;
    if (!r.tree) return -1;
    const i = r.indexOf(r.current);
    return i > 0 || r.current === r.tree.root ? i : -1;
  }

  update(what, detail) {
    const r = this.review;
    switch (what) {
      case 'games':
        return this.drawGames();
      case 'clear':
        return this.clear();
      case 'game':
        this.moveList.render(r.tree.root);
        $('review-opening').textContent = r.opening;
        this.drawGraphFrame();
        this.draw();
        return this.drawProgress();
      case 'evaluation': {
        // Its point on the graph (the whole graph again when a deeper look
        // replaced a figure).
        const { i, again } = detail;
        if (again) this.drawGraph();
        else this.drawPoint(i);
        if (r.indexOf(r.current) === i || r.indexOf(r.current) === i - 1) this.draw();
        return;
      }
      case 'verdict':
        return this.drawVerdict(detail);
      case 'graph':
        return this.drawGraph();
      case 'reasons': {
        const i = detail;
        this.moveList.note(r.moves[i - 1], r.verdicts[i - 1].reasons.join('; '));
        if (r.indexOf(r.current) === i) this.draw();
        return;
      }
      case 'progress':
        return this.drawProgress();
      case 'export':
        $('review-export-text').value = r.exported;
        $('review-export-text').hidden = !r.exported;
        return;
      default:
        return this.draw();
    }
  }

  // The choice of a game, kept while it is there.
  drawGames() {
    const select = $('review-game');
    const chosen = Number(select.value) || 0;
    const titles = this.review.titles;
    select.replaceChildren(...titles.map((t, i) => new Option(t, String(i))));
    if (chosen < titles.length) select.value = String(chosen);
    $('review-game-label').hidden = titles.length < 2;
  }

  clear() {
    this.moveList.render(null);
    $('review-graph').replaceChildren();
    this.dots = [];
    this.currentDot = null;
    for (const id of ['review-summary', 'review-reasons']) $(id).replaceChildren();
    for (const id of ['review-opening', 'review-comment']) $(id).textContent = '';
    $('review-export-text').value = '';
    $('review-export-text').hidden = true;
    this.drawProgress();
    this.draw();
  }

  drawProgress() {
    const r = this.review;
    $('review-status').textContent = r.status;
    const progress = $('review-progress');
    progress.max = r.progress.max;
    progress.value = r.progress.value;
  }

  draw() {
    if (this.board.owner !== this) return;
    const r = this.review;
    const node = r.current;
    const fen = node ? node.fen : DEFAULT_POSITION;
    this.board.show(this, new Rules(fen, { chess960: !!r.tree?.chess960 }), {
      lastMove: lastMoveOf(node),
      orientation: r.orientation,
    });
    if (!r.tree) return this.board.showEval(this, null);
    const i = this.currentIndex();
    this.board.showEval(this, i >= 0 ? r.evals[i] || null : null);
    this.moveList.highlight(node === r.tree.root ? null : node);
    this.currentDot?.classList.remove('current');
    this.currentDot = i >= 0 ? this.dots[i] : null;
    this.currentDot?.classList.add('current');
    this.showComment(i);
  }

  // The verdict on the move that led to position `i`, with the better move and its line.
  showComment(i) {
    const r = this.review;
    const box = $('review-comment');
    const v = i > 0 ? r.verdicts[i - 1] : null;
    if (!v) {
      box.textContent = '';
      $('review-reasons').replaceChildren();
      return;
    }
    const move = r.moves[i - 1];
    const before = r.evals[i - 1],
      after = r.evals[i];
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
      ...reasons.map((reason) => Object.assign(document.createElement('li'), { textContent: reason }))
    );
  }

  // The verdict on move k: its mark in the move list and on the graph, and the summary.
  drawVerdict(k) {
    const r = this.review;
    const verdict = r.verdicts[k];
    const move = r.moves[k];
    const mark = verdict?.mark || null;
    this.moveList.mark(move, mark, mark ? `${mark.name}: better was ${sanOf(move.parent.fen, verdict.better)}` : ' ');
    const dot = this.dots[k + 1];
    dot?.classList.remove('inaccuracy', 'mistake', 'blunder');
    if (mark) dot?.classList.add(mark.name);
    this.drawSummary();
    if (r.indexOf(r.current) === k + 1) this.draw();
  }

  x(i) {
    const n = this.review.moves.length;
    return n ? (i / n) * 590 + 5 : 300;
  }
  // White's chances on the curve the verdicts use.
  y(e) {
    return 5 + (1 - whiteWin(e.score) / 100) * 150;
  }

  drawGraph() {
    const r = this.review;
    this.drawGraphFrame();
    r.evals.forEach((e, i) => {
      if (e) this.drawPoint(i);
    });
    r.verdicts.forEach((v, k) => {
      if (v?.mark) this.dots[k + 1]?.classList.add(v.mark.name);
    });
    if (r.current) {
      const i = r.indexOf(r.current);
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
    const r = this.review;
    const e = r.evals[i];
    if (i > 0 && r.evals[i - 1])
      this.segments.append(
        svg('line', {
          x1: this.x(i - 1).toFixed(1),
          y1: this.y(r.evals[i - 1]).toFixed(1),
          x2: this.x(i).toFixed(1),
          y2: this.y(e).toFixed(1),
        })
      );
    const dot = svg('circle', { cx: this.x(i).toFixed(1), cy: this.y(e).toFixed(1), r: 4, 'data-ply': i });
    const title = svg('title', {});
    title.textContent = `${i === 0 ? 'start' : `after ${r.moves[i - 1].san}`}: ${scoreText(e.score)}`;
    dot.append(title);
    this.dots[i] = dot;
    this.dotLayer.append(dot);
  }

  drawSummary() {
    const r = this.review;
    const s = summary(r.moves, r.verdicts);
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
}
