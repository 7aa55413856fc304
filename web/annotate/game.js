// SPDX-License-Identifier: GPL-3.0-or-later
// One game's annotation: the page's review (its reading of PGN, its
// searches, verdicts and reasons, and its export) run on one engine.
import { importPgn, mainLine, exportPgn } from '../src/pgn.js';
import { Rules } from '../src/rules.js';
import { judge, summary } from '../src/verdicts.js';
import { explainMove, endsOf } from '../src/reasons.js';
import { whiteView, whiteWdl } from '../src/score.js';

// The review's settings for every search: full strength, one thread, the
// engine's own chances, and the game's kind of chess.
const settings = (chess960) => ({ UCI_LimitStrength: 'false', UCI_ShowWDL: 'true', UCI_Chess960: chess960 ? 'true' : 'false', MultiPV: 1 });

async function evaluate(engine, fen, go, chess960) {
  const rules = new Rules(fen, { chess960 });
  const turn = rules.turn();
  if (rules.isGameOver()) {
    const mated = rules.isCheckmate();
    const wdl = mated ? (turn === 'w' ? [0, 0, 1000] : [1000, 0, 0]) : [0, 1000, 0];
    return { score: mated ? { mate: 0, result: turn === 'w' ? '0-1' : '1-0' } : { cp: 0 }, wdl };
  }
  let last = null;
  const result = await engine.analyse(fen, [], go, (info) => {
    if (info.score && info.multipv === 1 && (!info.bound || !last)) last = info;
  }, settings(chess960));
  if (!result || !last) throw Object.assign(new Error('the engine gave no evaluation'), { retry: true });
  return { score: whiteView(last.score, turn), wdl: whiteWdl(last.wdl, turn), best: result.bestmove, pv: last.pv };
}

// Annotates the game in `text` with `engine` (the page's engine wrapper)
// at `nodes` per position: { pgn, marks: { inaccuracy, mistake, blunder },
// positions }. A game whose main line has an illegal move is annotated up
// to it, with a comment there. Throws an Error (without `retry`) when the
// game cannot be read at all.
export async function annotateGame(text, engine, { nodes, annotator }) {
  const { tree } = importPgn(text, 0, { partial: true });
  const moves = mainLine(tree.root);
  if (!moves.length && tree.stopped) throw new Error(tree.stopped.why);
  const positions = [tree.root, ...moves];
  engine.send('ucinewgame');
  const evals = [];
  const verdicts = [];
  for (let i = 0; i < positions.length; ++i) {
    evals[i] = await evaluate(engine, positions[i].fen, `nodes ${nodes}`, tree.chess960);
    if (i === 0) continue;
    const move = moves[i - 1];
    // A null move is no move of the player's: never judged.
    const v = move.uci === '0000' ? null : judge(move, evals[i - 1], evals[i]);
    verdicts[i - 1] = v;
    if (v?.mark && v.line) {
      const start = move.parent.fen, played = [move.uci, ...(evals[i].pv || [])];
      const ends = endsOf(start, played, v.line);
      const termsPlayed = await engine.explain(ends.played.fen, settings(tree.chess960));
      const termsBetter = await engine.explain(ends.better.fen, settings(tree.chess960));
      v.reasons = explainMove({ start, played, better: v.line, termsPlayed, termsBetter, before: evals[i - 1], after: evals[i] });
    }
  }
  if (tree.stopped) {
    const at = tree.stopped.at;
    const note = `${tree.stopped.why}: the annotation ends here; the game goes on as written: ${tree.stopped.rest.join(' ')}`;
    at.comments = [...(at.comments || (at.comment ? [at.comment] : [])), note];
  }
  const s = summary(moves, verdicts);
  const marks = { inaccuracy: 0, mistake: 0, blunder: 0 };
  for (const side of [s.w, s.b]) for (const k of Object.keys(marks)) marks[k] += side[k];
  const headers = { ...tree.headers, Annotator: annotator };
  if (s.w.accuracy !== null) headers.WhiteAccuracy = s.w.accuracy.toFixed(1);
  if (s.b.accuracy !== null) headers.BlackAccuracy = s.b.accuracy.toFixed(1);
  return { pgn: exportPgn(headers, tree.root, { evals, verdicts, chess960: tree.chess960 }), marks, positions: positions.length };
}
