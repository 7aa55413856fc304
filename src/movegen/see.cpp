// SPDX-License-Identifier: GPL-3.0-or-later
#include "movegen/see.h"

#include "board/tables.h"

namespace movegen {

using namespace board;
using namespace tables;

namespace {

// A king's value as a mover: so large that a king move into any attack
// counts as losing at once.
constexpr int KingMoverValue = 12345678;
// A king's value as a recapturer inside the sequence: above any material
// swing, so that the side whose king would be taken loses the exchange.
constexpr int KingRecaptureValue = 12345;
// Values by colour-free kind: of the moving and the captured piece, and of a
// recapturing piece inside the sequence.
constexpr int startValue[8] = {0, 100, 325, KingMoverValue, 325, 325, 500, 975};
constexpr int recaptureValue[8] = {0, 100, 325, KingRecaptureValue, 325, 325, 500, 975};
constexpr int Threshold = -60;
// When our king takes last: a balance above this already wins whatever the
// enemy still has; otherwise the king's capture is only safe when no enemy
// attacker is left, which the next step tells after charging this much (more
// than any balance can make up).
constexpr int KingTakesLastWin = 6174;
constexpr int KingTakesLastCharge = 23456;

// The least valuable piece of side C in `attackers` (pawn, knight, bishop,
// rook, queen, king; lowest square first); returns its kind, or 0.
template <Colour C> inline int leastValuable(const Position& pos, Bitboard attackers, int& square) {
    static constexpr int order[6] = {Pawn, Knight, LightBishop, Rook, Queen, King};
    // Often there is none left: then no kind need be tried.
    if (!attackers) return 0;
    for (int kind : order) {
        Bitboard b = attackers & pos.pieceBB[pieceOf(C, kind)];
        if (kind == LightBishop) b = attackers & pos.bishopsOf<C>();
        if (b) {
            square = lowestSquare(b);
            return kind;
        }
    }
    return 0;
}

}  // namespace

template <Colour Us> bool seeExchange(const Position& pos, Move m) {
    constexpr Colour Them = opposite(Us);
    const int from = moveFrom(m), to = moveTo(m);
    const int gain = startValue[pos.pieceAt[from] & 7] - startValue[pos.pieceAt[to] & 7];

    // Enemy pieces pinned to their king do not defend, unless the mover is
    // their pinner or the destination lies on the pin line.
    Bitboard theirs = pos.occupancyOf<Them>();
    const int enemyKing = pos.kingSquare<Them>();
    for (Bitboard pinned = kingBlockersOf<Them>(*pos.curPly) & theirs; pinned;) {
        const int s = popLowest(pinned);
        if (pos.pinnerOf[s] != from && lineKind[to][s] != lineKind[s][enemyKing]) theirs &= ~bit(s);
    }
    const Bitboard ours = pos.occupancyOf<Us>(), allowed = ours | theirs;

    if (gain > 100 && (pawnAttacks<Us>(to) & pos.pieceBB[pieceOf(Them, Pawn)] & theirs)) return false;
    if (gain > 325 && (knightAttacks[to] & pos.pieceBB[pieceOf(Them, Knight)] & theirs)) return false;

    // Line states of the destination, shared by every square on its lines.
    u32 state[4];
    state[LineA8H1] = u32(pos.occupiedA8H1 >> shiftA8H1[to]) & 63;
    state[LineA1H8] = u32(pos.occupiedA1H8 >> shiftA1H8[to]) & 63;
    state[LineRank] = u32(pos.occupied >> shiftRank[to]) & 63;
    state[LineFile] = u32(pos.occupiedL90 >> shiftL90[to]) & 63;
    const Bitboard queens = pos.pieceBB[WhiteQueen] | pos.pieceBB[BlackQueen];
    const Bitboard diagonal = (pos.bishopsOf<White>() | pos.bishopsOf<Black>() | queens) & allowed;
    const Bitboard straight = (pos.pieceBB[WhiteRook] | pos.pieceBB[BlackRook] | queens) & allowed;
    const Bitboard diagonalAttackers = (a8h1Attacks[to][state[LineA8H1]] | a1h8Attacks[to][state[LineA1H8]]) & diagonal;
    if (gain > 325 && (diagonalAttackers & pos.bishopsOf<Them>() & theirs)) return false;

    Bitboard attackers = diagonalAttackers |
                         ((rankAttacks[to][state[LineRank]] | fileAttacks[to][state[LineFile]]) & straight) |
                         (knightAttacks[to] & (pos.pieceBB[WhiteKnight] | pos.pieceBB[BlackKnight]) & allowed) |
                         (kingAttacks[to] & (pos.pieceBB[WhiteKing] | pos.pieceBB[BlackKing])) |
                         (pawnAttacks<Them>(to) & pos.pieceBB[pieceOf(Us, Pawn)]) |
                         (pawnAttacks<Us>(to) & pos.pieceBB[pieceOf(Them, Pawn)] & theirs);
    attackers &= ~(bit(from) | bit(to));
    // Squares still eligible as x-ray attackers: a square leaves this set as
    // soon as it joins the attackers, so no piece is ever counted twice.
    Bitboard eligible = ~(bit(from) | bit(to) | attackers);
    auto addXray = [&](int s) {
        const int line = lineKind[s][to];
        if (line == NoLine) return;
        const Bitboard x = sliderAttacks[line][s][state[line]] & (line <= LineA1H8 ? diagonal : straight) & eligible;
        attackers |= x;
        eligible &= ~x;
    };
    addXray(from);

    int balance = -gain;
    for (;;) {
        int s = 0;
        int kind = leastValuable<Them>(pos, attackers & theirs, s);
        if (!kind) return true;
        attackers &= ~bit(s);
        if (kind >= LightBishop) addXray(s);
        balance += recaptureValue[kind];
        if (balance < Threshold) return false;

        kind = leastValuable<Us>(pos, attackers & ours, s);
        if (!kind) return false;
        attackers &= ~bit(s);
        if (kind >= LightBishop) addXray(s);
        if (kind == King) {
            // Our king may take last only: any further enemy attacker wins.
            if (balance > KingTakesLastWin) return true;
            balance -= KingTakesLastCharge;
            continue;
        }
        balance -= recaptureValue[kind];
        if (balance >= Threshold) return true;
    }
}

template bool seeExchange<White>(const Position&, Move);
template bool seeExchange<Black>(const Position&, Move);

}  // namespace movegen
