// SPDX-License-Identifier: GPL-3.0-or-later
// The play view: a game against the engine from the start or a FEN, at a
// time a move or a strength, with an optional clock, takeback and the moves
// as a list and as PGN. Leaving the view stops the engine's thinking (the
// move is asked for again on return). The person's clock runs on while they
// are away, as over the board; the engine's waits, since it cannot think
// while away, and the page says so on return.
import { Rules, DEFAULT_POSITION, personMove } from './rules.js';
import { checkFen } from './fen-check.js';
import { MoveList } from './view/movelist.js';
import { exportPgn } from './pgn.js';
import { rootNode, addChild, cut, step } from './tree.js';
import { $, notify, lastMoveOf } from './view/dom.js';

const colourOf = (c) => (c === 'w' ? 'white' : 'black');
const clockText = (ms) => {
  const s = Math.max(0, Math.ceil(ms / 1000));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
};

export class Play {
  constructor({ engine, board }) {
    this.name = 'play';
    this.engine = engine;
    this.board = board;
    this.generation = 0;
    this.thinking = false;
    this.halted = false;
    this.active = false;
    this.moveList = new MoveList($('play-moves'), (node) => {
      this.viewing = node;
      this.redraw();
    });
    this.root = rootNode(DEFAULT_POSITION);
    this.last = this.root;
    this.chess960 = false;
    this.person = 'w';
    this.orientation = 'white';
    this.headers = {};
    $('play-new').addEventListener('click', () => this.newGame());
    $('play-takeback').addEventListener('click', () => this.takeback());
    $('play-mode').addEventListener('change', () => this.showModeInputs());
    $('play-copy').addEventListener('click', () =>
      navigator.clipboard?.writeText($('play-pgn').value).then(
        () => {
          $('play-status').textContent = 'PGN copied.';
        },
        () => {}
      )
    );
  }

  get rules() {
    return new Rules(this.last.fen, { chess960: this.chess960 });
  }

  say(text, kind) {
    notify(this.name, text, kind);
  }

  enter() {
    this.active = true;
    this.board.activate(this);
    if (this.clockWaited)
      notify(
        this.name,
        "The engine's clock waited while you were away: it thinks only while Play is shown.",
        'warning'
      );
    this.clockWaited = false;
    this.redraw();
    this.tick();
    if (this.engineToMove()) this.engineMove();
  }

  leave() {
    this.active = false;
    if (this.thinking) {
      this.generation += 1;
      this.thinking = false;
      this.engine.stop();
    }
    if (this.timer && this.rules.turn() !== this.person) {
      this.stopClock();
      this.clockWaited = true;
    }
  }

  flip() {
    this.orientation = this.orientation === 'white' ? 'black' : 'white';
    this.redraw();
  }

  // ← → Home End look back over the game; a move is made from its end only.
  step(where) {
    const next = step(this.viewing || this.last, this.root, where);
    if (next) {
      this.viewing = next === this.last ? null : next;
      this.redraw();
    }
  }

  showStrengthChoice() {
    const elo = this.engine.option('UCI_Elo');
    const usable = elo && this.engine.has('UCI_LimitStrength');
    $('play-mode-strength').hidden = !usable;
    if (usable) {
      const input = $('play-elo');
      input.min = elo.min;
      input.max = elo.max;
      if (!input.value) input.value = elo.default;
    } else if ($('play-mode').value === 'strength') {
      $('play-mode').value = 'time';
    }
    this.showModeInputs();
  }

  showModeInputs() {
    const strength = $('play-mode').value === 'strength';
    $('play-time-label').hidden = strength;
    $('play-elo-label').hidden = !strength;
  }

  over() {
    if (this.flag) return `${this.flag === 'w' ? 'White' : 'Black'} lost on time.`;
    const c = this.rules;
    if (c.isCheckmate()) return `Checkmate: ${c.turn() === 'w' ? 'Black' : 'White'} wins.`;
    if (c.isStalemate()) return 'Stalemate: a draw.';
    if (this.repeated()) return 'Threefold repetition: a draw.';
    if (c.isInsufficientMaterial()) return 'Insufficient material: a draw.';
    if (c.isFiftyMoves()) return 'Fifty-move rule: a draw.';
    return '';
  }

  // The position at the end has been seen three times (same placement,
  // side, castling and en passant).
  repeated() {
    const key = (fen) => fen.split(' ').slice(0, 4).join(' ');
    const k = key(this.last.fen);
    let n = 0;
    for (let node = this.last; node; node = node.parent) if (key(node.fen) === k) n += 1;
    return n >= 3;
  }

  result() {
    if (this.flag) return this.flag === 'w' ? '0-1' : '1-0';
    const c = this.rules;
    if (c.isCheckmate()) return c.turn() === 'w' ? '0-1' : '1-0';
    return this.over() ? '1/2-1/2' : '*';
  }

  engineToMove() {
    return (
      this.active && !this.thinking && !this.halted && !this.over() && this.rules.turn() !== this.person && this.started
    );
  }

  redraw() {
    const node = this.viewing || this.last;
    const atEnd = node === this.last;
    const over = this.over();
    const personToMove = this.rules.turn() === this.person;
    this.headers.Result = this.result();
    $('play-pgn').value = exportPgn(this.headers, this.root, { chess960: this.chess960 });
    $('play-status').textContent =
      over ||
      (this.thinking
        ? 'TROSKAV is thinking…'
        : personToMove
          ? 'Your move.'
          : this.halted
            ? 'The engine cannot play on from this position: start a new game.'
            : '');
    $('play-takeback').disabled = !this.root.children.length || !!over;
    this.board.show(this, new Rules(node.fen, { chess960: this.chess960 }), {
      movable: atEnd && !over && personToMove && !this.thinking ? colourOf(this.person) : null,
      lastMove: lastMoveOf(node),
      orientation: this.orientation,
      onMove: (from, to) => this.personMove(from, to),
    });
    this.moveList.highlight(node === this.root ? null : node);
    this.drawClock();
  }

  async personMove(from, to) {
    const at = this.last,
      generation = this.generation;
    const move = await personMove(this.rules, from, to, (colour) => this.board.askPromotion(this, colour));
    if (!move || at !== this.last || generation !== this.generation) return this.redraw();
    this.append(move);
    if (this.engineToMove()) this.engineMove();
  }

  append(move) {
    const mover = this.rules.turn();
    this.chargeClock(mover);
    if (this.clock) this.clock[mover] += this.clock.increment;
    this.last = addChild(this.last, move);
    this.viewing = null;
    this.moveList.render(this.root);
    this.redraw();
    this.tick();
  }

  async engineMove() {
    const generation = ++this.generation;
    this.thinking = true;
    this.redraw();
    this.tick();
    const strength = $('play-mode').value === 'strength' && this.engine.has('UCI_Elo');
    const options = { MultiPV: 1 };
    if (this.engine.has('UCI_LimitStrength')) options.UCI_LimitStrength = strength ? 'true' : 'false';
    if (strength) options.UCI_Elo = $('play-elo').value;
    if (this.engine.has('UCI_ShowWDL')) options.UCI_ShowWDL = 'false';
    // Whatever a review or an analysis set before, the engine plays this game's chess.
    if (this.engine.has('UCI_Chess960')) options.UCI_Chess960 = this.chess960 ? 'true' : 'false';
    let go;
    if (this.clock) {
      const c = this.clock;
      go = `wtime ${Math.round(c.w)} btime ${Math.round(c.b)} winc ${c.increment} binc ${c.increment}`;
    } else {
      const seconds = Math.max(0.1, Number($('play-time').value) || 1);
      go = strength ? 'movetime 1000' : `movetime ${Math.round(seconds * 1000)}`;
    }
    this.engine.owner = this;
    let result;
    try {
      result = await this.engine.analyse(this.last.fen, [], go, null, options);
    } catch {
      return; // the engine was restarted and the page says why
    }
    if (generation !== this.generation) return;
    this.thinking = false;
    const move = result && result.bestmove && this.rules.playUci(result.bestmove);
    if (!move) return this.redraw();
    this.append(move);
  }

  newGame() {
    const check = checkFen($('play-fen').value);
    if (!check.ok) {
      notify(this.name, `A game cannot start from this position: ${check.error}.`);
      return;
    }
    notify(this.name, '');
    this.board.cancelPromotion();
    this.generation += 1;
    if (this.thinking) this.engine.stop();
    this.engine.send('ucinewgame');
    const fen = check.fen;
    this.chess960 = check.chess960;
    this.root = rootNode(fen);
    this.last = this.root;
    this.viewing = null;
    this.thinking = false;
    this.halted = false;
    this.flag = null;
    this.started = true;
    const side = $('play-side').value;
    const turn = fen.split(' ')[1];
    this.person = side === 'auto' ? turn : side;
    this.orientation = colourOf(this.person);
    this.headers = {
      Event: 'Game on the page',
      Site: '?',
      Date: new Date().toISOString().slice(0, 10).replace(/-/g, '.'),
      Round: '?',
      White: this.person === 'w' ? 'You' : 'TROSKAV',
      Black: this.person === 'b' ? 'You' : 'TROSKAV',
    };
    if (fen !== DEFAULT_POSITION) Object.assign(this.headers, { SetUp: '1', FEN: fen });
    if (this.chess960) this.headers.Variant = 'Chess960';
    const [minutes, increment] = ($('play-clock').value || '').split('+').map(Number);
    this.clock = minutes ? { w: minutes * 60000, b: minutes * 60000, increment: increment * 1000, since: null } : null;
    $('play-clocks').hidden = !this.clock;
    this.moveList.render(this.root);
    this.redraw();
    if (this.engineToMove()) this.engineMove();
  }

  // Takes back the last move of the person (and the engine's answer).
  takeback() {
    if (!this.root.children.length || this.over()) return;
    this.board.cancelPromotion();
    if (this.thinking) {
      this.generation += 1;
      this.thinking = false;
      this.engine.stop();
    }
    this.chargeClock(this.rules.turn());
    const drop = () => {
      this.last = cut(this.last);
    };
    drop();
    if (this.last !== this.root && this.rules.turn() !== this.person) drop();
    this.viewing = null;
    this.moveList.render(this.root);
    this.redraw();
    if (this.engineToMove()) this.engineMove();
  }

  // The clock: the side to move's time runs, the person's also while away.
  chargeClock(side) {
    const c = this.clock;
    if (!c || c.since === null) return;
    c[side] -= Date.now() - c.since;
    c.since = Date.now();
  }

  tick() {
    const c = this.clock;
    if (!c) return;
    if (this.over() || !this.root.children.length) {
      this.stopClock();
      this.drawClock();
      return;
    }
    if (c.since === null) c.since = Date.now();
    clearInterval(this.timer);
    this.timer = setInterval(() => {
      const side = this.rules.turn();
      this.chargeClock(side);
      if (c[side] <= 0 && !this.flag) {
        c[side] = 0;
        this.flag = side;
        this.generation += 1;
        if (this.thinking) {
          this.thinking = false;
          this.engine.stop();
        }
        this.stopClock();
        this.redraw();
      }
      this.drawClock();
    }, 100);
  }

  stopClock() {
    clearInterval(this.timer);
    this.timer = null;
    if (this.clock) {
      if (this.clock.since !== null) this.chargeClock(this.rules.turn());
      this.clock.since = null;
    }
  }

  drawClock() {
    if (!this.clock || this.board.owner !== this) return;
    const turn = this.rules.turn();
    for (const side of ['w', 'b']) {
      const el = $(`play-clock-${side}`);
      el.textContent = `${side === 'w' ? 'White' : 'Black'} ${clockText(this.clock[side])}`;
      el.classList.toggle('running', !!this.timer && side === turn);
    }
  }

  // The engine ended: a new build goes on (`resume`); an engine that ended
  // on this game's position would end again, so the game halts.
  restarted(resume) {
    const mine = this.thinking;
    this.thinking = false;
    this.generation += 1;
    this.halted = this.halted || (!resume && mine);
    if (this.board.owner === this) this.redraw();
    if (resume && this.engineToMove()) this.engineMove();
  }
}
