// SPDX-License-Identifier: GPL-3.0-or-later
// Why a marked move was bad, in words a chess player reads: the position at
// the end of the played line is set beside the one at the end of the better
// line. The engine's evaluation of both, term by term ("evalterms", parsed
// read by engine.js), says which parts of the position changed most for the
// mover; the boards themselves say what it is: the pieces that changed hands
// along the lines, a piece left hanging, the pawns gone from in front of the
// king, a new passed pawn, a trapped piece, a mate on the back rank.
import { Chess } from 'chess.js';
import { evalTerms as terms } from './engine.js';

const names = { p: 'pawn', n: 'knight', b: 'bishop', r: 'rook', q: 'queen', k: 'king' };
const values = { p: 100, n: 320, b: 330, r: 500, q: 950, k: 0 };
const sideName = { w: 'White', b: 'Black' };
const files = 'abcdefgh';
const other = (c) => (c === 'w' ? 'b' : 'w');
const fileOf = (sq) => files.indexOf(sq[0]);
const rankOf = (sq) => Number(sq[1]) - 1;
const square = (file, rank) => files[file] + (rank + 1);
// A rank counted from side c's own back rank (0) to the far one (7).
const relRank = (sq, c) => (c === 'w' ? rankOf(sq) : 7 - rankOf(sq));
const list = (items) => (items.length < 2 ? items.join('') : `${items.slice(0, -1).join(', ')} and ${items[items.length - 1]}`);
const withArticle = (word) => (/^[aeiou]/.test(word) ? `an ${word}` : `a ${word}`);

// One side's value of a row in centipawns, blended by the position's phase.
const sideValue = (e, term, c) => {
  const row = e?.rows?.[term];
  if (!row) return 0;
  const [mg, eg] = c === 'w' ? row.white : row.black;
  return Math.trunc((e.phase * mg + (32 - e.phase) * eg) / 32);
};

// Per term, how the played line's end differs from the better line's for the
// mover, in centipawns: `net` (the row's net), `own` (the mover's own part)
// and `their` (the opponent's part, a gain for them positive). Material and
// imbalance are one group. Null without both breakdowns.
export function termChanges(played, better, mover) {
  if (!played || !better) return null;
  const sign = mover === 'w' ? 1 : -1;
  const cp = (e, t) => e.rows[t]?.cp || 0;
  const out = {};
  for (const t of terms) {
    if (t === 'imbalance') continue;
    const group = t === 'material' ? ['material', 'imbalance'] : [t];
    const net = group.reduce((s, g) => s + sign * (cp(played, g) - cp(better, g)), 0);
    const own = group.reduce((s, g) => s + sideValue(played, g, mover) - sideValue(better, g, mover), 0);
    const their = group.reduce((s, g) => s + sideValue(played, g, other(mover)) - sideValue(better, g, other(mover)), 0);
    out[t] = { net, own, their };
  }
  return out;
}

// Plays `moves` (UCI) from `fen` and returns the end: { chess, captures,
// promotions, plies }, each capture { type, color, square } (the piece that
// was taken and where). Stops after `limit` plies, but goes on while the
// line's next move is a capture or answers a check, so that an exchange is
// not cut in the middle (at most `limit` + 4 plies); exactly `limit` when
// `extend` is false.
export function playLine(fen, moves, limit = 6, extend = true) {
  const chess = new Chess(fen);
  const captures = [], promotions = [];
  let plies = 0;
  for (const uci of moves) {
    if (plies >= limit + 4) break;
    let m;
    try {
      m = chess.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] });
    } catch {
      break;
    }
    const answersCheck = chess.history({ verbose: true }).slice(-2, -1)[0]?.san.includes('+');
    if (plies >= limit && (!extend || (!m.captured && !answersCheck))) {
      chess.undo();
      break;
    }
    if (m.captured) captures.push({ type: m.captured, color: other(m.color), square: m.flags.includes('e') ? m.to[0] + m.from[1] : m.to });
    if (m.promotion) promotions.push({ type: m.promotion, color: m.color, square: m.to });
    plies += 1;
  }
  return { chess, captures, promotions, plies };
}

const pieces = (chess, c) => {
  const out = [];
  for (const row of chess.board()) for (const p of row) if (p && p.color === c) out.push(p);
  return out;
};
const pawnsOf = (chess, c) => pieces(chess, c).filter((p) => p.type === 'p').map((p) => p.square);
const kingOf = (chess, c) => pieces(chess, c).find((p) => p.type === 'k')?.square;

// Pieces by kind in words: "a pawn", "two pawns and a knight".
const numberWords = ['', 'a', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight'];
function counted(xs) {
  const kinds = [...new Set(xs.map((x) => x.type))].sort((a, b) => values[b] - values[a]);
  return list(kinds.map((k) => {
    const n = xs.filter((x) => x.type === k).length;
    return n === 1 ? withArticle(names[k]) : `${numberWords[n] || n} ${names[k]}s`;
  }));
}

// What side c lost and won along a line, like for like cancelled out (a
// pawn for a pawn is no change), and what that is worth.
// A knight for a bishop is an exchange too; an exchange on one square is
// cancelled before trades far apart, so that the piece named is the one
// really given up.
const kind = (t) => (t === 'n' || t === 'b' ? 'minor' : t);
function balance(line, c) {
  const lost = line.captures.filter((x) => x.color === c);
  const won = line.captures.filter((x) => x.color !== c);
  for (const sameSquare of [true, false]) {
    for (let i = lost.length - 1; i >= 0; --i) {
      let j = -1;
      for (let k = won.length - 1; k >= 0 && j < 0; --k)
        if (kind(won[k].type) === kind(lost[i].type) && (!sameSquare || won[k].square === lost[i].square)) j = k;
      if (j >= 0) {
        won.splice(j, 1);
        lost.splice(i, 1);
      }
    }
  }
  const worth = (xs) => xs.reduce((s, x) => s + values[x.type], 0);
  return { lost, won, net: worth(won) - worth(lost) };
}
// One or two pieces by their squares ("the knight on f3"); more, or two
// taken on the same square, by kind ("a queen, a knight and two pawns"),
// since a square then no longer tells them apart.
function pieceList(xs) {
  if (xs.length > 2 || new Set(xs.map((x) => x.square)).size < xs.length) return counted(xs);
  return list([...xs].sort((a, b) => values[b.type] - values[a.type]).map((x) => `the ${names[x.type]} on ${x.square}`));
}

// The pieces that changed hands along the played line, set against the
// better line: what the played line gives up, or what the better line
// would have won. A difference under half a pawn is no reason.
function materialReason(played, better, mover) {
  const them = other(mover);
  const out = [];
  const promoted = played.promotions.filter((p) => p.color === them && !better.promotions.some((q) => q.color === them));
  if (promoted.length) {
    out.push({ term: 'material', weight: 800, text: `${sideName[them]} makes a new ${names[promoted[0].type]} on ${promoted[0].square}` });
  }
  const a = balance(played, mover), b = balance(better, mover);
  const loss = b.net - a.net;
  if (loss < 50) return out;
  // What the played line gives up and what the better line would have won
  // are two findings, each as heavy as it is, the heavier first: a queen
  // not taken is named before the pawn lost beside it, and a pawn not
  // taken is not worth naming beside a queen lost.
  const found = [];
  if (a.net < 0 && a.lost.length) {
    let text = `${pieceList(a.lost)} ${a.lost.length > 1 ? 'are' : 'is'} lost`;
    if (a.won.length) text += ` for ${counted(a.won)}`;
    found.push({ term: 'material', weight: Math.min(loss, -a.net), text });
  }
  if (b.net > 0 && b.won.length) {
    let text = `the chance to win ${pieceList(b.won)} is missed`;
    if (b.lost.length) text = `the chance to win ${pieceList(b.won)} for ${counted(b.lost)} is missed`;
    found.push({ term: 'material', weight: Math.min(loss, b.net), text });
  }
  const heaviest = Math.max(0, ...found.map((f) => f.weight));
  return [...out, ...found.filter((f) => 2 * f.weight >= heaviest).sort((x, y) => y.weight - x.weight)];
}

// Squares of side c's pieces (not pawns, not the king) that the other side
// attacks and that are either undefended or attacked by a cheaper piece.
function hanging(chess, c) {
  const them = other(c);
  const out = [];
  for (const p of pieces(chess, c)) {
    if (p.type === 'k' || p.type === 'p') continue;
    const attackers = chess.attackers(p.square, them);
    if (!attackers.length) continue;
    const defended = chess.attackers(p.square, c).length > 0;
    const cheaper = attackers.some((s) => values[chess.get(s).type] < values[p.type]);
    if (!defended || cheaper) out.push(p);
  }
  return out;
}

// The pair of bishops kept along the better line and given up along the
// played one.
function bishopPairReason(played, better, mover) {
  const bishops = (line) => pieces(line.chess, mover).filter((p) => p.type === 'b').length;
  return bishops(better) >= 2 && bishops(played) < 2 ? [{ term: 'material', weight: 30, soft: true, text: 'the pair of bishops is given up' }] : [];
}

function hangingReason(played, better, mover) {
  // Only a piece the opponent can take at once: the opponent is to move.
  if (played.chess.turn() === mover) return [];
  const before = new Set(better.chess.turn() === mover ? [] : hanging(better.chess, mover).map((p) => p.square + p.type));
  return hanging(played.chess, mover).filter((p) => !before.has(p.square + p.type)).slice(0, 1)
    .map((p) => ({ term: 'threats', weight: values[p.type] * 0.6, text: `the ${names[p.type]} on ${p.square} is left hanging` }));
}

// A mate the opponent has in one move, by a rook or queen on the mover's
// back rank, as SAN; null when there is none.
function backRankMate(chess, mover) {
  const fields = chess.fen().split(' ');
  if (fields[1] === mover) {
    if (chess.inCheck()) return null;
    fields[1] = other(mover);
    fields[3] = '-';
  }
  let probe;
  try {
    probe = new Chess(fields.join(' '));
  } catch {
    return null;
  }
  const back = mover === 'w' ? '1' : '8';
  const king = kingOf(probe, mover);
  if (!king || king[1] !== back) return null;
  for (const m of probe.moves({ verbose: true })) {
    if ((m.piece !== 'r' && m.piece !== 'q') || m.to[1] !== back) continue;
    probe.move(m);
    const mate = probe.isCheckmate();
    probe.undo();
    if (mate) return m.san;
  }
  return null;
}

function backRankReason(played, better, mover) {
  const mate = backRankMate(played.chess, mover);
  if (!mate || backRankMate(better.chess, mover)) return [];
  return [{ term: 'king', weight: 900, text: `the back rank is weak: ${sideName[other(mover)]} threatens ${mate.replace('#', '')} mate` }];
}

// Side c's pawns in front of its king (the king's file and its
// neighbours, the two ranks ahead).
function shelter(chess, c) {
  const king = kingOf(chess, c);
  if (!king) return { count: 0, wing: '' };
  const f = fileOf(king), r = relRank(king, c);
  const count = pawnsOf(chess, c).filter((s) => Math.abs(fileOf(s) - f) <= 1 && relRank(s, c) > r && relRank(s, c) <= r + 2).length;
  const wing = f >= 5 ? 'on the kingside' : f <= 2 ? 'on the queenside' : 'in the centre';
  return { count, wing, king };
}

function shieldReason(played, better, mover) {
  const a = shelter(played.chess, mover), b = shelter(better.chess, mover);
  // A king in the centre has its cover still to find.
  if (a.count >= b.count || b.count < 2 || a.wing === 'in the centre' || a.wing !== b.wing) return [];
  const text = a.count === 0 || b.count - a.count >= 2 ? `the king's cover ${a.wing} is gone` : `the king's cover ${a.wing} is weakened`;
  return [{ term: 'king', weight: 25 * (b.count - a.count), text }];
}

// Side c's passed pawns: no enemy pawn ahead on its file or the next ones.
function passers(chess, c) {
  const enemy = pawnsOf(chess, other(c));
  return pawnsOf(chess, c).filter((s) => !enemy.some((e) => Math.abs(fileOf(e) - fileOf(s)) <= 1 && relRank(e, c) > relRank(s, c)));
}

function passedReason(played, better, mover, start) {
  const them = other(mover);
  const out = [];
  const oldFiles = new Set(passers(better.chess, them).map((s) => s[0]));
  const fresh = passers(played.chess, them).filter((s) => !oldFiles.has(s[0]))
    .sort((x, y) => relRank(y, them) - relRank(x, them));
  if (fresh.length) out.push({ term: 'passed', weight: 15 + 12 * relRank(fresh[0], them), text: `a passed pawn on ${fresh[0]} for ${sideName[them]}` });
  const ownFiles = new Set(passers(played.chess, mover).map((s) => s[0]));
  const gone = passers(better.chess, mover).filter((s) => !ownFiles.has(s[0])).sort((x, y) => relRank(y, mover) - relRank(x, mover));
  if (gone.length && relRank(gone[0], mover) >= 3) {
    // A passer the mover had is gone; one the better line makes is missed.
    const had = passers(start, mover).some((s) => s[0] === gone[0][0]);
    const text = had ? `${sideName[mover]}'s passed pawn on the ${gone[0][0]}-file is gone` : `the chance of a passed pawn on ${gone[0]} is missed`;
    out.push({ term: 'passed', weight: 10 + 10 * relRank(gone[0], mover), text });
  }
  return out;
}

// The squares where an enemy pawn shuts in a bishop (the bishop's square
// and the pawn's), for either side.
const bishopTraps = [['b1', 'c2'], ['g1', 'f2'], ['a2', 'b3'], ['h2', 'g3'], ['a3', 'b4'], ['h3', 'g4'],
  ['b8', 'c7'], ['g8', 'f7'], ['a7', 'b6'], ['h7', 'g6'], ['a6', 'b5'], ['h6', 'g5']];

function trappedPieces(chess, c) {
  const them = other(c);
  const out = [];
  for (const [b, pawn] of bishopTraps) {
    const piece = chess.get(b), blocker = chess.get(pawn);
    if (piece?.type === 'b' && piece.color === c && blocker?.type === 'p' && blocker.color === them) out.push({ square: b, text: `the bishop on ${b} is trapped` });
  }
  // A rook between the corner and a king that stepped aside without
  // castling, with its own pawn ahead on its file.
  const king = kingOf(chess, c);
  if (king && relRank(king, c) === 0) {
    const f = fileOf(king);
    const span = f >= 5 && f <= 6 ? [f + 1, 7] : f >= 1 && f <= 2 ? [0, f - 1] : null;
    for (let x = span ? span[0] : 1; span && x <= span[1]; ++x) {
      for (const r of [0, 1]) {
        const s = square(x, c === 'w' ? r : 7 - r), p = chess.get(s);
        if (p?.type !== 'r' || p.color !== c) continue;
        if (pawnsOf(chess, c).some((q) => fileOf(q) === x && relRank(q, c) > r)) out.push({ square: s, text: `the rook on ${s} is shut in by its own king` });
      }
    }
  }
  return out;
}

function trappedReason(played, better, mover) {
  const known = new Set(trappedPieces(better.chess, mover).map((t) => t.text));
  return trappedPieces(played.chess, mover).filter((t) => !known.has(t.text)).slice(0, 1)
    .map((t) => ({ term: 'trapped', weight: 60, text: t.text }));
}

// Rooks on files without pawns, and heavy pieces on the enemy's second rank.
const openFile = (chess, f) => !pawnsOf(chess, 'w').concat(pawnsOf(chess, 'b')).some((s) => fileOf(s) === f);
const rooksOnOpenFiles = (chess, c) => pieces(chess, c).filter((p) => p.type === 'r' && openFile(chess, fileOf(p.square))).map((p) => p.square[0]);

function linesReason(played, better, mover, move, start) {
  const them = other(mover);
  const out = [];
  if (move && move.piece === 'r' && openFile(start, fileOf(move.from)) && move.from[0] !== move.to[0] &&
      !rooksOnOpenFiles(played.chess, mover).length && rooksOnOpenFiles(better.chess, mover).length)
    out.push({ term: 'lines', weight: 20, text: `the rook left the open ${move.from[0]}-file` });
  const theirs = new Set(rooksOnOpenFiles(better.chess, them));
  const taken = rooksOnOpenFiles(played.chess, them).filter((f) => !theirs.has(f));
  if (taken.length) out.push({ term: 'lines', weight: 20, text: `${sideName[them]}'s rook takes the open ${taken[0]}-file` });
  const seventh = (chess) => pieces(chess, them).filter((p) => (p.type === 'r' || p.type === 'q') && relRank(p.square, them) === 6);
  if (seventh(played.chess).length > seventh(better.chess).length) {
    const p = seventh(played.chess)[0];
    out.push({ term: 'lines', weight: 25, text: `${withArticle(them === 'w' ? 'white' : 'black')} ${names[p.type]} reaches the ${mover === 'w' ? 'second' : 'seventh'} rank` });
  }
  return out;
}

// Enemy knights and bishops on squares of ranks 4 to 6 (their own count)
// that no pawn of the mover can ever attack, defended by a pawn.
function outposts(chess, c) {
  const enemy = pawnsOf(chess, other(c)), own = pawnsOf(chess, c);
  return pieces(chess, c).filter((p) => {
    if (p.type !== 'n' && p.type !== 'b') return false;
    const f = fileOf(p.square), r = relRank(p.square, c);
    if (r < 3 || r > 5 || f === 0 || f === 7) return false;
    if (enemy.some((e) => Math.abs(fileOf(e) - f) === 1 && relRank(e, c) > r)) return false;
    return own.some((s) => Math.abs(fileOf(s) - f) === 1 && relRank(s, c) === r - 1);
  }).map((p) => p.square + p.type);
}

function outpostReason(played, better, mover) {
  const them = other(mover);
  const known = new Set(outposts(better.chess, them));
  const fresh = outposts(played.chess, them).filter((s) => !known.has(s));
  if (!fresh.length) return [];
  return [{ term: 'outposts', weight: 20, text: `${withArticle(them === 'w' ? 'white' : 'black')} ${names[fresh[0][2]]} settles on ${fresh[0].slice(0, 2)}` }];
}

// Isolated and doubled pawns of side c, as words keyed by file.
function weaknesses(chess, c) {
  const own = pawnsOf(chess, c);
  const out = new Map();
  for (let f = 0; f < 8; ++f) {
    const here = own.filter((s) => fileOf(s) === f);
    if (!here.length) continue;
    if (!own.some((s) => Math.abs(fileOf(s) - f) === 1)) out.set(`i${f}`, here.length > 1 ? `isolated pawns on the ${files[f]}-file` : `an isolated pawn on ${here[0]}`);
    else if (here.length > 1) out.set(`d${f}`, `doubled pawns on the ${files[f]}-file`);
  }
  return out;
}

function pawnReason(played, better, mover) {
  const known = weaknesses(better.chess, mover);
  for (const [k, text] of weaknesses(played.chess, mover)) if (!known.has(k)) return [{ term: 'pawns', weight: 15, text: `${sideName[mover]} is left with ${text}` }];
  return [];
}

// Words for a row that changed without a finding of the boards above.
function plainWords(term, change, mover) {
  const us = sideName[mover], them = sideName[other(mover)];
  const ownSide = -change.own >= change.their;
  switch (term) {
    case 'material': return null;
    case 'psqt': return ownSide ? `${us}'s pieces stand on worse squares` : `${them}'s pieces find better squares`;
    case 'pawns': return ownSide ? `${us}'s pawns are weakened` : `${them}'s pawns are mended`;
    case 'passed': return ownSide ? `${us}'s passed pawns lose their force` : `${them}'s passed pawns grow stronger`;
    case 'mobility': return ownSide ? `${us}'s pieces have less room` : `${them}'s pieces get more room`;
    case 'threats': return ownSide ? `${us}'s pieces come under attack` : `${them}'s pieces gain threats`;
    case 'outposts': return ownSide ? `${us}'s outposts are lost` : `${them} gains outposts`;
    case 'lines': return ownSide ? `${us}'s rooks lose their open lines` : `${them}'s rooks gain open lines`;
    case 'king': return ownSide ? `${us}'s king is less safe` : `${them}'s king is safer`;
    case 'trapped': return `${withArticle(mover === 'w' ? 'white' : 'black')} piece is shut in`;
    case 'scaling': return 'the position becomes drawish';
    default: return null;
  }
}

// Up to `count` reasons for the marked move, most important first, as
// strings. `start`: the FEN before the move; `played`: the move and the
// engine's line after it (UCI); `better`: the better move and its line;
// `termsPlayed`, `termsBetter`: the breakdowns of the two lines' ends
// (parseEvalTerms; either may be null); `after`: the evaluation after the
// move ({ score } from White's view), for a mate it allows.
export function explainMove({ start, played, better, termsPlayed = null, termsBetter = null, after = null, count = 3 }) {
  const mover = start.split(' ')[1] === 'b' ? 'b' : 'w';
  const ends = endsOf(start, played, better);
  const changes = termChanges(termsPlayed, termsBetter, mover);
  const before = new Chess(start);
  const moveInfo = new Chess(start).move({ from: played[0].slice(0, 2), to: played[0].slice(2, 4), promotion: played[0][4] });

  const found = [
    ...materialReason(ends.played, ends.better, mover),
    ...bishopPairReason(ends.played, ends.better, mover),
    ...backRankReason(ends.played, ends.better, mover),
    ...hangingReason(ends.played, ends.better, mover),
    ...shieldReason(ends.played, ends.better, mover),
    ...passedReason(ends.played, ends.better, mover, before),
    ...trappedReason(ends.played, ends.better, mover),
    ...linesReason(ends.played, ends.better, mover, moveInfo, before),
    ...outpostReason(ends.played, ends.better, mover),
    ...pawnReason(ends.played, ends.better, mover),
  ];
  // A finding weighs what the engine's row says it costs, when that is more.
  const strong = new Set(['material', 'king', 'threats']);
  for (const r of found) {
    const loss = changes ? -changes[r.term].net : 0;
    r.weight = strong.has(r.term) && !r.soft ? Math.max(r.weight, loss) : changes ? Math.max(loss, r.weight / 3) : r.weight;
  }
  if (changes) {
    for (const t of Object.keys(changes)) {
      const loss = -changes[t].net;
      if (loss < 25 || found.some((r) => r.term === t) || t === 'rounding') continue;
      // Placement and room only when nothing else is found.
      if ((t === 'psqt' || t === 'mobility') && found.some((r) => r.weight >= 10)) continue;
      const text = plainWords(t, changes[t], mover);
      // Placement and room are the vaguest words: they come after the rest.
      if (text) found.push({ term: t, weight: loss * (t === 'psqt' || t === 'mobility' ? 0.5 : 0.8), text });
    }
  }
  const mate = after?.score?.mate;
  if (mate && (mover === 'w' ? mate < 0 : mate > 0)) found.push({ term: 'king', weight: 1e6, text: `it allows mate in ${Math.abs(mate)}` });
  found.sort((a, b) => b.weight - a.weight);
  const out = [];
  for (const r of found) {
    if (r.weight < 10 || out.includes(r.text)) continue;
    out.push(r.text);
    if (out.length === count) break;
  }
  return out;
}

// The two positions to compare: the ends of both lines, or the positions
// after the two moves when either line is short.
export function endsOf(start, played, better) {
  const short = played.length < 2 || better.length < 2;
  return { played: playLine(start, played, short ? 1 : 12, !short), better: playLine(start, better, short ? 1 : 12, !short) };
}
