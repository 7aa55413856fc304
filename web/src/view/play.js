// SPDX-License-Identifier: GPL-3.0-or-later
// The play view: draws the game of the controller (play.js) into the page's
// Play section and the board while it owns it: the moves, the status, the
// clocks, the PGN; turns the buttons, the board's moves and the settings
// into the controller's calls, and offers the strength the engine can play at.
import { View } from './view.js';
import { $, lastMoveOf } from './dom.js';
import { Rules } from '../rules.js';

const colourOf = (c) => (c === 'w' ? 'white' : 'black');
const clockText = (ms) => {
  const s = Math.max(0, Math.ceil(ms / 1000));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
};

// How the person wants the engine to play, as the controller reads it.
export const playChoices = () => ({
  strength: $('play-mode').value === 'strength',
  elo: $('play-elo').value,
  seconds: $('play-time').value,
});

export class PlayView extends View {
  constructor(play, board) {
    super(play, board, 'play-moves');
    this.play = play;
    $('play-new').addEventListener('click', () => this.newGame());
    $('play-takeback').addEventListener('click', () => play.takeback());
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

  // A new game from the FEN, side and clock chosen in the view.
  newGame() {
    this.play.newGame({ fen: $('play-fen').value, side: $('play-side').value, clock: $('play-clock').value });
  }

  update(what) {
    if (what === 'clock') return this.drawClock();
    if (what === 'restarted' && this.board.owner !== this) return;
    if (what === 'game') {
      this.board.cancelPromotion();
      $('play-clocks').hidden = !this.play.clock;
    }
    if (what === 'game' || what === 'tree') this.moveList.render(this.play.root);
    this.draw();
  }

  // The engine's strength as a choice, when it has one.
  showStrengthChoice() {
    const elo = this.play.strengthRange();
    $('play-mode-strength').hidden = !elo;
    if (elo) {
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

  draw() {
    const p = this.play;
    const node = p.viewing || p.last;
    const atEnd = node === p.last;
    const over = p.over();
    const personToMove = p.rules.turn() === p.person;
    $('play-pgn').value = p.pgn();
    $('play-status').textContent =
      over ||
      (p.thinking
        ? 'TROSKAV is thinking…'
        : personToMove
          ? 'Your move.'
          : p.halted
            ? 'The engine cannot play on from this position: start a new game.'
            : '');
    $('play-takeback').disabled = !p.root.children.length || !!over;
    this.board.show(this, new Rules(node.fen, { chess960: p.chess960 }), {
      movable: atEnd && !over && personToMove && !p.thinking ? colourOf(p.person) : null,
      lastMove: lastMoveOf(node),
      orientation: p.orientation,
      onMove: (from, to) => p.move(from, to, (colour) => this.board.askPromotion(this, colour)),
    });
    this.moveList.highlight(node === p.root ? null : node);
    this.drawClock();
  }

  drawClock() {
    const p = this.play;
    if (!p.clock || this.board.owner !== this) return;
    const turn = p.rules.turn();
    for (const side of ['w', 'b']) {
      const el = $(`play-clock-${side}`);
      el.textContent = `${side === 'w' ? 'White' : 'Black'} ${clockText(p.clock[side])}`;
      el.classList.toggle('running', !!p.timer && side === turn);
    }
  }
}
