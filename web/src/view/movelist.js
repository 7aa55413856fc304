// SPDX-License-Identifier: GPL-3.0-or-later
// A game's moves on the page: the main line with its variations in
// brackets, the current move highlighted, a click on a move going to it.
// Drawn once per change of the tree; marks and the highlight then change
// one element at a time, so a long game costs no more per update than a
// short one.
import { numberLabel } from '../san.js';

const commentText = (c) => c.replace(/\[%[^\]]*\]/g, '').trim();

export class MoveList {
  // `onPick(node)` is called with the node of a clicked move.
  constructor(container, onPick) {
    this.container = container;
    this.onPick = onPick;
    this.elements = new Map();
    this.notes = new Map();
    this.current = null;
  }

  // Draws the tree below `root` (none: an empty list), without recursion: the stack holds what is
  // still to be written, in order.
  render(root) {
    this.elements = new Map();
    this.notes = new Map();
    this.current = null;
    const out = document.createDocumentFragment();
    if (!root) return this.container.replaceChildren();
    if (root.comment && commentText(root.comment)) out.append(this.comment(root.comment), ' ');
    const stack = [{ node: root.children[0], number: true, main: true }];
    while (stack.length) {
      const t = stack.pop();
      if (t.text) {
        out.append(Object.assign(document.createElement('span'), { className: 'paren', textContent: t.text }), ' ');
        continue;
      }
      const n = t.node;
      if (!n) continue;
      const el = document.createElement('span');
      el.className = t.main ? 'move main' : 'move side';
      if (n.white || t.number) {
        const num = document.createElement('span');
        num.className = 'number';
        num.textContent = numberLabel(n);
        el.append(num, ' ');
      }
      const san = document.createElement('span');
      san.className = 'san';
      san.textContent = n.san;
      el.append(san);
      el.addEventListener('click', () => this.onPick(n));
      this.elements.set(n, el);
      // A space after each move, comment and bracket: where the list may wrap.
      out.append(el, ' ');
      const c = commentText(n.comment || '');
      if (c) out.append(this.comment(c), ' ');
      const siblings = n.parent.children;
      if (siblings[0] === n && siblings.length > 1) {
        stack.push({ node: n.children[0], number: true, main: t.main });
        for (let i = siblings.length - 1; i >= 1; --i) {
          stack.push({ text: ')' }, { node: siblings[i], number: true, main: false }, { text: '(' });
        }
      } else {
        stack.push({ node: n.children[0], number: !!c, main: t.main });
      }
    }
    this.container.replaceChildren(out);
  }

  comment(text) {
    return Object.assign(document.createElement('span'), { className: 'comment', textContent: commentText(text) });
  }

  // Highlights `node` (null: the start) and scrolls it into view.
  highlight(node) {
    this.elements.get(this.current)?.classList.remove('current');
    this.current = node;
    const el = this.elements.get(node);
    if (el) {
      el.classList.add('current');
      const box = this.container;
      if (el.offsetTop < box.scrollTop || el.offsetTop > box.scrollTop + box.clientHeight - 20)
        box.scrollTop = el.offsetTop - box.clientHeight / 2;
    }
  }

  // Marks `node` with a review verdict ({ name, sign } or null) and a title.
  mark(node, mark, title) {
    const el = this.elements.get(node);
    if (!el) return;
    el.classList.remove('inaccuracy', 'mistake', 'blunder');
    el.querySelector('.sign')?.remove();
    if (mark) {
      el.classList.add(mark.name);
      el.append(Object.assign(document.createElement('span'), { className: 'sign', textContent: mark.sign }));
    }
    if (title) el.title = title;
  }

  // Writes `text` beside the move of `node` (empty: removes what was there).
  note(node, text) {
    const el = this.elements.get(node);
    if (!el) return;
    let n = this.notes.get(node);
    if (!text) {
      n?.remove();
      this.notes.delete(node);
      return;
    }
    if (!n) {
      n = Object.assign(document.createElement('small'), { className: 'reason' });
      el.after(n);
      this.notes.set(node, n);
    }
    n.textContent = text;
  }
}
