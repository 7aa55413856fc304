// SPDX-License-Identifier: GPL-3.0-or-later
// The tree of a game's moves, as every view and the PGN reader hold it: the
// one place that makes its nodes. The root is a position ({ fen }); a child
// is a move made from its parent's position, a Rules move ({ san, uci, from,
// to, fen, color }, fen: the position after it) with its number and side
// ({ number, white }), its NAGs and comment, and the moves that follow it.
// children[0] continues the line; the others are variations.
import { moveNumberOf } from './san.js';

// The root of a new tree at `fen`; `fields`: what a reader keeps beside it
// (a game's opening comments).
export function rootNode(fen, fields = {}) {
  return { fen, comment: '', nags: [], ...fields, parent: null, children: [] };
}

// A new child of `parent` for `move`, after the children it has (a new
// variation when it has one); `fields` as a reader keeps them (comments, NAGs).
export function appendChild(parent, move, fields = {}) {
  const child = { ...move, ...moveNumberOf(parent.fen), nags: [], comment: '', ...fields, parent, children: [] };
  parent.children.push(child);
  return child;
}

// The child of `node` that plays `move`: the one there is, or a new one.
export const addChild = (node, move) => node.children.find((c) => c.uci === move.uci) || appendChild(node, move);

// Plays `moves` (Rules moves, each from the position after the one before)
// from `node`, following the children that play them: the last node.
export function addLine(node, moves) {
  for (const m of moves) node = addChild(node, m);
  return node;
}

// Takes `node` and what follows it out of the tree: its parent.
export function cut(node) {
  const parent = node.parent;
  parent.children = parent.children.filter((c) => c !== node);
  return parent;
}

// The main line of a tree: its moves in order.
export function mainLine(root) {
  const out = [];
  for (let n = root.children[0]; n; n = n.children[0]) out.push(n);
  return out;
}

// The nodes from the root down to `node`, both included.
export function pathTo(node) {
  const out = [];
  for (let n = node; n; n = n.parent) out.push(n);
  return out.reverse();
}

// Where a step takes the current node of the tree below `root`: 'back' to
// its parent, 'forward' on its line, 'start' to the root, 'end' to the end
// of its line. Null for any other step.
export function step(node, root, where) {
  if (where === 'back') return node === root ? root : node.parent;
  if (where === 'forward') return node.children[0] || node;
  if (where === 'start') return root;
  if (where === 'end') {
    let n = node;
    while (n.children[0]) n = n.children[0];
    return n;
  }
  return null;
}
