// SPDX-License-Identifier: GPL-3.0-or-later
// troskav-annotate run as a user runs it, against the native engine
// (ENGINE, or build/troskav): a collection with games it cannot read, the
// same output on one engine and on four, an interrupted run resumed, and a
// long stream in flat memory.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const web = path.join(path.dirname(fileURLToPath(import.meta.url)), '..');
const cli = process.env.ANNOTATE || path.join(web, 'annotate', 'cli.js');
const engine = process.env.ENGINE || path.join(web, '..', 'build', 'troskav');
const collection = path.join(web, 'test', 'annotate', 'collection.pgn');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'troskav-annotate-'));
const nodes = '3000';

function annotate(args, input) {
  const r = spawnSync(process.execPath, [cli, '--engine', engine, '--nodes', nodes, ...args], {
    input,
    encoding: 'utf8',
    timeout: 300000,
    maxBuffer: 1 << 28,
  });
  assert.equal(r.error, undefined, String(r.error));
  return r;
}

const gamesOf = (text) => text.split(/\n\n(?=\[)/).filter((g) => g.trim());
const tag = (game, name) => (new RegExp(`^\\[${name} "([^"]*)"\\]`, 'm').exec(game) || [])[1];

// Many games from the collection's readable ones, each with a round of its own.
function many(count) {
  const readable = gamesOf(fs.readFileSync(collection, 'utf8')).slice(0, 2);
  const out = [];
  for (let i = 0; i < count; ++i)
    out.push(readable[i % 2].replace(/^\[Event "([^"]*)"\]/, `[Event "$1"]\n[Round "${i + 1}"]`).trimEnd());
  return `${out.join('\n\n')}\n`;
}

test('a collection comes out whole and in order; what cannot be read is copied and named', () => {
  const input = fs.readFileSync(collection, 'utf8');
  const r = annotate(['-j', '2', collection]);
  assert.equal(r.status, 0, r.stderr);
  const inGames = gamesOf(input),
    outGames = gamesOf(r.stdout);
  assert.equal(outGames.length, inGames.length);
  outGames.forEach((g, i) => assert.equal(tag(g, 'Event'), tag(inGames[i], 'Event')));
  const [lichess, chesscom] = outGames;
  assert.match(lichess, /^\[Annotator "TROSKAV /m);
  assert.match(lichess, /^\[WhiteAccuracy "\d+(\.\d)?"\]/m);
  assert.match(chesscom, /^\[Link "https:\/\/www\.chess\.com\/game\/live\/1"\]/m);
  const moves = (chesscom.split('\n\n')[1].match(/\b\d+\.{1,3} |\b[NBRQK]?[a-h]?x?[a-h][1-8]\b/g) || []).length;
  assert.ok((chesscom.match(/\[%eval /g) || []).length >= 9, 'an evaluation on every move');
  assert.ok(moves > 0);
  // The unreadable game is copied as it was, and the warning names it.
  assert.equal(outGames[2].trim(), inGames[2].trim());
  assert.match(r.stderr, /game 3 \(line 22\) copied unchanged: the FEN tag/);
  assert.match(r.stderr, /6 games/);
  // A null move is never judged; an illegal move ends the annotation there.
  assert.match(outGames[3], /2\. -- \{ \[%eval [-0-9.]+\] \} Nf6/);
  assert.match(
    outGames[4],
    /Nc6\s+\{ \[%eval [-0-9.]+\] 3\. Ke3 is not a legal move \(line 4\): the annotation ends here; the game goes on as written: Ke3 Nf6 \}/
  );
  assert.equal((outGames[4].match(/\[%eval/g) || []).length, 4);
  // Chess960: castled on the rook's side as the rules of the variant say.
  assert.match(outGames[5], /^\[Variant "Chess960"\]/m);
  assert.match(outGames[5], /3\. O-O-O \{ \[%eval [-0-9.]+\] \} O-O-O/);
});

test('one engine or four, whole or in parts: the same bytes', () => {
  const input = many(12);
  const one = annotate(['-q', '-j', '1'], input);
  const four = annotate(['-q', '-j', '4'], input);
  assert.equal(one.status, 0, one.stderr);
  assert.equal(four.stdout, one.stdout);
  const games = gamesOf(input);
  const first = annotate(['-q'], `${games.slice(0, 5).join('\n\n')}\n`);
  const second = annotate(['-q'], zlib.gzipSync(`${games.slice(5).join('\n\n')}\n`));
  assert.equal(first.stdout + second.stdout, one.stdout);
  assert.equal(one.stderr, '');
});

test('Ctrl-C leaves whole games, and --resume finishes the same file', async () => {
  const input = path.join(work, 'many.pgn');
  fs.writeFileSync(input, many(60));
  const whole = annotate(['-q', '-j', '2', input]).stdout;
  const out = path.join(work, 'out.pgn');
  const child = spawn(process.execPath, [cli, '--engine', engine, '--nodes', nodes, '-j', '2', '-o', out, input], {
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (d) => {
    stderr += d;
  });
  // Interrupted once a few games are written.
  const started = Date.now();
  while ((!fs.existsSync(out) || gamesOf(fs.readFileSync(out, 'utf8')).length < 3) && Date.now() - started < 120000)
    await new Promise((r) => setTimeout(r, 20));
  child.kill('SIGINT');
  const code = await new Promise((r) => child.on('exit', (c) => r(c)));
  assert.equal(code, 130, stderr);
  assert.match(stderr, /interrupted/);
  const part = fs.readFileSync(out, 'utf8');
  assert.ok(part.length < whole.length, 'the run was cut short');
  assert.ok(whole.startsWith(part), 'a prefix of whole games');
  assert.ok(part.endsWith('\n\n'));
  // A last game cut off in the middle is done again.
  fs.writeFileSync(out, part + whole.slice(part.length, part.length + 150));
  const rest = annotate(['-q', '--resume', '-o', out, input]);
  assert.equal(rest.status, 0, rest.stderr);
  assert.equal(fs.readFileSync(out, 'utf8'), whole);
});

test('an engine that hangs or ends in a game is replaced and the game done again', () => {
  const state = path.join(work, 'starts');
  const flaky = path.join(work, 'flaky-engine');
  fs.writeFileSync(
    flaky,
    `#!/bin/sh\nexec "${process.execPath}" "${path.join(web, 'test', 'annotate', 'flaky-engine.mjs')}" "${engine}" "${state}"\n`,
    { mode: 0o755 }
  );
  const input = many(4);
  const good = annotate(['-q', '-j', '1'], input);
  const r = spawnSync(
    process.execPath,
    [cli, '--engine', flaky, '--engine-timeout', '3', '--nodes', nodes, '-q', '-j', '1'],
    { input, encoding: 'utf8', timeout: 300000 }
  );
  assert.equal(r.status, 0, r.stderr);
  assert.ok(Number(fs.readFileSync(state, 'utf8')) >= 3, 'the engine was started again twice');
  assert.equal(r.stdout, good.stdout);
});

test('a long stream passes in flat memory', () => {
  // 4000 games of 5 kB each (20 MB) that cannot be read (their FEN tag is
  // no position), through a heap of 24 MB: the run fails if the games are
  // held.
  const note = 'a long comment '.repeat(330);
  const game = (i) =>
    `[Event "g${i}"]\n[FEN "no position"]\n[Result "*"]\n\n1. e4 { ${note} } e5 2. Nf3 Nc6 3. Bb5 a6 *\n\n`;
  let input = '';
  for (let i = 0; i < 4000; ++i) input += game(i);
  const r = spawnSync(process.execPath, ['--max-old-space-size=24', cli, '--engine', engine, '-j', '2', '-q'], {
    input,
    encoding: 'utf8',
    timeout: 300000,
    maxBuffer: 1 << 28,
  });
  assert.equal(r.status, 0, r.stderr.slice(-2000));
  assert.ok(r.stdout === input, 'every game copied through as it was');
});

test('bad arguments are named', () => {
  for (const [args, text] of [
    [['--jobs', '0'], /--jobs takes a whole number/],
    [['--resume'], /--resume needs -o/],
    [['--frobnicate'], /frobnicate/],
  ]) {
    const r = annotate(args, '');
    assert.equal(r.status, 2);
    assert.match(r.stderr, text);
  }
  const help = annotate(['--help'], '');
  assert.match(help.stdout, /Usage: troskav-annotate/);
});
