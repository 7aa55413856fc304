// SPDX-License-Identifier: GPL-3.0-or-later
// Input of the browser build: the worker script hands the page's text to
// Module.troskavInput.send, and the engine's reads take it from here
// (src/platform/wasm/fibers.cpp).
Module['troskavInput'] = (function () {
  const channel = new MessageChannel();
  let turnDone = null;
  channel.port1.onmessage = function () {
    const done = turnDone;
    turnDone = null;
    if (done) done();
  };
  const encoder = new TextEncoder();
  return {
    chunks: [],
    ended: false,
    wake: null,
    send(text) {
      this.chunks.push(encoder.encode(text));
      this.poke();
    },
    close() {
      this.ended = true;
      this.poke();
    },
    poke() {
      const wake = this.wake;
      this.wake = null;
      if (wake) wake();
    },
    // One turn of the event loop, without the delay a timer would add.
    turn() {
      return new Promise(function (resolve) {
        turnDone = resolve;
        channel.port2.postMessage(0);
      });
    },
  };
})();
