// SPDX-License-Identifier: GPL-3.0-or-later
// The names of common openings, from the page's own small table: the
// longest line of the table that the game's first moves follow names it.

const table = [
  ['e4', "King's Pawn Opening"],
  ['e4 e5', 'Open Game'],
  ['e4 e5 Nf3', "King's Knight Opening"],
  ['e4 e5 Nf3 Nc6', "King's Knight Opening: Normal Variation"],
  ['e4 e5 Nf3 Nc6 Bb5', 'Ruy Lopez'],
  ['e4 e5 Nf3 Nc6 Bb5 a6', 'Ruy Lopez: Morphy Defence'],
  ['e4 e5 Nf3 Nc6 Bb5 Nf6', 'Ruy Lopez: Berlin Defence'],
  ['e4 e5 Nf3 Nc6 Bc4', 'Italian Game'],
  ['e4 e5 Nf3 Nc6 Bc4 Bc5', 'Italian Game: Giuoco Piano'],
  ['e4 e5 Nf3 Nc6 Bc4 Nf6', 'Italian Game: Two Knights Defence'],
  ['e4 e5 Nf3 Nc6 Bc4 Bc5 b4', 'Italian Game: Evans Gambit'],
  ['e4 e5 Nf3 Nc6 d4', 'Scotch Game'],
  ['e4 e5 Nf3 Nc6 Nc3 Nf6', 'Four Knights Game'],
  ['e4 e5 Nf3 Nf6', 'Petrov Defence'],
  ['e4 e5 Nf3 d6', 'Philidor Defence'],
  ['e4 e5 f4', "King's Gambit"],
  ['e4 e5 Nc3', 'Vienna Game'],
  ['e4 e5 Qh5', "Wayward Queen Attack"],
  ['e4 c5', 'Sicilian Defence'],
  ['e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6', 'Sicilian Defence: Najdorf Variation'],
  ['e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 g6', 'Sicilian Defence: Dragon Variation'],
  ['e4 c5 Nf3 Nc6', 'Sicilian Defence: Old Sicilian'],
  ['e4 c5 Nf3 e6', 'Sicilian Defence: French Variation'],
  ['e4 c5 c3', 'Sicilian Defence: Alapin Variation'],
  ['e4 e6', 'French Defence'],
  ['e4 e6 d4 d5 Nc3 Bb4', 'French Defence: Winawer Variation'],
  ['e4 e6 d4 d5 e5', 'French Defence: Advance Variation'],
  ['e4 c6', 'Caro-Kann Defence'],
  ['e4 d5', 'Scandinavian Defence'],
  ['e4 d6', 'Pirc Defence'],
  ['e4 g6', 'Modern Defence'],
  ['e4 Nf6', 'Alekhine Defence'],
  ['d4', "Queen's Pawn Opening"],
  ['d4 d5', "Queen's Pawn Game"],
  ['d4 d5 c4', "Queen's Gambit"],
  ['d4 d5 c4 e6', "Queen's Gambit Declined"],
  ['d4 d5 c4 c6', 'Slav Defence'],
  ['d4 d5 c4 dxc4', "Queen's Gambit Accepted"],
  ['d4 d5 Bf4', 'London System'],
  ['d4 Nf6', 'Indian Defence'],
  ['d4 Nf6 c4 g6', "King's Indian Defence"],
  ['d4 Nf6 c4 g6 Nc3 d5', 'Grünfeld Defence'],
  ['d4 Nf6 c4 e6 Nc3 Bb4', 'Nimzo-Indian Defence'],
  ['d4 Nf6 c4 e6 Nf3 b6', "Queen's Indian Defence"],
  ['d4 Nf6 c4 c5', 'Benoni Defence'],
  ['d4 f5', 'Dutch Defence'],
  ['c4', 'English Opening'],
  ['Nf3', 'Réti Opening'],
  ['g3', "King's Fianchetto Opening"],
  ['b3', 'Nimzo-Larsen Attack'],
  ['f4', "Bird's Opening"],
];
const names = new Map(table);
const startPlacement = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR';

// The opening of the moves that lead to `node` (a node of a move tree whose
// root is the start position), or '' when the table does not know it.
export function openingName(node) {
  const sans = [];
  let n = node;
  for (; n && n.parent; n = n.parent) sans.push(n.san.replace(/[+#]$/, ''));
  if (!n || !n.fen || !n.fen.startsWith(`${startPlacement} w`)) return '';
  sans.reverse();
  for (let k = Math.min(sans.length, 12); k > 0; --k) {
    const name = names.get(sans.slice(0, k).join(' '));
    if (name) return name;
  }
  return '';
}
