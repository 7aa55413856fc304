// SPDX-License-Identifier: GPL-3.0-or-later
// The header's engine menu (⚙) and the engine log at the foot of the page:
// the table's size, the threads (more than one only where the page is
// cross-origin isolated; otherwise the menu says why not), the engine's
// name, and the last lines sent to the engine and received from it.
import { $ } from './dom.js';

export class EngineMenu {
  // `threads`: threadSupport() of engine.js; `onThreads(n)` and `onHash(mb)`
  // are called with the person's choice.
  constructor({ threads, onThreads, onHash }) {
    this.logLines = [];
    this.threadText = 'one thread';
    $('log-box').addEventListener('toggle', () => {
      $('log').textContent = this.logLines.join('\n');
    });
    const select = $('threads');
    const most = Math.max(1, Math.min(navigator.hardwareConcurrency || 1, 16));
    for (let n = 1; n <= most; n *= 2) select.add(new Option(String(n), String(n)));
    if (!threads.ok) {
      select.disabled = true;
      select.title = threads.why;
      $('threads-note').textContent = `(${threads.why})`;
    }
    select.addEventListener('change', () => {
      const n = Number(select.value);
      this.threadText = n > 1 ? `${n} threads` : 'one thread';
      onThreads(n);
    });
    $('hash').addEventListener('change', () => onHash($('hash').value));
  }

  // A line sent to the engine or received from it (`fromEngine`).
  log(text, fromEngine) {
    this.logLines.push((fromEngine ? '< ' : '> ') + text);
    if (this.logLines.length > 400) this.logLines.splice(0, this.logLines.length - 400);
    if ($('log-box').open) $('log').textContent = this.logLines.join('\n');
  }

  // The engine's name and the threads it runs on.
  showEngine(name) {
    $('engine-state').textContent = `${name || 'TROSKAV'} · ${this.threadText}`;
  }
}
