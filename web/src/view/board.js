// SPDX-License-Identifier: GPL-3.0-or-later
// The board on the page: one chessground that the views take turns to own.
// Only the view that owns it draws on it, so that a search running in one
// view never reaches another view's position. The board is told whenever the
// layout moves it (a notice, a wrapped header, a resize), so that clicks
// land on the squares under the pointer; it asks for a promotion piece with
// the mover's pieces and a cancel; and the evaluation bar beside it turns
// with it.
import { Chessground } from '@lichess-org/chessground';
import { scoreText, whitePercent } from '../score.js';

const colourOf = (c) => (c === 'w' ? 'white' : 'black');

export class Board {
  constructor(element, promotionBox) {
    this.element = element;
    this.promotionBox = promotionBox;
    this.owner = null;
    this.ground = Chessground(element, {
      coordinates: true,
      movable: { free: false, showDests: true },
      highlight: { lastMove: true, check: true },
      animation: { duration: 150 },
      premovable: { enabled: false },
      drawable: { enabled: true },
    });
    // Before chessground reads a press, it forgets where it thought the
    // board was: whatever moved the board since, the press finds its square.
    const forget = () => this.ground.state.dom.bounds.clear();
    for (const type of ['mousedown', 'touchstart', 'pointerdown'])
      element.parentElement.addEventListener(type, forget, { capture: true, passive: true });
    // A change of the board's size redraws it at the new size.
    if (typeof ResizeObserver !== 'undefined') new ResizeObserver(() => this.ground.redrawAll()).observe(element);
  }

  // Gives the board to `owner` (a view), which then draws on it.
  activate(owner) {
    if (this.owner !== owner) this.cancelPromotion();
    this.owner = owner;
  }

  // Draws `rules` (a Rules position) for `owner`; ignored when another view owns the board.
  // `movable`: 'white', 'black', 'both' or null; `onMove(from, to)`.
  show(owner, rules, { movable = null, lastMove, onMove, orientation = 'white', arrows = [] } = {}) {
    if (owner !== this.owner) return;
    this.ground.set({
      fen: rules.fen(),
      orientation,
      turnColor: colourOf(rules.turn()),
      check: rules.inCheck() ? colourOf(rules.turn()) : false,
      lastMove,
      movable: {
        color: movable || undefined,
        dests: movable ? rules.dests() : new Map(),
        events: { after: onMove || (() => {}) },
      },
    });
    this.ground.setAutoShapes(arrows.map(([orig, dest]) => ({ orig, dest, brush: 'paleBlue' })));
    // The bar turns with the board: White's share on White's side.
    document.getElementById('eval-bar').classList.toggle('flipped', orientation === 'black');
  }

  // Shows an evaluation ({ score, wdl } from White's view, or null) on the
  // bar beside the board and as a number.
  showEval(owner, evaluation) {
    if (owner !== this.owner) return;
    const fill = document.getElementById('eval-fill'),
      text = document.getElementById('eval-number');
    fill.style.height = `${whitePercent(evaluation)}%`;
    text.textContent = evaluation ? scoreText(evaluation.score) : '';
    text.title = evaluation?.wdl
      ? `White ${Math.round(evaluation.wdl[0] / 10)}%, draw ${Math.round(evaluation.wdl[1] / 10)}%, Black ${Math.round(evaluation.wdl[2] / 10)}%`
      : '';
  }

  // Asks `owner`'s mover (colour 'w' or 'b') for a promotion piece:
  // resolves with 'q', 'r', 'b', 'n', or null when cancelled.
  askPromotion(owner, colour) {
    this.cancelPromotion();
    if (owner !== this.owner) return Promise.resolve(null);
    const box = this.promotionBox;
    const glyphs = colour === 'w' ? { q: '♕', r: '♖', b: '♗', n: '♘' } : { q: '♛', r: '♜', b: '♝', n: '♞' };
    box.replaceChildren();
    return new Promise((resolve) => {
      this.pendingPromotion = resolve;
      for (const piece of ['q', 'r', 'b', 'n']) {
        const b = document.createElement('button');
        b.dataset.piece = piece;
        b.textContent = glyphs[piece];
        b.title = { q: 'queen', r: 'rook', b: 'bishop', n: 'knight' }[piece];
        b.onclick = () => this.endPromotion(piece);
        box.append(b);
      }
      const cancel = document.createElement('button');
      cancel.className = 'cancel';
      cancel.dataset.piece = 'cancel';
      cancel.textContent = '✕';
      cancel.title = 'cancel';
      cancel.onclick = () => this.endPromotion(null);
      box.append(cancel);
      box.hidden = false;
    });
  }

  endPromotion(piece) {
    const resolve = this.pendingPromotion;
    this.pendingPromotion = null;
    this.promotionBox.hidden = true;
    resolve?.(piece);
  }

  cancelPromotion() {
    if (this.pendingPromotion) this.endPromotion(null);
  }
}
