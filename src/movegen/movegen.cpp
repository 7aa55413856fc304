// SPDX-License-Identifier: GPL-3.0-or-later
#include "movegen/movegen.h"

#include "board/tables.h"

namespace movegen {

using namespace board;
using namespace tables;

namespace {

// Fills the table at compile time. Each word is already in move-word position, so a generator only
// has to OR it onto the squares and the move kind. Entries left unset, such as a piece taking one
// of its own side, stay 0.
constexpr CaptureScoreTable buildCaptureScore() {
    CaptureScoreTable t{};
    auto& captureScore = t.words;
    // Exchange class by colour-free piece kind: pawn, minor, rook, queen, king.
    constexpr int cls[8] = {0, 0, 1, 4, 1, 1, 2, 3};
    // The bases of unlike victims differ by at least 8 while the mover bonuses span only 3 to 8,
    // so the victim decides first and the cheaper mover breaks the tie. A king taking a piece of
    // base 176 gets 179, still above a pawn taking a pawn, 168 + 8 = 176.
    constexpr int victimBase[8] = {0, 168, 176, 0, 184, 184, 192, 200};
    constexpr int moverBonus[8] = {0, 8, 7, 3, 6, 6, 5, 4};
    // Moves to empty squares, used when answering a check: the top byte runs from 7 for the king
    // down to 2 for the queen, far below the smallest capture value of 168 + 3 = 171. These words
    // also have bit 15 set.
    constexpr u32 emptyColumn[8] = {0,          0x06008000, 0x05008000, 0x07000000,
                                    0x04008000, 0x04008000, 0x03008000, 0x02008000};
    for (int m = 1; m <= 7; ++m) {
        for (int v = 0; v <= 7; ++v) {
            u32 word;
            if (v == 0) word = emptyColumn[m];
            else if (v == King) word = 0;
            else {
                word = u32(victimBase[v] + moverBonus[m]) << 24;
                // Pawn takes queen gives 200 + 8 = 0xd0 and the higher class bit, 0xd0200000; rook
                // takes rook gives 0xc5100000; queen takes pawn gives 0xac000000 with neither bit.
                // A king as mover has the top class, so its captures carry neither bit.
                if (cls[v] > cls[m]) word |= 0x200000;  // the two bits of ExchangeClass
                else if (cls[v] == cls[m]) word |= 0x100000;
            }
            // White mover takes Black victims and the reverse; the empty
            // column is shared.
            captureScore[m][v == 0 ? 0 : v + 8] = word;
            captureScore[m + 8][v] = word;
        }
    }
    return t;
}

}  // namespace

// The extern declaration in the header gives this object external linkage. A namespace-scope
// constexpr object without such a declaration would be local to this file, and other users of the
// table would not link.
constexpr CaptureScoreTable captureScoreTable = buildCaptureScore();

namespace {

// Ordering words of the tactical promotions, against the capture words of
// captureScore (victim value plus mover bonus in bits 24-31: 0xa8 to 0xd0).
// A queen promotion to an empty square goes above every capture.
constexpr u32 QueenPromotionWord = 0xd8000000u;
// A checking knight promotion to an empty square ranks with a minor piece
// taking a rook.
constexpr u32 KnightPromotionWord = 0xc2000000u;
// A promotion that captures adds to the capture's word: the queen enough to
// come before every plain capture of that victim, the checking knight less.
constexpr u32 QueenPromotionCaptureBonus = 0x28000000u;
// A pawn taking a queen has 0xd0 in the top byte, so the two sums reach at most 0xf8 and 0xea and
// do not overflow 32 bits. The class bits below are left as they were.
constexpr u32 KnightPromotionCaptureBonus = 0x1a000000u;

// `extra` must leave bits 0-11 clear, since they hold the two squares. No terminator is written
// here; each generator stores the 0 once at its end.
inline Move* addMove(Move* out, int from, int to, u32 extra) {
    *out = Move(to) | (Move(from) << 6) | extra;
    return out + 1;
}

// One move per destination in `targets` for a piece of code `code` on `from`.
inline Move* addCaptures(const Position& pos, Move* out, int from, int code, Bitboard targets) {
    while (targets) {
        int to = popLowest(targets);
        // An empty destination has piece code 0 and so picks the empty column. This lets the same
        // helper serve captures and evasions to empty squares.
        out = addMove(out, from, to, captureScore[code][pos.pieceAt[to]]);
    }
    return out;
}

// Moves of side Us's knights, bishops, rooks and queens (in that order) to
// the squares in `targets`, scored by captureScore.
template <Colour Us> inline Move* addPieceMoves(const Position& pos, Move* out, Bitboard targets) {
    for (Bitboard b = pos.pieceBB[pieceOf(Us, Knight)]; b;) {
        int s = popLowest(b);
        out = addCaptures(pos, out, s, pieceOf(Us, Knight), knightAttacks[s] & targets);
    }
    for (Bitboard b = pos.bishopsOf<Us>(); b;) {
        int s = popLowest(b);
        // The code is read from the board because bishopsOf can return bishops of more than one
        // piece code.
        out = addCaptures(pos, out, s, pos.pieceAt[s], pos.bishopAttacks(s) & targets);
    }
    for (Bitboard b = pos.pieceBB[pieceOf(Us, Rook)]; b;) {
        int s = popLowest(b);
        out = addCaptures(pos, out, s, pieceOf(Us, Rook), pos.rookAttacks(s) & targets);
    }
    for (Bitboard b = pos.pieceBB[pieceOf(Us, Queen)]; b;) {
        int s = popLowest(b);
        out = addCaptures(pos, out, s, pieceOf(Us, Queen), pos.queenAttacks(s) & targets);
    }
    return out;
}

}  // namespace

// `target` must hold enemy pieces only: nothing here removes own pieces or empty squares from it.
// It limits the ordinary captures and the capturing promotions, but neither en passant nor
// promotions straight ahead.
template <Colour Us> Move* generateCaptures(const Position& pos, Move* out, Bitboard target) {
    constexpr Colour Them = opposite(Us);
    constexpr int pawn = pieceOf(Us, Pawn), enemyPawn = pieceOf(Them, Pawn);
    constexpr int L = captureLeft(Us), R = captureRight(Us);
    const PlyState& p = *pos.curPly;
    const Bitboard pawns = pos.pieceBB[pawn];
    const Bitboard seventh = relativeRankMask(Us, 6);

    // En passant: first the pawn that captures towards file a, then the other.
    if (p.ep) {
        const int ep = p.ep;
        // A pawn capturing towards file a starts one file nearer to h, so a target on file h has
        // no such origin. Without the test, ep - L would wrap round to file a. The second test is
        // the mirror image.
        if (fileOf(ep) != 7 && (pawns & bit(ep - L)))
            out = addMove(out, ep - L, ep, (EnPassant << 12) | captureScore[pawn][enemyPawn]);
        if (fileOf(ep) != 0 && (pawns & bit(ep - R)))
            out = addMove(out, ep - R, ep, (EnPassant << 12) | captureScore[pawn][enemyPawn]);
    }
    // A shortcut: if none of our attacks meets `target`, the loops inside would find nothing. It
    // relies on the attack set of the current record being current. Promotions stay outside
    // because a push needs no target.
    if (target & attacksOf<Us>(p)) {
        // File a is removed before the shift so that no pawn wraps round the board edge, and pawns
        // about to promote are left to the loop at the end.
        for (Bitboard b = shiftBy(pawns & ~FileA & ~seventh, L) & target; b;) {
            int to = popLowest(b);
            out = addMove(out, to - L, to, captureScore[pawn][pos.pieceAt[to]]);
        }
        for (Bitboard b = shiftBy(pawns & ~FileH & ~seventh, R) & target; b;) {
            int to = popLowest(b);
            out = addMove(out, to - R, to, captureScore[pawn][pos.pieceAt[to]]);
        }
        out = addPieceMoves<Us>(pos, out, target);
        const int k = pos.kingSquare<Us>();
        // Unlike the king's quiet moves, these captures are not checked against the enemy's
        // attacks, so the king may be listed taking a defended piece. The caller's legality test
        // has to reject that.
        out = addCaptures(pos, out, k, pieceOf(Us, King), kingAttacks[k] & target);
    }
    // Queen promotions, and knight promotions that give check.
    const Bitboard enemyKing = pos.pieceBB[pieceOf(Them, King)];
    // The tests on knightAttacks are the exact opposite of the one in addUnderPromotions. With
    // every enemy piece in `target`, the two generators together list each promotion once;
    // changing one test alone would lose or repeat knight promotions.
    for (Bitboard b = pawns & seventh; b;) {
        const int s = popLowest(b), ahead = s + forward(Us);
        if (!pos.pieceAt[ahead]) {
            out = addMove(out, s, ahead, (PromoQueen << 12) | QueenPromotionWord);
            if (knightAttacks[ahead] & enemyKing)
                out = addMove(out, s, ahead, (PromoKnight << 12) | KnightPromotionWord);
        }
        if (fileOf(s) != 0 && (target & bit(s + L))) {
            u32 score = captureScore[pawn][pos.pieceAt[s + L]];
            out = addMove(out, s, s + L, (PromoQueen << 12) | (score + QueenPromotionCaptureBonus));
            if (knightAttacks[s + L] & enemyKing)
                out = addMove(out, s, s + L, (PromoKnight << 12) | (score + KnightPromotionCaptureBonus));
        }
        if (fileOf(s) != 7 && (target & bit(s + R))) {
            u32 score = captureScore[pawn][pos.pieceAt[s + R]];
            out = addMove(out, s, s + R, (PromoQueen << 12) | (score + QueenPromotionCaptureBonus));
            if (knightAttacks[s + R] & enemyKing)
                out = addMove(out, s, s + R, (PromoKnight << 12) | (score + KnightPromotionCaptureBonus));
        }
    }
    *out = 0;
    // `out` points at the terminator, not past it, so a following generator can start there and
    // overwrite the 0.
    return out;
}

namespace {

// Quiet moves of one piece to the squares in `targets`, flagged when the
// destination is in `checks`.
inline Move* addQuiets(const HistoryTable& history, Move* out, int from, int code, Bitboard targets, Bitboard checks) {
    while (targets) {
        int to = popLowest(targets);
        // The cast comes before the shift because a u16 is promoted to a signed int, in which a
        // score of 0x8000 or more would overflow. A neutral score of 2048 becomes 0x08000000.
        u32 extra = (u32(history[code][to]) << 16) | ((checks & bit(to)) ? MoveFlag : 0);
        out = addMove(out, from, to, extra);
    }
    return out;
}

// Under-promotions of a pawn from `from` to `to`: knight (unless it checks,
// which the capture generator covers), rook, bishop.
inline Move* addUnderPromotions(const HistoryTable& history, Move* out, int from, int to, int pawn,
                                Bitboard enemyKing) {
    // The score depends only on the pawn's code and the destination, so the promotions added here
    // share it and differ in the move kind alone.
    u32 score = u32(history[pawn][to]) << 16;
    if (!(knightAttacks[to] & enemyKing)) out = addMove(out, from, to, (PromoKnight << 12) | score);
    out = addMove(out, from, to, (PromoRook << 12) | score);
    return addMove(out, from, to, (PromoBishop << 12) | score);
}

}  // namespace

// `history` only supplies the ordering scores; which moves are listed does not depend on it. The
// enemy attack set of the current record must be current, since castling and king steps are
// filtered by it.
template <Colour Us> Move* generateQuiets(const Position& pos, const HistoryTable& history, Move* out) {
    constexpr Colour Them = opposite(Us);
    constexpr int pawn = pieceOf(Us, Pawn), king = pieceOf(Us, King);
    constexpr int L = captureLeft(Us), R = captureRight(Us), up = forward(Us);
    const PlyState& p = *pos.curPly;
    const Bitboard enemyAttacks = attacksOf<Them>(p);
    const Bitboard empty = ~pos.occupied;
    const int kingSq = pos.kingSquare<Us>();

    // Castling, king side first, from the position's castling data.
    for (int i = Us == White ? 0 : 2, last = i + 1; i <= last; ++i) {
        // Bits 0 and 1 of `castle` belong to White, 2 and 3 to Black. The right must still exist,
        // the castleEmpty squares must be free and no castleSafe square may be attacked. The move
        // word comes ready made and only gains its history score.
        if ((p.castle & (1 << i)) && !(pos.occupied & pos.castleEmpty[i]) && !(enemyAttacks & pos.castleSafe[i])) {
            const Move m = pos.castleMove[i];
            *out++ = m | (u32(history[king][moveTo(m)]) << 16);
        }
    }

    const int enemyKingSq = pos.kingSquare<Them>();
    const Bitboard enemyKing = bit(enemyKingSq);
    // The check sets look outwards from the enemy king: a piece checks from just those squares it
    // would attack if it stood on the king's square. For pawns the colour is reversed: with a
    // black king on g8, a black pawn there would attack f7 and h7, the squares from which a white
    // pawn checks.
    const Bitboard pawnChecks = pawnAttacks<Them>(enemyKingSq);
    const Bitboard rooks = pos.pieceBB[pieceOf(Us, Rook)], queens = pos.pieceBB[pieceOf(Us, Queen)];
    const Bitboard bishops = pos.bishopsOf<Us>();
    const Bitboard rookChecks = (rooks | queens) ? pos.rookAttacks(enemyKingSq) : 0;
    const Bitboard bishopChecks = (bishops | queens) ? pos.bishopAttacks(enemyKingSq) : 0;
    const Bitboard knightChecks = knightAttacks[enemyKingSq];

    const Bitboard pawns = pos.pieceBB[pawn];
    const Bitboard third = relativeRankMask(Us, 2);
    // The set holds destinations, so the origin is one step back. Pawns that would promote are
    // excluded and handled at the end.
    for (Bitboard b = pushUp(Us, pawns & ~relativeRankMask(Us, 6)) & empty; b;) {
        const int to = popLowest(b);
        // Only a pawn from its starting rank can arrive on the third rank by a single push, and
        // that square is already known to be empty, so one more empty square allows the double
        // step. For a white pawn on e2, e2-e4 is written before e2-e3.
        if ((bit(to) & third) && pos.pieceAt[to + up] == 0) {
            const int two = to + up;
            out =
                addMove(out, to - up, two, (u32(history[pawn][two]) << 16) | ((pawnChecks & bit(two)) ? MoveFlag : 0));
        }
        out = addMove(out, to - up, to, (u32(history[pawn][to]) << 16) | ((pawnChecks & bit(to)) ? MoveFlag : 0));
    }
    for (Bitboard b = queens; b;) {
        int s = popLowest(b);
        out = addQuiets(history, out, s, pieceOf(Us, Queen), pos.queenAttacks(s) & empty, rookChecks | bishopChecks);
    }
    for (Bitboard b = rooks; b;) {
        int s = popLowest(b);
        out = addQuiets(history, out, s, pieceOf(Us, Rook), pos.rookAttacks(s) & empty, rookChecks);
    }
    for (Bitboard b = bishops; b;) {
        int s = popLowest(b);
        out = addQuiets(history, out, s, pos.pieceAt[s], pos.bishopAttacks(s) & empty, bishopChecks);
    }
    // Squares in the enemy attack set are dropped at once. The check set is 0 because a king
    // cannot give check itself.
    out = addQuiets(history, out, kingSq, king, kingAttacks[kingSq] & empty & ~enemyAttacks, 0);
    for (Bitboard b = pos.pieceBB[pieceOf(Us, Knight)]; b;) {
        int s = popLowest(b);
        out = addQuiets(history, out, s, pieceOf(Us, Knight), knightAttacks[s] & empty, knightChecks);
    }
    const Bitboard enemies = pos.occupancyOf<Them>();
    for (Bitboard b = pawns & relativeRankMask(Us, 6); b;) {
        const int s = popLowest(b);
        if (!pos.pieceAt[s + up]) out = addUnderPromotions(history, out, s, s + up, pawn, enemyKing);
        if (fileOf(s) != 0 && (enemies & bit(s + L))) out = addUnderPromotions(history, out, s, s + L, pawn, enemyKing);
        if (fileOf(s) != 7 && (enemies & bit(s + R))) out = addUnderPromotions(history, out, s, s + R, pawn, enemyKing);
    }
    *out = 0;
    return out;
}

namespace {

// A pawn move onto the last rank as four promotions: queen with `word`'s
// score, then knight, rook and bishop unscored.
inline Move* addPromotionSet(Move* out, int from, int to, u32 queenScore) {
    // The other three promotions have zero in bits 16-31, so a sort by the whole word puts them
    // behind the scored moves.
    out = addMove(out, from, to, (PromoQueen << 12) | queenScore);
    out = addMove(out, from, to, PromoKnight << 12);
    out = addMove(out, from, to, PromoRook << 12);
    return addMove(out, from, to, PromoBishop << 12);
}

}  // namespace

// The side must be in check, because the first checker is taken from the set without a test for an
// empty one. King moves come first, then, against a single checker only, captures of it and moves
// in between.
template <Colour Us> Move* generateEvasions(const Position& pos, Move* out, Bitboard target) {
    constexpr Colour Them = opposite(Us);
    constexpr int pawn = pieceOf(Us, Pawn), king = pieceOf(Us, King), enemyPawn = pieceOf(Them, Pawn);
    constexpr int L = captureLeft(Us), R = captureRight(Us), up = forward(Us);
    const PlyState& p = *pos.curPly;
    const int k = pos.kingSquare<Us>();
    Bitboard checkers = checkersOf<Us>(p);
    // popLowest also removes this checker from the set, so whatever remains in `checkers` is a
    // second one.
    const int c = popLowest(checkers);

    // The king hides the squares behind it from a checking slider, so the attack set alone would
    // let a king on e4 step to e3 away from a rook on e8. The lookup by king and checker square
    // covers this case. A pawn does not attack along a line, so the plain king steps suffice.
    Bitboard m = pos.pieceAt[c] == enemyPawn ? kingAttacks[k] : kingEvasion[k][c];
    m &= ~attacksOf<Them>(p) & ~pos.occupancyOf<Us>() & target;
    // Against two checkers no single capture or block helps, so only king moves are listed, with
    // the second checker's line taken into account as well.
    if (checkers) {
        const int c2 = lowestSquare(checkers);
        if (pos.pieceAt[c2] != enemyPawn) m &= kingEvasion[k][c2];
        out = addCaptures(pos, out, k, king, m);
        *out = 0;
        return out;
    }
    // The squares that end the check: the checker's own and those between it and the king. With a
    // king on e1 and a rook on e8 they are e2 to e8, cut down to `target`.
    const Bitboard t = checkBlock[k][c] & target;
    out = addCaptures(pos, out, k, king, m);
    if (t) {
        const Bitboard pawns = pos.pieceBB[pawn];
        const Bitboard lastRank = relativeRankMask(Us, 7);
        // Pawn captures of the checker: towards file h first, then towards a.
        // The checker may stand where a capturing pawn could not, so the
        // origin sets are shifted rather than indexed.
        if (t & bit(c)) {
            const u32 score = captureScore[pawn][pos.pieceAt[c]];
            if (fileOf(c) != 0 && (pawns & shiftBy(bit(c), -R))) {
                // The bonus puts the queen promotion above plain captures: a victim of base 176
                // gives 0xb8 + 0x20 = 0xd8, against 0xd0 for a pawn taking a queen. The largest
                // sum, 0xf0, still fits.
                if (bit(c) & lastRank) out = addPromotionSet(out, c - R, c, score + 0x20000000u);
                else out = addMove(out, c - R, c, score);
            }
            if (fileOf(c) != 7 && (pawns & shiftBy(bit(c), -L))) {
                if (bit(c) & lastRank) out = addPromotionSet(out, c - L, c, score + 0x20000000u);
                else out = addMove(out, c - L, c, score);
            }
        }
        // The pawn to be taken stands one step behind the en-passant square, so the test is on
        // that square and not on the destination. With a white king on d4 checked by e7-e5, ep is
        // e6 and the pawn on e5 is the checker, so d5xe6 is an answer.
        if (p.ep && (t & bit(p.ep - up))) {
            const int ep = p.ep;
            if (fileOf(ep) != 0 && (pawns & bit(ep - R)))
                out = addMove(out, ep - R, ep, (EnPassant << 12) | captureScore[pawn][enemyPawn]);
            if (fileOf(ep) != 7 && (pawns & bit(ep - L)))
                out = addMove(out, ep - L, ep, (EnPassant << 12) | captureScore[pawn][enemyPawn]);
        }
        // Pushes cannot capture, so the checker's square is taken out and only the empty squares
        // in between remain.
        const Bitboard blocks = t & ~pos.occupancyOf<Them>();
        const u32 pushScore = captureScore[pawn][0];
        // Moving the blocking squares one step back gives the origins directly, and the loop runs
        // over pawns rather than destinations.
        for (Bitboard b = pushUp(Them, blocks) & pawns; b;) {
            const int s = popLowest(b);
            if (bit(s + up) & lastRank) out = addPromotionSet(out, s, s + up, pushScore);
            else out = addMove(out, s, s + up, pushScore);
        }
        // A pawn qualifies if it is on its starting rank, the square ahead is empty and the square
        // two ahead blocks. With a white king on a4 and a rook on h4, a pawn on e2 may play e2-e4
        // if e3 is empty.
        const Bitboard doubles =
            pawns & relativeRankMask(Us, 1) & pushUp(Them, ~pos.occupied) & pushUp(Them, pushUp(Them, blocks));
        for (Bitboard b = doubles; b;) {
            const int s = popLowest(b);
            out = addMove(out, s, s + 2 * up, pushScore);
        }
        out = addPieceMoves<Us>(pos, out, t);
    }
    *out = 0;
    return out;
}

// The template bodies are visible only in this file, so both colours are instantiated here for
// callers that see just the declarations.
template Move* generateCaptures<White>(const Position&, Move*, Bitboard);
template Move* generateCaptures<Black>(const Position&, Move*, Bitboard);
template Move* generateQuiets<White>(const Position&, const HistoryTable&, Move*);
template Move* generateQuiets<Black>(const Position&, const HistoryTable&, Move*);
template Move* generateEvasions<White>(const Position&, Move*, Bitboard);
template Move* generateEvasions<Black>(const Position&, Move*, Bitboard);

// The mask is cut down to enemy pieces, which generateCaptures requires, so a caller may pass all
// ones to mean every capture.
Move* capturesForSideToMove(const Position& pos, Move* out, Bitboard mask) {
    return pos.whiteToMove ? generateCaptures<White>(pos, out, mask & pos.blackOccupied())
                           : generateCaptures<Black>(pos, out, mask & pos.whiteOccupied());
}

Move* quietsForSideToMove(const Position& pos, Move* out) {
    return pos.whiteToMove ? generateQuiets<White>(pos, NeutralHistory, out)
                           : generateQuiets<Black>(pos, NeutralHistory, out);
}

// May be called only in check, as generateEvasions takes a first checker for granted. A full board
// as target is fine, since that function keeps off own pieces itself.
Move* evasionsForSideToMove(const Position& pos, Move* out) {
    return pos.whiteToMove ? generateEvasions<White>(pos, out, ~Bitboard{0})
                           : generateEvasions<Black>(pos, out, ~Bitboard{0});
}

Move* generateAll(const Position& pos, Move* out) {
    const bool inCheck = pos.whiteToMove ? pos.curPly->whiteKingCheckers != 0 : pos.curPly->blackKingCheckers != 0;
    if (inCheck) return evasionsForSideToMove(pos, out);
    // The captures are generated first, as the argument, and the quiet moves start on their
    // terminator, which joins the two lists into one with a single 0 at the end. The buffer must
    // hold both together; MaxMoves is enough.
    return quietsForSideToMove(pos, capturesForSideToMove(pos, out, ~Bitboard{0}));
}

}  // namespace movegen
