// SPDX-License-Identifier: GPL-3.0-or-later
// What the views share: the page's elements by id, a notice that belongs to
// one view, the last move as the board marks it, and whether a key goes to
// a text box.

export const $ = (id) => document.getElementById(id);

// Shows `text` in the notice of the view `name` (empty: hides it).
export function notify(name, text, kind = 'error') {
  const n = $(`${name}-notice`);
  if (!n) return;
  n.textContent = text;
  n.className = `notice ${kind}`;
  n.hidden = !text;
}

// The last move of a node as chessground's lastMove.
export const lastMoveOf = (node) => (node && node.from ? [node.from, node.to] : undefined);

export const isTyping = (e) => /^(INPUT|TEXTAREA|SELECT)$/.test(e.target?.tagName || '');
