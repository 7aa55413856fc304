// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the games of a stream through a fixed set of engines and hands back
// their results in the order of the input, whatever order they finish in.
// Each engine takes one game at a time; a game whose engine dies or stops
// answering is given to a fresh engine and done again from its start, so a
// result never depends on which engine did it or what failed before.

// `games`: an async iterable of items; `workers`: how many at once;
// `makeWorker()`: a promise of { run(item) → result, close() }, where run
// rejects with an error whose `retry` is true when the worker failed (and is
// then closed and replaced), or false when the item itself failed;
// `emit(item, result)` is called in input order. Stops taking new items
// when `stopped()` says so, and resolves once every item taken is emitted.
export async function runInOrder({ games, workers, makeWorker, emit, stopped = () => false, retries = 3 }) {
  const done = new Map(); // results that wait for an earlier one
  let next = 0; // the index of the next result to emit
  let taken = 0;
  const source = games[Symbol.asyncIterator]();
  let exhausted = false;
  let reading = Promise.resolve();
  // Results held back for an earlier, slower game are bounded: a lane waits
  // before it takes a game that far ahead of the next one to emit.
  const ahead = Math.max(1, workers) * 4;
  let waiting = [];

  // One item at a time from the source, shared by the workers.
  const take = () => {
    const r = reading.then(async () => {
      while (taken - next >= ahead) await new Promise((resolve) => waiting.push(resolve));
      if (exhausted || stopped()) return null;
      const { value, done: end } = await source.next();
      if (end) {
        exhausted = true;
        return null;
      }
      return { index: taken++, item: value };
    });
    reading = r.catch(() => {});
    return r;
  };

  const flush = () => {
    while (done.has(next)) {
      const { item, result } = done.get(next);
      done.delete(next);
      emit(item, result);
      next += 1;
    }
    const wake = waiting;
    waiting = [];
    for (const w of wake) w();
  };

  const lane = async () => {
    let worker = null;
    try {
      for (let job = await take(); job; job = await take()) {
        let result;
        for (let attempt = 0; ; ++attempt) {
          worker ??= await makeWorker();
          try {
            result = await worker.run(job.item);
            break;
          } catch (e) {
            if (!e.retry) {
              result = { error: e };
              break;
            }
            worker.close();
            worker = null;
            if (attempt + 1 >= retries) {
              result = { error: e };
              break;
            }
          }
        }
        done.set(job.index, { item: job.item, result });
        flush();
      }
    } finally {
      worker?.close();
    }
  };
  await Promise.all(Array.from({ length: Math.max(1, workers) }, lane));
  flush();
}
