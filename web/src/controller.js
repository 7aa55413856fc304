// SPDX-License-Identifier: GPL-3.0-or-later
// What the three views' controllers (play.js, analyse.js, review.js) share.
// A controller holds a view's state and its engine calls and touches no
// element of the page: its view listens (onChange) and draws what changed.
// `changed(what, detail)` names the change, so that a view redraws only what
// it must: 'tree' (moves added or taken away), 'position' (the current
// position or anything drawn beside it), 'notice', and the changes a view
// has of its own.

export class Controller {
  constructor(name, { engine, choices }) {
    this.name = name;
    this.engine = engine;
    // The person's choices in the view's settings, read when they are needed.
    this.choices = choices;
    this.orientation = 'white';
    this.notice = { text: '', kind: 'error' };
    this.listeners = [];
  }

  onChange(listener) {
    this.listeners.push(listener);
  }

  changed(what, detail) {
    for (const listener of this.listeners) listener(what, detail);
  }

  // A message in the view's notice (empty: none); kind 'error' or 'warning'.
  say(text, kind = 'error') {
    this.notice = { text, kind };
    this.changed('notice');
  }

  flip() {
    this.orientation = this.orientation === 'white' ? 'black' : 'white';
    this.changed('position');
  }
}
