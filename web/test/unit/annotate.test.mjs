// SPDX-License-Identifier: GPL-3.0-or-later
// The annotator's plumbing: cutting a stream into games wherever the chunks
// break, and the ordered runner's order, retries and failures.
import test from 'node:test';
import assert from 'node:assert/strict';
import { splitGames } from '../../annotate/split.js';
import { runInOrder } from '../../annotate/runner.js';

async function split(chunks) {
  const out = [];
  for await (const g of splitGames(chunks)) out.push(g);
  return out;
}

const collection =
  '\uFEFF[Event "a"]\r\n[Result "*"]\r\n\r\n1. e4 { a comment\n[with a bracket at a line start] } e5 *\r\n\r\n\n' +
  '[Event "b"]\n% an escaped line\n[Result "1-0"]\n\n1. d4 ; a rest-of-line comment { not opened\n[Event "still b?"] is a tag\n' +
  '[Round "tags with no moves between them are one game"]\n\n1. c4 1/2-1/2';

test('a stream is cut into the same games wherever its chunks break', async () => {
  const whole = await split([collection]);
  assert.deepEqual(
    whole.map((g) => [g.number, g.line, g.text.split(/\r?\n/)[0]]),
    [
      [1, 1, '[Event "a"]'],
      [2, 8, '[Event "b"]'],
      [3, 13, '[Event "still b?"] is a tag'],
    ]
  );
  // Every character is in one game but the byte-order mark and the blank
  // lines before the first; each game ends where the next begins.
  assert.equal(whole.map((g) => g.text).join(''), collection.slice(1) + '\n');
  whole.reduce((from, g) => {
    assert.equal(collection.slice(1).slice(from, g.end) + (g.number === 3 ? '\n' : ''), g.text);
    return g.end;
  }, 0);
  for (const size of [1, 2, 3, 7, 64]) {
    const chunks = [];
    for (let i = 0; i < collection.length; i += size) chunks.push(collection.slice(i, i + size));
    assert.deepEqual(await split(chunks), whole, `chunks of ${size}`);
  }
  assert.deepEqual(await split(['', '\n\n']), []);
});

test("the runner emits in input order, redoes a failed worker's item and passes on an item's own failure", async () => {
  async function* items(n) {
    for (let i = 0; i < n; ++i) yield i;
  }
  let made = 0;
  const failOnce = new Set([3, 11]);
  const emitted = [];
  await runInOrder({
    games: items(40),
    workers: 4,
    makeWorker: async () => {
      made += 1;
      return {
        async run(i) {
          await new Promise((r) => setTimeout(r, (i * 7) % 5));
          if (failOnce.delete(i)) throw Object.assign(new Error('engine died'), { retry: true });
          if (i === 20) throw new Error('unreadable');
          return i * i;
        },
        close() {},
      };
    },
    emit: (item, result) => emitted.push([item, result.error ? result.error.message : result]),
  });
  assert.deepEqual(
    emitted,
    Array.from({ length: 40 }, (_, i) => [i, i === 20 ? 'unreadable' : i * i])
  );
  assert.equal(made, 4 + 2);

  // A stop takes no new item but finishes and emits those taken.
  let stop = false;
  const some = [];
  await runInOrder({
    games: items(1000),
    workers: 3,
    stopped: () => stop,
    makeWorker: async () => ({
      async run(i) {
        if (i === 5) stop = true;
        await new Promise((r) => setTimeout(r, 1));
        return i;
      },
      close() {},
    }),
    emit: (item) => some.push(item),
  });
  assert.deepEqual(
    some,
    Array.from({ length: some.length }, (_, i) => i)
  );
  assert.ok(some.length >= 6 && some.length < 20, `${some.length} emitted after the stop`);
});
