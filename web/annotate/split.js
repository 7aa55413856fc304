// SPDX-License-Identifier: GPL-3.0-or-later
// Cuts a stream of PGN text into the raw text of each game, without reading
// the moves: a game ends where a tag line follows its moves (outside a
// comment). Only one game's text is held at a time, so a file of any size
// passes in flat memory, and what cannot be read later is still at hand
// to be copied through as it was.

// Yields { text, number, line, end } for each game of `chunks` (an async
// iterable of strings): its text with the line ends it had (and the blank
// lines after it), its number from 1, the line it starts on, and the
// offset in characters just past it (a leading byte-order mark not
// counted).
export async function* splitGames(chunks) {
  let lines = []; // the current game's lines
  let start = 1; // the line the current game starts on
  let lineNo = 0;
  let moved = false; // the current game has text beyond its tags
  let inComment = false;
  let number = 0;
  let rest = '';
  let first = true;
  let consumed = 0;
  const take = function* (line) {
    lineNo += 1;
    const bare = line.replace(/\r?\n$/, '');
    const trimmed = bare.trimStart();
    if (!inComment && trimmed.startsWith('[') && moved) {
      number += 1;
      yield { text: lines.join(''), number, line: start, end: consumed };
      lines = [];
      moved = false;
      start = lineNo;
    }
    consumed += line.length;
    if (!lines.length && !trimmed) {
      // blank lines between games belong to none
      start = lineNo + 1;
      return;
    }
    lines.push(line);
    if (inComment || !trimmed.startsWith('[')) {
      if (trimmed && !trimmed.startsWith('%')) moved = true;
      // Braces open and close comments; a ';' comment runs to the line's end.
      for (let i = 0; i < bare.length; ++i) {
        const c = bare[i];
        if (inComment) {
          if (c === '}') inComment = false;
        } else if (c === '{') inComment = true;
        else if (c === ';') break;
      }
    }
  };
  for await (const chunk of chunks) {
    let text = rest + chunk;
    if (first && text.length) {
      text = text.replace(/^\uFEFF/, '');
      first = false;
    }
    let from = 0;
    for (let end = text.indexOf('\n', from); end >= 0; end = text.indexOf('\n', from)) {
      yield* take(text.slice(from, end + 1));
      from = end + 1;
    }
    rest = text.slice(from);
  }
  if (rest) yield* take(rest.endsWith('\n') ? rest : `${rest}\n`);
  if (lines.length) {
    number += 1;
    yield { text: lines.join(''), number, line: start, end: consumed };
  }
}
