// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/tables.h"

#include <algorithm>

namespace tables {

namespace {

// The key generator: a 64-bit linear congruential generator started at 1;
// each key takes 16 bits from each of four steps.
struct KeyGenerator {
    u64 state = 1;
    constexpr u64 next() {
        u64 result = 0;
        for (int i = 0; i < 4; ++i) {
            state = state * 0x79A51220A173D66DULL + 1234567891ULL;
            // Bits 32 to 47 of the state are used, and the first of the four steps ends up in the
            // top 16 bits. The state carries on between calls, so each key depends on how many
            // were drawn before it.
            result = (result << 16) | ((state >> 32) & 0xffff);
        }
        return result;
    }
};

// First layout number of rotated line x (0..14).
constexpr int lineStart(int x) { return x <= 7 ? x * (x + 1) / 2 : 64 - (15 - x) * (16 - x) / 2; }
constexpr int lineLength(int x) { return std::min(x, 14 - x) + 1; }

constexpr int distance(int x, int y) { return x > y ? x - y : y - x; }

// The larger of the file and rank distances, which is the number of king moves between the squares
// on an empty board.
constexpr int kingDistance(int a, int b) {
    return std::max(distance(fileOf(a), fileOf(b)), distance(rankOf(a), rankOf(b)));
}

constexpr bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

// Coordinates off the board give an empty set, so callers can add steps freely without squares
// wrapping round to the other edge.
constexpr Bitboard bitAt(int file, int rank) { return onBoard(file, rank) ? bit(rank * 8 + file) : 0; }

// Squares reached from s stepping (df, dr) until the edge, s excluded.
constexpr Bitboard ray(int s, int df, int dr) {
    Bitboard b = 0;
    for (int f = fileOf(s) + df, r = rankOf(s) + dr; onBoard(f, r); f += df, r += dr) b |= bit(r * 8 + f);
    return b;
}

// Line code shared by two distinct squares, or NoLine.
constexpr int lineBetween(int a, int b) {
    if (a == b) return NoLine;
    int df = fileOf(b) - fileOf(a), dr = rankOf(b) - rankOf(a);
    if (dr == 0) return LineRank;
    if (df == 0) return LineFile;
    if (dr == df) return LineA1H8;
    if (dr == -df) return LineA8H1;
    return NoLine;
}

// Renumbers the squares so that each file or diagonal occupies consecutive bits in its own rotated
// layout. Each index array is a permutation of 0..63, which the file and diagonal attack builders
// rely on when they invert it.
constexpr void buildIndexes(Geometry& t) {
    for (int s = 0; s < 64; ++s) {
        int f = fileOf(s), r = rankOf(s);
        // Files become rows, read from rank 8 down: a8 is 0 and a1 is 7.
        t.indexL90[s] = u8(8 * f + 7 - r);
        int d = f + r;
        // d is constant along a diagonal parallel to a8-h1, and max(0, d - 7) is the file of its
        // leftmost square. For e4, d = 7, so the index is 28 + 4 - 0 = 32.
        t.indexA8H1[s] = u8(lineStart(d) + f - std::max(0, d - 7));
        int e = 7 - f + r;
        // e is constant along a diagonal parallel to a1-h8. For e4, e = 6: the line starts at 21
        // and its leftmost square is on file 1 (b1), giving 21 + 4 - 1 = 24.
        t.indexA1H8[s] = u8(lineStart(e) + f - std::max(0, 7 - e));
    }
    for (int i = 0; i < 8; ++i) {
        t.rankMask[i] = Rank1 << (8 * i);
        t.fileMask[i] = FileA << i;
    }
}

// Each shift brings position 1 of the square's line down to bit 0. Position 0 is left out because
// an edge square cannot hide anything behind it, and this matches the six-bit state k that indexes
// sliderAttacks. For e4 the rank shift is 25, the number of b4.
constexpr void buildShifts(Geometry& t) {
    for (int s = 0; s < 64; ++s) {
        int f = fileOf(s), r = rankOf(s);
        t.shiftRank[s] = u32(8 * r + 1);
        t.shiftL90[s] = u32(8 * f + 1);
        // The one-square diagonals at a8 and h8 would shift by 64, which the
        // language leaves undefined; their entries are empty for every state,
        // so any shift gives the same result.
        t.shiftA8H1[s] = u32(std::min(lineStart(f + r) + 1, 63));
        t.shiftA1H8[s] = u32(std::min(lineStart(7 - f + r) + 1, 63));
    }
}

// Needs the rotated indexes, as it makes the set and clear masks of a square in the normal layout
// and in all three rotated ones.
constexpr void buildSingleBits(Geometry& t) {
    for (int s = 0; s < 64; ++s) {
        t.setMask[s] = bit(s);
        t.clearMask[s] = ~t.setMask[s];
        t.setMaskL90[s] = bit(t.indexL90[s]);
        t.clearMaskL90[s] = ~t.setMaskL90[s];
        t.setMaskA8H1[s] = bit(t.indexA8H1[s]);
        t.clearMaskA8H1[s] = ~t.setMaskA8H1[s];
        t.setMaskA1H8[s] = bit(t.indexA1H8[s]);
        t.clearMaskA1H8[s] = ~t.setMaskA1H8[s];
    }
}

constexpr void buildLeapers(Geometry& t) {
    constexpr int knightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (int s = 0; s < 64; ++s) {
        int f = fileOf(s), r = rankOf(s);
        t.knightAttacks[s] = 0;
        // Steps are taken in file and rank rather than in square numbers, so a knight on h1 cannot
        // land on the a-file.
        for (auto& st : knightSteps) t.knightAttacks[s] |= bitAt(f + st[0], r + st[1]);
        t.kingAttacks[s] = 0;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr)
                if (df || dr) t.kingAttacks[s] |= bitAt(f + df, r + dr);
    }
}

constexpr void buildPawnAttacks(Geometry& t) {
    for (int s = 0; s < 64; ++s) {
        int f = fileOf(s), r = rankOf(s);
        // From a4 only b5 results, since bitAt gives nothing for file -1.
        t.pawnAttacksWhite[s] = r == 7 ? 0 : bitAt(f - 1, r + 1) | bitAt(f + 1, r + 1);
        t.pawnAttacksBlack[s] = r == 0 ? 0 : bitAt(f - 1, r - 1) | bitAt(f + 1, r - 1);
    }
}

constexpr void buildFileMasks(Geometry& t) {
    for (int i = 0; i < 8; ++i) {
        // The a- and h-files have one neighbour each; the tests also keep the index inside
        // fileMask.
        t.adjacentFiles[i] = (i > 0 ? t.fileMask[i - 1] : 0) | (i < 7 ? t.fileMask[i + 1] : 0);
        t.ranksAbove[i] = 0;
        t.ranksBelow[i] = 0;
        // Above and below follow the rank number, not the side to move; ranksAbove[7] and
        // ranksBelow[0] stay empty.
        for (int r = i + 1; r < 8; ++r) t.ranksAbove[i] |= t.rankMask[r];
        for (int r = 0; r < i; ++r) t.ranksBelow[i] |= t.rankMask[r];
        t.notRanksAbove[i] = ~t.ranksAbove[i];
        t.notRanksBelow[i] = ~t.ranksBelow[i];
    }
}

// Attack bits along an 8-square line from position p, with the line's
// occupancy given as bits (bit j = position j blocks).
constexpr u32 walkLine(int p, int length, u32 blockers) {
    // The first blocker in each direction is included, whatever its colour, and p itself is not.
    // With p = 2, length 8 and a blocker at 5, the result is positions 0, 1, 3, 4 and 5, or 0x3B.
    u32 result = 0;
    for (int j = p + 1; j < length; ++j) {
        result |= 1u << j;
        if (blockers & (1u << j)) break;
    }
    for (int j = p - 1; j >= 0; --j) {
        result |= 1u << j;
        if (blockers & (1u << j)) break;
    }
    return result;
}

constexpr void buildRankAttacks(Geometry& t) {
    for (int k = 0; k < 64; ++k)
        for (int p = 0; p < 8; ++p) {
            // k holds the occupancy of positions 1 to 6, so k = 16 is a blocker at position 5. The
            // end positions need no bit because the walk stops there anyway.
            u32 line = walkLine(p, 8, u32(k) << 1);
            for (int r = 0; r < 8; ++r) t.sliderAttacks[LineRank][r * 8 + p][k] = Bitboard(line) << (8 * r);
        }
}

// Reads the file and rank masks, so buildFileMasks must have run. Spans and passed masks leave out
// the pawn's own rank, while adjacentFilesUpTo and adjacentFilesFrom both include it.
constexpr void buildPawnStructureMasks(Geometry& t) {
    for (int s = 0; s < 64; ++s) {
        int f = fileOf(s), r = rankOf(s);
        t.frontSpanWhite[s] = t.fileMask[f] & t.ranksAbove[r];
        t.frontSpanBlack[s] = t.fileMask[f] & t.ranksBelow[r];
        t.passedMaskWhite[s] = (t.fileMask[f] | t.adjacentFiles[f]) & t.ranksAbove[r];
        t.passedMaskBlack[s] = (t.fileMask[f] | t.adjacentFiles[f]) & t.ranksBelow[r];
        t.adjacentFilesUpTo[s] = t.adjacentFiles[f] & ~t.ranksAbove[r];
        t.adjacentFilesFrom[s] = t.adjacentFiles[f] & ~t.ranksBelow[r];
        Bitboard near = 0;
        // Two ranks either way, clamped to the board: for a square on rank 2 this covers ranks 1
        // to 4.
        for (int rr = std::max(0, r - 2); rr <= std::min(7, r + 2); ++rr) near |= t.rankMask[rr];
        t.pawnNeighbourhood[s] = t.adjacentFiles[f] & near;
        t.fileOthers[s] = t.fileMask[f] & ~bit(s);
        // On the a- and b-files s - 2 would fall on the rank below or off the board, so the entry
        // is empty.
        t.squareTwoLeft[s] = f >= 2 ? bit(s - 2) : 0;
        // The two diagonals that lead towards the other half of the board: rightwards from files a
        // to d, leftwards from e to h.
        t.centreDiagonals[s] = f <= 3 ? ray(s, 1, 1) | ray(s, 1, -1) : ray(s, -1, 1) | ray(s, -1, -1);
    }
}

// A file is a row in the L90 layout, so its attacks are looked up in the finished rank table and
// each target is mapped back to its real square. buildRankAttacks must therefore come first. The
// lowest bit of k stands for rank 7, as rows run from rank 8 down.
constexpr void buildFileAttacks(Geometry& t) {
    int squareOfL90[64];
    for (int s = 0; s < 64; ++s) squareOfL90[t.indexL90[s]] = s;
    for (int s = 0; s < 64; ++s)
        for (int k = 0; k < 64; ++k) {
            Bitboard rotated = t.sliderAttacks[LineRank][t.indexL90[s]][k], result = 0;
            while (rotated) result |= bit(squareOfL90[popLowest(rotated)]);
            t.sliderAttacks[LineFile][s][k] = result;
        }
}

// Serves both diagonal directions; only the index permutation differs. n is a square's number in
// the rotated layout.
constexpr void buildDiagonalAttacks(Bitboard (&table)[64][64], const u8 (&index)[64]) {
    int squareOf[64];
    for (int s = 0; s < 64; ++s) squareOf[index[s]] = s;
    for (int n = 0; n < 64; ++n) {
        int x = 0;
        while (lineStart(x) + lineLength(x) <= n) ++x;
        int length = lineLength(x), p = n - lineStart(x);
        for (int k = 0; k < 64; ++k) {
            // Position j of the diagonal reads bit j of 2k.
            u32 line = walkLine(p, length, u32(k) << 1);
            // On a diagonal shorter than 8, the high bits of k belong to other lines. walkLine
            // never reads past length, so all such states give the same entry.
            Bitboard squares = 0;
            for (int j = 0; j < length; ++j)
                if (line & (1u << j)) squares |= bit(squareOf[lineStart(x) + j]);
            table[squareOf[n]][k] = squares;
        }
    }
}

// Marks the king squares h too far from a pawn's promotion square to arrive within the pawn's
// number of moves. For a white pawn on e5 that number is 3: a king on b5 is 3 away and not marked,
// one on a5 is 4 away and marked. The Far sets demand one king move more, so a5 is not in them.
constexpr void buildOutOfSquare(Geometry& t) {
    for (int s = 0; s < 64; ++s) {
        int f = fileOf(s), r = rankOf(s);
        // A pawn on its starting rank saves a move by the double step, so it needs 5 moves, as
        // from the rank ahead.
        int nWhite = r == 1 ? 5 : 7 - r, nBlack = r == 6 ? 5 : r;
        int promoWhite = 56 + f, promoBlack = f;
        t.outOfSquareWhite[s] = t.outOfSquareWhiteFar[s] = 0;
        t.outOfSquareBlack[s] = t.outOfSquareBlackFar[s] = 0;
        for (int h = 0; h < 64; ++h) {
            if (kingDistance(h, promoWhite) > nWhite) t.outOfSquareWhite[s] |= bit(h);
            if (kingDistance(h, promoWhite) > nWhite + 1) t.outOfSquareWhiteFar[s] |= bit(h);
            if (kingDistance(h, promoBlack) > nBlack) t.outOfSquareBlack[s] |= bit(h);
            if (kingDistance(h, promoBlack) > nBlack + 1) t.outOfSquareBlackFar[s] |= bit(h);
        }
    }
}

constexpr void buildEscortZones(Geometry& t) {
    for (int s = 0; s < 64; ++s) {
        int f = fileOf(s), r = rankOf(s);
        // Beside an edge pawn only the neighbouring file counts; other pawns get their own file as
        // well.
        Bitboard files = (f == 0 || f == 7) ? t.adjacentFiles[f] : t.adjacentFiles[f] | t.fileMask[f];
        // A white pawn on e5 gets d7, e7 and f7; one on a6 gets b7 and b8; below the fifth rank
        // the zone is empty. Black's line mirrors this.
        t.escortZoneWhite[s] = r >= 5 ? files & (t.rankMask[6] | t.rankMask[7]) : r == 4 ? files & t.rankMask[6] : 0;
        t.escortZoneBlack[s] = r <= 2 ? files & (t.rankMask[0] | t.rankMask[1]) : r == 3 ? files & t.rankMask[1] : 0;
    }
}

// King steps from k when a piece on c gives check. Both neighbours on the shared line are dropped,
// because a line piece also attacks through the square the king leaves: with the king on e4 and a
// rook on e8, e5 and e3 go. Without a shared line, all king steps stay.
constexpr void buildKingEvasion(Geometry& t) {
    for (int k = 0; k < 64; ++k)
        for (int c = 0; c < 64; ++c) {
            if (k == c) {
                t.kingEvasion[k][c] = 0;
                continue;
            }
            Bitboard m = t.kingAttacks[k];
            int line = lineBetween(k, c);
            if (line != NoLine) {
                // The rows must stay in the order of the line codes' values, and NoLine must not
                // index this array.
                constexpr int step[4][2] = {{1, -1}, {1, 1}, {1, 0}, {0, 1}};  // by line code
                int df = step[line][0], dr = step[line][1];
                m &= ~(bitAt(fileOf(k) + df, rankOf(k) + dr) | bitAt(fileOf(k) - df, rankOf(k) - dr));
                // An adjacent checker stands on one of the dropped squares; it is put back so that
                // the king may capture it. Whether it is defended is not considered here.
                if (t.kingAttacks[k] & bit(c)) m |= bit(c);
            }
            t.kingEvasion[k][c] = m;
        }
}

constexpr void buildFileSides(Geometry& t) {
    for (int f = 0; f < 8; ++f) {
        t.filesLeftOf[f] = t.filesRightOf[f] = 0;
        for (int g = 0; g < f; ++g) t.filesLeftOf[f] |= t.fileMask[g];
        for (int g = f + 1; g < 8; ++g) t.filesRightOf[f] |= t.fileMask[g];
    }
}

// The reach sets are the rays on an empty board. checkBlock[a][b] holds the squares strictly
// between a and b plus b itself, so for a1 and a4 it is a2, a3 and a4; with no shared line it is b
// alone.
constexpr void buildLineGeometry(Geometry& t) {
    for (int a = 0; a < 64; ++a) {
        t.rookReach[a] = ray(a, 1, 0) | ray(a, -1, 0) | ray(a, 0, 1) | ray(a, 0, -1);
        t.bishopReach[a] = ray(a, 1, 1) | ray(a, -1, -1) | ray(a, 1, -1) | ray(a, -1, 1);
        t.notRookReach[a] = ~t.rookReach[a];
        t.notBishopReach[a] = ~t.bishopReach[a];
        for (int b = 0; b < 64; ++b) {
            int line = lineBetween(a, b);
            t.lineKind[a][b] = u8(line);
            Bitboard between = 0;
            if (line != NoLine) {
                // The sign of each difference, -1, 0 or 1, is one step from a towards b. The walk
                // below ends only by reaching b, which is why it needs a shared line.
                int df = (fileOf(b) > fileOf(a)) - (fileOf(b) < fileOf(a));
                int dr = (rankOf(b) > rankOf(a)) - (rankOf(b) < rankOf(a));
                for (int f = fileOf(a) + df, r = rankOf(a) + dr; r * 8 + f != b; f += df, r += dr)
                    between |= bit(r * 8 + f);
            }
            t.checkBlock[a][b] = between | bit(b);
        }
    }
}

// All keys come from one generator, so the order and number of draws fix every value: adding or
// moving a draw changes all the keys after it.
constexpr void drawKeys(Geometry& t) {
    KeyGenerator g;
    t.sideKey = g.next();
    for (int b = 1; b <= 8; b <<= 1) t.castleKey[b] = g.next();
    t.castleKey[0] = 0;
    for (int i = 1; i < 16; ++i)
        if (i & (i - 1)) {
            t.castleKey[i] = 0;
            for (int b = 1; b <= 8; b <<= 1)
                if (i & b) t.castleKey[i] ^= t.castleKey[b];
        }
    // Piece code 0, the empty square, draws keys like any other code, so users must test for an
    // empty square themselves, as keyAfter does.
    for (int p = 0; p < 16; ++p)
        for (int s = 0; s < 64; ++s) t.pieceSquareKey[p][s] = g.next();
    for (int f = 0; f < 8; ++f) t.epFileKey[f] = g.next();
}

// The tables in dependency order, the keys drawn last.
constexpr Geometry build() {
    // Later builders read earlier tables: the file and rank masks feed the pawn masks and escort
    // zones, kingAttacks feeds kingEvasion, and the rank attacks feed the file attacks.
    Geometry t{};
    buildIndexes(t);
    buildShifts(t);
    buildSingleBits(t);
    buildLeapers(t);
    buildPawnAttacks(t);
    buildFileMasks(t);
    buildRankAttacks(t);
    buildPawnStructureMasks(t);
    buildFileAttacks(t);
    buildDiagonalAttacks(t.sliderAttacks[LineA1H8], t.indexA1H8);
    buildDiagonalAttacks(t.sliderAttacks[LineA8H1], t.indexA8H1);
    buildOutOfSquare(t);
    buildEscortZones(t);
    buildKingEvasion(t);
    buildFileSides(t);
    buildLineGeometry(t);
    drawKeys(t);
    return t;
}

}  // namespace

// Being constexpr, the whole build runs in the compiler, so an index out of range or an oversized
// shift in a builder is a compile error.
constexpr Geometry geometry = build();

}  // namespace tables
