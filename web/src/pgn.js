// SPDX-License-Identifier: GPL-3.0-or-later
// PGN import and export, on chessops's PGN reader and writer. Import reads
// what real files hold (several games, comments, variations, NAGs, null
// moves, a FEN tag with either side to move, Chess960, a byte-order mark)
// into the page's tree of moves, each move checked by the rules; a refusal
// names the move and the line it is on. Export writes the whole tree back,
// with a review's evaluations, marks, reasons and better lines in place of
// any a file brought (a lichess export's own analysis is replaced, not
// doubled).
import { PgnParser, makePgn, parseComment, makeComment, ChildNode } from 'chessops/pgn';
import { Rules, DEFAULT_POSITION } from './rules.js';
import { checkFen } from './fen-check.js';
import { moveNumberOf } from './san.js';
import { rootNode, appendChild, mainLine } from './tree.js';

// The games of a PGN text: [{ headers, game, firstLine, lastLine }], with
// `game` chessops's and the lines those the game's text spans.
export function splitGames(text) {
  const games = [];
  let line = 1,
    first = 1;
  // chessops stops reading a game past a budget of work; this one holds a
  // game of a hundred thousand moves and its comments.
  const parser = new PgnParser(
    (game, error) => {
      games.push({
        headers: Object.fromEntries(game.headers),
        game,
        firstLine: first,
        lastLine: line,
        tooLong: !!error,
      });
      first = line;
    },
    () => new Map(),
    30_000_000
  );
  const lines = String(text || '')
    .replace(/^\uFEFF/, '')
    .split('\n');
  for (const [i, l] of lines.entries()) {
    line = i + 1;
    parser.parse(`${l}\n`, { stream: true });
  }
  parser.parse('');
  return games.filter((g) => g.game.moves.children.length || Object.keys(g.headers).length);
}

// Short titles of games for a choice among several: the players, then the
// event, round, date and result; a title that would repeat gets its number.
export function gameTitles(games) {
  const titles = games.map((game, index) => {
    const h = game.headers;
    const who = h.White || h.Black ? `${h.White || '?'} – ${h.Black || '?'}` : `game ${index + 1}`;
    const known = (x) => x && !/^\?/.test(x);
    const date = h.Date && h.Date.replace(/\.\?\?/g, '');
    const extra = [h.Event, known(h.Round) && `round ${h.Round}`, date, h.Result !== '*' && h.Result].filter(known);
    return extra.length ? `${who} (${extra.join(', ')})` : who;
  });
  const seen = new Map();
  for (const t of titles) seen.set(t, (seen.get(t) || 0) + 1);
  return titles.map((t, i) => (seen.get(t) > 1 ? `${i + 1}. ${t}` : t));
}

export const isChess960 = (headers) => /960|fischer/i.test(headers.Variant || '');

// The line a move's text stands on: the `occurrence`-th time (0 first) its
// SAN is written in the game's lines, outside comments and tags.
function lineOf(text, game, san, occurrence) {
  if (!text) return null;
  const lines = text
    .replace(/^\uFEFF/, '')
    .split('\n')
    .slice(game.firstLine - 1, game.lastLine);
  const blank = (s) => s.replace(/[^\n]/g, ' ');
  const moves = lines
    .map((l) => (/^\s*(\[|%)/.test(l) ? '' : l))
    .join('\n')
    .replace(/\{[^}]*\}?/g, blank)
    .replace(/;[^\n]*/g, blank);
  const escaped = san.replace(/[.*+?^${}()|[\]\\]/g, '\\$&').replace(/O/g, '[O0]');
  const re = new RegExp(`(?<![\\w-])${escaped}(?![\\w=-])`, 'g');
  let m,
    n = 0;
  while ((m = re.exec(moves))) {
    if (n++ === occurrence) return game.firstLine + (moves.slice(0, m.index).match(/\n/g) || []).length;
  }
  return null;
}

// A null move as files write it (chessops reads 0000 as OOOO).
const nullMove = /^(--|Z0|0000|OOOO|@@)$/;

// A lichess export's own analysis in a comment: its verdict sentences
// (with the figures lichess writes before them, "(0.20 → 0.90)").
const oldVerdicts =
  /\s*(?:\([-+#]?[\d.]+ → [-+#]?[\d.]+\)\s*)?\b(?:(?:Inaccuracy|Mistake|Blunder)\.|Checkmate is now unavoidable\.|Lost forced checkmate sequence\.|Missed forced checkmate sequence\.?)(?:\s+\S+ was best\.)?/g;
// A move's comments as the review shows them: one text, without a
// file's own verdict sentences, which the review's marks replace.
const shownComment = (comments) => comments.join(' ').replace(oldVerdicts, '').trim();

// Reads one game of splitGames into a tree (tree.js): { headers, chess960,
// root }, whose nodes also keep `comments` and `startingComments`
// (the root: `comments`); `comments` are as read, `comment` is them as one text
// without a lichess export's verdict sentences (shownComment). Throws an
// Error whose message names the move and, given the text the game came
// from, the line it is on; with `partial`, an illegal move ends its line
// instead (a variation is cut there; on the main line the tree gets
// `stopped`: { at, why, rest }, the node the game stops after, the refusal
// and the moves as written from the illegal one on). Reads without recursion, so that neither a long
// game nor deep variations overflow the stack.
export function readGame(game, text, { partial = false } = {}) {
  if (game.tooLong) throw new Error('the game is too long to read');
  const headers = { ...game.headers };
  let chess960 = isChess960(headers);
  let startFen = DEFAULT_POSITION;
  if (headers.FEN) {
    const check = checkFen(headers.FEN, chess960 ? { chess960 } : {});
    if (!check.ok) throw new Error(`the FEN tag does not give a position: ${check.error}`);
    startFen = check.fen;
    chess960 = check.chess960;
  }
  const comments = game.game.comments || [];
  const root = rootNode(startFen, { comment: comments.join(' '), comments });
  // What is still to read, in the order of the text: a chessops node, the
  // page's node it follows, the rules of that node's position, and the
  // node's siblings when it is the first of them (its variations follow it).
  const stack = [];
  const seen = new Map();
  const top = game.game.moves.children;
  if (top[0])
    stack.push({ from: top[0], parent: root, rules: new Rules(startFen, { chess960 }), siblings: top, main: true });
  let stopped = null;
  while (stack.length) {
    const { from, parent, rules, siblings, main } = stack.pop();
    const data = from.data;
    const before = moveNumberOf(parent.fen);
    const count = seen.get(data.san) || 0;
    seen.set(data.san, count + 1);
    const variations = siblings && siblings.length > 1 ? rules.clone() : null;
    let move;
    try {
      move = nullMove.test(data.san) ? rules.playNull() : rules.playSan(data.san);
    } catch {
      const line = lineOf(text, game, data.san, count);
      const label = before.white ? `${before.number}.` : `${before.number}…`;
      const why = `${label} ${data.san} is not a legal move${line ? ` (line ${line})` : ''}`;
      if (!partial) throw new Error(why);
      if (main) {
        const rest = [];
        for (let n = from; n; n = n.children[0]) rest.push(n.data.san);
        stopped = { at: parent, why, rest };
      }
      // The variations beside an illegal move of a variation are still read
      // (beside one of the main line they would read as its continuation).
      if (variations && !main)
        for (let i = siblings.length - 1; i >= 1; --i)
          stack.push({ from: siblings[i], parent, rules: i === 1 ? variations : variations.clone() });
      continue;
    }
    const node = appendChild(parent, move, {
      nags: [...(data.nags || [])],
      comment: shownComment(data.comments || []),
      comments: data.comments || [],
      startingComments: data.startingComments || [],
    });
    // The text goes on with this move's variations, then its continuation.
    if (from.children[0]) stack.push({ from: from.children[0], parent: node, rules, siblings: from.children, main });
    if (variations)
      for (let i = siblings.length - 1; i >= 1; --i)
        stack.push({ from: siblings[i], parent, rules: i === 1 ? variations : variations.clone() });
  }
  headers.Result = headers.Result || '*';
  return stopped ? { headers, chess960, root, stopped } : { headers, chess960, root };
}

// The main line of a read game's tree, for those who read games (tree.js).
export { mainLine };

// Reads PGN text: { games, tree } with the game at `index` read (`options`
// as readGame's).
export function importPgn(text, index = 0, options = {}) {
  const games = splitGames(text);
  if (!games.length) throw new Error('there is no game in the text');
  const game = games[Math.min(index, games.length - 1)];
  return { games, tree: readGame(game, text, options) };
}

// The NAGs that judge a move: !, ?, !!, ??, !?, ?!.
const judging = (nag) => nag >= 1 && nag <= 6;
const badNag = (nag) => nag === 2 || nag === 4 || nag === 6;

// An evaluation for chessops's [%eval]: pawns or mate, White's view.
function evaluationOf(e) {
  if (!e || !e.score || e.score.result) return undefined;
  if (e.score.mate !== undefined) return { mate: e.score.mate };
  return { pawns: e.score.cp / 100 };
}

// The comments of a reviewed move: one, with the review's evaluation and
// reasons, and what the file's comments held besides their old analysis
// (clocks, arrows, a player's words).
function reviewedComments(comments, evaluation, reasons) {
  const kept = comments.map(parseComment);
  const text = kept.map((c) => c.text.replace(oldVerdicts, '').trim()).filter(Boolean);
  const clock = kept.find((c) => c.clock !== undefined)?.clock;
  const emt = kept.find((c) => c.emt !== undefined)?.emt;
  const commands = makeComment({ shapes: kept.flatMap((c) => c.shapes), clock, emt, evaluation }).trim();
  const words = [...text, reasons.join('; ')].filter(Boolean).join(' ').replace(/}/g, ')');
  const comment = [commands, words].filter(Boolean).join(' ');
  return comment ? [comment] : [];
}

// Writes a game as PGN: its tags (Variant for Chess960) and the whole tree
// below `root`, variations and comments as read. A review's results go on
// the main line: `evals[k + 1]` (the evaluation after move k, White's view)
// as an [%eval] comment that lichess reads back, `verdicts[k]`'s mark as
// the move's NAG, its reasons in the comment and its better line as a
// variation. A move the review evaluated loses the file's old analysis (its
// [%eval], its verdict sentences and judging NAGs); a null move is never
// judged.
export function exportPgn(headers, root, { evals = [], verdicts = [], chess960 = false } = {}) {
  const tags = new Map(
    Object.entries({
      Event: '?',
      Site: '?',
      Date: '????.??.??',
      Round: '?',
      White: '?',
      Black: '?',
      Result: '*',
      ...headers,
    })
  );
  if (chess960 && !isChess960(headers)) tags.set('Variant', 'Chess960');
  const main = new Set(mainLine(root));
  const ply = new Map(mainLine(root).map((n, k) => [n, k]));
  const game = {
    headers: tags,
    comments: root.comments || (root.comment ? [root.comment] : []),
    moves: { children: [] },
  };
  // Copied without recursion: each page node with the chessops node it becomes.
  const stack = root.children.map((n) => [n, game.moves]).reverse();
  const better = [];
  while (stack.length) {
    const [n, parent] = stack.pop();
    let nags = [...(n.nags || [])];
    let comments = n.comments || (n.comment ? [n.comment] : []);
    const k = main.has(n) ? ply.get(n) : -1;
    const v = k >= 0 && n.uci !== '0000' ? verdicts[k] : null;
    const evaluation = k >= 0 ? evaluationOf(evals[k + 1]) : undefined;
    if (evaluation || v) {
      const mark = v?.mark;
      nags = nags.filter((x) => !(mark ? judging(x) : badNag(x)));
      if (mark) nags.unshift(mark.nag);
      comments = reviewedComments(comments, evaluation, mark ? v.reasons || [] : []);
    }
    const node = new ChildNode({ san: n.san, nags, comments, startingComments: n.startingComments || [] });
    parent.children.push(node);
    for (let i = n.children.length - 1; i >= 0; --i) stack.push([n.children[i], node]);
    if (v?.mark && v.line?.length) better.push([parent, n.parent.fen, v.line]);
  }
  // Each marked move's better line, as a variation beside it (merged into
  // one the file already had that starts the same way).
  for (const [parent, fen, line] of better) betterLine(parent, fen, line);
  return wrapMoves(makePgn(game));
}

// PGN's export lines of at most 80 characters: chessops writes a game's
// moves on one line, broken here at spaces between tokens (never inside a
// comment, so that comments read back as they were, nor between a move and
// its number or its NAG).
function wrapMoves(pgn) {
  return pgn
    .split('\n')
    .map((line) => {
      if (line.length <= 80 || line.startsWith('[')) return line;
      const out = [];
      let start = 0,
        lastSpace = -1,
        depth = 0;
      for (let i = 0; i < line.length; ++i) {
        const c = line[i];
        if (c === '{') depth += 1;
        else if (c === '}') depth = Math.max(0, depth - 1);
        else if (c === ' ' && depth === 0 && line[i - 1] !== '.' && line[i + 1] !== '$') {
          if (i - start > 80 && lastSpace > start) {
            out.push(line.slice(start, lastSpace));
            start = lastSpace + 1;
          }
          lastSpace = i;
        }
      }
      if (line.length - start > 80 && lastSpace > start) {
        out.push(line.slice(start, lastSpace));
        start = lastSpace + 1;
      }
      out.push(line.slice(start));
      return out.join('\n');
    })
    .join('\n');
}

// Adds the moves `line` (UCI) from `fen` below the chessops node `parent`,
// following the children that already play them.
function betterLine(parent, fen, line) {
  let rules;
  try {
    rules = new Rules(fen);
  } catch {
    return;
  }
  let at = parent;
  for (const uci of line) {
    const move = rules.playUci(uci);
    if (!move) break;
    let next = at.children.find((c) => c.data.san === move.san);
    if (!next) {
      next = new ChildNode({ san: move.san });
      at.children.push(next);
    }
    at = next;
  }
}
