// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis view's controller: a position and the moves played from it
// (a tree with variations), the engine's lines for the current position,
// live, and on demand the engine's static evaluation of it term by term.
// Leaving the view stops its search; coming back searches on if it was
// searching. view/analyse.js draws it.
import { Rules, DEFAULT_POSITION, personMove } from './rules.js';
import { checkFen } from './fen-check.js';
import { rootNode, addLine, step } from './tree.js';
import { openingName } from './openings.js';
import { fullStrength } from './engine.js';
import { Controller } from './controller.js';

export class Analysis extends Controller {
  // `choices()`: { lines, terms }, the number of lines asked for and whether
  // the breakdown is open.
  constructor({ engine, choices }) {
    super('analyse', { engine, choices });
    // The engine's lines by their number (1: the best), for the current position.
    this.lines = [];
    this.running = false;
    this.resume = false;
    this.status = '';
    // The breakdown: { fen, terms } (parseEvalTerms), or null.
    this.terms = null;
    this.setTree(DEFAULT_POSITION);
  }

  // A new tree from `fen`; `chess960`: its castling is Chess960's.
  setTree(fen, chess960 = false) {
    this.chess960 = chess960;
    this.root = rootNode(fen);
    this.current = this.root;
    this.lines = [];
    this.changed('tree');
  }

  get opening() {
    return openingName(this.current);
  }

  rules(node = this.current) {
    return new Rules(node.fen, { chess960: this.chess960 });
  }

  setStatus(text) {
    this.status = text;
    this.changed('status');
  }

  enter() {
    this.changed('position');
    if (this.resume) this.start();
  }

  leave() {
    this.resume = this.running;
    this.stop();
  }

  // ← → Home End: 'back', 'forward', 'start', 'end'.
  step(where) {
    const next = step(this.current, this.root, where);
    if (next && next !== this.current) this.goTo(next);
  }

  // The breakdown was opened or closed.
  termsToggled(open) {
    if (!open) return;
    if (this.running) this.start();
    else this.explain();
  }

  // The breakdown of `node`'s position (the engine stops a running search
  // for it; start() asks for it before its own search).
  async explain(node = this.current) {
    if (this.terms && this.terms.fen !== node.fen) {
      this.terms = null;
      this.changed('terms');
    }
    let terms;
    try {
      terms = await this.engine.explain(node.fen, fullStrength(this.engine, { chess960: this.chess960 }));
    } catch {
      return;
    }
    if (!terms || node !== this.current) return;
    this.terms = { fen: node.fen, terms };
    this.changed('terms');
  }

  // A FEN typed or given in the page's address (standard chess or
  // Chess960); refused in plain words.
  setPosition(text) {
    const check = checkFen(text);
    if (!check.ok) {
      this.say(`This position cannot be analysed: ${check.error}.`);
      return false;
    }
    this.say('');
    this.stop();
    this.setTree(check.fen, check.chess960);
    this.changed('position');
    this.start();
    return true;
  }

  // Shows `node`; a running search moves there (`search`: start one anyway).
  goTo(node, search = false) {
    const searching = this.running || search;
    this.current = node;
    this.lines = [];
    this.changed('position');
    if (searching) this.start();
    else if (this.choices().terms) this.explain(node);
  }

  // The person's move on the board from `from` to `to`; `choosePiece` asks
  // for a promotion piece (rules.js personMove).
  async move(from, to, choosePiece) {
    const at = this.current;
    const move = await personMove(this.rules(at), from, to, choosePiece);
    if (!move || at !== this.current) return this.changed('position');
    this.play([move]);
  }

  // Plays `moves` (Rules moves, each from the position after the one
  // before) from the current position, as a new variation where they are new.
  play(moves) {
    const node = addLine(this.current, moves);
    if (moves.length) this.changed('tree');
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

  // The lines count was changed: a running search starts again with it.
  linesChanged() {
    if (this.running) this.start();
  }

  async start() {
    const node = this.current;
    const rules = this.rules();
    if (this.choices().terms) this.explain(node);
    this.lines = [];
    this.changed('position');
    if (rules.isGameOver()) {
      this.running = false;
      this.setStatus(rules.isCheckmate() ? 'Checkmate.' : 'The game is drawn here.');
      return;
    }
    // Only the newest search speaks: an older one ends after this starts.
    const search = (this.search = (this.search || 0) + 1);
    const mine = () => search === this.search && node === this.current && this.running;
    this.running = true;
    this.engine.owner = this;
    this.setStatus('Analysing…');
    const options = {
      MultiPV: Number(this.choices().lines),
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
          const i = this.lines[1];
          if (i)
            this.status = `Analysing: depth ${i.depth}, ${(i.nodes || 0).toLocaleString('en')} nodes, ${Math.round((i.nps || 0) / 1000)} kN/s`;
          this.changed('lines');
        },
        options
      );
    } catch {
      return;
    }
    if (result && mine()) {
      this.running = false;
      this.setStatus('Stopped.');
    }
  }

  stop() {
    if (!this.running) return;
    this.running = false;
    this.engine.stop();
    this.setStatus('Stopped.');
  }

  restarted() {
    this.running = false;
    this.resume = false;
    this.setStatus('Stopped.');
  }
}
