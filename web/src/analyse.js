// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis view: a position and the moves played from it (a tree with
// variations), the engine's lines for the current position, live, with the
// best move as an arrow. Leaving the view stops its search; coming back
// shows it as it was and searches on if it was searching. Behind a toggle,
// the engine's static evaluation of the shown position term by term.
import { Rules, DEFAULT_POSITION } from './rules.js';
import { checkFen } from './fen-check.js';
import { MoveList, stepFrom } from './movelist.js';
import { sanMoves, numbered } from './san.js';
import { whiteView, whiteWdl, scoreText } from './score.js';
import { openingName } from './openings.js';
import { rootNode, addLine } from './tree.js';
import { $, notify, fullStrength, lastMoveOf } from './view.js';
import { evalTerms } from './engine.js';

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

export class Analysis {
  constructor({ engine, board }) {
    this.name = 'analyse';
    this.engine = engine;
    this.board = board;
    this.orientation = 'white';
    this.lines = [];
    this.running = false;
    this.resume = false;
    this.moveList = new MoveList($('analyse-moves'), (node) => this.goTo(node));
    this.setTree(DEFAULT_POSITION);
    $('analyse-set').addEventListener('click', () => this.setPosition($('analyse-fen').value));
    $('analyse-go').addEventListener('click', () => this.start());
    $('analyse-stop').addEventListener('click', () => this.stop());
    $('analyse-multipv').addEventListener('change', () => {
      if (this.running) this.start();
    });
    $('analyse-terms-box').addEventListener('toggle', () => {
      if (!$('analyse-terms-box').open) return;
      if (this.running) this.start();
      else this.showTerms();
    });
  }

  termsShown() {
    return $('analyse-terms-box').open;
  }

  // The breakdown of `node`'s position (the engine stops a running search
  // for it; start() asks for it before its own search).
  async showTerms(node = this.current) {
    const table = $('analyse-terms');
    if (!table.dataset.fen || table.dataset.fen !== node.fen) table.replaceChildren();
    let e = null;
    try {
      e = await this.engine.explain(node.fen, fullStrength(this.engine, { chess960: this.chess960 }));
    } catch {
      return;
    }
    if (!e || node !== this.current) return;
    table.dataset.fen = node.fen;
    const head = document.createElement('tr');
    for (const h of ['', 'White', 'Black', 'net'])
      head.append(Object.assign(document.createElement('th'), { textContent: h }));
    const rows = [head];
    const side = (r, c) => Math.trunc((e.phase * r[c][0] + (32 - e.phase) * r[c][1]) / 32);
    for (const t of evalTerms) {
      const r = e.rows[t];
      if (!r) continue;
      const parts = t !== 'imbalance' && t !== 'rounding' && t !== 'scaling';
      if (!parts && r.cp === 0) continue;
      const tr = document.createElement('tr');
      tr.dataset.term = t;
      for (const cell of [
        termLabels[t] || t,
        parts ? pawns(side(r, 'white')) : '',
        parts ? pawns(side(r, 'black')) : '',
        pawns(r.cp),
      ])
        tr.append(Object.assign(document.createElement('td'), { textContent: cell }));
      rows.push(tr);
    }
    const total = document.createElement('tr');
    total.className = 'total';
    for (const cell of [`Total (phase ${e.phase} of 32)`, '', '', pawns(e.total)])
      total.append(Object.assign(document.createElement('td'), { textContent: cell }));
    rows.push(total);
    table.replaceChildren(...rows);
  }

  // A new tree from `fen`; `chess960`: its castling is Chess960's.
  setTree(fen, chess960 = false) {
    this.chess960 = chess960;
    this.root = rootNode(fen);
    this.current = this.root;
    this.lines = [];
    this.moveList.render(this.root);
  }

  enter() {
    this.board.activate(this);
    this.redraw();
    if (this.resume) this.start();
  }

  leave() {
    this.resume = this.running;
    this.stop();
  }

  flip() {
    this.orientation = this.orientation === 'white' ? 'black' : 'white';
    this.redraw();
  }

  key(key) {
    const next = stepFrom(this.current, this.root, key);
    if (next && next !== this.current) this.goTo(next);
  }

  rules(node = this.current) {
    return new Rules(node.fen, { chess960: this.chess960 });
  }

  redraw() {
    const rules = this.rules();
    const best = this.lines[1]?.pv?.[0];
    this.board.show(this, rules, {
      movable: rules.isGameOver() ? null : 'both',
      lastMove: lastMoveOf(this.current),
      orientation: this.orientation,
      onMove: (from, to) => this.boardMove(from, to),
      arrows: best ? [[best.slice(0, 2), best.slice(2, 4)]] : [],
    });
    if (this.board.owner === this) {
      // Written when the position changes, not on every line of a search,
      // so that a FEN being typed is not overwritten.
      if (this.boxFen !== this.current.fen) $('analyse-fen').value = this.boxFen = this.current.fen;
      const name = openingName(this.current);
      $('analyse-opening').textContent = name || '';
      const hash = `#fen=${encodeURIComponent(this.current.fen)}`;
      if (location.hash !== hash) history.replaceState(null, '', hash);
    }
    this.moveList.highlight(this.current === this.root ? null : this.current);
    this.renderLines();
  }

  // A FEN typed or given in the page's address (standard chess or
  // Chess960); refused in plain words.
  setPosition(text) {
    const check = checkFen(text);
    if (!check.ok) {
      notify(this.name, `This position cannot be analysed: ${check.error}.`);
      return false;
    }
    notify(this.name, '');
    this.stop();
    this.setTree(check.fen, check.chess960);
    this.redraw();
    this.start();
    return true;
  }

  // Shows `node`; a running search moves there (`search`: start one anyway).
  goTo(node, search = false) {
    const searching = this.running || search;
    this.current = node;
    this.lines = [];
    this.redraw();
    if (searching) this.start();
    else if (this.termsShown()) this.showTerms(node);
  }

  async boardMove(from, to) {
    const at = this.current;
    const move = await this.board.personMove(this, this.rules(at), from, to);
    if (!move || at !== this.current) return this.redraw();
    this.play([move]);
  }

  // Plays `moves` (Rules moves, each from the position after the one
  // before) from the current position, as a new variation where they are new.
  play(moves) {
    const node = addLine(this.current, moves);
    if (moves.length) this.moveList.render(this.root);
    this.goTo(node, true);
  }

  // Plays the line `info` up to its move `count` (1: its first).
  playLine(info, count) {
    const rules = this.rules();
    const moves = [];
    for (const uci of info.pv.slice(0, count)) {
      const m = rules.playUci(uci);
      if (!m) break;
      moves.push(m);
    }
    this.play(moves);
  }

  renderLines() {
    if (this.board.owner !== this) return;
    const list = $('analyse-lines');
    list.replaceChildren();
    const fen = this.current.fen;
    const turn = fen.split(' ')[1];
    for (const info of this.lines) {
      if (!info) continue;
      const s = whiteView(info.score, turn);
      const li = document.createElement('li');
      li.className = 'line';
      const score = Object.assign(document.createElement('b'), { textContent: scoreText(s) });
      const depth = Object.assign(document.createElement('span'), {
        className: 'depth',
        textContent: `depth ${info.depth}`,
      });
      li.append(score, ' ', depth, ' ');
      const wdl = whiteWdl(info.wdl, turn);
      if (wdl) {
        const [w, d, l] = wdl;
        li.append(
          Object.assign(document.createElement('span'), {
            className: 'wdl',
            title: 'White wins / draw / Black wins',
            textContent: `W ${Math.round(w / 10)}% D ${Math.round(d / 10)}% L ${Math.round(l / 10)}%`,
          }),
          ' '
        );
      }
      const moves = document.createElement('span');
      moves.className = 'moves';
      const line = sanMoves(fen, info.pv);
      line.forEach((m, i) => {
        const span = Object.assign(document.createElement('span'), {
          className: 'pv-move',
          textContent: i === 0 || m.white ? numbered([m]) : m.san,
          title: 'play the line to here',
        });
        span.addEventListener('click', () => this.playLine(info, i + 1));
        moves.append(span, ' ');
      });
      li.append(moves);
      list.append(li);
    }
    const best = this.lines[1];
    this.board.showEval(this, best ? { score: whiteView(best.score, turn), wdl: whiteWdl(best.wdl, turn) } : null);
  }

  async start() {
    const node = this.current;
    const rules = this.rules();
    if (this.termsShown()) this.showTerms(node);
    this.lines = [];
    this.renderLines();
    this.redraw();
    if (rules.isGameOver()) {
      $('analyse-status').textContent = rules.isCheckmate() ? 'Checkmate.' : 'The game is drawn here.';
      this.running = false;
      return;
    }
    // Only the newest search speaks: an older one ends after this starts.
    const search = (this.search = (this.search || 0) + 1);
    const mine = () => search === this.search && node === this.current && this.running;
    this.running = true;
    this.engine.owner = this;
    $('analyse-status').textContent = 'Analysing…';
    const options = {
      MultiPV: Number($('analyse-multipv').value),
      ...fullStrength(this.engine, { chess960: this.chess960 }),
    };
    let result;
    try {
      result = await this.engine.analyse(
        node.fen,
        [],
        'infinite',
        (info) => {
          if (!mine() || !info.score) return;
          this.lines[info.multipv] = info;
          this.redraw();
          const i = this.lines[1];
          if (i && this.board.owner === this)
            $('analyse-status').textContent =
              `Analysing: depth ${i.depth}, ${(i.nodes || 0).toLocaleString('en')} nodes, ${Math.round((i.nps || 0) / 1000)} kN/s`;
        },
        options
      );
    } catch {
      return;
    }
    if (result && mine()) {
      this.running = false;
      $('analyse-status').textContent = 'Stopped.';
    }
  }

  stop() {
    if (!this.running) return;
    this.running = false;
    this.engine.stop();
    $('analyse-status').textContent = 'Stopped.';
  }

  restarted() {
    this.running = false;
    this.resume = false;
    $('analyse-status').textContent = 'Stopped.';
  }
}
