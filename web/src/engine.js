// SPDX-License-Identifier: GPL-3.0-or-later
// The page's side of the engine: one Web Worker speaking UCI, lines in and
// lines out. Searches run one at a time; a new one stops the running one
// first. When the engine ends (it rejected a position with a NYET line, or
// it failed), a new worker is started and the page is told why.

import { explainRejection } from './fen-check.js';

const threadedBuild = 'troskav-mt.js';
const singleBuild = 'troskav.js';

// What the browser allows: threads need shared memory, which needs the page
// to be cross-origin isolated (the project's server sends those headers).
export function threadSupport() {
  if (typeof SharedArrayBuffer === 'undefined' || !self.crossOriginIsolated)
    return { ok: false, why: 'threads are unavailable: the page is not cross-origin isolated' };
  return { ok: true, why: '' };
}

// What the engine says of a setting it could not honour ("info string ..."),
// in the page's words, or null for other lines: a table the browser would
// not grant is given in MB, as the menu offers it.
export function settingNotice(text) {
  const hash = /^Hash (\d+) MB not available, using (\d+) KB$/.exec(text);
  if (hash) {
    const mb = Number(hash[2]) / 1024;
    return `the browser cannot give the table ${hash[1]} MB; it has ${Number.isInteger(mb) ? mb : mb.toFixed(1)} MB`;
  }
  return /could be started/.test(text) ? text : null;
}

// The options of a search at the engine's full strength, with the
// win/draw/loss figures, whatever a game against it set before.
export function fullStrength(engine, { chess960 = false } = {}) {
  const options = {};
  if (engine.has('UCI_LimitStrength')) options.UCI_LimitStrength = 'false';
  if (engine.has('UCI_ShowWDL')) options.UCI_ShowWDL = 'true';
  if (engine.has('UCI_Chess960')) options.UCI_Chess960 = chess960 ? 'true' : 'false';
  return options;
}

// Reads one "info" line into { depth, multipv, score: { cp } | { mate }, bound, nodes, nps, time, pv: [uci] }.
export function parseInfo(line) {
  const t = line.split(' ');
  const info = { multipv: 1, pv: [] };
  for (let i = 1; i < t.length; ++i) {
    switch (t[i]) {
      case 'depth':
        info.depth = Number(t[++i]);
        break;
      case 'seldepth':
        info.seldepth = Number(t[++i]);
        break;
      case 'multipv':
        info.multipv = Number(t[++i]);
        break;
      case 'nodes':
        info.nodes = Number(t[++i]);
        break;
      case 'nps':
        info.nps = Number(t[++i]);
        break;
      case 'time':
        info.time = Number(t[++i]);
        break;
      case 'hashfull':
      case 'tbhits':
      case 'currmovenumber':
      case 'currmove':
        ++i;
        break;
      case 'lowerbound':
      case 'upperbound':
        info.bound = t[i];
        break;
      case 'score':
        info.score = t[i + 1] === 'mate' ? { mate: Number(t[i + 2]) } : { cp: Number(t[i + 2]) };
        i += 2;
        break;
      case 'wdl':
        info.wdl = [Number(t[i + 1]), Number(t[i + 2]), Number(t[i + 3])];
        i += 3;
        break;
      case 'pv':
        info.pv = t.slice(i + 1);
        i = t.length;
        break;
      case 'string':
        i = t.length;
        break;
    }
  }
  return info;
}

// The term groups of the engine's breakdown, in its order.
export const evalTerms = [
  'material',
  'imbalance',
  'psqt',
  'pawns',
  'passed',
  'mobility',
  'threats',
  'outposts',
  'lines',
  'king',
  'trapped',
  'rounding',
  'scaling',
];

// Reads "info string evalterms phase P scale S total T <term> wmg weg bmg beg cp ..."
// into { phase, scale, total, rows: { term: { white: [mg, eg], black: [mg, eg], cp } } };
// null for any other line.
export function parseEvalTerms(line) {
  const t = line.trim().split(/\s+/);
  if (t[0] !== 'info' || t[1] !== 'string' || t[2] !== 'evalterms') return null;
  const out = { rows: {} };
  for (let i = 3; i < t.length;) {
    const key = t[i];
    if (key === 'phase' || key === 'scale' || key === 'total') {
      out[key] = Number(t[i + 1]);
      i += 2;
    } else {
      const n = t.slice(i + 1, i + 6).map(Number);
      if (n.length < 5 || n.some(Number.isNaN)) return null;
      out.rows[key] = { white: [n[0], n[1]], black: [n[2], n[3]], cp: n[4] };
      i += 6;
    }
  }
  return Number.isFinite(out.total) && Number.isFinite(out.phase) ? out : null;
}

// The kinds of the engine's facts line, in its order.
export const factKinds = ['passed', 'isolated', 'doubled', 'backward', 'outposts', 'trapped'];

// Reads "info string evalfacts white passed e5 ... trapped a7/b6 black ..."
// (the squares of what the evaluation scored: pawns passed, isolated,
// doubled and backward, pieces on outposts, pieces shut in with what shuts
// them in) into { white: { passed: ['e5'], ..., trapped: [{ square: 'a7',
// by: ['b6'] }] }, black: { ... } }, every kind present; null for any other
// line.
export function parseEvalFacts(line) {
  const t = line.trim().split(/\s+/);
  if (t[0] !== 'info' || t[1] !== 'string' || t[2] !== 'evalfacts') return null;
  const empty = () => Object.fromEntries(factKinds.map((k) => [k, []]));
  const out = { white: empty(), black: empty() };
  let side = null,
    kind = null;
  for (const word of t.slice(3)) {
    if (word === 'white' || word === 'black') [side, kind] = [word, null];
    else if (side && factKinds.includes(word)) kind = word;
    else if (!side || !kind || !/^[a-h][1-8](\/[a-h][1-8])*$/.test(word)) return null;
    else if (kind === 'trapped') {
      const [square, ...by] = word.split('/');
      out[side].trapped.push({ square, by });
    } else out[side][kind].push(word);
  }
  return out;
}

// The page's way to run the engine: a Web Worker with one of the browser
// builds. A connection is { post(line), terminate() }; `handlers` receive
// line(text), error(text) and exit(reason).
export function workerConnection(threads, handlers) {
  const worker = new Worker(`engine-worker.js?build=${threads ? threadedBuild : singleBuild}`);
  worker.onmessage = (event) => {
    const m = event.data;
    if (m.line !== undefined) handlers.line(m.line);
    else if (m.error !== undefined) handlers.error(m.error);
    else if (m.exit !== undefined) handlers.exit(m.reason || `exit code ${m.exit}`);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    handlers.exit(event.message || 'the engine failed to load');
  };
  return { post: (line) => worker.postMessage(line), terminate: () => worker.terminate() };
}

export class Engine {
  // `events`: line(text, fromEngine), status(text), restarted(reason), ready(engine).
  // `connect(threads, handlers)` starts the engine (workerConnection in the
  // page; a native process elsewhere).
  constructor(events, { threads = false, connect = workerConnection } = {}) {
    this.events = events;
    this.threads = threads;
    this.connect = connect;
    this.options = new Map();
    this.waiters = [];
    this.search = null;
    this.queue = Promise.resolve();
    this.lastLines = [];
    this.generation = 0;
    this.tickets = 0;
    this.settings = new Map();
    this.owner = null;
  }

  start() {
    const generation = ++this.generation;
    this.options.clear();
    const current =
      (f) =>
      (...a) => {
        if (generation === this.generation) f(...a);
      };
    this.worker = this.connect(this.threads, {
      line: current((l) => this.receive(l)),
      error: current((l) => this.events.line?.(l, true)),
      exit: current((why) => this.ended(why)),
    });
    this.ready = (async () => {
      this.send('uci');
      await this.waitFor((l) => l === 'uciok');
      for (const [name, value] of this.settings) this.send(`setoption name ${name} value ${value}`);
      await this.isReady();
      this.events.ready?.(this);
    })();
    return this.ready;
  }

  receive(line) {
    this.events.line?.(line, true);
    this.lastLines.push(line);
    if (this.lastLines.length > 20) this.lastLines.shift();
    if (line.startsWith('id name ')) this.name = line.slice(8);
    if (line.startsWith('option name ')) {
      const m = /^option name (.+?) type (\S+)(.*)$/.exec(line);
      if (m) {
        const o = { name: m[1], type: m[2] };
        const rest = m[3];
        for (const key of ['default', 'min', 'max']) {
          const k = new RegExp(`\\b${key} (\\S+)`).exec(rest);
          if (k) o[key] = k[1];
        }
        this.options.set(o.name.toLowerCase(), o);
      }
    }
    if (line.startsWith('info string ')) this.events.status?.(line.slice(12));
    const s = this.search;
    if (s) {
      if (line.startsWith('info ') && / pv /.test(line)) s.onInfo?.(parseInfo(line));
      else if (line.startsWith('bestmove')) {
        this.search = null;
        const t = line.split(' ');
        s.resolve({ bestmove: t[1], ponder: t[3] });
      }
    }
    this.waiters = this.waiters.filter((w) => {
      if (!w.test(line)) return true;
      w.resolve(line);
      return false;
    });
  }

  // Ends this worker and starts another (the other build, after a change of
  // `threads`), failing what waited for the old one.
  restart() {
    this.abandon(new Error('the engine was restarted'));
    this.start();
  }

  abandon(failure) {
    this.generation += 1;
    this.worker.terminate();
    for (const w of this.waiters) w.reject(failure);
    this.waiters = [];
    if (this.search) this.search.reject(failure);
    this.search = null;
    this.lastLines = [];
  }

  // The engine ended: says why (its last NYET line if it gave one), fails
  // what waited for it and starts a new one.
  ended(reason) {
    const nyet = this.lastLines.find((l) => l.startsWith('NYET'));
    const why = nyet
      ? `the engine refused the position (${explainRejection(nyet)}) and was restarted`
      : `the engine stopped (${reason}) and was restarted`;
    this.abandon(new Error(why));
    this.start();
    this.events.restarted?.(why);
  }

  has(option) {
    return this.options.has(option.toLowerCase());
  }
  option(option) {
    return this.options.get(option.toLowerCase());
  }

  send(line) {
    this.events.line?.(line, false);
    this.worker.post(line);
  }

  waitFor(test) {
    return new Promise((resolve, reject) => this.waiters.push({ test, resolve, reject }));
  }

  isReady() {
    const answer = this.waitFor((l) => l === 'readyok');
    this.send('isready');
    return answer;
  }

  // Remembers an option and sets it now and after every restart.
  setOption(name, value) {
    this.settings.set(name, value);
    this.send(`setoption name ${name} value ${value}`);
  }

  // Searches `fen` (with `moves` in UCI notation played from it) with the go
  // arguments `go` ("depth 12", "movetime 1000", "infinite"), calling
  // onInfo(info) for every line with a pv. Resolves with { bestmove } when
  // the search ends or is stopped; a newer search stops this one.
  // A search asked for while an older one still waits to start replaces it
  // (the older resolves with null).
  // `options` are set first ({ MultiPV: 3 }); `newGame` clears the engine's
  // tables first (ucinewgame), so that the search gives the same result
  // whatever ran before it.
  analyse(fen, moves, go, onInfo, options = {}, { newGame = false } = {}) {
    this.stop();
    const ticket = ++this.tickets;
    const run = this.queue.then(async () => {
      await this.ready;
      if (ticket !== this.tickets) return null;
      if (newGame) this.send('ucinewgame');
      await this.isReady();
      // A newer search asked for while this one waited for "readyok" found
      // no search to stop: this one must not start, or an infinite one would
      // hold the engine for ever.
      if (ticket !== this.tickets) return null;
      return new Promise((resolve, reject) => {
        for (const [name, value] of Object.entries(options)) this.send(`setoption name ${name} value ${value}`);
        this.search = { resolve, reject, onInfo };
        const position = fen ? `position fen ${fen}` : 'position startpos';
        this.send(moves && moves.length ? `${position} moves ${moves.join(' ')}` : position);
        this.send(`go ${go}`);
      });
    });
    this.queue = run.catch(() => {});
    return run;
  }

  // Ends the running search (its promise resolves with the best move so far).
  stop() {
    if (this.search) this.send('stop');
  }

  // The engine's evaluation of `fen` term by term (parseEvalTerms), with
  // the facts its terms scored as `facts` (parseEvalFacts; null from an
  // engine without the line), after the searches asked for before; a
  // running search is stopped first. `options` are set first
  // ({ UCI_Chess960: 'true' } for a Chess960 FEN).
  explain(fen, options = {}) {
    this.stop();
    const run = this.queue.then(async () => {
      await this.ready;
      await this.isReady();
      for (const [name, value] of Object.entries(options)) this.send(`setoption name ${name} value ${value}`);
      const answer = this.waitFor((l) => l.startsWith('info string evalterms '));
      let facts = null;
      const done = this.waitFor((l) => {
        if (l.startsWith('info string evalfacts ')) facts = parseEvalFacts(l);
        return l === 'readyok';
      });
      this.send(`position fen ${fen}`);
      this.send('eval');
      this.send('isready');
      const terms = parseEvalTerms(await answer);
      await done;
      return terms && { ...terms, facts };
    });
    this.queue = run.catch(() => {});
    return run;
  }

  // Runs "bench" and resolves with { nodes, nps }.
  async bench() {
    await this.queue;
    await this.ready;
    const answer = this.waitFor((l) => /^\d+ nodes \d+ nps$/.test(l));
    this.send('bench');
    const [nodes, , nps] = (await answer).split(' ');
    return { nodes: Number(nodes), nps: Number(nps) };
  }
}
