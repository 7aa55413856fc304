// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis view: draws the controller (analyse.js) into the page's
// Analyse section and the board while it owns it: the moves, the engine's
// lines with the best move as an arrow and the evaluation bar, the opening,
// the status, the breakdown by term; the FEN box and the page's address
// follow the position. Clicks, the board's moves and the settings become the
// controller's calls.
import { View } from './view.js';
import { $, lastMoveOf } from './dom.js';
import { sanMoves, numbered } from '../san.js';
import { whiteView, whiteWdl, scoreText } from '../score.js';
import { evalTerms } from '../engine.js';

// The rows of the breakdown in a player's words.
const termLabels = {
  material: 'Material',
  imbalance: 'Material balance',
  psqt: 'Piece placement',
  pawns: 'Pawn structure',
  passed: 'Passed pawns',
  mobility: 'Mobility',
  threats: 'Threats',
  outposts: 'Outposts',
  lines: 'Files and lines',
  king: 'King safety',
  trapped: 'Trapped pieces',
  rounding: 'Rounding',
  scaling: 'Scaling (drawish material, fifty moves)',
};
const pawns = (cp) => `${cp > 0 ? '+' : cp < 0 ? '−' : ''}${(Math.abs(cp) / 100).toFixed(2)}`;
const cell = (tag, text) => Object.assign(document.createElement(tag), { textContent: text });

// The person's choices in the view, as the controller reads them.
export const analyseChoices = () => ({
  lines: Number($('analyse-multipv').value),
  terms: $('analyse-terms-box').open,
});

export class AnalyseView extends View {
  constructor(analysis, board) {
    super(analysis, board, 'analyse-moves');
    this.analysis = analysis;
    this.moveList.render(analysis.root);
    $('analyse-set').addEventListener('click', () => analysis.setPosition($('analyse-fen').value));
    $('analyse-go').addEventListener('click', () => analysis.start());
    $('analyse-stop').addEventListener('click', () => analysis.stop());
    $('analyse-multipv').addEventListener('change', () => analysis.linesChanged());
    $('analyse-terms-box').addEventListener('toggle', () => analysis.termsToggled($('analyse-terms-box').open));
  }

  update(what) {
    if (what === 'tree') this.moveList.render(this.analysis.root);
    else if (what === 'terms') this.drawTerms();
    else if (what === 'status') $('analyse-status').textContent = this.analysis.status;
    else this.draw();
  }

  draw() {
    const a = this.analysis;
    const rules = a.rules();
    const best = a.lines[1]?.pv?.[0];
    this.board.show(this, rules, {
      movable: rules.isGameOver() ? null : 'both',
      lastMove: lastMoveOf(a.current),
      orientation: a.orientation,
      onMove: (from, to) => a.move(from, to, (colour) => this.board.askPromotion(this, colour)),
      arrows: best ? [[best.slice(0, 2), best.slice(2, 4)]] : [],
    });
    if (this.board.owner === this) {
      // Written when the position changes, not on every line of a search,
      // so that a FEN being typed is not overwritten.
      if (this.boxFen !== a.current.fen) $('analyse-fen').value = this.boxFen = a.current.fen;
      $('analyse-opening').textContent = a.opening || '';
      const hash = `#fen=${encodeURIComponent(a.current.fen)}`;
      if (location.hash !== hash) history.replaceState(null, '', hash);
    }
    this.moveList.highlight(a.current === a.root ? null : a.current);
    this.drawLines();
    $('analyse-status').textContent = a.status;
  }

  drawLines() {
    if (this.board.owner !== this) return;
    const a = this.analysis;
    const list = $('analyse-lines');
    list.replaceChildren();
    const fen = a.current.fen;
    const turn = fen.split(' ')[1];
    for (const info of a.lines) {
      if (!info) continue;
      const s = whiteView(info.score, turn);
      const li = document.createElement('li');
      li.className = 'line';
      const depth = Object.assign(cell('span', `depth ${info.depth}`), { className: 'depth' });
      li.append(cell('b', scoreText(s)), ' ', depth, ' ');
      const wdl = whiteWdl(info.wdl, turn);
      if (wdl) {
        const [w, d, l] = wdl;
        li.append(
          Object.assign(cell('span', `W ${Math.round(w / 10)}% D ${Math.round(d / 10)}% L ${Math.round(l / 10)}%`), {
            className: 'wdl',
            title: 'White wins / draw / Black wins',
          }),
          ' '
        );
      }
      const moves = document.createElement('span');
      moves.className = 'moves';
      sanMoves(fen, info.pv).forEach((m, i) => {
        const span = Object.assign(cell('span', i === 0 || m.white ? numbered([m]) : m.san), {
          className: 'pv-move',
          title: 'play the line to here',
        });
        span.addEventListener('click', () => a.playLine(info, i + 1));
        moves.append(span, ' ');
      });
      li.append(moves);
      list.append(li);
    }
    const best = a.lines[1];
    this.board.showEval(this, best ? { score: whiteView(best.score, turn), wdl: whiteWdl(best.wdl, turn) } : null);
  }

  // The breakdown: White's, Black's and the net figure of each term, and
  // the total; emptied while another position's is on its way.
  drawTerms() {
    const table = $('analyse-terms');
    const shown = this.analysis.terms;
    if (!shown) return table.replaceChildren();
    const e = shown.terms;
    table.dataset.fen = shown.fen;
    const head = document.createElement('tr');
    for (const h of ['', 'White', 'Black', 'net']) head.append(cell('th', h));
    const rows = [head];
    const side = (r, c) => Math.trunc((e.phase * r[c][0] + (32 - e.phase) * r[c][1]) / 32);
    for (const t of evalTerms) {
      const r = e.rows[t];
      if (!r) continue;
      const parts = t !== 'imbalance' && t !== 'rounding' && t !== 'scaling';
      if (!parts && r.cp === 0) continue;
      const tr = document.createElement('tr');
      tr.dataset.term = t;
      for (const text of [
        termLabels[t] || t,
        parts ? pawns(side(r, 'white')) : '',
        parts ? pawns(side(r, 'black')) : '',
        pawns(r.cp),
      ])
        tr.append(cell('td', text));
      rows.push(tr);
    }
    const total = document.createElement('tr');
    total.className = 'total';
    for (const text of [`Total (phase ${e.phase} of 32)`, '', '', pawns(e.total)]) total.append(cell('td', text));
    rows.push(total);
    table.replaceChildren(...rows);
  }
}
