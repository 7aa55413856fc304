// SPDX-License-Identifier: GPL-3.0-or-later
// Why a marked move was bad, in words a player can check on the board. Every
// reason is a fact found on the boards of the two lines, said only when it
// holds there:
// - mates come from the scores, with the mating line when the line shows it;
// - material is what changed hands along each line, exchange by exchange on
//   the square where it happened ("the bishop on h3 is lost for two pawns");
// - the structure is found on the board after the played move, the one
//   shown with the mark, against the board before it and the board after
//   the better move: passed pawns, weak pawns (isolated, doubled,
//   backward), outposts and pieces shut in are the engine's own facts of
//   those boards (the evalfacts line, parseEvalFacts), what its evaluation
//   scores there; the king's cover and open files are read on the boards.
// A piece is named by the square it stands on when the line starts: before
// the move, or after it for the piece the move itself moved. A square named
// is one the reader sees. The engine's terms of the boards after the two
// moves, when given (parseEvalTerms lines), only rank the reasons; they
// never make one. Without a board's facts the reasons that need them are
// not given.
// Pure: no DOM and no engine, so that the same input gives the same reasons
// wherever it runs.
import { Chess, normalizeMove } from 'chessops/chess';
import { makeFen, parseFen } from 'chessops/fen';
import { makeSanAndPlay } from 'chessops/san';
import { parseUci, parseSquare, makeSquare } from 'chessops/util';

const values = { pawn: 100, knight: 320, bishop: 330, rook: 500, queen: 950, king: 0 };
const sideName = { white: 'White', black: 'Black' };
const other = (c) => (c === 'white' ? 'black' : 'white');
const fileOf = (sq) => sq & 7;
const rankOf = (sq) => sq >> 3;
const fileName = (f) => 'abcdefgh'[f];
// A rank counted from side c's own back rank (0) to the far one (7).
const relRank = (sq, c) => (c === 'white' ? rankOf(sq) : 7 - rankOf(sq));
const list = (items) =>
  items.length < 2 ? items.join('') : `${items.slice(0, -1).join(', ')} and ${items[items.length - 1]}`;
const numberWords = ['', 'a', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight'];

export function positionOf(fen) {
  return Chess.fromSetup(parseFen(fen.trim()).unwrap()).unwrap();
}

// The move a UCI text stands for here (a king's two-square step or its
// move onto its own rook is castling, in standard chess and Chess960
// alike); null when it is not legal.
function moveOf(pos, uci) {
  const m = parseUci(uci || '');
  if (!m || m.from === undefined) return null;
  const move = normalizeMove(pos, m);
  return pos.isLegal(move) ? move : null;
}

// "12." before White's move, "12…" before Black's: the page's numbering.
const numberOf = (pos) => `${pos.fullmoves}${pos.turn === 'white' ? '.' : '…'}`;
function sanLine(pos, moves) {
  const p = pos.clone();
  return moves
    .map((m, i) => {
      const label = p.turn === 'white' || i === 0 ? `${numberOf(p)} ` : '';
      return label + makeSanAndPlay(p, m);
    })
    .join(' ');
}

// Plays `moves` (UCI) from `start` and keeps what a reason needs: every
// capture with the piece taken and the square it happened on, every
// promotion, each ply's move and the board before it, and the boards after
// the first and second plies. A piece keeps the name it had when the line
// started (the square it stood on, or for the piece the first move moved,
// the square it went to), wherever it goes later.
// The material is counted over `limit` plies (about all of an engine's
// line) and then on while a move gives or answers a check or a capture is
// due in the next two, so that an exchange is never cut in the middle (at
// most 8 plies more).
export function playLine(start, moves, limit = 20) {
  const pos = positionOf(start);
  const first = pos.clone();
  const names = new Array(64);
  for (const [sq, piece] of pos.board) names[sq] = { name: makeSquare(sq), role: piece.role, color: piece.color };
  const plies = [];
  for (const uci of moves) {
    const move = moveOf(pos, uci);
    if (!move) break;
    const piece = pos.board.get(move.from);
    const ply = { move, by: piece.color, capture: null, promotion: null };
    const castle = piece.role === 'king' && pos.board.get(move.to)?.color === piece.color;
    if (castle) {
      const rank = rankOf(move.from) * 8,
        short = move.to > move.from;
      const king = names[move.from],
        rook = names[move.to];
      names[move.from] = names[move.to] = undefined;
      names[rank + (short ? 6 : 2)] = king;
      names[rank + (short ? 5 : 3)] = rook;
      if (!plies.length) {
        king.name = makeSquare(rank + (short ? 6 : 2));
        rook.name = makeSquare(rank + (short ? 5 : 3));
      }
    } else {
      let taken = move.to;
      if (piece.role === 'pawn' && fileOf(move.from) !== fileOf(move.to) && !pos.board.get(move.to))
        taken = move.to + (piece.color === 'white' ? -8 : 8);
      if (pos.board.get(taken))
        ply.capture = { piece: { ...names[taken], role: pos.board.get(taken).role }, at: move.to };
      names[taken] = undefined;
      const moved = names[move.from];
      names[move.from] = undefined;
      if (!plies.length) moved.name = makeSquare(move.to);
      if (move.promotion) {
        ply.promotion = { pawn: moved.name, color: piece.color, role: move.promotion, to: makeSquare(move.to) };
        names[move.to] = { ...moved, role: move.promotion, promoted: true };
      } else names[move.to] = moved;
    }
    ply.before = pos.clone();
    pos.play(move);
    ply.check = pos.isCheck();
    plies.push(ply);
    if (plies.length >= limit + 10) break;
  }
  let end = Math.min(plies.length, limit);
  const busy = (k) => plies[k].capture || plies[k + 1]?.capture || plies[k].check || plies[k - 1]?.check;
  while (end < plies.length && end < limit + 8 && busy(end)) end += 1;
  const used = plies.slice(0, end);
  const after = (k) => (k < plies.length ? plies[k + 1]?.before || pos : null);
  return {
    start: first,
    plies: used,
    all: plies,
    captures: used.filter((p) => p.capture).map((p) => ({ ...p.capture, by: p.by })),
    promotions: used.filter((p) => p.promotion).map((p) => p.promotion),
    board1: after(0),
    board2: after(1),
    final: end < plies.length ? plies[end].before : pos,
  };
}

// The boards the reasons compare, with both lines: after the played move
// and after the better move, as FENs; and in `fens` every board whose
// breakdown (terms and facts) the reasons read: before the move (`start`),
// after the played and the better move, and after the reply on each line
// where it has one.
export function endsOf(start, played, better) {
  const p = playLine(start, played),
    b = playLine(start, better);
  const fen = (line) => (line.board1 ? makeFenOf(line.board1) : start);
  const fens = { start, played: fen(p), better: fen(b) };
  if (p.board2) fens.playedReply = makeFenOf(p.board2);
  if (b.board2) fens.betterReply = makeFenOf(b.board2);
  return { played: { fen: fens.played, line: p }, better: { fen: fens.better, line: b }, fens };
}

const makeFenOf = (pos) => makeFen(pos.toSetup());

// Per term, how the played board differs from the better one for the
// mover, in centipawns: `net` (the row's net), `own` (the mover's own part)
// and `their` (the opponent's part, a gain for them positive). Material and
// imbalance are one group. Null without both breakdowns' rows.
const sideValue = (e, term, c) => {
  const row = e?.rows?.[term];
  if (!row) return 0;
  const [mg, eg] = c === 'white' || c === 'w' ? row.white : row.black;
  return Math.trunc((e.phase * mg + (32 - e.phase) * eg) / 32);
};
export function termChanges(played, better, mover) {
  if (!played?.rows || !better?.rows) return null;
  const us = mover === 'w' || mover === 'white' ? 'white' : 'black';
  const sign = us === 'white' ? 1 : -1;
  const cp = (e, t) => e.rows[t]?.cp || 0;
  const out = {};
  for (const t of Object.keys(played.rows)) {
    if (t === 'imbalance') continue;
    const group = t === 'material' ? ['material', 'imbalance'] : [t];
    const sum = (f) => group.reduce((s, g) => s + f(g), 0);
    out[t] = {
      net: sum((g) => sign * (cp(played, g) - cp(better, g))),
      own: sum((g) => sideValue(played, g, us) - sideValue(better, g, us)),
      their: sum((g) => sideValue(played, g, other(us)) - sideValue(better, g, other(us))),
    };
  }
  return out;
}

// --- Material ---------------------------------------------------------

const kind = (r) => (r === 'knight' || r === 'bishop' ? 'minor' : r);
const worth = (xs) => xs.reduce((s, x) => s + values[x.role], 0);
const pieceName = (x) => (x.promoted ? `the new ${x.role}` : `the ${x.role} on ${x.name}`);

// Removes like-for-like pairs (a pawn for a pawn, a knight for a bishop)
// from two lists; returns the pairs removed.
function cancel(lost, won) {
  const pairs = [];
  for (let i = lost.length - 1; i >= 0; --i) {
    const j = won.findIndex((w) => kind(w.role) === kind(lost[i].role));
    if (j >= 0) pairs.push([lost.splice(i, 1)[0], won.splice(j, 1)[0]]);
  }
  return pairs;
}

// What side c gave and got along a line, exchange by exchange: the
// captures on one square are one exchange, in which like for like cancels;
// a lone piece lost on one square and a lone one of its kind won on
// another cancel too. An exchange of unlike things stays whole, so that a
// bishop that went for two pawns is said so even when a pawn fell
// elsewhere. Promotions count what they add.
function account(line, c) {
  const bySquare = new Map();
  for (const x of line.captures) {
    if (!bySquare.has(x.at)) bySquare.set(x.at, { at: x.at, lost: [], won: [], firstBy: x.by, traded: [] });
    const g = bySquare.get(x.at);
    (x.piece.color === c ? g.lost : g.won).push(x.piece);
  }
  const groups = [...bySquare.values()];
  for (const g of groups) g.traded = cancel(g.lost, g.won);
  const lone = (side) => groups.filter((g) => g[side].length && !g[side === 'lost' ? 'won' : 'lost'].length);
  for (const g of lone('lost')) for (const h of lone('won')) cancel(g.lost, h.won);
  const kept = groups.filter((g) => g.lost.length || g.won.length);
  for (const g of kept) g.net = worth(g.won) - worth(g.lost);
  let total = kept.reduce((s, g) => s + g.net, 0);
  for (const p of line.promotions) total += (p.color === c ? 1 : -1) * (values[p.role] - values.pawn);
  return { groups: kept, all: groups, total };
}

// One or two pieces by their squares ("the knight on f3"); more by kind
// ("a queen, a knight and two pawns").
function pieceList(xs) {
  if (xs.length > 2) return counted(xs);
  if (xs.length === 2 && xs[0].role === xs[1].role && !xs[0].promoted && !xs[1].promoted)
    return `the ${xs[0].role}s on ${xs[0].name} and ${xs[1].name}`;
  return list([...xs].sort((a, b) => values[b.role] - values[a.role]).map(pieceName));
}
function counted(xs) {
  const kinds = [...new Set(xs.map((x) => x.role))].sort((a, b) => values[b] - values[a]);
  return list(
    kinds.map((k) => {
      const n = xs.filter((x) => x.role === k).length;
      return n === 1 ? (/^[aeiou]/.test(k) ? `an ${k}` : `a ${k}`) : `${numberWords[n] || n} ${k}s`;
    })
  );
}
const sameGroup = (g, h) => {
  const key = (xs) =>
    xs
      .map((x) => x.color + x.role + x.name)
      .sort()
      .join();
  return key(g.lost) === key(h.lost) && key(g.won) === key(h.won);
};

// What the played line gives up and what the better line would have won,
// when the played line ends at least half a pawn worse. "Left hanging" is
// a piece the opponent takes at once, on the reply, for less than it is
// worth.
function materialReasons(played, better, mover) {
  const them = other(mover);
  const out = [];
  const theirs = (line) => line.promotions.filter((p) => p.color === them);
  for (const p of theirs(played)
    .filter((p) => !theirs(better).some((q) => q.pawn === p.pawn))
    .slice(0, 1))
    out.push({
      term: 'material',
      weight: values[p.role],
      text: `${sideName[them]}'s pawn on ${p.pawn} goes on to make a ${p.role} on ${p.to}`,
    });
  const a = account(played, mover),
    b = account(better, mover);
  const loss = b.total - a.total;
  if (loss < 50) return out;
  const found = [];
  const side = sideName[mover];
  // The exchanges both lines have are no reason. A line whose other
  // exchanges all go one way is told exchange by exchange; one whose other
  // exchanges go both ways is told as their balance, like for like
  // cancelled, so that no loss is named without what came back for it.
  const balance = (groups) => {
    const lost = groups.flatMap((g) => g.lost),
      won = groups.flatMap((g) => g.won);
    cancel(lost, won);
    return { lost, won };
  };
  const playedOwn = a.groups.filter((g) => !b.groups.some((h) => sameGroup(g, h)));
  if (playedOwn.some((g) => g.net > 0) && playedOwn.some((g) => g.net < 0)) {
    const { lost, won } = balance(playedOwn);
    if (lost.length)
      found.push({
        term: 'material',
        weight: Math.min(loss, worth(lost) - worth(won)),
        text: `along the line ${side} gives ${counted(lost)}${won.length ? ` for ${counted(won)}` : ''}`,
      });
  } else {
    // Pieces lost for nothing, other than one left hanging, are named together.
    const given = [];
    for (const g of playedOwn) {
      if (g.net >= 0) continue;
      const reply = played.plies[1]?.capture && played.plies[1].capture.at === g.at && g.firstBy === them;
      if (g.won.length)
        found.push({
          term: 'material',
          weight: Math.min(loss, -g.net),
          text: `${pieceList(g.lost)} ${g.lost.length > 1 ? 'are' : 'is'} lost for ${counted(g.won)}`,
        });
      else if (reply)
        found.push({
          term: 'material',
          weight: Math.min(loss, -g.net),
          text: `${pieceList(g.lost)} ${g.lost.length > 1 ? 'are' : 'is'} left hanging`,
        });
      else given.push(g);
    }
    if (given.length) {
      const lost = given.flatMap((g) => g.lost);
      found.push({
        term: 'material',
        weight: Math.min(loss, worth(lost)),
        text: `${pieceList(lost)} ${lost.length > 1 ? 'are' : 'is'} lost`,
      });
    }
  }
  const betterOwn = b.groups.filter((g) => !a.groups.some((h) => sameGroup(g, h)));
  if (betterOwn.some((g) => g.net < 0) && betterOwn.some((g) => g.net > 0)) {
    const { lost, won } = balance(betterOwn);
    if (won.length)
      found.push({
        term: 'material',
        weight: Math.min(loss, worth(won) - worth(lost)),
        text: `the better line wins ${counted(won)}${lost.length ? ` for ${counted(lost)}` : ''}`,
      });
  } else {
    for (const g of betterOwn) {
      if (g.net <= 0) continue;
      const text = `the chance to win ${pieceList(g.won)}${g.lost.length ? ` for ${counted(g.lost)}` : ''} is missed`;
      found.push({ term: 'material', weight: Math.min(loss, g.net), text });
    }
  }
  // The heavier finding first; one less than half as heavy is not named.
  const heaviest = Math.max(0, ...found.map((f) => f.weight));
  return [...out, ...found.filter((f) => 2 * f.weight >= heaviest).sort((x, y) => y.weight - x.weight)];
}

// A bishop given for a knight along the played line, which leaves one
// bishop where the better line keeps two.
function bishopPairReason(played, better, mover) {
  const bishops = (line) => line.final.board.pieces(mover, 'bishop').size();
  if (bishops(better) < 2 || bishops(played) >= 2) return [];
  for (const g of account(played, mover).all) {
    const pair = g.traded.find(([lost, won]) => lost.role === 'bishop' && won.role === 'knight');
    if (!pair) continue;
    // The move that takes the knight names both pieces by its square.
    const text =
      pair[0].name === pair[1].name
        ? `the bishop goes for the knight on ${pair[1].name}`
        : `${pieceName(pair[0])} goes for ${pieceName(pair[1])}`;
    return [{ term: 'material', weight: 30, text: `${text}, and the pair of bishops with it` }];
  }
  return [];
}

// --- Mates -------------------------------------------------------------

// The SAN of the first 2n-1 plies of `line` when they end in mate.
function mateText(line, n) {
  const k = 2 * n - 1;
  if (line.all.length < k) return '';
  const end = line.all[k]?.before || (line.all.length === k ? finalOf(line) : null);
  if (!end || !end.isCheckmate()) return '';
  return sanLine(
    line.start,
    line.all.slice(0, k).map((p) => p.move)
  );
}
function finalOf(line) {
  const last = line.all[line.all.length - 1];
  const p = last.before.clone();
  p.play(last.move);
  return p;
}

// `before`, `after`: the evaluations before and after the move ({ score }
// from White's view).
function mateReasons(played, better, mover, before, after) {
  const out = [];
  const sign = mover === 'white' ? 1 : -1;
  const against = after?.score?.mate !== undefined && sign * after.score.mate < 0 ? -sign * after.score.mate : 0;
  if (against) {
    // The played line starts with the move itself: the mate is 2n plies.
    const rest = { ...played, all: played.all.slice(1), start: played.board1 };
    const line = played.board1 ? mateText(rest, against) : '';
    out.push({ term: 'king', weight: 1e6, text: `it allows mate in ${against}${line ? `: ${line}` : ''}` });
  }
  const had = before?.score?.mate !== undefined && sign * before.score.mate > 0 ? sign * before.score.mate : 0;
  const still = after?.score?.mate !== undefined && sign * after.score.mate > 0;
  if (had && !still) {
    const line = mateText(better, had);
    out.push({ term: 'king', weight: 1e6 - 1, text: `it misses mate in ${had}${line ? `: ${line}` : ''}` });
  }
  return out;
}

// --- Structure, on the boards before and after the two moves ----------

const pawns = (board, c) => [...board.pieces(c, 'pawn')];
const pawnsOnFile = (board, c, f) => pawns(board, c).filter((s) => fileOf(s) === f);

// The engine's facts of side c on a board (parseEvalFacts's form, from the
// board's breakdown `e`): the squares of one kind, as square numbers; empty
// without facts. A reason of the structure needs the facts of the boards
// before the move and after both moves.
const factSquares = (e, c, kind) => (e?.facts?.[c]?.[kind] || []).map(parseSquare);
const hasFacts = (...es) => es.every((e) => e?.facts);

// A passed pawn the played move gives the opponent, which the board before
// it and the better move's do not have; one the better move would make for
// the mover, on a file where the played move has none.
function passedReasons(E, mover, betterSan) {
  if (!hasFacts(E.start, E.played, E.better)) return [];
  const them = other(mover);
  const passed = (e, c) => factSquares(e, c, 'passed');
  const known = [...passed(E.better, them), ...passed(E.start, them)];
  const fresh = passed(E.played, them)
    .filter((s) => !known.includes(s))
    .sort((x, y) => relRank(y, them) - relRank(x, them));
  const out = [];
  if (fresh.length)
    out.push({
      term: 'passed',
      weight: 15 + 12 * relRank(fresh[0], them),
      text: `a passed pawn on ${makeSquare(fresh[0])} for ${sideName[them]}`,
    });
  const ownFiles = new Set(passed(E.played, mover).map(fileOf));
  const missed = passed(E.better, mover)
    .filter((s) => !ownFiles.has(fileOf(s)))
    .sort((x, y) => relRank(y, mover) - relRank(x, mover));
  if (missed.length && relRank(missed[0], mover) >= 3)
    out.push({
      term: 'passed',
      weight: 10 + 10 * relRank(missed[0], mover),
      text: `${betterSan} would make a passed pawn on ${makeSquare(missed[0])}`,
    });
  return out;
}

// The mover's pawns in front of its king on a wing (the king's file and
// its neighbours, the two ranks ahead), as squares.
function cover(board, c, king) {
  const f = fileOf(king),
    r = relRank(king, c);
  return pawns(board, c).filter((s) => Math.abs(fileOf(s) - f) <= 1 && relRank(s, c) > r && relRank(s, c) <= r + 2);
}

// The played move takes the pawn of a file from in front of the mover's
// king, which stays where it is, where the better move keeps a pawn of
// that file there. A king
// in the centre has its cover still to find.
function coverReason(S, A, B, mover) {
  const king = S.board.kingOf(mover);
  if (
    king === undefined ||
    A.board.kingOf(mover) !== king ||
    relRank(king, mover) > 1 ||
    (fileOf(king) > 2 && fileOf(king) < 5)
  )
    return [];
  const files = (board) => new Set(cover(board, mover, king).map(fileOf));
  const stays = files(A.board),
    kept = files(B.board);
  const left = [...files(S.board)].filter((f) => !stays.has(f) && kept.has(f)).sort();
  if (!left.length) return [];
  const filesLeft = list(left.map((f) => `${fileName(f)}-pawn`));
  return [
    {
      term: 'king',
      weight: 25 * left.length,
      text: `the ${filesLeft} ${left.length > 1 ? 'leave' : 'leaves'} the cover of ${sideName[mover]}'s king on ${makeSquare(king)}`,
    },
  ];
}

// A file is open with no pawn on it, half-open for a side with none of
// that side's own.
function fileState(board, f, c) {
  if (!pawnsOnFile(board, c, f).length) return pawnsOnFile(board, other(c), f).length ? 'half-open' : 'open';
  return null;
}

function fileReasons(S, A, B, mover, moveSan, move) {
  const out = [];
  const piece = S.board.get(move.from);
  // The mover's rook leaves a file that is open or half-open for it.
  if (piece?.role === 'rook' && fileOf(move.from) !== fileOf(move.to)) {
    const f = fileOf(move.from),
      state = fileState(A.board, f, mover);
    if (state && [...B.board.pieces(mover, 'rook')].some((s) => fileOf(s) === f))
      out.push({ term: 'lines', weight: 20, text: `${moveSan} leaves the ${state} ${fileName(f)}-file` });
  }
  // A file the played move opens for a rook of the opponent standing on it.
  const them = other(mover);
  for (const sq of A.board.pieces(them, 'rook')) {
    const f = fileOf(sq),
      now = fileState(A.board, f, them);
    if (!now || now === fileState(S.board, f, them) || now === fileState(B.board, f, them)) continue;
    out.push({
      term: 'lines',
      weight: 20,
      text: `the ${fileName(f)}-file is ${now} now for ${sideName[them]}'s rook on ${makeSquare(sq)}`,
    });
    break;
  }
  return out;
}

// Side c's weak pawns as the engine scored them, as words keyed by kind and
// file, file by file from the a-file: a file's isolated pawns (doubled or
// not), else its doubled ones; its backward one.
function weaknesses(e, c) {
  const out = new Map();
  const onFile = (kind, f) =>
    factSquares(e, c, kind)
      .filter((s) => fileOf(s) === f)
      .sort((x, y) => x - y)
      .map(makeSquare);
  const words = (here, what) =>
    here.length > 1 ? `pawns on ${list(here)} are ${what}` : `pawn on ${here[0]} is ${what}`;
  for (let f = 0; f < 8; ++f) {
    const isolated = onFile('isolated', f),
      doubled = onFile('doubled', f),
      backward = onFile('backward', f);
    if (isolated.length) out.set(`i${f}`, words(isolated, 'isolated'));
    else if (doubled.length) out.set(`d${f}`, words(doubled, 'doubled'));
    if (backward.length) out.set(`b${f}`, words(backward, 'backward'));
  }
  return out;
}

// A weakness of the mover's pawns that the played move makes: on the board
// after it, and neither before it nor after the better move.
function pawnReason(E, mover) {
  if (!hasFacts(E.start, E.played, E.better)) return [];
  const known = new Map([...weaknesses(E.start, mover), ...weaknesses(E.better, mover)]);
  const made = [...weaknesses(E.played, mover)].find(([k]) => !known.has(k));
  return made ? [{ term: 'pawns', weight: 15, text: `${sideName[mover]}'s ${made[1]}` }] : [];
}

// An outpost the played move gives one of the opponent's pieces (on the
// board after it, not before it nor after the better move), and one the
// better move would give one of the mover's (after it, not before it nor
// after the played move).
function outpostReasons(E, A, B, mover, moveSan, betterSan) {
  if (!hasFacts(E.start, E.played, E.better)) return [];
  const them = other(mover);
  const outposts = (e, c) => factSquares(e, c, 'outposts');
  const gained = (e, c, ...others) => outposts(e, c).filter((s) => !others.some((o) => outposts(o, c).includes(s)));
  const out = [];
  const given = gained(E.played, them, E.start, E.better)[0];
  if (given !== undefined && A.board.get(given))
    out.push({
      term: 'outposts',
      weight: 12,
      text: `${moveSan} gives ${sideName[them]}'s ${A.board.get(given).role} on ${makeSquare(given)} an outpost`,
    });
  const missed = betterSan ? gained(E.better, mover, E.start, E.played)[0] : undefined;
  if (missed !== undefined && B.board.get(missed))
    out.push({
      term: 'outposts',
      weight: 12,
      text: `${betterSan} would give the ${B.board.get(missed).role} on ${makeSquare(missed)} an outpost`,
    });
  return out;
}

// Side c's pieces the engine scored as shut in on a board (`pos`, whose
// breakdown is `e`), as words: a bishop by the enemy pawns of its trap, a
// rook by its own king.
function shutIn(e, pos, c) {
  return (e?.facts?.[c]?.trapped || []).flatMap(({ square, by }) => {
    const role = pos.board.get(parseSquare(square))?.role;
    if (!role || !by.length) return [];
    if (role === 'rook') return [`the rook on ${square} is shut in by ${sideName[c]}'s king on ${by[0]}`];
    const pawnsBy = by.length > 1 ? `the pawns on ${list(by)}` : `the pawn on ${by[0]}`;
    return [`the ${role} on ${square} is shut in by ${pawnsBy}`];
  });
}

// A piece of the mover's shut in on the board after the move, or after the
// reply (which the words then name), and neither before the move nor on the
// better move's boards.
function trappedReason(E, played, better, mover) {
  if (!hasFacts(E.start, E.played, E.better)) return [];
  const known = new Set([
    ...shutIn(E.start, played.start, mover),
    ...shutIn(E.better, better.board1 || played.start, mover),
    ...(better.board2 ? shutIn(E.betterReply, better.board2, mover) : []),
  ]);
  const now = shutIn(E.played, played.board1, mover).filter((t) => !known.has(t));
  if (now.length) return [{ term: 'trapped', weight: 60, text: now[0] }];
  if (!played.board2) return [];
  const later = shutIn(E.playedReply, played.board2, mover).filter((t) => !known.has(t) && !now.includes(t));
  if (!later.length) return [];
  const reply = sanLine(played.board1, [played.all[1].move]);
  return [{ term: 'trapped', weight: 60, text: `after ${reply} ${later[0]}` }];
}

// Up to `count` reasons for the marked move, most important first, as
// strings. `start`: the FEN before the move; `played`: the move and the
// engine's line after it (UCI); `better`: the better move and its line;
// `boards`: the engine's breakdowns of the boards of endsOf's `fens`, by the
// same names (parseEvalTerms's form with parseEvalFacts's `facts`; any may
// be missing): the facts make the findings of passed and weak pawns,
// outposts and shut-in pieces, the terms of the boards after the two moves
// rank the findings; `before`, `after`: the evaluations before and after
// the move ({ score } from White's view), for a mate it misses or allows.
export function explainMove({ start, played, better, boards = {}, before = null, after = null, count = 3 }) {
  const S = positionOf(start);
  const mover = S.turn;
  const ends = endsOf(start, played, better);
  const p = ends.played.line,
    b = ends.better.line;
  if (!p.board1) return [];
  const A = p.board1,
    B = b.board1 || S;
  const moveSan = sanLine(S, [p.all[0].move]).replace(/^\S+ /, '');
  const betterSan = b.board1 ? sanLine(S, [b.all[0].move]).replace(/^\S+ /, '') : '';
  const mates = mateReasons(p, b, mover, before, after);
  // A mate the move allows is the reason: what the mating line takes on
  // the way is not another.
  const allowed = mates.some((r) => r.text.startsWith('it allows'));
  const found = [
    ...mates,
    ...(allowed ? [] : materialReasons(p, b, mover)),
    ...bishopPairReason(p, b, mover),
    ...coverReason(S, A, B, mover),
    ...(betterSan ? passedReasons(boards, mover, betterSan) : []),
    ...trappedReason(boards, p, b, mover),
    ...fileReasons(S, A, B, mover, moveSan, p.all[0].move),
    ...pawnReason(boards, mover),
    ...outpostReasons(boards, A, B, mover, moveSan, betterSan),
  ];
  // A finding of the structure weighs what the engine's row says it costs,
  // when that is more; the stable sort keeps equal weights in this order.
  const changes = termChanges(boards.played, boards.better, mover);
  for (const r of found)
    if (changes && r.term !== 'material' && r.weight < 1e5) r.weight = Math.max(r.weight, -(changes[r.term]?.net || 0));
  found.sort((x, y) => y.weight - x.weight);
  const out = [];
  for (const r of found) {
    if (r.weight < 10 || out.includes(r.text)) continue;
    out.push(r.text);
    if (out.length === count) break;
  }
  return out;
}
