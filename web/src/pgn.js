// SPDX-License-Identifier: GPL-3.0-or-later
// PGN import and export. Import reads what real files hold: several games,
// tag pairs, comments ({...} and ;...), variations kept as a tree, NAGs and
// move suffixes (!, ?, !?...), null moves (--, Z0, 0000), a FEN tag with
// either side to move, and Chess960 (a Variant tag). It reads without
// recursion, so that neither a long game nor deep variations overflow the
// stack. A refusal names the move and the line it is on.
import { DEFAULT_POSITION } from 'chess.js';
import { Rules } from './rules.js';
import { moveNumberOf } from './san.js';

const suffixNags = { '!': 1, '?': 2, '!!': 3, '??': 4, '!?': 5, '?!': 6 };
const resultTokens = new Set(['1-0', '0-1', '1/2-1/2', '½-½', '*']);

// The tokens of PGN text: { type: 'tag'|'comment'|'open'|'close'|'nag'|'result'|'move', text, line }.
export function tokenize(text) {
  const tokens = [];
  const re = /(\r?\n)|[ \t\f\v\r]+|\[\s*(\w+)\s+"((?:[^"\\]|\\.)*)"\s*\]|\{([^}]*)\}?|;([^\n]*)|(\()|(\))|\$(\d+)|(1-0|0-1|1\/2-1\/2|½-½|\*)(?![\w-])|e\.p\.|(--|Z0|0000|[O0]-[O0](?:-[O0])?[+#]?[!?]*|[A-Za-z][A-Za-z0-9=+#\-]*[!?]*)|\d+\s*\.*|([^\s])/gy;
  let line = 1, lineStart = true, m;
  while (re.lastIndex < text.length && (m = re.exec(text))) {
    const here = line;
    if (m[1]) { line += 1; lineStart = true; continue; }
    // A line that starts with % is an escape: skipped.
    if (lineStart && m[0] === '%') {
      const end = text.indexOf('\n', re.lastIndex);
      re.lastIndex = end < 0 ? text.length : end;
      continue;
    }
    if (!/^\s+$/.test(m[0])) lineStart = false;
    line += (m[0].match(/\n/g) || []).length;
    if (m[2] !== undefined) tokens.push({ type: 'tag', name: m[2], text: m[3].replace(/\\(.)/g, '$1'), line: here });
    else if (m[4] !== undefined) tokens.push({ type: 'comment', text: m[4].trim(), line: here });
    else if (m[5] !== undefined) tokens.push({ type: 'comment', text: m[5].trim(), line: here });
    else if (m[6]) tokens.push({ type: 'open', line: here });
    else if (m[7]) tokens.push({ type: 'close', line: here });
    else if (m[8]) tokens.push({ type: 'nag', nag: Number(m[8]), line: here });
    else if (m[9]) tokens.push({ type: 'result', text: m[9] === '½-½' ? '1/2-1/2' : m[9], line: here });
    else if (m[10]) tokens.push({ type: 'move', text: m[10], line: here });
    else if (m[11] && !/^\s$/.test(m[11])) tokens.push({ type: 'junk', text: m[11], line: here });
  }
  return tokens;
}

// The games of a PGN text: [{ headers, tokens }], split where tag pairs
// follow moves or a result.
export function splitGames(text) {
  const games = [];
  let game = null, moved = false;
  for (const t of tokenize(String(text || ''))) {
    if (!game || (t.type === 'tag' && moved)) {
      game = { headers: {}, tokens: [] };
      games.push(game);
      moved = false;
    }
    if (t.type === 'tag') game.headers[t.name] = t.text;
    else {
      game.tokens.push(t);
      if (t.type !== 'comment') moved = true;
    }
  }
  return games.filter((g) => g.tokens.some((t) => t.type === 'move') || Object.keys(g.headers).length);
}

// A short title of a game for a choice among several.
export function gameTitle(game, index) {
  const h = game.headers;
  const who = h.White || h.Black ? `${h.White || '?'} – ${h.Black || '?'}` : `game ${index + 1}`;
  const extra = [h.Event, h.Date && h.Date.replace(/\.\?\?/g, '')].filter((x) => x && x !== '?' && !/^\?/.test(x));
  return extra.length ? `${who} (${extra.join(', ')})` : who;
}

export const isChess960 = (headers) => /960|fischer/i.test(headers.Variant || '');

// Reads one game of splitGames into a tree: { headers, chess960, root }.
// A node is { san, uci, from, to, fen, color, number, white, nags, comment,
// parent, children, line } (the root has only fen, comment, children);
// children[0] continues the line, the others are variations. Throws an
// Error whose message names the move and the line it is on.
export function readGame(game) {
  const chess960 = isChess960(game.headers);
  const startFen = game.headers.FEN ? game.headers.FEN.trim() : DEFAULT_POSITION;
  let rules;
  try {
    rules = new Rules(startFen, { chess960 });
  } catch (e) {
    throw new Error(`the FEN tag does not give a position: ${e.message.replace(/^Invalid FEN: /, '')}`);
  }
  const root = { fen: rules.fen(), children: [], comment: '', nags: [], parent: null };
  let at = root;      // the node the next move follows
  let last = null;    // the last move read (a variation replaces it)
  let held = root;    // the node whose position `rules` holds
  const stack = [];
  let result = game.headers.Result || '*';
  for (const t of game.tokens) {
    if (t.type === 'comment') {
      const target = last || at;
      target.comment = target.comment ? `${target.comment} ${t.text}` : t.text;
    } else if (t.type === 'nag') {
      if (last) last.nags.push(t.nag);
    } else if (t.type === 'open') {
      if (!last) throw new Error(`a variation opens before any move (line ${t.line})`);
      stack.push({ at, last });
      at = last.parent;
      last = null;
    } else if (t.type === 'close') {
      if (!stack.length) throw new Error(`a ")" closes no variation (line ${t.line})`);
      ({ at, last } = stack.pop());
    } else if (t.type === 'result') {
      if (!stack.length) result = t.text;
    } else if (t.type === 'move') {
      if (held !== at) {
        rules = new Rules(at.fen, { chess960 });
        held = at;
      }
      const text = t.text.replace(/[!?]+$/, '');
      const suffix = t.text.slice(text.length);
      const before = moveNumberOf(at.fen);
      let move;
      try {
        move = /^(--|Z0|0000)$/.test(text) ? rules.playNull() : rules.playSan(text);
      } catch {
        const label = before.white ? `${before.number}.` : `${before.number}…`;
        throw new Error(`${label} ${t.text} is not a legal move (line ${t.line})`);
      }
      const node = { ...move, ...before, nags: suffixNags[suffix] ? [suffixNags[suffix]] : [], comment: '', parent: at, children: [], line: t.line };
      at.children.push(node);
      at = node;
      held = node;
      last = node;
    } else if (t.type === 'junk') {
      throw new Error(`"${t.text}" is not PGN (line ${t.line})`);
    }
  }
  if (stack.length) throw new Error('a variation is not closed with ")"');
  return { headers: { ...game.headers, Result: result }, chess960, root };
}

// The main line of a tree: its moves in order.
export function mainLine(root) {
  const out = [];
  for (let n = root.children[0]; n; n = n.children[0]) out.push(n);
  return out;
}

// Reads PGN text: { games, game, tree } with the game at `index` read.
export function importPgn(text, index = 0) {
  const games = splitGames(text);
  if (!games.length) throw new Error('there is no game in the text');
  const game = games[Math.min(index, games.length - 1)];
  return { games, tree: readGame(game) };
}

const evalText = (e) => {
  if (!e || !e.score || e.score.result) return null;
  if (e.score.mate !== undefined) return `#${e.score.mate}`;
  return (e.score.cp / 100).toFixed(2);
};

// Writes a game's main line as PGN: its tags, each move with its NAG (the
// review's mark when it has one) and `evals[k + 1]` (the evaluation after
// move k, White's view) as an [%eval] comment, which lichess reads back; a
// marked move's comment also gives the review's reasons for the mark.
export function exportPgn(headers, moves, { evals = [], verdicts = [] } = {}) {
  const tags = { Event: '?', Site: '?', Date: '????.??.??', Round: '?', White: '?', Black: '?', Result: '*', ...headers };
  const out = [];
  for (const [k, v] of Object.entries(tags)) out.push(`[${k} "${String(v).replace(/[\\"]/g, '\\$&')}"]`);
  out.push('');
  const words = [];
  moves.forEach((m, k) => {
    const numbered = m.white || k === 0 || /}$/.test(words[words.length - 1] || '');
    words.push(numbered ? `${m.number}${m.white ? '.' : '...'} ${m.san}` : m.san);
    const nag = verdicts[k]?.mark?.nag || m.nags?.[0];
    if (nag) words.push(`$${nag}`);
    const e = evalText(evals[k + 1]);
    const reasons = verdicts[k]?.mark ? (verdicts[k].reasons || []).join('; ') : '';
    const comment = [e ? `[%eval ${e}]` : '', m.comment || '', reasons].filter(Boolean).join(' ').replace(/}/g, ')');
    if (comment) words.push(`{ ${comment} }`);
  });
  words.push(tags.Result);
  // Lines of at most 80 characters.
  const lines = [];
  let line = '';
  for (const w of words) {
    if (line && line.length + 1 + w.length > 80) { lines.push(line); line = w; } else line = line ? `${line} ${w}` : w;
  }
  if (line) lines.push(line);
  return `${out.join('\n')}\n${lines.join('\n')}\n`;
}
