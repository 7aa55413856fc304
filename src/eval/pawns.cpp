// SPDX-License-Identifier: GPL-3.0-or-later
#include "eval/pawns.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "board/board.h"
#include "board/tables.h"
#include "platform/memory.h"

namespace eval {

// Built at compile time from the weight rows by king file.
constexpr std::array<ShelterEntry, 8> makeShelterTable() {
    constexpr u8 shelter[3][8] = {
        {30, 0, 5, 15, 20, 25, 25, 25}, {55, 0, 15, 40, 50, 55, 55, 55}, {30, 0, 10, 20, 25, 30, 30, 30}};
    constexpr u8 storm[3][8] = {{5, 0, 35, 15, 5, 0, 0, 0}, {10, 0, 50, 20, 10, 0, 0, 0}, {10, 0, 50, 20, 10, 0, 0, 0}};
    constexpr u8 weights[4][8] = {
        {10, 0, 2, 4, 6, 8, 10, 10}, {8, 0, 2, 4, 6, 7, 8, 8}, {6, 0, 2, 3, 4, 5, 6, 6}, {4, 0, 1, 2, 3, 4, 4, 4}};
    std::array<ShelterEntry, 8> table{};
    for (int f = 0; f < 8; ++f) {
        ShelterEntry& e = table[f];
        const int c = std::clamp(f, 1, 6), d = f <= 3 ? 1 : -1;
        e.files[0] = FileA << (c - d);
        e.files[1] = FileA << c;
        e.files[2] = FileA << (c + d);
        const int group = std::min(f, 7 - f);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 8; ++j) {
                e.shelter[i][j] = shelter[i][j];
                e.storm[i][j] = storm[i][j];
            }
        for (int j = 0; j < 8; ++j) e.kingFileWeights[j] = weights[group][j];
    }
    return table;
}
constexpr std::array<ShelterEntry, 8> shelterRows = makeShelterTable();

const ShelterEntry shelterTable[8] = {shelterRows[0], shelterRows[1], shelterRows[2], shelterRows[3],
                                      shelterRows[4], shelterRows[5], shelterRows[6], shelterRows[7]};

namespace {

using namespace tables;

constexpr Bitboard LightSquares = 0x55aa55aa55aa55aaULL;

// Weight of a pawn's square in the light/dark counts read by the bishop terms.
constexpr u8 pawnSquareWeight[64] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 1, 1, 1, 2, 3, 3, 3, 3,
                                     2, 1, 1, 2, 3, 5, 5, 3, 2, 1, 1, 2, 3, 5, 5, 3, 2, 1, 1, 2, 3, 3,
                                     3, 3, 2, 1, 1, 1, 2, 2, 2, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};

// Passed-pawn terms by rank from the pawn's own side.
constexpr PackedScore passedBase[8] = {0, 0, 0, 0, pack(10, 10), pack(20, 25), pack(40, 50), pack(60, 75)};
constexpr PackedScore passedProtected[8] = {0, 0, 0, 0, pack(5, 10), pack(10, 15), pack(15, 25), 0};
constexpr PackedScore passedOutside[8] = {0, 0, 0, 0, 0, pack(2, 5), pack(5, 10), pack(10, 20)};
constexpr PackedScore passedConnected[8] = {0, 0, 0, 0, pack(5, 10), pack(10, 15), pack(20, 30), 0};
constexpr PackedScore candidate[8] = {0, 0, 0, pack(5, 5), pack(10, 12), pack(20, 25), 0, 0};
constexpr int kingDistanceEnemy[8] = {0, 0, 0, 2, 4, 6, 10, 0};
constexpr int kingDistanceOwn[8] = {0, 0, 0, 1, 2, 3, 5, 0};
// A side's draw factor is the product of this row read twice: at the number
// of its pawn files and at the number of those without an enemy pawn.
constexpr u8 fileDrawFactor[9] = {6, 5, 4, 3, 2, 1, 0, 0, 0};

constexpr PackedScore IslandCost = 3;
constexpr PackedScore SplitPawn = pack(1, 2);
constexpr PackedScore LooseEnemyPawnByKing = 5;
constexpr PackedScore CastlingRight = pack(5, 0);
constexpr int CastlingShelterCost = 5;

// Each side's pawns are scored in its own frame: the board turned so that the
// side's pawns move up (a vertical flip for Black). Files stay as they are, so
// only the square colour and the pawn weight need the real square.
template <Colour C> inline Bitboard relativeSet(Bitboard b) { return C == White ? b : __builtin_bswap64(b); }

// Bit f set when some square of the set lies on file f.
inline int fileSet(Bitboard b) {
    b |= b >> 32;
    b |= b >> 16;
    b |= b >> 8;
    return int(b & 0xff);
}

// Distance from a king to a square, in sixths of a king step; a rank step
// counts half when the king stands beyond the square (in the pawn's frame).
// Looked up in a table: the pawn loop asks it twice per pawn.
struct KingDistances {
    u8 d[64][64];  // [king][square]
};
constexpr KingDistances makeKingDistances() {
    KingDistances t{};
    for (int king = 0; king < 64; ++king)
        for (int s = 0; s < 64; ++s) {
            const int df = fileOf(king) > fileOf(s) ? fileOf(king) - fileOf(s) : fileOf(s) - fileOf(king);
            const int dr = rankOf(king) > rankOf(s) ? rankOf(king) - rankOf(s) : rankOf(s) - rankOf(king);
            const int k = s < king ? 3 : 6;
            t.d[king][s] = u8(6 * df > k * dr ? 6 * df : k * dr);
        }
    return t;
}
constexpr KingDistances kingDistances = makeKingDistances();
inline int kingDistance(int king, int s) { return kingDistances.d[king][s]; }

// Rank of the lowest square of the set, 0 when it is empty.
inline int lowestRank(Bitboard b) { return b ? rankOf(lowestSquare(b)) : 0; }

// Squares attacked by the enemy pawns of the frame (they move down).
inline Bitboard enemyPawnAttacks(Bitboard enemy) { return ((enemy & ~FileA) >> 9) | ((enemy & ~FileH) >> 7); }

// The terms of one side's pawns that depend on the pawns alone.
struct SideStructure {
    PackedScore score;  // for the side itself
    int light, dark;
    int passedFiles;
    Bitboard passers;  // in the side's frame
};

// The terms of one side's pawns that depend on where the kings stand and on
// the castling rights.
struct SideKingTerms {
    PackedScore score;  // for the side itself
    int nearestOwnKing, nearestEnemyKing;
};

// Weakness penalties, heavier for a pawn with nothing in front of it.
struct Weaknesses {
    PackedScore doubled, doubledIsolated, isolated, backward;
};
constexpr Weaknesses OpenFile{pack(4, 8), pack(10, 18), pack(15, 20), pack(10, 15)};
constexpr Weaknesses ClosedFile{pack(2, 4), pack(4, 8), pack(5, 8), pack(5, 5)};

// A pawn's facts are a number whose bits are, from the highest: open file,
// doubled, isolated, unsupported and backward. The kinds of weakness it pays
// for: doubled, and then isolated or else backward (unsupported and backward,
// when not isolated). The penalty table and the breakdown's facts both read
// the kinds from here.
struct PaidWeaknesses {
    bool doubled, isolated, backward;
};
constexpr PaidWeaknesses paidWeaknesses(int facts) { return {(facts & 4) != 0, (facts & 2) != 0, (facts & 3) == 1}; }

// A doubled pawn pays once (more when also isolated); then an isolated pawn,
// or else a backward one, pays again.
constexpr PackedScore weakness(const Weaknesses& w, PaidWeaknesses k) {
    const PackedScore penalty = k.doubled ? (k.isolated ? w.doubledIsolated : w.doubled) : 0;
    return penalty + (k.isolated ? w.isolated : 0) + (k.backward ? w.backward : 0);
}

// The penalty by the pawn's four facts.
constexpr std::array<PackedScore, 16> makeWeaknessTable() {
    std::array<PackedScore, 16> t{};
    for (int i = 0; i < 16; ++i) t[i] = weakness(i & 8 ? OpenFile : ClosedFile, paidWeaknesses(i));
    return t;
}
constexpr std::array<PackedScore, 16> weaknessByFacts = makeWeaknessTable();

// Every square at or above (below) a square of the set, on its file.
constexpr Bitboard fillUp(Bitboard b) {
    b |= b << 8;
    b |= b << 16;
    return b | b << 32;
}
constexpr Bitboard fillDown(Bitboard b) {
    b |= b >> 8;
    b |= b >> 16;
    return b | b >> 32;
}
// The set moved one file to each side.
constexpr Bitboard besideFiles(Bitboard b) { return ((b & ~FileH) << 1) | ((b & ~FileA) >> 1); }

template <Colour Us, class Sink> SideStructure structureOf(const Position& pos, Sink& sink) {
    constexpr Colour Them = opposite(Us);
    const Bitboard own = relativeSet<Us>(pos.pieceBB[pieceOf(Us, Pawn)]);
    const Bitboard enemy = relativeSet<Us>(pos.pieceBB[pieceOf(Them, Pawn)]);
    const Bitboard enemyAttacks = enemyPawnAttacks(enemy);

    SideStructure t{0, 0, 0, 0, 0};
    const int files = fileSet(own);
    t.score += sink.add(Us, TermPawns, -(IslandCost * popCount(Bitboard(files & ~(files << 1)))));

    // The facts of every pawn at once, one set each.
    const Bitboard above = fillUp(own), below = fillDown(own);
    const Bitboard doubled = own & ((above << 8) | (below >> 8));
    const Bitboard isolated = own & ~besideFiles(above | below);
    const Bitboard unsupported = own & ~besideFiles(above);
    // A pawn is backward when an enemy pawn guards the first square ahead
    // from which it would have a neighbour beside it; beyond the board it
    // cannot be attacked.
    const Bitboard ownGuards = enemyPawnAttacks(own);  // squares an own pawn guards from ahead
    const Bitboard nearStop = own & ownGuards, farStop = own & ~nearStop & (ownGuards >> 8);
    const Bitboard backward = (nearStop & (enemyAttacks >> 8)) | (farStop & (enemyAttacks >> 16)) |
                              (own & ~nearStop & ~farStop & (enemyAttacks >> 24));
    const Bitboard open = own & ~fillDown((own | enemy) >> 8);
    // A pawn with an own pawn two files to its left and none on the file
    // between at its rank or above.
    const Bitboard split = own & ((own & ~((FileA << 6) | FileH)) << 2) & ~((below & ~FileH) << 1);
    const Bitboard weakBackward = unsupported & backward;

    for (Bitboard b = own; b;) {
        const int p = popLowest(b), r = rankOf(p), f = fileOf(p);
        const int real = relativeSquare(Us, p);

        const int weight = pawnSquareWeight[real] << ((enemy >> (p + 8)) & 1);
        (bit(real) & LightSquares ? t.light : t.dark) += weight;

        if ((split >> p) & 1) t.score += sink.add(Us, TermPawns, -SplitPawn);
        const int facts = int(((open >> p) & 1) << 3 | ((doubled >> p) & 1) << 2 | ((isolated >> p) & 1) << 1 |
                              ((weakBackward >> p) & 1));
        t.score += sink.add(Us, TermPawns, -weaknessByFacts[facts]);
        if constexpr (Sink::active) {
            const PaidWeaknesses paid = paidWeaknesses(facts);
            if (paid.isolated) sink.fact(Us, FactIsolated, real);
            if (paid.doubled) sink.fact(Us, FactDoubled, real);
            if (paid.backward) sink.fact(Us, FactBackward, real);
        }
        if (!(facts & 8)) continue;

        const Bitboard stoppers = passedMaskWhite[p] & enemy;
        const bool passed = !stoppers || (!(stoppers & ~pawnAttacksWhite[p]) &&
                                          popCount(stoppers) <= popCount(own & pawnAttacksBlack[p]));
        if (!passed) {
            t.score += sink.add(Us, TermPawns, candidate[r]);
            continue;
        }
        PackedScore bonus = passedBase[r + 1];
        if (own & pawnAttacksBlack[p]) bonus += passedProtected[r];
        if (!(enemy & filesLeftOf[f]) || !(enemy & filesRightOf[f])) bonus += passedOutside[r + 1];
        // Connected: up to two passers already scored beside it, lowest first.
        Bitboard partners = t.passers & pawnNeighbourhood[p];
        for (int n = 0; n < 2 && partners; ++n)
            bonus += passedConnected[rankOf(popLowest(partners))] + passedConnected[r];
        t.score += sink.add(Us, TermPassed, bonus);
        t.passedFiles |= 1 << f;
        t.passers |= bit(p);
        sink.fact(Us, FactPassed, real);
    }
    return t;
}

// The king terms of side Us's pawns, whose passers (in Us's frame) the
// structure gives: the nearest pawn of each king, the kings' distances to
// the square in front of an advanced passer, a loose enemy pawn beside the
// own king, the castling rights.
template <Colour Us, class Sink> SideKingTerms kingTermsOf(const Position& pos, Bitboard passers, Sink& sink) {
    constexpr Colour Them = opposite(Us);
    const Bitboard own = relativeSet<Us>(pos.pieceBB[pieceOf(Us, Pawn)]);
    const Bitboard enemy = relativeSet<Us>(pos.pieceBB[pieceOf(Them, Pawn)]);
    const int ownKing = relativeSquare(Us, pos.kingSquare<Us>());
    const int enemyKing = relativeSquare(Us, pos.kingSquare<Them>());

    SideKingTerms t{0, 10000, 10000};
    for (Bitboard b = own; b;) {
        const int p = popLowest(b);
        t.nearestOwnKing = std::min(t.nearestOwnKing, kingDistance(ownKing, p));
        t.nearestEnemyKing = std::min(t.nearestEnemyKing, kingDistance(enemyKing, p));
    }
    // Passers from the fourth rank on are worth more the farther the enemy
    // king is from the square in front and the nearer the own king.
    for (Bitboard b = passers & ~ranksBelow[3]; b;) {
        const int p = popLowest(b), r = rankOf(p);
        t.score += sink.add(Us, TermPassed,
                            kingDistanceEnemy[r] * kingDistance(enemyKing, p + 8) -
                                kingDistanceOwn[r] * kingDistance(ownKing, p + 8));
    }

    // An enemy pawn beside the king that no enemy pawn defends.
    if (enemy & kingAttacks[ownKing] & ~enemyPawnAttacks(enemy))
        t.score += sink.add(Us, TermKing, LooseEnemyPawnByKing);
    const int rights = (pos.curPly->castle >> (Us == White ? 0 : 2)) & 3;
    t.score += sink.add(Us, TermKing, CastlingRight * popCount(Bitboard(rights)));
    return t;
}

// Shelter of side Us's king where it stands, or where it would stand after
// castling (plus a small cost) when a right is still held and that is better.
template <Colour Us> int castledShelter(const Position& pos) {
    const int rights = (pos.curPly->castle >> (Us == White ? 0 : 2)) & 3;
    int s = shelterAt<Us>(pos, pos.kingSquare<Us>());
    if (rights & 1) s = std::min(s, shelterAt<Us>(pos, relativeSquare(Us, G1)) + CastlingShelterCost);
    if (rights & 2) s = std::min(s, shelterAt<Us>(pos, relativeSquare(Us, C1)) + CastlingShelterCost);
    return s;
}

}  // namespace

// The shelter terms sum to 0 only for a pawn on the second rank of each of
// the three files; such a shelter counts IntactShelter instead.
constexpr int IntactShelter = 10;

template <Colour Us> int shelterAt(const Position& pos, int king) {
    constexpr Colour Them = opposite(Us);
    const int k = relativeSquare(Us, king);
    const Bitboard own = relativeSet<Us>(pos.pieceBB[pieceOf(Us, Pawn)]) & notRanksBelow[rankOf(k)];
    const Bitboard enemy = relativeSet<Us>(pos.pieceBB[pieceOf(Them, Pawn)]);
    const ShelterEntry& e = shelterTable[fileOf(k)];
    int shield = 0, storm = 0;
    for (int i = 0; i < 3; ++i) {
        shield += e.shelter[i][lowestRank(own & e.files[i])];
        storm += e.storm[i][lowestRank(enemy & e.files[i])];
    }
    if (shield == 0) shield = IntactShelter;
    return shield + storm + e.kingFileWeights[lowestRank(own & centreDiagonals[k])];
}
template int shelterAt<White>(const Position&, int);
template int shelterAt<Black>(const Position&, int);

PawnHash::PawnHash() {
    // Aligned so that no entry straddles two cache lines, and offered huge
    // pages when it is large enough: the search reads it at nearly every
    // full evaluation.
    entries = static_cast<PawnEntry*>(platform::allocateLarge(PawnHashBytes));
    if (!entries) throw std::bad_alloc();
    structures = reinterpret_cast<PawnStructure*>(entries + PawnHashEntries);
    clear();
}

void PawnHash::clear() { std::memset(static_cast<void*>(entries), 0, PawnHashBytes); }

PawnHash::~PawnHash() { platform::releaseLarge(entries, PawnHashBytes); }

namespace {

template <class Sink> void evaluateStructure(const Position& pos, PawnStructure& st, Sink& sink) {
    const SideStructure w = structureOf<White>(pos, sink), b = structureOf<Black>(pos, sink);
    st.key = structureKey(pos);
    st.passers = w.passers | relativeSet<Black>(b.passers);
    st.score = w.score - b.score;
    st.whiteLightPawns = u8(w.light);
    st.whiteDarkPawns = u8(w.dark);
    st.blackLightPawns = u8(b.light);
    st.blackDarkPawns = u8(b.dark);
    st.whitePassedFiles = u8(w.passedFiles);
    st.blackPassedFiles = u8(b.passedFiles);
    const int whiteFiles = fileSet(pos.pieceBB[WhitePawn]), blackFiles = fileSet(pos.pieceBB[BlackPawn]);
    st.whiteDrawFactor = u8(fileDrawFactor[popCount(whiteFiles)] * fileDrawFactor[popCount(whiteFiles & ~blackFiles)]);
    st.blackDrawFactor = u8(fileDrawFactor[popCount(blackFiles)] * fileDrawFactor[popCount(blackFiles & ~whiteFiles)]);
}

// The entry from the structure and the terms of the kings.
template <class Sink> void completeEntry(const Position& pos, const PawnStructure& st, PawnEntry& entry, Sink& sink) {
    const SideKingTerms w = kingTermsOf<White>(pos, st.passers & pos.pieceBB[WhitePawn], sink);
    const SideKingTerms b = kingTermsOf<Black>(pos, relativeSet<Black>(st.passers & pos.pieceBB[BlackPawn]), sink);
    static_cast<PawnCounts&>(entry) = st;

    PackedScore score = st.score + w.score - b.score;
    if (pos.pieceBB[WhitePawn] | pos.pieceBB[BlackPawn]) {
        const int nearestWhite = std::min(w.nearestOwnKing, b.nearestEnemyKing);
        const int nearestBlack = std::min(w.nearestEnemyKing, b.nearestOwnKing);
        // The king nearer to a pawn (any pawn) scores in the endgame.
        score += sink.add(White, TermKing, -nearestWhite) - sink.add(Black, TermKing, -nearestBlack);
    }
    entry.key = pos.curPly->pawnKey;
    entry.score = score;
    entry.whiteShelter = pack(castledShelter<White>(pos), 0);
    entry.blackShelter = pack(castledShelter<Black>(pos), 0);
}

}  // namespace

u64 structureKey(const Position& pos) {
    return pos.curPly->pawnKey ^ tables::pieceSquareKey[WhiteKing][pos.whiteKingSq] ^
           tables::pieceSquareKey[BlackKing][pos.blackKingSq] ^ tables::castleKey[pos.curPly->castle];
}

template <class Sink> void evaluatePawns(const Position& pos, PawnEntry& entry, Sink& sink) {
    PawnStructure st;
    evaluateStructure(pos, st, sink);
    completeEntry(pos, st, entry, sink);
}
template void evaluatePawns<Breakdown>(const Position&, PawnEntry&, Breakdown&);

void evaluatePawns(const Position& pos, PawnEntry& entry) {
    NoTrace none;
    evaluatePawns(pos, entry, none);
}

PawnEntry& probePawns(const Position& pos, PawnHash& hash) {
    PawnEntry& e = hash.slot(pos.curPly->pawnKey);
    if (e.key != pos.curPly->pawnKey) {
        NoTrace none;
        const u64 key = structureKey(pos);
        PawnStructure& st = hash.structureSlot(key);
        if (st.key != key) evaluateStructure(pos, st, none);
        completeEntry(pos, st, e, none);
    }
    return e;
}

}  // namespace eval
