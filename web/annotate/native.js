// SPDX-License-Identifier: GPL-3.0-or-later
// The native engine as a child process, in the form the page's engine
// wrapper (../src/engine.js) takes: it posts lines to the process's input
// and hands back each line of its output, and says when the process ends.
import { spawn } from 'node:child_process';

export function nativeConnection(command) {
  return (threads, handlers) => {
    const child = spawn(command, [], { stdio: ['pipe', 'pipe', 'pipe'] });
    let rest = '';
    let ended = false;
    const end = (why) => {
      if (ended) return;
      ended = true;
      handlers.exit(why);
    };
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (chunk) => {
      const parts = (rest + chunk).split('\n');
      rest = parts.pop();
      for (const p of parts) handlers.line(p.replace(/\r$/, ''));
    });
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (chunk) => {
      for (const l of chunk.split('\n')) if (l) handlers.error(l);
    });
    child.on('error', (e) => end(e.message));
    child.on('exit', (code, signal) => end(signal ? `signal ${signal}` : `exit code ${code}`));
    // A write to a process that has just ended fails: the exit says why.
    child.stdin.on('error', () => {});
    return {
      post: (line) => {
        if (!ended) child.stdin.write(`${line}\n`);
      },
      terminate: () => {
        ended = true;
        child.kill('SIGKILL');
      },
    };
  };
}
