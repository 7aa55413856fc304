// SPDX-License-Identifier: GPL-3.0-or-later
// Serves the built page (dist/) on PORT (default 8080), on 127.0.0.1 unless
// HOST names another address (HOST=0.0.0.0 for the local network). Every
// answer carries the headers that make the page cross-origin isolated, which
// the browser requires before it lets the engine use threads (shared
// memory); the tests also serve it without them (createServer({ isolated:
// false })). Files are streamed, never read whole, so that memory stays flat
// however many requests arrive at once; each answer has its length and an
// ETag (a repeated load gets 304), and the build's .br and .gz copies of
// the large files go to browsers that accept them.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.json': 'application/json',
  '.map': 'application/json',
  '.txt': 'text/plain; charset=utf-8',
};
const encodings = [
  ['br', '.br'],
  ['gzip', '.gz'],
];

// The file a request names below `root`, or null for a path outside it.
function fileOf(root, url) {
  let name;
  try {
    name = decodeURIComponent(new URL(url, 'http://localhost').pathname);
  } catch {
    return null;
  }
  if (name.includes('\0')) return null;
  if (name.endsWith('/')) name += 'index.html';
  const file = path.join(root, path.normalize(name));
  return file.startsWith(root + path.sep) ? file : null;
}

function accepts(request, encoding) {
  const header = String(request.headers['accept-encoding'] || '');
  return header.split(',').some((part) => {
    const [name, ...params] = part.trim().split(';');
    const q = params.find((p) => p.trim().startsWith('q='));
    return name.trim() === encoding && (!q || Number(q.trim().slice(2)) > 0);
  });
}

function createServer({ isolated = true, root = path.join(__dirname, 'dist') } = {}) {
  return http.createServer((request, response) => {
    const headers = { 'Cache-Control': 'no-cache', 'X-Content-Type-Options': 'nosniff' };
    if (isolated) {
      headers['Cross-Origin-Opener-Policy'] = 'same-origin';
      headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
      headers['Cross-Origin-Resource-Policy'] = 'same-origin';
    }
    const fail = (status, text, extra = {}) => {
      response.writeHead(status, {
        ...headers,
        'Content-Type': 'text/plain; charset=utf-8',
        'Content-Length': Buffer.byteLength(text),
        ...extra,
      });
      response.end(request.method === 'HEAD' ? undefined : text);
    };
    if (request.method !== 'GET' && request.method !== 'HEAD')
      return fail(405, 'method not allowed', { Allow: 'GET, HEAD' });
    const file = fileOf(root, request.url);
    if (!file || /\.(br|gz)$/.test(file)) return fail(404, 'not found');
    fs.stat(file, (error, stat) => {
      if (error || !stat.isFile()) return fail(404, 'not found');
      headers['Content-Type'] = types[path.extname(file)] || 'application/octet-stream';
      headers.Vary = 'Accept-Encoding';
      // A compressed copy when the build left one and the browser takes it.
      const tryEncoding = (k) => {
        if (k === encodings.length) return send(file, stat, null);
        const [encoding, suffix] = encodings[k];
        if (!accepts(request, encoding)) return tryEncoding(k + 1);
        fs.stat(file + suffix, (e, s) =>
          e || !s.isFile() || s.mtimeMs < stat.mtimeMs ? tryEncoding(k + 1) : send(file + suffix, s, encoding)
        );
      };
      tryEncoding(0);
    });

    function send(name, stat, encoding) {
      const etag = `"${stat.size.toString(36)}-${Math.floor(stat.mtimeMs).toString(36)}${encoding ? `-${encoding}` : ''}"`;
      headers.ETag = etag;
      if (encoding) headers['Content-Encoding'] = encoding;
      const match = String(request.headers['if-none-match'] || '')
        .split(',')
        .map((t) => t.trim().replace(/^W\//, ''));
      if (match.includes(etag)) {
        response.writeHead(304, headers);
        return response.end();
      }
      headers['Content-Length'] = stat.size;
      if (request.method === 'HEAD') {
        response.writeHead(200, headers);
        return response.end();
      }
      // Small chunks: a thousand slow readers hold a thousand chunks.
      const stream = fs.createReadStream(name, { highWaterMark: 16 * 1024 });
      stream.on('open', () => {
        response.writeHead(200, headers);
        stream.pipe(response);
      });
      stream.on('error', () => {
        if (!response.headersSent) fail(404, 'not found');
        else response.destroy();
      });
      response.on('close', () => stream.destroy());
    }
  });
}

if (require.main === module) {
  const port = Number(process.env.PORT || 8080);
  const host = process.env.HOST || '127.0.0.1';
  const server = createServer();
  server.listen(port, host, () => {
    const { address, port: bound } = server.address();
    const shown = address.includes(':') ? `[${address}]` : address;
    console.log(
      `TROSKAV page at http://${address === '0.0.0.0' || address === '::' ? 'localhost' : shown}:${bound}/ (listening on ${address})`
    );
  });
}
module.exports = { createServer };
