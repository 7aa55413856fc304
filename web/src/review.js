// SPDX-License-Identifier: GPL-3.0-or-later
// The review view's controller: a game read from PGN, its main line
// evaluated at full strength and every move judged by the review's loop
// (reviewer.js: a first pass, then a deeper look where it found a swing),
// each side's accuracy, and for each marked move the reasons (reasons.js)
// from the engine's breakdown of the two lines' ends. It says what arrives
// as it arrives, and view/review.js draws it. Leaving the view pauses the
// review; coming back goes on where it was, with the same results as if it
// had not paused.
import { importPgn, gameTitles, exportPgn } from './pgn.js';
import { mainLine, step } from './tree.js';
import { gamesOf } from './chooser.js';
import { Reviewer, reasonsFor } from './reviewer.js';
import { openingName } from './openings.js';
import { fullStrength } from './engine.js';
import { Controller } from './controller.js';

export class Review extends Controller {
  // `choices()`: { text, game, limit, amount }: the PGN text, the index of
  // the game chosen in it, and the effort per position (reviewer.js).
  // Besides 'position' and 'notice' it tells of 'games' (the games in the
  // text), 'clear' (no results), 'game' (a game read), 'evaluation' ({ i,
  // again }), 'verdict' (k), 'graph' (all figures replaced), 'reasons' (i),
  // 'progress' (the status and how far the review is) and 'export'.
  constructor({ engine, choices }) {
    super('review', { engine, choices });
    this.tree = null;
    this.moves = [];
    this.evals = [];
    this.verdicts = [];
    this.current = null;
    this.running = false;
    this.paused = false;
    this.generation = 0;
    // The titles of the games in the text, for a choice of one.
    this.titles = [];
    this.status = '';
    this.progress = { value: 0, max: 1 };
    this.opening = '';
    // The text in the export box: the exported game or a link ('': none).
    this.exported = '';
  }

  enter() {
    this.paused = false;
    this.wake?.();
    this.changed('position');
  }

  leave() {
    if (this.running) {
      this.paused = true;
      this.engine.stop();
    }
  }

  step(where) {
    if (!this.tree) return;
    const next = step(this.current, this.tree.root, where);
    if (next && next !== this.current) this.goTo(next);
  }

  // Several games pasted: their titles for a choice of which to review,
  // from the games' tags alone (chooser.js).
  offerGames() {
    clearTimeout(this.offerTimer);
    this.offerTimer = null;
    const titles = gameTitles(gamesOf(this.choices().text));
    // Typing in a game's moves changes no title: the list stays as it is.
    if (titles.join('\n') === this.titlesKey) return;
    this.titlesKey = titles.join('\n');
    this.titles = titles;
    this.changed('games');
  }

  // The same once the typing pauses: a keystroke in a long text stays instant.
  offerGamesSoon() {
    clearTimeout(this.offerTimer);
    this.offerTimer = setTimeout(() => this.offerGames(), 200);
  }

  // Forgets the results of the last review, so that nothing of an old game
  // stands beside a new one or a text that was refused.
  clearResults() {
    this.tree = null;
    this.moves = [];
    this.evals = [];
    this.verdicts = [];
    this.current = null;
    this.opening = '';
    this.status = '';
    this.progress.value = 0;
    this.exported = '';
    this.changed('clear');
  }

  // A text that cannot be reviewed: what ran stops, and the old results go.
  refuse(why) {
    this.stop();
    this.clearResults();
    this.say(`This game cannot be read: ${why}.`);
  }

  // The position of `node` on the main line (0: the start), 0 off it.
  indexOf(node) {
    return node === this.tree.root ? 0 : this.moves.indexOf(node) + 1;
  }

  goTo(node) {
    this.current = node;
    this.changed('position');
  }

  // Shows the position after `ply` moves of the main line.
  goToPly(ply) {
    this.goTo(ply === 0 ? this.tree.root : this.moves[ply - 1]);
  }

  // Finds the reasons for the mark on the move that led to position i:
  // the two lines checked on the board, ranked by the engine's breakdown of
  // the boards after the played and the better move (reasons.js). A failure
  // leaves no reasons.
  async explainMark(i) {
    const v = this.verdicts[i - 1];
    if (!v?.mark || !v.line) return;
    const move = this.moves[i - 1];
    let reasons;
    try {
      const options = fullStrength(this.engine, { chess960: this.tree.chess960 });
      reasons = await reasonsFor({
        start: move.parent.fen,
        uci: move.uci,
        before: this.evals[i - 1],
        after: this.evals[i],
        verdict: v,
        explain: (fen) => this.engine.explain(fen, options),
      });
    } catch {
      reasons = [];
    }
    if (this.verdicts[i - 1] !== v) return;
    v.reasons = reasons;
    this.changed('reasons', i);
  }

  // Reviews the game in the text; whatever fails is said in the view's notice.
  run() {
    return this.start().catch((e) => {
      this.stop();
      this.say(`The review stopped: ${e.message}.`);
    });
  }

  // Reads the game and starts evaluating its positions.
  async start() {
    if (this.offerTimer) this.offerGames();
    const { text, game, limit, amount } = this.choices();
    let tree;
    try {
      if (!text.trim()) throw new Error('the box is empty');
      tree = importPgn(text, Number(game || 0)).tree;
    } catch (e) {
      return this.refuse(e.message);
    }
    const moves = mainLine(tree.root);
    if (!moves.length) return this.refuse('it has no moves');
    this.say('');
    if (this.running) this.engine.stop();
    const generation = ++this.generation;
    this.clearResults();
    this.moves = moves;
    this.tree = tree;
    this.evals = [];
    this.verdicts = [];
    this.current = tree.root;
    this.running = true;
    this.paused = false;
    this.opening = openingName(this.moves[this.moves.length - 1]);
    const positions = [tree.root, ...this.moves];
    this.progress = { value: 0, max: positions.length };
    this.changed('game');
    const threads = Number(this.engine.settings.get('Threads') || 1);
    this.say(
      threads > 1
        ? `With ${threads} threads a review can differ from one run to the next; choose one thread in the engine menu (⚙) for results that repeat.`
        : '',
      'warning'
    );
    const reviewer = new Reviewer({
      positions: positions.map((node) => ({ fen: node.fen, move: node === tree.root ? undefined : node })),
      search: (request) => this.search(request, generation, tree.chess960),
      effort: { limit, amount },
      chess960: tree.chess960,
    });
    const started = Date.now();
    let result;
    try {
      result = await reviewer.run({
        evaluation: (i, e) => this.record(i, e),
        verdict: (k, v) => this.settle(k, v),
        progress: ({ pass, done, total }) => {
          if (pass === 'first') {
            this.status = `Reviewing position ${done + 1} of ${total}…`;
            this.progress.value = done;
          } else if (pass === 'deeper') {
            this.status = `Looking again at position ${done + 1} of ${total}…`;
            this.progress.value = positions.length;
          }
          this.changed('progress');
        },
      });
    } catch (e) {
      // A review replaced or stopped ends quietly; any other failure is
      // said in the view's notice (run).
      if (generation !== this.generation) return;
      throw e;
    }
    if (generation !== this.generation) return;
    this.evals = result.evals;
    this.verdicts = result.verdicts;
    this.changed('graph');
    for (let i = 1; i < positions.length; ++i) {
      if (this.verdicts[i - 1]?.mark) await this.explainMark(i);
      if (generation !== this.generation) return;
    }
    this.progress.value = positions.length;
    this.seconds = (Date.now() - started) / 1000;
    this.finish(true);
  }

  finish(complete) {
    this.running = false;
    this.status = complete ? `Review complete (${this.seconds.toFixed(1)} s).` : 'Review stopped.';
    this.changed('progress');
  }

  // One of the reviewer's searches, from a cleared table: { bestmove, lines }
  // from the side to move's view. Leaving the view stops it; it is done
  // again from the start when the view is shown again, which gives the same
  // figures as if it had never stopped. Throws when the review was replaced
  // or stopped, or the engine failed.
  async search({ fen, go, multipv, fresh }, generation, chess960) {
    for (;;) {
      while (this.paused)
        await new Promise((resolve) => {
          this.wake = resolve;
        });
      if (generation !== this.generation) throw new Error('the review was stopped');
      this.engine.owner = this;
      const lines = [];
      const result = await this.engine.analyse(
        fen,
        [],
        go,
        (info) => {
          const k = info.multipv - 1;
          if (info.score && (!info.bound || !lines[k])) lines[k] = info;
        },
        { MultiPV: multipv, ...fullStrength(this.engine, { chess960 }) },
        { newGame: fresh }
      );
      if (generation !== this.generation) throw new Error('the review was stopped');
      if (this.paused) continue;
      if (!result || !lines[0]) throw new Error('the engine gave no result');
      return { bestmove: result.bestmove, lines };
    }
  }

  // Stores position i's evaluation (`again`: a deeper look replaced it).
  record(i, evaluation) {
    const again = !!this.evals[i];
    this.evals[i] = evaluation;
    this.changed('evaluation', { i, again });
  }

  // Stores the verdict on move k (from position k to k + 1).
  settle(k, verdict) {
    this.verdicts[k] = verdict;
    this.changed('verdict', k);
  }

  stop() {
    if (!this.running) return;
    this.generation += 1;
    this.paused = false;
    this.wake?.();
    this.engine.stop();
    this.finish(false);
  }

  restarted() {
    if (!this.running) return;
    this.generation += 1;
    this.finish(false);
  }

  // Puts `text` in the export box (a link to the game).
  showExport(text) {
    this.exported = text;
    this.changed('export');
  }

  // The game with the review's evaluations and marks, as PGN, put in the
  // export box ('' before a game is read).
  exportGame() {
    if (!this.tree) return '';
    this.showExport(
      exportPgn(this.tree.headers, this.tree.root, {
        evals: this.evals,
        verdicts: this.verdicts,
        chess960: this.tree.chess960,
      })
    );
    return this.exported;
  }
}
