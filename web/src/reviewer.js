// SPDX-License-Identifier: GPL-3.0-or-later
// The review's evaluation loop, without the DOM and without the page's
// engine wrapper, so that the page and tools under Node run the same
// review: given a game's positions, a search call and the effort, it
// decides what to search and gives every position's evaluation and every
// move's verdict.
//
// A first pass searches each position once at the effort. Every move whose
// first-pass figures swing White's chances by an inaccuracy's threshold or
// more (a move a first pass would mark, or a gain that says the move before
// was the error) gets a second, deeper look with two lines at the positions
// before and after it and at those of its neighbours, and those moves are
// judged again on the deeper figures alone: a mark stands only where the
// deeper search agrees. A mark still standing on a move outside the deeper
// search's two lines is checked once more with the played move searched
// alone from the same position, so that both figures come from one root.
// Moves of opening theory (openings.js) are never marked and need no
// second look.
//
// The result depends only on the game and the effort: the search call is
// asked for a search from a cleared state every time (`fresh`), at a fixed
// node count by default, so that neither the order of the searches, nor a
// search interrupted and done again, nor what other searches ran between
// two of the review's, changes a figure.
import { Rules } from './rules.js';
import { judge, isNullMove, marks } from './verdicts.js';
import { whiteView, whiteWdl, whiteWin } from './score.js';
import { theoryAt } from './openings.js';
import { explainMove, endsOf } from './reasons.js';

// How much more the second look searches than the first pass.
export const deeperFactor = 2;
// Extra plies of the second look under a depth effort.
export const deeperPlies = 3;
// A swing of White's chances, in points, that earns the second look.
const swingPoints = marks[marks.length - 1].drop;

// The go arguments of a search at `effort` ({ limit: 'nodes' | 'depth' |
// 'movetime', amount }), deeper for the second look.
export function goArguments({ limit, amount }, deeper = false, factor = deeperFactor) {
  const n = Math.max(1, Math.round(Number(amount) || 1));
  if (limit === 'depth') return `depth ${Math.min(60, n + (deeper ? deeperPlies : 0))}`;
  if (limit === 'movetime') return `movetime ${deeper ? n * factor : n}`;
  return `nodes ${deeper ? n * factor : n}`;
}

// The evaluation of a finished game's position (mate or a draw), or null
// when the game goes on there.
export function finished(fen, chess960) {
  const rules = new Rules(fen, { chess960 });
  if (!rules.isGameOver()) return null;
  const turn = rules.turn();
  if (rules.isCheckmate()) {
    const result = turn === 'w' ? '0-1' : '1-0';
    return { score: { mate: 0, result }, wdl: turn === 'w' ? [0, 0, 1000] : [1000, 0, 0], final: true };
  }
  return { score: { cp: 0 }, wdl: [0, 1000, 0], final: true };
}

export class Reviewer {
  // `positions`: [{ fen, move }], the game's start first, then the position
  // after each move with that move ({ uci, san, color }); `search`: an
  // async call ({ fen, go, multipv, fresh }), go being the arguments of a
  // go command (which may end in searchmoves), → { bestmove, lines: [{ score,
  // wdl, pv }] } from the side to move's view, best line first, which
  // throws to end the review; `effort`: { limit, amount }. `levers` turns
  // parts off or changes them, for measuring what each is worth:
  // { secondLook, theory, sameRoot, scale, deeper } (true, true, true,
  // score.js's scale, deeperFactor).
  constructor({ positions, search, effort, chess960 = false, levers = {} }) {
    this.levers = { secondLook: true, theory: true, sameRoot: true, deeper: deeperFactor, ...levers };
    this.positions = positions;
    this.search = search;
    this.effort = effort;
    this.chess960 = chess960;
    this.first = [];
    this.deep = [];
    this.alone = [];
    this.evals = [];
    this.verdicts = [];
    this.theory = positions.map(
      (p, i) => i > 0 && !chess960 && this.levers.theory && !isNullMove(p.move) && !!theoryAt(p.fen)
    );
  }

  // One position searched: its evaluation from White's view.
  // `only`: the one move to search (UCI), for the played move alone.
  async evaluate(i, deeper, only) {
    const { fen } = this.positions[i];
    const over = finished(fen, this.chess960);
    if (over) return over;
    const turn = fen.split(' ')[1] === 'b' ? 'b' : 'w';
    const multipv = deeper && !only ? 2 : 1;
    const go = goArguments(this.effort, deeper, this.levers.deeper) + (only ? ` searchmoves ${only}` : '');
    const result = await this.search({ fen, go, multipv, fresh: true });
    const lines = (result?.lines || []).filter((l) => l && l.score);
    if (!lines.length) throw new Error('the engine gave no score');
    const white = lines.map((l) => ({ score: whiteView(l.score, turn), pv: l.pv || [] }));
    const evaluation = {
      score: white[0].score,
      wdl: whiteWdl(lines[0].wdl, turn),
      best: result.bestmove,
      pv: white[0].pv,
    };
    if (deeper) {
      evaluation.lines = white;
      evaluation.deep = true;
    }
    return evaluation;
  }

  // The verdict on move k (from position k to k + 1) on the figures now known.
  judgeMove(k) {
    const before = this.evals[k],
      after = this.evals[k + 1];
    const move = this.positions[k + 1].move;
    return judge(move, before, after, {
      theory: this.theory[k + 1],
      scale: this.levers.scale,
      alone: this.alone[k]?.score,
    });
  }

  // Moves (by index) whose figures swing White's chances enough to look
  // again, among those with the given evaluations at both ends.
  swings(evals) {
    const out = [];
    for (let k = 0; k + 1 < this.positions.length; ++k) {
      const a = evals[k],
        b = evals[k + 1];
      if (!a || !b || this.theory[k + 1] || isNullMove(this.positions[k + 1].move)) continue;
      if (Math.abs(whiteWin(a.score, this.levers.scale) - whiteWin(b.score, this.levers.scale)) >= swingPoints)
        out.push(k);
    }
    return out;
  }

  // Runs the review. `events`: evaluation(i, evaluation), verdict(k,
  // verdict), progress({ pass: 'first' | 'deeper', done, total }), each
  // optional. Resolves with { evals, verdicts }.
  async run(events = {}) {
    const n = this.positions.length;
    for (let i = 0; i < n; ++i) {
      events.progress?.({ pass: 'first', done: i, total: n });
      this.first[i] = await this.evaluate(i, false);
      this.evals[i] = this.first[i];
      events.evaluation?.(i, this.evals[i]);
      if (i > 0) {
        this.verdicts[i - 1] = this.judgeMove(i - 1);
        events.verdict?.(i - 1, this.verdicts[i - 1]);
      }
    }
    // The second look, at the swings of the first pass, then at those the
    // deeper figures show next to positions not yet looked at again (a
    // mistake seen deeper than the first pass saw it); a few rounds at most.
    let flagged = this.levers.secondLook ? this.swings(this.first) : [];
    for (let round = 0; round < 3 && flagged.length; ++round) {
      const wanted = new Set();
      for (const k of flagged) for (let p = k - 1; p <= k + 2; ++p) if (p >= 0 && p < n && !this.deep[p]) wanted.add(p);
      const order = [...wanted].sort((a, b) => a - b);
      for (const [done, p] of order.entries()) {
        events.progress?.({ pass: 'deeper', done, total: order.length });
        const e = this.positions[p] && (await this.evaluate(p, true));
        this.deep[p] = e;
      }
      for (const p of order) {
        this.evals[p] = this.deep[p];
        events.evaluation?.(p, this.evals[p]);
      }
      // Moves with the deeper figures at both ends are judged on them alone;
      // the others keep the first pass's, both ends alike.
      for (let k = 0; k + 1 < n; ++k) {
        if (!(wanted.has(k) || wanted.has(k + 1))) continue;
        const both = this.deep[k] && this.deep[k + 1];
        const v = both
          ? this.judgeMove(k)
          : judge(this.positions[k + 1].move, this.first[k], this.first[k + 1], {
              theory: this.theory[k + 1],
              scale: this.levers.scale,
            });
        this.verdicts[k] = v;
        events.verdict?.(k, v);
      }
      const unseen = (p) => p >= 0 && p < n && !this.deep[p];
      flagged = this.swings(this.deep).filter((k) => unseen(k - 1) || unseen(k + 2));
    }
    // A mark that still stands on a move outside the deeper search's two
    // lines: the played move searched alone from the same position and at
    // the same effort, so that both figures come from one root.
    if (this.levers.sameRoot) {
      const marked = this.verdicts
        .map((v, k) => (v?.mark && this.deep[k] && this.deep[k + 1] && !this.deep[k].final ? k : -1))
        .filter((k) => k >= 0);
      for (const [done, k] of marked.entries()) {
        const move = this.positions[k + 1].move;
        if (this.deep[k].lines.some((l) => l.pv[0] === move.uci)) continue;
        events.progress?.({ pass: 'deeper', done, total: marked.length });
        this.alone[k] = await this.evaluate(k, true, move.uci);
        this.verdicts[k] = this.judgeMove(k);
        events.verdict?.(k, this.verdicts[k]);
      }
    }
    events.progress?.({ pass: 'done', done: n, total: n });
    return { evals: this.evals, verdicts: this.verdicts };
  }
}

// The reasons for the mark of `verdict` on the move `uci` from `start`
// (a FEN), `before` and `after` being the evaluations of the positions
// before and after it: the two lines checked on the board, with the
// engine's breakdown (terms and facts) of the boards the reasons compare,
// which `explain(fen)` gives (parseEvalTerms's form with the facts, or
// null), each board asked once.
export async function reasonsFor({ start, uci, before, after, verdict, explain }) {
  if (!verdict?.mark || !verdict.line) return [];
  const played = [uci, ...(after.pv || [])];
  const { fens } = endsOf(start, played, verdict.line);
  const asked = new Map(),
    boards = {};
  for (const [name, fen] of Object.entries(fens)) {
    if (!asked.has(fen)) asked.set(fen, await explain(fen));
    boards[name] = asked.get(fen);
  }
  return explainMove({ start, played, better: verdict.line, boards, before, after });
}
