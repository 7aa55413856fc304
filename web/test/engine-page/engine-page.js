// SPDX-License-Identifier: GPL-3.0-or-later
// The test page of the engine's builds: the page's engine wrapper
// (src/engine.js) on its own, without the page's views, so that the
// browser tests can bench and search the one-thread and the threaded
// build as the page runs them. It is served only by the tests, beside the
// built page's engine files.
import { Engine } from '../../src/engine.js';

// Starts the build (`threads`: the threaded one, with that many threads),
// runs `body(engine)` and ends the worker: { result, lines } with every
// line the engine printed.
async function withEngine(threads, body) {
  const lines = [];
  const engine = new Engine({ line: (text, fromEngine) => fromEngine && lines.push(text) }, { threads: threads > 1 });
  await engine.start();
  if (threads > 1) engine.setOption('Threads', threads);
  await engine.isReady();
  try {
    return { result: await body(engine), lines };
  } finally {
    engine.worker.terminate();
  }
}

window.engineTest = {
  isolated: () => self.crossOriginIsolated,
  bench: (threads) => withEngine(threads, (e) => e.bench()),
  search: (threads, go) => withEngine(threads, (e) => e.analyse(null, [], go, null, { MultiPV: 1 })),
};
