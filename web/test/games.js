// SPDX-License-Identifier: GPL-3.0-or-later
// Games the browser tests review.
'use strict';

const shortGame = '1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0';
// Morphy against the Duke of Brunswick and Count Isouard, Paris 1858.
const operaGame = `[Event "Paris"]
[Site "Paris FRA"]
[Date "1858.??.??"]
[White "Paul Morphy"]
[Black "Duke Karl / Count Isouard"]
[Result "1-0"]

1. e4 e5 2. Nf3 d6 3. d4 Bg4 4. dxe5 Bxf3 5. Qxf3 dxe5 6. Bc4 Nf6 7. Qb3 Qe7
8. Nc3 c6 9. Bg5 b5 10. Nxb5 cxb5 11. Bxb5+ Nbd7 12. O-O-O Rd8 13. Rxd7 Rxd7
14. Rd1 Qe6 15. Bxd7+ Nxd7 16. Qb8+ Nxb8 17. Rd8# 1-0`;
// An export as lichess writes it: clocks and evaluations in comments, two
// comments in a row, a comment before a variation.
const lichessGame = `[Event "Rated Bullet game"]
[Site "https://lichess.org/aBcDeFgH"]
[White "first"]
[Black "second"]
[Result "1-0"]
[Variant "Standard"]

1. e4 { [%eval 0.3] [%clk 0:01:00] } 1... e5 { [%clk 0:01:00] } 2. Nf3 { [%clk 0:00:59] } { A second comment } 2... d6?! { Inaccuracy. Nc6 was best. } { [%clk 0:00:59] } (2... Nc6 3. Bb5 a6) 3. d4 $1 exd4 4. Nxd4 1-0`;

module.exports = { shortGame, operaGame, lichessGame };
