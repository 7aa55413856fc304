// SPDX-License-Identifier: GPL-3.0-or-later
// How far the page's review agrees with a deep judge: reviews real games with
// the page's own review loop (web/src/reviewer.js) against the native engine,
// judges every position with Debian's Stockfish at depth 18 run as a black
// box, and compares the marks under lichess's rule (a drop of the mover's
// win chance on lichess's curve of 15 points a blunder, 10 a mistake, 5 an
// inaccuracy; the judge's best move is never faulted). Not part of the
// tests: see tools/README.md.
//
//   taskset -c 0-6 node tools/review_agreement.mjs [options] GAMES.pgn...
//     --engine PATH      the engine (build/troskav)
//     --judge PATH       the judge (/usr/games/stockfish)
//     --depth N          the judge's depth (18)
//     --cache FILE       the judge's evaluations, kept between runs
//                        (tools/review/judge-cache.json)
//     --nodes N          the review's nodes per position (600000, the page's)
//     --jobs N           processes at once, of each program (6)
//     --before DIR       also review as the web/src in DIR does (a checkout
//                        of an older page: one pass, the engine's own
//                        win/draw/loss model, one table through the game)
//     --fit              fit the factor that puts the engine's centipawns on
//                        the judge's scale, from the first pass's scores
//     --levers LIST      the review's parts to use, of scale,theory,second,
//                        alone (all): a missing "scale" judges on the
//                        engine's centipawns unscaled (factor 1); "alone"
//                        searches a marked move alone from the same root
//     --scale K          judge on the engine's centipawns times K in place
//                        of the page's factor
//     --deeper F         the second look searches F times the nodes (the
//                        page's factor)
//     --show             list every move that either side marks
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const web = path.join(here, '..', 'web', 'src');
const { importPgn, mainLine } = await import(pathToFileURL(path.join(web, 'pgn.js')));
const { Reviewer, finished } = await import(pathToFileURL(path.join(web, 'reviewer.js')));
const { lichessWin, whiteView } = await import(pathToFileURL(path.join(web, 'score.js')));

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  if (i < 0) return fallback;
  const [value] = args.splice(i, 2).slice(1);
  return value;
};
const flag = (name) => {
  const i = args.indexOf(name);
  if (i >= 0) args.splice(i, 1);
  return i >= 0;
};
const enginePath = option('--engine', path.join(here, '..', 'build', 'troskav'));
const judgePath = option('--judge', '/usr/games/stockfish');
const depth = Number(option('--depth', 18));
const cacheFile = option('--cache', path.join(here, 'review', 'judge-cache.json'));
const nodes = Number(option('--nodes', 600000));
const jobs = Number(option('--jobs', 6));
const before = option('--before', null);
const fit = flag('--fit');
const show = flag('--show');
const levers = option('--levers', 'scale,theory,second,alone').split(',');
const scale = option('--scale', null);
const deeper = option('--deeper', null);
const files = args;
if (!files.length) {
  console.error('usage: node tools/review_agreement.mjs [options] GAMES.pgn...');
  process.exit(2);
}

// One UCI program: lines in, lines out.
class Uci {
  constructor(command) {
    this.process = spawn(command, [], { stdio: ['pipe', 'pipe', 'inherit'] });
    this.waiters = [];
    this.onLine = null;
    createInterface({ input: this.process.stdout }).on('line', (line) => {
      this.onLine?.(line);
      this.waiters = this.waiters.filter((w) => (w.test(line) ? (w.resolve(line), false) : true));
    });
  }

  send(line) { this.process.stdin.write(`${line}\n`); }
  waitFor(test) { return new Promise((resolve) => this.waiters.push({ test, resolve })); }

  async start(options) {
    this.send('uci');
    await this.waitFor((l) => l === 'uciok');
    for (const [name, value] of Object.entries(options)) this.send(`setoption name ${name} value ${value}`);
    await this.ready();
  }

  async ready() {
    const answer = this.waitFor((l) => l === 'readyok');
    this.send('isready');
    await answer;
  }

  // A search as the page's engine wrapper runs one: { bestmove, lines }.
  async search({ fen, go, multipv = 1, fresh = false }) {
    if (fresh) this.send('ucinewgame');
    this.send(`setoption name MultiPV value ${multipv}`);
    await this.ready();
    const lines = [];
    this.onLine = (line) => {
      if (!line.startsWith('info ') || !/ pv /.test(line) || !/ score /.test(line)) return;
      const t = line.split(' ');
      const at = (key) => t.indexOf(key);
      const k = at('multipv') >= 0 ? Number(t[at('multipv') + 1]) : 1;
      const s = at('score');
      const bound = t[s + 3] === 'lowerbound' || t[s + 3] === 'upperbound';
      if (bound && lines[k - 1]) return;
      const score = t[s + 1] === 'mate' ? { mate: Number(t[s + 2]) } : { cp: Number(t[s + 2]) };
      const w = at('wdl');
      lines[k - 1] = { score, pv: t.slice(at('pv') + 1), wdl: w >= 0 ? [Number(t[w + 1]), Number(t[w + 2]), Number(t[w + 3])] : null };
    };
    const done = this.waitFor((l) => l.startsWith('bestmove'));
    this.send(`position fen ${fen}`);
    this.send(`go ${go}`);
    const bestmove = (await done).split(' ')[1];
    this.onLine = null;
    return { bestmove, lines };
  }

  quit() { this.send('quit'); }
}

// Runs `work(item, program)` over `items` with `count` programs at once.
async function pool(items, count, make, work) {
  const programs = await Promise.all(Array.from({ length: Math.min(count, items.length) }, make));
  let next = 0;
  await Promise.all(programs.map(async (program) => {
    while (next < items.length) await work(items[next++], program);
  }));
  programs.forEach((p) => p.quit());
}

// The games: { name, kind, positions, chess960 }.
const games = [];
for (const file of files) {
  const text = fs.readFileSync(file, 'utf8');
  const count = importPgn(text).games.length;
  for (let g = 0; g < count; ++g) {
    const { tree } = importPgn(text, g);
    const moves = mainLine(tree.root);
    const h = tree.headers || {};
    const name = `${path.basename(file, '.pgn')}#${g + 1} ${h.White || '?'}-${h.Black || '?'} ${h.Date || ''}`.replace(/TROSKAV \S+ \S+ /g, '');
    games.push({ name, positions: [{ fen: tree.root.fen }, ...moves.map((m) => ({ fen: m.fen, move: { uci: m.uci, san: m.san, color: m.color, number: m.number, white: m.white } }))], chess960: !!tree.chess960 });
  }
}

// The judge's evaluations: fen → { cp | mate, best }, White's view.
const key = (fen) => fen.split(' ').slice(0, 4).join(' ');
const cache = fs.existsSync(cacheFile) ? JSON.parse(fs.readFileSync(cacheFile, 'utf8')) : {};
const wanted = [...new Set(games.flatMap((g) => g.positions.filter((p) => !finished(p.fen, g.chess960)).map((p) => p.fen)))]
  .filter((fen) => !cache[`${depth} ${key(fen)}`]);
if (wanted.length) {
  console.log(`judging ${wanted.length} positions at depth ${depth}...`);
  const started = Date.now();
  await pool(wanted, jobs, async () => {
    const p = new Uci(judgePath);
    await p.start({ Threads: 1, Hash: 64 });
    return p;
  }, async (fen, judge) => {
    const r = await judge.search({ fen, go: `depth ${depth}` });
    const turn = fen.split(' ')[1];
    cache[`${depth} ${key(fen)}`] = { ...whiteView(r.lines[0].score, turn), best: r.bestmove };
  });
  fs.mkdirSync(path.dirname(cacheFile), { recursive: true });
  fs.writeFileSync(cacheFile, `${JSON.stringify(cache, null, 0).replace(/\},"/g, '},\n"')}\n`);
  console.log(`judged in ${((Date.now() - started) / 1000).toFixed(0)} s`);
}

// White's win chance of a position by the judge.
function judgeWin(g, p) {
  const over = finished(p.fen, g.chess960);
  if (over) return over.score.result === '1-0' ? 100 : over.score.result === '0-1' ? 0 : 50;
  const j = cache[`${depth} ${key(p.fen)}`];
  return j.mate !== undefined ? (j.mate > 0 ? 100 : 0) : lichessWin(j.cp);
}
const classOf = (drop) => (drop >= 15 ? 'blunder' : drop >= 10 ? 'mistake' : drop >= 5 ? 'inaccuracy' : null);
function judgeMarks(g) {
  const out = [];
  for (let k = 0; k + 1 < g.positions.length; ++k) {
    const move = g.positions[k + 1].move;
    if (move.uci === '0000') { out.push(null); continue; }
    const best = finished(g.positions[k].fen, g.chess960) ? null : cache[`${depth} ${key(g.positions[k].fen)}`].best;
    const drop = (move.color === 'w' ? 1 : -1) * (judgeWin(g, g.positions[k]) - judgeWin(g, g.positions[k + 1]));
    out.push(best === move.uci ? null : classOf(drop));
  }
  return out;
}

// The page's review of a game, as this checkout's reviewer runs it.
async function reviewNow(g, engine) {
  const reviewer = new Reviewer({ positions: g.positions, search: (r) => engine.search(r), effort: { limit: 'nodes', amount: nodes }, chess960: g.chess960,
    levers: { secondLook: levers.includes('second'), theory: levers.includes('theory'), sameRoot: levers.includes('alone'), scale: scale ? Number(scale) : levers.includes('scale') ? undefined : 1, ...(deeper ? { deeper: Number(deeper) } : {}) } });
  const started = Date.now();
  const { verdicts } = await reviewer.run();
  return { marks: verdicts.map((v) => v?.mark?.name || null), evals: reviewer.evals, verdicts, seconds: (Date.now() - started) / 1000, first: reviewer.first, searches: reviewer.first.length + reviewer.deep.filter(Boolean).length + reviewer.alone.filter(Boolean).length };
}

// The older page's review: one table through the game, one pass, its judge.
async function reviewBefore(g, engine, judge) {
  engine.send('ucinewgame');
  const evals = [];
  for (const p of g.positions) {
    const over = finished(p.fen, g.chess960);
    if (over) { evals.push(over); continue; }
    const turn = p.fen.split(' ')[1];
    const r = await engine.search({ fen: p.fen, go: `nodes ${nodes}` });
    evals.push({ score: whiteView(r.lines[0].score, turn), wdl: r.lines[0].wdl && (turn === 'w' ? r.lines[0].wdl : [...r.lines[0].wdl].reverse()), best: r.bestmove, pv: r.lines[0].pv });
  }
  return { marks: g.positions.slice(1).map((p, k) => judge(p.move, evals[k], evals[k + 1])?.mark?.name || null) };
}

function agreement(judged, marked) {
  const count = (list) => ({ blunder: list.filter((m) => m === 'blunder').length, mistake: list.filter((m) => m === 'mistake').length, inaccuracy: list.filter((m) => m === 'inaccuracy').length });
  const serious = judged.map((j, k) => (j === 'blunder' || j === 'mistake' ? k : -1)).filter((k) => k >= 0);
  const caught = serious.filter((k) => marked[k]).length;
  const marks = marked.map((m, k) => (m ? k : -1)).filter((k) => k >= 0);
  const unfounded = marks.filter((k) => !judged[k]).length;
  return { serious: serious.length, caught, marks: marks.length, unfounded, judge: count(judged), page: count(marked) };
}
const pct = (a, b) => (b ? `${Math.round((100 * a) / b)}%` : '–');
const triple = (c) => `${c.blunder}/${c.mistake}/${c.inaccuracy}`;
function report(title, rows) {
  console.log(`\n${title}`);
  console.log('game                                          plies  judge ??/?/?!  page ??/?/?!  caught ??+?   unfounded marks');
  const total = { serious: 0, caught: 0, marks: 0, unfounded: 0, judge: { blunder: 0, mistake: 0, inaccuracy: 0 }, page: { blunder: 0, mistake: 0, inaccuracy: 0 } };
  for (const r of rows) {
    const a = r.agreement;
    for (const k of ['serious', 'caught', 'marks', 'unfounded']) total[k] += a[k];
    for (const side of ['judge', 'page']) for (const c of Object.keys(total[side])) total[side][c] += a[side][c];
    console.log(`${r.name.slice(0, 44).padEnd(44)} ${String(r.plies).padStart(6)}  ${triple(a.judge).padStart(13)}  ${triple(a.page).padStart(12)}  ${`${a.caught}/${a.serious} ${pct(a.caught, a.serious)}`.padStart(12)}   ${`${a.unfounded}/${a.marks} ${pct(a.unfounded, a.marks)}`.padStart(12)}`);
  }
  const a = total;
  console.log(`${'all'.padEnd(44)} ${String(rows.reduce((s, r) => s + r.plies, 0)).padStart(6)}  ${triple(a.judge).padStart(13)}  ${triple(a.page).padStart(12)}  ${`${a.caught}/${a.serious} ${pct(a.caught, a.serious)}`.padStart(12)}   ${`${a.unfounded}/${a.marks} ${pct(a.unfounded, a.marks)}`.padStart(12)}`);
}

const results = [];
await pool(games, jobs, async () => {
  const p = new Uci(enginePath);
  await p.start({ Threads: 1, Hash: 64, UCI_ShowWDL: 'true' });
  return p;
}, async (g, engine) => {
  const now = await reviewNow(g, engine);
  let old = null;
  if (before) {
    const { judge } = await import(pathToFileURL(path.join(path.resolve(before), 'verdicts.js')));
    old = await reviewBefore(g, engine, judge);
  }
  results.push({ g, now, old });
});
results.sort((a, b) => games.indexOf(a.g) - games.indexOf(b.g));

const judged = new Map(results.map(({ g }) => [g, judgeMarks(g)]));
if (before) report(`before (${before}), ${nodes} nodes`, results.map(({ g, old }) => ({ name: g.name, plies: g.positions.length - 1, agreement: agreement(judged.get(g), old.marks) })));
report(`this review, ${nodes} nodes, levers ${levers.join(',')}${scale ? `, scale ${scale}` : ''}${deeper ? `, deeper ×${deeper}` : ''}`, results.map(({ g, now }) => ({ name: g.name, plies: g.positions.length - 1, agreement: agreement(judged.get(g), now.marks) })));
console.log('\nreview time per game (one process): ' + results.map(({ g, now }) => `${now.seconds.toFixed(1)} s/${g.positions.length - 1} plies, ${now.searches} searches`).join('; '));

if (show) {
  for (const { g, now, old } of results) {
    const j = judged.get(g);
    console.log(`\n${g.name}`);
    g.positions.slice(1).forEach((p, k) => {
      if (!j[k] && !now.marks[k] && !old?.marks[k]) return;
      const label = `${p.move.number}${p.move.white ? '.' : '...'}${p.move.san}`;
      const cp = (e) => (e.mate !== undefined ? `#${e.mate}` : e.result || String(e.cp));
      const jt = (p) => (cache[`${depth} ${key(p.fen)}`] ? cp(cache[`${depth} ${key(p.fen)}`]) : 'end');
      const et = (e) => `${cp(e.score)}${e.deep ? 'd' : ''}`;
      console.log(`  ${label.padEnd(12)} judge ${String(j[k] || '-').padEnd(10)} page ${String(now.marks[k] || '-').padEnd(10)}${old ? ` before ${String(old.marks[k] || '-').padEnd(10)}` : ''}` +
        `  judge ${jt(g.positions[k])} → ${jt(p)}, page ${et(now.evals[k])} → ${et(now.evals[k + 1])} drop ${now.verdicts[k]?.drop.toFixed(1)}`);
    });
  }
}

if (fit) {
  // Pairs of (the engine's cp, the judge's cp), White's view, without mates:
  // the first pass's figures, then the second look's.
  for (const pass of ['first', 'evals']) {
    const pairs = [];
    for (const { g, now } of results) g.positions.forEach((p, i) => {
      const e = now[pass][i], j = cache[`${depth} ${key(p.fen)}`];
      if (!e || e.final || (pass === 'evals' && !e.deep) || e.score.mate !== undefined || !j || j.mate !== undefined) return;
      pairs.push([e.score.cp, j.cp]);
    });
    const rms = (k) => Math.sqrt(pairs.reduce((s, [e, j]) => s + (lichessWin(k * e) - lichessWin(j)) ** 2, 0) / pairs.length);
    let best = 1;
    for (let k = 0.2; k <= 3.0001; k += 0.01) if (rms(k) < rms(best)) best = k;
    console.log(`\nfit on ${pairs.length} positions of the ${pass === 'first' ? 'first pass' : 'second look'}: judge cp = ${best.toFixed(2)} × engine cp (rms ${rms(best).toFixed(2)} points of win chance; ${rms(1).toFixed(2)} at 1.00)`);
  }
}
