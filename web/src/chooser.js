// SPDX-License-Identifier: GPL-3.0-or-later
// The games of a pasted PGN text as the review's chooser lists them: each
// game's tags, found without reading its moves. The text may hold a
// megabyte of games and is looked at again whenever the person pauses in
// typing, so this looks at lines only: tag lines, blank lines (a blank line
// after the moves ends a game, as for the PGN reader, pgn.js), comments
// that span lines (a blank line in one ends nothing), and the results
// written among the moves (the last one counts, as for the reader). The
// reader then reads the one game chosen.

const tag = /^\s*\[([A-Za-z0-9][A-Za-z0-9_+#=:-]*)\s+"((?:[^"\\]|\\"|\\\\)*)"\]/;
const blank = (line) => /^\s*$/.test(line);
const results = /1-0|0-1|1\/2-1\/2/g;

// [{ headers }] for each game of `text`, in the reader's order.
export function gamesOf(text) {
  const games = [];
  let game = null,
    state = 'before';
  const end = () => {
    if (game && (game.moves || Object.keys(game.headers).length)) games.push({ headers: game.headers });
    game = null;
    state = 'before';
  };
  for (let line of String(text || '')
    .replace(/^\uFEFF/, '')
    .split('\n')) {
    if (line.endsWith('\r')) line = line.slice(0, -1);
    if (state === 'comment') {
      const close = line.indexOf('}');
      if (close < 0) continue;
      line = line.slice(close + 1);
      state = 'moves';
    } else if (line.startsWith('%')) {
      continue;
    } else if (state === 'moves' && blank(line)) {
      end();
      continue;
    }
    if (state === 'before') {
      if (blank(line)) continue;
      game = { headers: {}, moves: false };
      state = 'tags';
    }
    if (state === 'tags') {
      for (let m; (m = tag.exec(line)); line = line.slice(m[0].length))
        game.headers[m[1]] = m[2].replace(/\\"/g, '"').replace(/\\\\/g, '\\');
      if (blank(line)) continue;
      state = 'moves';
    }
    // A line of moves: what stays outside its comments, and whether a
    // comment runs on to the next line.
    const outside = line.replace(/;.*$|\{[^}]*\}/g, ' ');
    const open = outside.indexOf('{');
    const moves = open < 0 ? outside : outside.slice(0, open);
    if (open >= 0) state = 'comment';
    if (/[a-h][1-8]|[O0o]-[O0o]|--|Z0/.test(moves)) game.moves = true;
    const written = moves.match(results);
    if (written) game.headers.Result = written[written.length - 1];
  }
  end();
  return games;
}
