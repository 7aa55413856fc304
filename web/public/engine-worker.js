// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the engine in a Web Worker: each message from the page is one line of
// input; each line the engine prints comes back as a message { line }. When
// the engine exits (it does after rejecting a position) the page gets
// { exit } and starts a new worker; the page ends a worker it no longer
// needs itself and never sends "quit". The page picks the build: troskav.js
// (one thread) or, where it is cross-origin isolated, troskav-mt.js (threads).
'use strict';
let waiting = false;
const build = new URL(self.location.href).searchParams.get('build') || 'troskav.js';
self.Module = {
  // The threaded build starts its threads from this script's build.
  mainScriptUrlOrBlob: build,
  print: (line) => postMessage({ line }),
  printErr: (line) => postMessage({ error: line }),
  // Once main() waits for its first line, an exit is the engine's own (the
  // one before is the runtime's, when main first yields): tell the page,
  // which starts a new worker.
  postRun: [
    () => {
      waiting = true;
    },
  ],
  quit: (code, toThrow) => {
    if (!waiting) throw toThrow;
    postMessage({ exit: code });
    self.close();
    throw 'unwind';
  },
  onAbort: (reason) => postMessage({ exit: 'abort', reason: String(reason) }),
};
onmessage = (event) => self.Module.troskavInput.send(event.data + '\n');
importScripts(build);
