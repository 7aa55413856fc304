// SPDX-License-Identifier: GPL-3.0-or-later
// The page's server on localhost: paths outside the page are refused,
// other methods get 405 with Allow, answers carry nosniff, a length and an
// ETag (a repeated request gets 304), .wasm and .js go compressed to a
// browser that accepts it, and memory stays flat under 1000 concurrent
// requests for the engine's wasm. It serves a folder of its own (a copy of
// the built page's wasm when there is one, otherwise a file of the same size).
'use strict';
const http = require('http');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { fork } = require('child_process');
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');

// One request with the raw path as written: { status, headers, body }.
function request(port, pathText, { method = 'GET', headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const r = http.request({ host: '127.0.0.1', port, path: pathText, method, headers, agent: false }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    r.on('error', reject);
    r.end();
  });
}

let root, wasm, child, port;
// The server in a process of its own, so that its memory can be read.
const memory = () => {
  const status = fs.readFileSync(`/proc/${child.pid}/status`, 'utf8');
  return Number(/VmRSS:\s+(\d+)/.exec(status)[1]) / 1024;
};
before(async () => {
  root = fs.mkdtempSync(path.join(os.tmpdir(), 'troskav-server-'));
  const built = path.join(__dirname, '..', 'dist', 'troskav.wasm');
  wasm = fs.existsSync(built) ? fs.readFileSync(built) : Buffer.alloc(2200000, 7);
  fs.writeFileSync(path.join(root, 'troskav.wasm'), wasm);
  fs.writeFileSync(path.join(root, 'troskav.wasm.br'), zlib.brotliCompressSync(wasm));
  fs.writeFileSync(path.join(root, 'troskav.wasm.gz'), zlib.gzipSync(wasm));
  fs.writeFileSync(path.join(root, 'index.html'), '<!doctype html><title>x</title>');
  fs.writeFileSync(path.join(os.tmpdir(), 'troskav-secret.txt'), 'secret');
  child = fork(path.join(__dirname, 'serve-folder.js'), [root], {
    stdio: ['ignore', 'inherit', 'inherit', 'ipc'],
  });
  port = await new Promise((resolve) => child.on('message', (m) => resolve(m.port)));
});
after(() => {
  child.kill();
  fs.rmSync(root, { recursive: true, force: true });
});

test('paths outside the page are refused', async () => {
  for (const p of [
    '/../troskav-secret.txt',
    '/%2e%2e/troskav-secret.txt',
    '/..%2ftroskav-secret.txt',
    '/%00',
    '/%zz',
    `/${'../'.repeat(8)}etc/passwd`,
  ]) {
    const r = await request(port, p);
    assert.ok(r.status === 404 && !/secret|root:/.test(r.body.toString()), `${p}: ${r.status}`);
  }
  assert.ok(
    (await request(port, '/troskav.wasm.br')).status === 404,
    'the compressed copies are served only as encodings'
  );
});

test('the server listens on 127.0.0.1 unless HOST says otherwise', async () => {
  const started = fork(path.join(__dirname, '..', 'server.js'), [], {
    env: { ...process.env, PORT: '0', HOST: '' },
    stdio: ['ignore', 'pipe', 'inherit', 'ipc'],
  });
  try {
    const line = await new Promise((resolve) => started.stdout.once('data', (d) => resolve(String(d))));
    assert.ok(
      /^TROSKAV page at http:\/\/127\.0\.0\.1:\d+\/ \(listening on 127\.0\.0\.1\)/.test(line),
      `it says: ${line}`
    );
    const bound = Number(/:(\d+)\//.exec(line)[1]);
    assert.ok([200, 404].includes((await request(bound, '/')).status), 'it does not answer on 127.0.0.1');
  } finally {
    started.kill();
  }
});

test('other methods get 405 with Allow; every answer says nosniff', async () => {
  for (const method of ['POST', 'PUT', 'DELETE', 'OPTIONS', 'PATCH']) {
    const r = await request(port, '/index.html', { method });
    assert.ok(r.status === 405 && r.headers.allow === 'GET, HEAD', `${method}: ${r.status} ${r.headers.allow}`);
    assert.ok(r.headers['x-content-type-options'] === 'nosniff', `${method}: no nosniff`);
  }
  const r = await request(port, '/');
  assert.ok(r.status === 200 && r.headers['x-content-type-options'] === 'nosniff', `GET /: ${r.status}`);
  assert.ok(r.headers['cross-origin-embedder-policy'] === 'require-corp', 'not cross-origin isolated');
});

test('a file has its length and an ETag; the same ETag gets 304; HEAD sends no body', async () => {
  const r = await request(port, '/troskav.wasm');
  assert.ok(r.status === 200 && r.headers['content-type'] === 'application/wasm', `status ${r.status}`);
  assert.ok(Number(r.headers['content-length']) === wasm.length && r.body.equals(wasm), 'length or body wrong');
  assert.ok(r.headers.etag, 'no ETag');
  const again = await request(port, '/troskav.wasm', { headers: { 'If-None-Match': r.headers.etag } });
  assert.ok(again.status === 304 && again.body.length === 0, `repeat: ${again.status}`);
  const head = await request(port, '/troskav.wasm', { method: 'HEAD' });
  assert.ok(
    head.status === 200 && head.body.length === 0 && Number(head.headers['content-length']) === wasm.length,
    'HEAD'
  );
});

test('the wasm goes compressed to a browser that accepts brotli or gzip', async () => {
  const br = await request(port, '/troskav.wasm', { headers: { 'Accept-Encoding': 'gzip, deflate, br' } });
  assert.ok(br.headers['content-encoding'] === 'br' && zlib.brotliDecompressSync(br.body).equals(wasm), 'brotli');
  assert.ok(Number(br.headers['content-length']) === br.body.length && br.body.length < wasm.length, 'brotli length');
  const gz = await request(port, '/troskav.wasm', { headers: { 'Accept-Encoding': 'gzip' } });
  assert.ok(gz.headers['content-encoding'] === 'gzip' && zlib.gunzipSync(gz.body).equals(wasm), 'gzip');
  assert.ok(gz.headers.etag !== br.headers.etag, 'the encodings share an ETag');
  const refused = await request(port, '/troskav.wasm', { headers: { 'Accept-Encoding': 'br;q=0, gzip;q=0' } });
  assert.ok(!refused.headers['content-encoding'] && refused.body.equals(wasm), 'q=0 was not respected');
});

test('memory stays flat under 1000 concurrent requests for the wasm', async () => {
  const before = memory();
  const agent = new http.Agent({ maxSockets: 1000 });
  let bytes = 0;
  const one = () =>
    new Promise((resolve, reject) => {
      http
        .get({ host: '127.0.0.1', port, path: '/troskav.wasm', agent }, (res) => {
          // A slow reader: each answer waits a little before it is read.
          res.pause();
          setTimeout(() => {
            res.on('data', (c) => {
              bytes += c.length;
            });
            res.on('end', resolve);
            res.resume();
          }, 200);
        })
        .on('error', reject);
    });
  let peak = before;
  const sampler = setInterval(() => {
    peak = Math.max(peak, memory());
  }, 20);
  await Promise.all(Array.from({ length: 1000 }, one));
  clearInterval(sampler);
  agent.destroy();
  const grew = peak - before;
  console.log(
    `      server memory: ${before.toFixed(0)} MB before, ${peak.toFixed(0)} MB at the peak, ${(bytes / 1e9).toFixed(2)} GB sent`
  );
  assert.ok(bytes === 1000 * wasm.length, `sent ${bytes} bytes`);
  // Reading the file whole for every request would hold 1000 × 2.2 MB.
  assert.ok(grew < 200, `memory grew by ${grew.toFixed(0)} MB`);
});
