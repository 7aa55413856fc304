// SPDX-License-Identifier: GPL-3.0-or-later
// Input of the threaded browser build: the worker script hands the page's
// text to Module.troskavInput.send, which copies it into the engine's memory
// for the command loop (src/platform/wasm/threaded.cpp). Text sent before the
// runtime is up waits for it.
Module['troskavInput'] = (function () {
  const early = [];
  let ready = false;
  function deliver(text) {
    const length = lengthBytesUTF8(text);
    const buffer = _malloc(length + 1);
    stringToUTF8(text, buffer, length + 1);
    _troskavInput(buffer, length);
    _free(buffer);
  }
  Module['onRuntimeInitialized'] = function () {
    ready = true;
    for (const text of early.splice(0)) deliver(text);
  };
  return {
    send(text) {
      if (ready) deliver(text);
      else early.push(text);
    },
  };
})();
