// SPDX-License-Identifier: GPL-3.0-or-later
// One game's annotation: the page's review (its reading of PGN, its
// searches, verdicts and reasons, and its export) run on one engine.
import { importPgn, mainLine, exportPgn } from '../src/pgn.js';
import { Rules } from '../src/rules.js';
import { judge, summary } from '../src/verdicts.js';
import { explainMove, endsOf } from '../src/reasons.js';
import { whiteView, whiteWdl } from '../src/score.js';

const fullStrength = { UCI_LimitStrength: 'false', UCI_ShowWDL: 'true', Threads: 1 };

async function evaluate(engine, fen, go, chess960) {
  const rules = new Rules(fen, { chess960 });
  const turn = rules.turn();
  if (rules.chess.isGameOver()) {
    const mated = rules.chess.isCheckmate();
    const wdl = mated ? (turn === 'w' ? [0, 0, 1000] : [1000, 0, 0]) : [0, 1000, 0];
    return { score: mated ? { mate: 0, result: turn === 'w' ? '0-1' : '1-0' } : { cp: 0 }, wdl };
  }
  let last = null;
  const result = await engine.analyse(fen, [], go, (info) => {
    if (info.score && info.multipv === 1 && (!info.bound || !last)) last = info;
  }, { MultiPV: 1, UCI_Chess960: chess960 ? 'true' : 'false', ...fullStrength });
  if (!result || !last) throw Object.assign(new Error('the engine gave no evaluation'), { retry: true });
  return { score: whiteView(last.score, turn), wdl: whiteWdl(last.wdl, turn), best: result.bestmove, pv: last.pv };
}

// Annotates the game in `text` with `engine` (the page's engine wrapper)
// at `nodes` per position: { pgn, marks: { inaccuracy, mistake, blunder },
// positions }. Throws an Error (retry false) when the game cannot be read.
export async function annotateGame(text, engine, { nodes, annotator }) {
  const { tree } = importPgn(text);
  const moves = mainLine(tree.root);
  const positions = [tree.root, ...moves];
  engine.send('ucinewgame');
  const evals = [];
  const verdicts = [];
  for (let i = 0; i < positions.length; ++i) {
    evals[i] = await evaluate(engine, positions[i].fen, `nodes ${nodes}`, tree.chess960);
    if (i === 0) continue;
    const move = moves[i - 1];
    const v = judge(move, evals[i - 1], evals[i]);
    verdicts[i - 1] = v;
    if (v?.mark && v.line) {
      const start = move.parent.fen, played = [move.uci, ...(evals[i].pv || [])];
      const ends = endsOf(start, played, v.line);
      const termsPlayed = await engine.explain(ends.played.fen);
      const termsBetter = await engine.explain(ends.better.fen);
      v.reasons = explainMove({ start, played, better: v.line, termsPlayed, termsBetter, before: evals[i - 1], after: evals[i] });
    }
  }
  const s = summary(moves, verdicts);
  const marks = { inaccuracy: 0, mistake: 0, blunder: 0 };
  for (const side of [s.w, s.b]) for (const k of Object.keys(marks)) marks[k] += side[k];
  const headers = { ...tree.headers, Annotator: annotator };
  if (s.w.accuracy !== null) headers.WhiteAccuracy = s.w.accuracy.toFixed(1);
  if (s.b.accuracy !== null) headers.BlackAccuracy = s.b.accuracy.toFixed(1);
  return { pgn: exportPgn(headers, moves, { evals, verdicts }), marks, positions: positions.length };
}
