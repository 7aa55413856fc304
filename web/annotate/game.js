// SPDX-License-Identifier: GPL-3.0-or-later
// One game's annotation: the page's review (its reading of PGN, its loop
// of searches and verdicts, its reasons and its export) run on one engine.
import { importPgn, exportPgn } from '../src/pgn.js';
import { mainLine } from '../src/tree.js';
import { summary } from '../src/verdicts.js';
import { Reviewer, reasonsFor } from '../src/reviewer.js';

// The review's settings for every search: full strength, the engine's own
// chances, and the game's kind of chess.
const settings = (chess960) => ({
  UCI_LimitStrength: 'false',
  UCI_ShowWDL: 'true',
  UCI_Chess960: chess960 ? 'true' : 'false',
});

// The reviewer's search on the page's engine wrapper: { bestmove, lines }
// from the side to move's view. An engine that gives nothing has failed:
// the game is done again on another.
async function search(engine, { fen, go, multipv, fresh }, chess960) {
  const lines = [];
  const result = await engine.analyse(
    fen,
    [],
    go,
    (info) => {
      const k = info.multipv - 1;
      if (info.score && (!info.bound || !lines[k])) lines[k] = info;
    },
    { MultiPV: multipv, ...settings(chess960) },
    { newGame: fresh }
  );
  if (!result || !lines[0]) throw Object.assign(new Error('the engine gave no result'), { retry: true });
  return { bestmove: result.bestmove, lines };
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
  const chess960 = tree.chess960;
  const reviewer = new Reviewer({
    positions: positions.map((node) => ({ fen: node.fen, move: node === tree.root ? undefined : node })),
    search: (request) => search(engine, request, chess960),
    effort: { limit: 'nodes', amount: nodes },
    chess960,
  });
  const { evals, verdicts } = await reviewer.run();
  for (const [k, v] of verdicts.entries()) {
    if (!v?.mark) continue;
    v.reasons = await reasonsFor({
      start: moves[k].parent.fen,
      uci: moves[k].uci,
      before: evals[k],
      after: evals[k + 1],
      verdict: v,
      explain: (fen) => engine.explain(fen, settings(chess960)),
    });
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
  return { pgn: exportPgn(headers, tree.root, { evals, verdicts, chess960 }), marks, positions: positions.length };
}
