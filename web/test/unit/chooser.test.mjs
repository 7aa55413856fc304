// SPDX-License-Identifier: GPL-3.0-or-later
// The review's chooser lists the games of a text from their tags alone; it
// must find the same games, in the same order and with the same tags, as
// the PGN reader that then reads the one chosen.
import test from 'node:test';
import assert from 'node:assert/strict';
import { gamesOf } from '../../src/chooser.js';
import { importPgn } from '../../src/pgn.js';

test('the chooser finds the games and tags the PGN reader finds', () => {
  const cases = {
    'one game without tags': '1. e4 e5 2. Nf3 *',
    'a game without tags, then one with tags': '1. e4 e5 1-0\n\n[White "A"]\n[Black "B"]\n\n1. d4 d5 *',
    'tags right after a result, and a result without its tag':
      '[Round "1"]\n\n1. e4 e5 1-0\n[Round "2"]\n1. d4 *\n[Round "3"]\n\n1. c4 0-1',
    'a blank line inside a comment ends no game':
      '[Round "1"]\n\n1. e4 { a remark\n\ngoes on } e5 *\n\n[Round "2"]\n\n1. d4 *',
    'a byte-order mark and Windows line ends':
      '\uFEFF[Round "1"]\r\n\r\n1. e4 *\r\n\r\n[Round "2"]\r\n\r\n1. d4 1/2-1/2\r\n',
    'brackets and tags inside comments are no tags':
      '[Round "1"]\n\n1. e4 { [%clk 0:01:00]\n[Round "x"] } e5 ; [Round "y"]\n2. Nf3 *\n\n[Round "2"]\n\n1. d4 *',
    "a comment between two games' tags does not split them": '[Round "1"]\n{ a remark }\n[White "A"]\n\n1. e4 *',
    'escaped quotes and a % line':
      '[Event "The \\"Big\\" Open"]\n% programs only [Round "z"]\n\n1. e4 *\n\n[Event "Next"]\n\n1. d4 *',
    'tags alone, no moves': '[Event "Only tags"]\n[Result "*"]',
    'a result alone is no game': '[Round "1"]\n\n1. e4 *\n\n*',
  };
  for (const [name, text] of Object.entries(cases)) {
    const read = importPgn(text).games.map((g) => g.headers);
    assert.deepEqual(
      gamesOf(text).map((g) => g.headers),
      read,
      name
    );
  }
});
