#include "board/tables.h"

#include <algorithm>
#include <cstdlib>

namespace tables {

u8 indexL90[64];
u8 indexA8H1[64];
u8 indexA1H8[64];
Bitboard rankMask[8];
Bitboard fileMask[8];
u32 shiftRank[64];
u32 shiftL90[64];
u32 shiftA8H1[64];
u32 shiftA1H8[64];
Bitboard sliderAttacks[4][64][64];
Bitboard setMask[64], clearMask[64];
Bitboard setMaskL90[64], clearMaskL90[64];
Bitboard setMaskA8H1[64], clearMaskA8H1[64];
Bitboard setMaskA1H8[64], clearMaskA1H8[64];
Bitboard knightAttacks[64];
Bitboard kingAttacks[64];
Bitboard pawnAttacksWhite[64];
Bitboard pawnAttacksBlack[64];
Bitboard rookReach[64], bishopReach[64];
Bitboard notRookReach[64], notBishopReach[64];
Bitboard checkBlock[64][64];
Bitboard kingEvasion[64][64];
u8 lineKind[64][64];
Bitboard adjacentFiles[8];
Bitboard ranksAbove[8], notRanksAbove[8];
Bitboard ranksBelow[8], notRanksBelow[8];
Bitboard frontSpanWhite[64], frontSpanBlack[64];
Bitboard passedMaskWhite[64], passedMaskBlack[64];
Bitboard adjacentFilesUpTo[64], adjacentFilesFrom[64];
Bitboard pawnNeighbourhood[64];
Bitboard fileOthers[64];
Bitboard squareTwoLeft[64];
Bitboard filesLeftOf[8], filesRightOf[8];
Bitboard centreDiagonals[64];
Bitboard outOfSquareWhite[64], outOfSquareWhiteFar[64];
Bitboard outOfSquareBlack[64], outOfSquareBlackFar[64];
Bitboard escortZoneWhite[64], escortZoneBlack[64];
u64 sideKey;
u64 castleKey[16];
u64 pieceSquareKey[16][64];
u64 epFileKey[8];
u64 randomState = 1;

u64 random64() {
    u64 result = 0;
    for (int i = 0; i < 4; ++i) {
        randomState = randomState * 0x79A51220A173D66DULL + 1234567891ULL;
        result = (result << 16) | ((randomState >> 32) & 0xffff);
    }
    return result;
}

namespace {

// First layout number of rotated line x (0..14).
int lineStart(int x) { return x <= 7 ? x * (x + 1) / 2 : 64 - (15 - x) * (16 - x) / 2; }
int lineLength(int x) { return std::min(x, 14 - x) + 1; }

int kingDistance(int a, int b) {
    return std::max(std::abs(fileOf(a) - fileOf(b)), std::abs(rankOf(a) - rankOf(b)));
}

bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

Bitboard bitAt(int file, int rank) { return onBoard(file, rank) ? bit(rank * 8 + file) : 0; }

// Squares reached from s stepping (df, dr) until the edge, s excluded.
Bitboard ray(int s, int df, int dr) {
    Bitboard b = 0;
    for (int f = fileOf(s) + df, r = rankOf(s) + dr; onBoard(f, r); f += df, r += dr) b |= bit(r * 8 + f);
    return b;
}

// Line code shared by two distinct squares, or NoLine.
int lineBetween(int a, int b) {
    if (a == b) return NoLine;
    int df = fileOf(b) - fileOf(a), dr = rankOf(b) - rankOf(a);
    if (dr == 0) return LineRank;
    if (df == 0) return LineFile;
    if (dr == df) return LineA1H8;
    if (dr == -df) return LineA8H1;
    return NoLine;
}

void buildIndexes() {
    for (int s = 0; s < 64; ++s) {
        int f = fileOf(s), r = rankOf(s);
        indexL90[s] = u8(8 * f + 7 - r);
        int d = f + r;
        indexA8H1[s] = u8(lineStart(d) + f - std::max(0, d - 7));
        int e = 7 - f + r;
        indexA1H8[s] = u8(lineStart(e) + f - std::max(0, 7 - e));
    }
    for (int i = 0; i < 8; ++i) {
        rankMask[i] = Rank1 << (8 * i);
        fileMask[i] = FileA << i;
    }
}

void buildShifts() {
    for (int s = 0; s < 64; ++s) {
        int f = fileOf(s), r = rankOf(s);
        shiftRank[s] = u32(8 * r + 1);
        shiftL90[s] = u32(8 * f + 1);
        // The one-square diagonals at a8 and h8 would shift by 64, which the
        // language leaves undefined; their entries are empty for every state,
        // so any shift gives the same result.
        shiftA8H1[s] = u32(std::min(lineStart(f + r) + 1, 63));
        shiftA1H8[s] = u32(std::min(lineStart(7 - f + r) + 1, 63));
    }
}

void buildSingleBits() {
    for (int s = 0; s < 64; ++s) {
        setMask[s] = bit(s);
        clearMask[s] = ~setMask[s];
        setMaskL90[s] = bit(indexL90[s]);
        clearMaskL90[s] = ~setMaskL90[s];
        setMaskA8H1[s] = bit(indexA8H1[s]);
        clearMaskA8H1[s] = ~setMaskA8H1[s];
        setMaskA1H8[s] = bit(indexA1H8[s]);
        clearMaskA1H8[s] = ~setMaskA1H8[s];
    }
}

void buildLeapers() {
    static const int knightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (int s = 0; s < 64; ++s) {
        int f = fileOf(s), r = rankOf(s);
        knightAttacks[s] = 0;
        for (auto& st : knightSteps) knightAttacks[s] |= bitAt(f + st[0], r + st[1]);
        kingAttacks[s] = 0;
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr)
                if (df || dr) kingAttacks[s] |= bitAt(f + df, r + dr);
    }
}

void buildPawnAttacks() {
    for (int s = 0; s < 64; ++s) {
        int f = fileOf(s), r = rankOf(s);
        pawnAttacksWhite[s] = r == 7 ? 0 : bitAt(f - 1, r + 1) | bitAt(f + 1, r + 1);
        pawnAttacksBlack[s] = r == 0 ? 0 : bitAt(f - 1, r - 1) | bitAt(f + 1, r - 1);
    }
}

void buildFileMasks() {
    for (int i = 0; i < 8; ++i) {
        adjacentFiles[i] = (i > 0 ? fileMask[i - 1] : 0) | (i < 7 ? fileMask[i + 1] : 0);
        ranksAbove[i] = 0;
        ranksBelow[i] = 0;
        for (int r = i + 1; r < 8; ++r) ranksAbove[i] |= rankMask[r];
        for (int r = 0; r < i; ++r) ranksBelow[i] |= rankMask[r];
        notRanksAbove[i] = ~ranksAbove[i];
        notRanksBelow[i] = ~ranksBelow[i];
    }
}

// Attack bits along an 8-square line from position p, with the line's
// occupancy given as bits (bit j = position j blocks).
u32 walkLine(int p, int length, u32 blockers) {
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

void buildRankAttacks() {
    for (int k = 0; k < 64; ++k)
        for (int p = 0; p < 8; ++p) {
            u32 line = walkLine(p, 8, u32(k) << 1);
            for (int r = 0; r < 8; ++r) rankAttacks[r * 8 + p][k] = Bitboard(line) << (8 * r);
        }
}

void buildPawnStructureMasks() {
    for (int s = 0; s < 64; ++s) {
        int f = fileOf(s), r = rankOf(s);
        frontSpanWhite[s] = fileMask[f] & ranksAbove[r];
        frontSpanBlack[s] = fileMask[f] & ranksBelow[r];
        passedMaskWhite[s] = (fileMask[f] | adjacentFiles[f]) & ranksAbove[r];
        passedMaskBlack[s] = (fileMask[f] | adjacentFiles[f]) & ranksBelow[r];
        adjacentFilesUpTo[s] = adjacentFiles[f] & ~ranksAbove[r];
        adjacentFilesFrom[s] = adjacentFiles[f] & ~ranksBelow[r];
        Bitboard near = 0;
        for (int rr = std::max(0, r - 2); rr <= std::min(7, r + 2); ++rr) near |= rankMask[rr];
        pawnNeighbourhood[s] = adjacentFiles[f] & near;
        fileOthers[s] = fileMask[f] & ~bit(s);
        squareTwoLeft[s] = f >= 2 ? bit(s - 2) : 0;
        centreDiagonals[s] = f <= 3 ? ray(s, 1, 1) | ray(s, 1, -1) : ray(s, -1, 1) | ray(s, -1, -1);
    }
}

void buildFileAttacks() {
    int squareOfL90[64];
    for (int s = 0; s < 64; ++s) squareOfL90[indexL90[s]] = s;
    for (int s = 0; s < 64; ++s)
        for (int k = 0; k < 64; ++k) {
            Bitboard rotated = rankAttacks[indexL90[s]][k], result = 0;
            while (rotated) result |= bit(squareOfL90[popLowest(rotated)]);
            fileAttacks[s][k] = result;
        }
}

void buildDiagonalAttacks(Bitboard (&table)[64][64], const u8 (&index)[64]) {
    int squareOf[64];
    for (int s = 0; s < 64; ++s) squareOf[index[s]] = s;
    for (int n = 0; n < 64; ++n) {
        int x = 0;
        while (lineStart(x) + lineLength(x) <= n) ++x;
        int length = lineLength(x), p = n - lineStart(x);
        for (int k = 0; k < 64; ++k) {
            // Position j of the diagonal reads bit j of 2k.
            u32 line = walkLine(p, length, u32(k) << 1);
            Bitboard squares = 0;
            for (int j = 0; j < length; ++j)
                if (line & (1u << j)) squares |= bit(squareOf[lineStart(x) + j]);
            table[squareOf[n]][k] = squares;
        }
    }
}

void buildOutOfSquare() {
    for (int s = 0; s < 64; ++s) {
        int f = fileOf(s), r = rankOf(s);
        int nWhite = r == 1 ? 5 : 7 - r, nBlack = r == 6 ? 5 : r;
        int promoWhite = 56 + f, promoBlack = f;
        outOfSquareWhite[s] = outOfSquareWhiteFar[s] = 0;
        outOfSquareBlack[s] = outOfSquareBlackFar[s] = 0;
        for (int h = 0; h < 64; ++h) {
            if (kingDistance(h, promoWhite) > nWhite) outOfSquareWhite[s] |= bit(h);
            if (kingDistance(h, promoWhite) > nWhite + 1) outOfSquareWhiteFar[s] |= bit(h);
            if (kingDistance(h, promoBlack) > nBlack) outOfSquareBlack[s] |= bit(h);
            if (kingDistance(h, promoBlack) > nBlack + 1) outOfSquareBlackFar[s] |= bit(h);
        }
    }
}

void buildEscortZones() {
    for (int s = 0; s < 64; ++s) {
        int f = fileOf(s), r = rankOf(s);
        Bitboard files = (f == 0 || f == 7) ? adjacentFiles[f] : adjacentFiles[f] | fileMask[f];
        escortZoneWhite[s] = r >= 5 ? files & (rankMask[6] | rankMask[7]) : r == 4 ? files & rankMask[6] : 0;
        escortZoneBlack[s] = r <= 2 ? files & (rankMask[0] | rankMask[1]) : r == 3 ? files & rankMask[1] : 0;
    }
}

void buildKingEvasion() {
    for (int k = 0; k < 64; ++k)
        for (int c = 0; c < 64; ++c) {
            if (k == c) {
                kingEvasion[k][c] = 0;
                continue;
            }
            Bitboard m = kingAttacks[k];
            int line = lineBetween(k, c);
            if (line != NoLine) {
                static const int step[4][2] = {{1, -1}, {1, 1}, {1, 0}, {0, 1}};  // by line code
                int df = step[line][0], dr = step[line][1];
                m &= ~(bitAt(fileOf(k) + df, rankOf(k) + dr) | bitAt(fileOf(k) - df, rankOf(k) - dr));
                if (kingAttacks[k] & bit(c)) m |= bit(c);
            }
            kingEvasion[k][c] = m;
        }
}

void buildFileSides() {
    for (int f = 0; f < 8; ++f) {
        filesLeftOf[f] = filesRightOf[f] = 0;
        for (int g = 0; g < f; ++g) filesLeftOf[f] |= fileMask[g];
        for (int g = f + 1; g < 8; ++g) filesRightOf[f] |= fileMask[g];
    }
}

void buildLineGeometry() {
    for (int a = 0; a < 64; ++a) {
        rookReach[a] = ray(a, 1, 0) | ray(a, -1, 0) | ray(a, 0, 1) | ray(a, 0, -1);
        bishopReach[a] = ray(a, 1, 1) | ray(a, -1, -1) | ray(a, 1, -1) | ray(a, -1, 1);
        notRookReach[a] = ~rookReach[a];
        notBishopReach[a] = ~bishopReach[a];
        for (int b = 0; b < 64; ++b) {
            int line = lineBetween(a, b);
            lineKind[a][b] = u8(line);
            Bitboard between = 0;
            if (line != NoLine) {
                int df = (fileOf(b) > fileOf(a)) - (fileOf(b) < fileOf(a));
                int dr = (rankOf(b) > rankOf(a)) - (rankOf(b) < rankOf(a));
                for (int f = fileOf(a) + df, r = rankOf(a) + dr; r * 8 + f != b; f += df, r += dr) between |= bit(r * 8 + f);
            }
            checkBlock[a][b] = between | bit(b);
        }
    }
}


void drawKeys() {
    sideKey = random64();
    for (int b = 1; b <= 8; b <<= 1) castleKey[b] = random64();
    castleKey[0] = 0;
    for (int i = 1; i < 16; ++i)
        if (i & (i - 1)) {
            castleKey[i] = 0;
            for (int b = 1; b <= 8; b <<= 1)
                if (i & b) castleKey[i] ^= castleKey[b];
        }
    for (int p = 0; p < 16; ++p)
        for (int s = 0; s < 64; ++s) pieceSquareKey[p][s] = random64();
    for (int f = 0; f < 8; ++f) epFileKey[f] = random64();
}

}  // namespace

void initTables() {
    buildIndexes();
    buildShifts();
    buildSingleBits();
    buildLeapers();
    buildPawnAttacks();
    buildFileMasks();
    buildRankAttacks();
    buildPawnStructureMasks();
    buildFileAttacks();
    buildDiagonalAttacks(a1h8Attacks, indexA1H8);
    buildDiagonalAttacks(a8h1Attacks, indexA8H1);
    buildOutOfSquare();
    buildEscortZones();
    buildKingEvasion();
    buildFileSides();
    buildLineGeometry();
    drawKeys();
}

}  // namespace tables
