// SPDX-License-Identifier: GPL-3.0-or-later
// What the views share: the page's elements by id, a notice that belongs to
// one view, and the options that make the engine search at full strength.

export const $ = (id) => document.getElementById(id);

// Shows `text` in the notice of the view `name` (empty: hides it).
export function notify(name, text, kind = 'error') {
  const n = $(`${name}-notice`);
  if (!n) return;
  n.textContent = text;
  n.className = `notice ${kind}`;
  n.hidden = !text;
}

// The options of a search at the engine's full strength, with the
// win/draw/loss figures, whatever a game against it set before.
export function fullStrength(engine, { chess960 = false } = {}) {
  const options = {};
  if (engine.has('UCI_LimitStrength')) options.UCI_LimitStrength = 'false';
  if (engine.has('UCI_ShowWDL')) options.UCI_ShowWDL = 'true';
  if (engine.has('UCI_Chess960')) options.UCI_Chess960 = chess960 ? 'true' : 'false';
  return options;
}

// The last move of a node as chessground's lastMove.
export const lastMoveOf = (node) => (node && node.from ? [node.from, node.to] : undefined);

export const isTyping = (e) => /^(INPUT|TEXTAREA|SELECT)$/.test(e.target?.tagName || '');
