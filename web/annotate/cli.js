// SPDX-License-Identifier: GPL-3.0-or-later
// troskav-annotate: the page's game review over a whole collection of
// games, on every core, with the native engine.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { parseArgs } from 'node:util';
import { Engine } from '../src/engine.js';
import { nativeConnection } from './native.js';
import { splitGames } from './split.js';
import { runInOrder } from './runner.js';
import { annotateGame } from './game.js';

export const defaultNodes = 600000;
const version = typeof TROSKAV_VERSION === 'undefined' ? 'development' : TROSKAV_VERSION;

const usage = `Usage: troskav-annotate [OPTION]... [FILE]...
Annotates the chess games of each FILE (PGN, or gzip-compressed PGN; none or
"-": standard input) with TROSKAV's review: an evaluation on every move, a
mark (?!, ?, ??) on each inaccuracy, mistake and blunder with the better line
as a variation and the reasons in the comment, and each side's accuracy. The
games come out in their order with their own tags, comments and variations.

  -o, --output FILE   write the annotated games to FILE (default: standard output)
      --resume        with -o: go on after the last complete game already in FILE
  -j, --jobs N        engine processes at once (default: one per core, here ${os.availableParallelism?.() ?? os.cpus().length})
      --nodes N       nodes searched per position (default: ${defaultNodes})
      --engine PATH   the engine to run (default: troskav beside this program, or on PATH)
      --engine-timeout S
                      seconds an engine may go without a word during a game before it
                      is taken for hung, replaced, and the game done again
                      (default: 30, and 1 more for every 20000 nodes)
  -q, --quiet         no progress line and no summary on standard error
  -h, --help          this help
  -V, --version       the version

The output is the same whatever -j is and however the input is split, so
parts of a collection can be annotated on several machines and joined (see
"man troskav-annotate").`;

class Failure extends Error {}

function fail(message) {
  throw new Failure(message);
}

function options(argv) {
  let parsed;
  try {
    parsed = parseArgs({
      args: argv,
      allowPositionals: true,
      options: {
        output: { type: 'string', short: 'o' },
        resume: { type: 'boolean' },
        jobs: { type: 'string', short: 'j' },
        nodes: { type: 'string' },
        engine: { type: 'string' },
        'engine-timeout': { type: 'string' },
        quiet: { type: 'boolean', short: 'q' },
        help: { type: 'boolean', short: 'h' },
        version: { type: 'boolean', short: 'V' },
      },
    });
  } catch (e) {
    fail(`${e.message.replace(/\. To specify.*$/s, '')}\nTry 'troskav-annotate --help'.`);
  }
  const o = parsed.values;
  const whole = (name, text, fallback) => {
    if (text === undefined) return fallback;
    if (!/^\d+$/.test(text) || Number(text) < 1) fail(`--${name} takes a whole number of at least 1, not '${text}'`);
    return Number(text);
  };
  if (o.resume && !o.output) fail('--resume needs -o FILE: the file to go on with');
  return {
    help: o.help,
    version: o.version,
    output: o.output,
    resume: !!o.resume,
    jobs: whole('jobs', o.jobs, os.availableParallelism?.() ?? os.cpus().length),
    nodes: whole('nodes', o.nodes, defaultNodes),
    engine: o.engine,
    engineTimeout: o['engine-timeout'] === undefined ? undefined : whole('engine-timeout', o['engine-timeout']),
    quiet: !!o.quiet,
    files: parsed.positionals.length ? parsed.positionals : ['-'],
  };
}

// The engine: the one named, else troskav beside this program, else on PATH.
function findEngine(named) {
  if (named) return named;
  const here = path.dirname(process.argv[1] || '.');
  for (const name of ['troskav', 'troskav.exe']) {
    const beside = path.join(here, name);
    if (fs.existsSync(beside)) return beside;
  }
  return 'troskav';
}

// The text of every input in turn, gzip read where the data is gzip.
async function* inputText(files, counter) {
  for (const file of files) {
    const stream = file === '-' ? process.stdin : fs.createReadStream(file);
    const chunks = stream[Symbol.asyncIterator]();
    const first = await chunks.next();
    if (first.done) continue;
    const head = first.value;
    const rest = (async function* () {
      counter.bytes += head.length;
      yield head;
      for (let c = await chunks.next(); !c.done; c = await chunks.next()) {
        counter.bytes += c.value.length;
        yield c.value;
      }
    })();
    let source = rest;
    if (head[0] === 0x1f && head[1] === 0x8b) {
      const gunzip = zlib.createGunzip();
      (async () => {
        try {
          for await (const c of rest) if (!gunzip.write(c)) await new Promise((r) => gunzip.once('drain', r));
          gunzip.end();
        } catch (e) {
          gunzip.destroy(e);
        }
      })();
      source = gunzip;
    }
    const decoder = new TextDecoder('utf-8');
    for await (const c of source) {
      const text = decoder.decode(c, { stream: true });
      counter.chars += text.length;
      yield text;
    }
    yield decoder.decode();
  }
}

// The engine process for one lane: started, told the fixed settings, and
// watched: no line for `quiet` ms during a game means it hangs.
async function makeLane(command, settings) {
  let lastLine = Date.now();
  let restartedWhy = null;
  const engine = new Engine(
    {
      line: () => {
        lastLine = Date.now();
      },
      restarted: (why) => {
        restartedWhy = why;
      },
    },
    { connect: nativeConnection(command) }
  );
  await withTimeout(engine.start(), 30000, () => new Error(`the engine ${command} did not answer "uci" within 30 s`));
  for (const [name, value] of Object.entries(settings.options)) engine.setOption(name, value);
  await engine.isReady();
  return {
    async run(game) {
      restartedWhy = null;
      lastLine = Date.now();
      let timer;
      const hung = new Promise((_, reject) => {
        timer = setInterval(
          () => {
            if (Date.now() - lastLine > settings.quiet)
              reject(Object.assign(new Error('the engine stopped answering'), { retry: true }));
          },
          Math.min(1000, settings.quiet / 4)
        );
      });
      // A game given up for a hung engine fails later, when the engine is
      // closed: that failure is nobody's to hear.
      const work = annotateGame(game.text, engine, settings);
      work.catch(() => {});
      try {
        return await Promise.race([work, hung]);
      } catch (e) {
        if (restartedWhy) e.retry = true;
        throw e;
      } finally {
        clearInterval(timer);
      }
    },
    close() {
      try {
        engine.send('quit');
      } catch {
        /* already gone */
      }
      engine.ready?.catch(() => {}); // a start that the close cuts short
      engine.abandon(new Error('closed'));
    },
  };
}

function withTimeout(promise, ms, failure) {
  let timer;
  return Promise.race([
    promise,
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(failure()), ms);
    }),
  ]).finally(() => clearTimeout(timer));
}

// Where an earlier run stopped: the games already in `file` but the last
// one (which may have been cut off; it is done again), and the length of
// the text they fill.
async function resumePoint(file) {
  if (!fs.existsSync(file)) return { games: 0, length: 0 };
  const text = fs.readFileSync(file, 'utf8');
  const ends = [];
  for await (const g of splitGames([text])) ends.push(g.end);
  const games = Math.max(0, ends.length - 1);
  return { games, length: games ? Buffer.byteLength(text.slice(0, ends[games - 1])) : 0 };
}

export async function main(argv) {
  const o = options(argv);
  if (o.help) return console.log(usage);
  if (o.version) return console.log(`troskav-annotate ${version}`);
  const command = findEngine(o.engine);
  const settings = {
    nodes: o.nodes,
    annotator: `TROSKAV ${version} (troskav-annotate, ${o.nodes} nodes)`,
    options: { Threads: 1, Hash: 16, UCI_ShowWDL: 'true' },
    quiet: o.engineTimeout !== undefined ? o.engineTimeout * 1000 : 30000 + o.nodes / 20,
  };
  let skip = 0;
  let out;
  if (o.output) {
    if (o.resume) {
      const point = await resumePoint(o.output);
      skip = point.games;
      fs.truncateSync(o.output, point.length);
      out = fs.openSync(o.output, 'a');
    } else out = fs.openSync(o.output, 'w');
  } else out = 1;

  let interrupted = false;
  process.on('SIGINT', () => {
    if (interrupted) process.exit(130);
    interrupted = true;
  });
  process.on('SIGTERM', () => {
    interrupted = true;
  });

  const counter = { bytes: 0, chars: 0 };
  const totalBytes = o.files.every((f) => f !== '-' && fs.existsSync(f))
    ? o.files.reduce((n, f) => n + fs.statSync(f).size, 0)
    : 0;
  const progress = !o.quiet && process.stderr.isTTY;
  const started = Date.now();
  const stats = { games: 0, chars: 0, positions: 0, inaccuracy: 0, mistake: 0, blunder: 0, skipped: [] };
  const show = () => {
    if (!progress) return;
    const seconds = (Date.now() - started) / 1000;
    const rate = stats.positions / Math.max(seconds, 0.001);
    let left = '';
    // The share done: the input read so far, less what is read but not yet
    // written (in characters of text, which a compressed input has more of).
    const done = counter.chars ? (counter.bytes / totalBytes) * (stats.chars / counter.chars) : 0;
    if (totalBytes && done > 0) left = `, about ${formatTime(seconds * (1 / done - 1))} left`;
    process.stderr.write(`\r${stats.games} games, ${rate.toFixed(1)} positions/s${left}\x1b[K`);
  };
  const ticker = progress ? setInterval(show, 1000) : null;

  const games = (async function* () {
    for await (const g of splitGames(inputText(o.files, counter))) {
      if (g.number <= skip) continue;
      yield g;
    }
  })();
  let firstFailure = null;
  await runInOrder({
    games,
    workers: o.jobs,
    stopped: () => interrupted,
    makeWorker: async () => {
      try {
        return await makeLane(command, settings);
      } catch (e) {
        firstFailure ??= e;
        throw e;
      }
    },
    emit: (game, result) => {
      let text;
      if (result.error) {
        text = game.text;
        const why = result.error.message;
        stats.skipped.push({ number: game.number, line: game.line, why });
        if (!o.quiet)
          process.stderr.write(
            `${progress ? '\r\x1b[K' : ''}troskav-annotate: game ${game.number} (line ${game.line}) copied unchanged: ${why}\n`
          );
      } else {
        text = result.pgn;
        stats.positions += result.positions;
        for (const k of ['inaccuracy', 'mistake', 'blunder']) stats[k] += result.marks[k];
      }
      if (!text.endsWith('\n')) text += '\n';
      if (!text.endsWith('\n\n')) text += '\n';
      fs.writeSync(out, text);
      stats.games += 1;
      stats.chars += game.text.length;
    },
  });
  if (ticker) clearInterval(ticker);
  if (out !== 1) fs.closeSync(out);
  if (!o.quiet) {
    const seconds = (Date.now() - started) / 1000;
    const lines = [
      `${progress ? '\r\x1b[K' : ''}troskav-annotate: ${stats.games} games, ${stats.positions} positions in ${formatTime(seconds)}` +
        `; marks: ${stats.inaccuracy} inaccuracies, ${stats.mistake} mistakes, ${stats.blunder} blunders; ` +
        `${stats.skipped.length} games copied unchanged`,
    ];
    for (const s of stats.skipped) lines.push(`  game ${s.number} (line ${s.line}): ${s.why}`);
    if (interrupted)
      lines.push(
        'troskav-annotate: interrupted; the output holds every game finished before it, whole' +
          (o.output ? ` (go on with --resume -o ${o.output})` : '')
      );
    process.stderr.write(`${lines.join('\n')}\n`);
  }
  if (firstFailure && stats.games === 0) throw new Failure(firstFailure.message);
  return interrupted ? 130 : 0;
}

function formatTime(seconds) {
  const s = Math.max(0, Math.round(seconds));
  if (s < 60) return `${s} s`;
  const m = Math.floor(s / 60);
  if (m < 60) return `${m} min ${s % 60} s`;
  return `${Math.floor(m / 60)} h ${m % 60} min`;
}

main(process.argv.slice(2)).then(
  (code) => {
    process.exitCode = code || 0;
  },
  (e) => {
    process.stderr.write(`troskav-annotate: ${e instanceof Failure ? e.message : e.stack || e.message}\n`);
    process.exitCode = 2;
  }
);
