// SPDX-License-Identifier: GPL-3.0-or-later
// What the three views share: the controller they draw and the board they
// take turns to own, the view's move list (a click on a move goes to it),
// its notice, and entering the view.
import { MoveList } from './movelist.js';
import { $, notify } from './dom.js';

export class View {
  // `movesId`: the element of the view's move list. A view has `update(what,
  // detail)` for the controller's changes other than its notice.
  constructor(controller, board, movesId) {
    this.controller = controller;
    this.board = board;
    this.moveList = new MoveList($(movesId), (node) => controller.goTo(node));
    controller.onChange((what, detail) => (what === 'notice' ? this.drawNotice() : this.update(what, detail)));
  }

  // The view is shown: it owns the board from now on.
  enter() {
    this.board.activate(this);
    this.controller.enter();
  }

  drawNotice() {
    const { name, notice } = this.controller;
    notify(name, notice.text, notice.kind);
  }
}
