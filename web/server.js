// SPDX-License-Identifier: GPL-3.0-or-later
// Serves the built page (dist/) on PORT (default 8080). Every answer carries
// the headers that make the page cross-origin isolated, which the browser
// requires before it lets the engine use threads (shared memory); the tests
// also serve it without them (createServer({ isolated: false })).
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const root = path.join(__dirname, 'dist');
const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.json': 'application/json',
};

function createServer({ isolated = true } = {}) {
  return http.createServer((request, response) => {
    const headers = { 'Cache-Control': 'no-cache' };
    if (isolated) {
      headers['Cross-Origin-Opener-Policy'] = 'same-origin';
      headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
      headers['Cross-Origin-Resource-Policy'] = 'same-origin';
    }
    let name = null;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      // not a path at all
    }
    if (name && name.endsWith('/')) name += 'index.html';
    const file = name && !name.includes('\0') ? path.join(root, path.normalize(name)) : '';
    if (!file.startsWith(root + path.sep) || (request.method !== 'GET' && request.method !== 'HEAD')) {
      response.writeHead(404, headers);
      response.end('not found');
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404, headers);
        response.end('not found');
        return;
      }
      headers['Content-Type'] = types[path.extname(file)] || 'application/octet-stream';
      response.writeHead(200, headers);
      response.end(request.method === 'HEAD' ? undefined : data);
    });
  });
}

if (require.main === module) {
  const port = Number(process.env.PORT || 8080);
  createServer().listen(port, () => console.log(`TROSKAV page at http://localhost:${port}/`));
}
module.exports = { createServer };
