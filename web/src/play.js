// SPDX-License-Identifier: GPL-3.0-or-later
// The play view's controller: a game against the engine from the start or a
// FEN, at a time a move or a strength, with an optional clock, takeback and
// the game as PGN. Leaving the view stops the engine's thinking (the move is
// asked for again on return). The person's clock runs on while they are
// away, as over the board; the engine's waits, since it cannot think while
// away, and the notice says so on return. view/play.js draws it.
import { Rules, DEFAULT_POSITION, personMove } from './rules.js';
import { checkFen } from './fen-check.js';
import { exportPgn } from './pgn.js';
import { rootNode, addChild, cut, pathTo, step } from './tree.js';
import { Controller } from './controller.js';

const colourOf = (c) => (c === 'w' ? 'white' : 'black');

export class Play extends Controller {
  // `choices()`: { strength, elo, seconds }, how the engine is to play: at
  // a strength (`elo`) or for a time a move (`seconds`).
  // Besides 'tree', 'position' and 'notice' it tells of 'game' (a new game
  // or a takeback) and 'clock' (the clocks ticked).
  constructor({ engine, choices }) {
    super('play', { engine, choices });
    this.generation = 0;
    this.thinking = false;
    this.halted = false;
    this.active = false;
    this.root = rootNode(DEFAULT_POSITION);
    this.last = this.root;
    // The node looked at while looking back over the game (null: the last).
    this.viewing = null;
    this.chess960 = false;
    this.person = 'w';
    this.headers = {};
    // { w, b, increment, since } in ms, or null; the timer while one runs.
    this.clock = null;
    this.timer = null;
  }

  get rules() {
    return new Rules(this.last.fen, { chess960: this.chess960 });
  }

  enter() {
    this.active = true;
    if (this.clockWaited)
      this.say("The engine's clock waited while you were away: it thinks only while Play is shown.", 'warning');
    this.clockWaited = false;
    this.changed('position');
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

  // Looks at `node` of the game (a move is made from its end only).
  goTo(node) {
    this.viewing = node;
    this.changed('position');
  }

  // ← → Home End look back over the game: 'back', 'forward', 'start', 'end'.
  step(where) {
    const next = step(this.viewing || this.last, this.root, where);
    if (next) {
      this.viewing = next === this.last ? null : next;
      this.changed('position');
    }
  }

  // The engine's UCI_Elo option ({ min, max, default }) when it can play at
  // a strength; null otherwise.
  strengthRange() {
    const elo = this.engine.option('UCI_Elo');
    return elo && this.engine.has('UCI_LimitStrength') ? elo : null;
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
    return pathTo(this.last).filter((node) => key(node.fen) === k).length >= 3;
  }

  result() {
    if (this.flag) return this.flag === 'w' ? '0-1' : '1-0';
    const c = this.rules;
    if (c.isCheckmate()) return c.turn() === 'w' ? '0-1' : '1-0';
    return this.over() ? '1/2-1/2' : '*';
  }

  // The game so far as PGN, with its result.
  pgn() {
    this.headers.Result = this.result();
    return exportPgn(this.headers, this.root, { chess960: this.chess960 });
  }

  engineToMove() {
    return (
      this.active && !this.thinking && !this.halted && !this.over() && this.rules.turn() !== this.person && this.started
    );
  }

  // The person's move on the board from `from` to `to`; `choosePiece` asks
  // for a promotion piece (rules.js personMove).
  async move(from, to, choosePiece) {
    const at = this.last,
      generation = this.generation;
    const move = await personMove(this.rules, from, to, choosePiece);
    if (!move || at !== this.last || generation !== this.generation) return this.changed('position');
    this.append(move);
    if (this.engineToMove()) this.engineMove();
  }

  append(move) {
    const mover = this.rules.turn();
    this.chargeClock(mover);
    if (this.clock) this.clock[mover] += this.clock.increment;
    this.last = addChild(this.last, move);
    this.viewing = null;
    this.changed('tree');
    this.tick();
  }

  async engineMove() {
    const generation = ++this.generation;
    this.thinking = true;
    this.changed('position');
    this.tick();
    const choices = this.choices();
    const strength = choices.strength && this.engine.has('UCI_Elo');
    const options = { MultiPV: 1 };
    if (this.engine.has('UCI_LimitStrength')) options.UCI_LimitStrength = strength ? 'true' : 'false';
    if (strength) options.UCI_Elo = choices.elo;
    if (this.engine.has('UCI_ShowWDL')) options.UCI_ShowWDL = 'false';
    // Whatever a review or an analysis set before, the engine plays this game's chess.
    if (this.engine.has('UCI_Chess960')) options.UCI_Chess960 = this.chess960 ? 'true' : 'false';
    let go;
    if (this.clock) {
      const c = this.clock;
      go = `wtime ${Math.round(c.w)} btime ${Math.round(c.b)} winc ${c.increment} binc ${c.increment}`;
    } else {
      const seconds = Math.max(0.1, Number(choices.seconds) || 1);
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
    if (!move) return this.changed('position');
    this.append(move);
  }

  // A new game from `fen` (empty: the start position), the person playing
  // `side` ('w', 'b', or 'auto': the side to move), on `clock` ('5+3', or
  // empty: none). A position that cannot start a game is refused in plain
  // words.
  newGame({ fen: text = '', side = 'auto', clock = '' } = {}) {
    const check = checkFen(text);
    if (!check.ok) {
      this.say(`A game cannot start from this position: ${check.error}.`);
      return;
    }
    this.say('');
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
    const [minutes, increment] = (clock || '').split('+').map(Number);
    this.clock = minutes ? { w: minutes * 60000, b: minutes * 60000, increment: increment * 1000, since: null } : null;
    this.changed('game');
    if (this.engineToMove()) this.engineMove();
  }

  // Takes back the last move of the person (and the engine's answer).
  takeback() {
    if (!this.root.children.length || this.over()) return;
    if (this.thinking) {
      this.generation += 1;
      this.thinking = false;
      this.engine.stop();
    }
    this.chargeClock(this.rules.turn());
    this.last = cut(this.last);
    if (this.last !== this.root && this.rules.turn() !== this.person) this.last = cut(this.last);
    this.viewing = null;
    this.changed('game');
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
      this.changed('clock');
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
        this.changed('position');
      }
      this.changed('clock');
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

  // The engine ended: a new build goes on (`resume`); an engine that ended
  // on this game's position would end again, so the game halts.
  restarted(resume) {
    const mine = this.thinking;
    this.thinking = false;
    this.generation += 1;
    this.halted = this.halted || (!resume && mine);
    this.changed('restarted');
    if (resume && this.engineToMove()) this.engineMove();
  }
}
