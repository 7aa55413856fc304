// SPDX-License-Identifier: GPL-3.0-or-later
// The page's server on a folder and a free port of localhost, for the server
// test: tells its parent the port.
'use strict';
const { createServer } = require('../server.js');

const server = createServer({ root: process.argv[2] });
server.listen(0, '127.0.0.1', () => process.send({ port: server.address().port }));
