// SPDX-License-Identifier: GPL-3.0-or-later
// An engine that fails as engines do, for the annotator's tests: it runs
// the real engine (argv[2]) and counts its own starts in the file argv[3].
// The first one hangs at its fourth search (it takes the "go" and never
// answers); the second ends at its second search; later ones pass every
// line through.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import readline from 'node:readline';

const [engine, state] = process.argv.slice(2);
const start = fs.existsSync(state) ? Number(fs.readFileSync(state, 'utf8')) + 1 : 1;
fs.writeFileSync(state, String(start));
const child = spawn(engine, [], { stdio: ['pipe', 'inherit', 'inherit'] });
let searches = 0;
readline.createInterface({ input: process.stdin }).on('line', (line) => {
  if (line.startsWith('go')) {
    searches += 1;
    if (start === 1 && searches === 4) return; // hangs: the answer never comes
    if (start === 2 && searches === 2) process.exit(3); // ends in the middle of a game
  }
  child.stdin.write(`${line}\n`);
});
child.on('exit', (code) => process.exit(code ?? 1));
