// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/tablebase.h"

#include <algorithm>

#include "movegen/movegen.h"
#include "movegen/perft.h"
#include "search/settings.h"

namespace search {

using namespace board;

syzygy::TbPosition tablebasePosition(const Position& pos) {
    const Bitboard* bb = pos.pieceBB;
    syzygy::TbPosition t;
    t.white = bb[occupancyIndex(White)];
    t.black = bb[occupancyIndex(Black)];
    auto both = [bb](int kind) { return bb[pieceOf(White, kind)] | bb[pieceOf(Black, kind)]; };
    t.kings = both(King);
    t.queens = both(Queen);
    t.rooks = both(Rook);
    t.bishops = both(LightBishop) | both(DarkBishop);
    t.knights = both(Knight);
    t.pawns = both(Pawn);
    t.rule50 = pos.curPly->rule50;
    t.castling = pos.curPly->castle;
    t.ep = pos.curPly->ep;
    t.whiteToMove = pos.whiteToMove;
    return t;
}

namespace {

int promotionKind(syzygy::Promotion p) {
    switch (p) {
        case syzygy::Promotion::Queen: return PromoQueen;
        case syzygy::Promotion::Rook: return PromoRook;
        case syzygy::Promotion::Bishop: return PromoBishop;
        case syzygy::Promotion::Knight: return PromoKnight;
        default: return -1;
    }
}

// The engine's word (bits 0-14) of a move of the root probe, among the
// legal moves; 0 when none matches.
Move engineMove(const syzygy::RootMove& r, const Move* legal, int legalCount) {
    const int promotion = promotionKind(r.promotion);
    for (int i = 0; i < legalCount; ++i) {
        const Move m = storedMove(legal[i]);
        if (moveFrom(m) != r.from || moveTo(m) != r.to) continue;
        if (promotion >= 0 ? moveKind(m) != promotion : isPromotion(m)) continue;
        if (r.enPassant != (moveKind(m) == EnPassant)) continue;
        return m;
    }
    return 0;
}

// The root's verdict for the reports: the result the kept moves share (as
// it counts with the fifty-move rule option), with the root's distance to
// zeroing.
void recordVerdict(Worker& main, const syzygy::RootProbe& probe) {
    for (int i = 0; i < probe.count; ++i) {
        if (!probe.moves[i].keeps) continue;
        const syzygy::Wdl w = syzygy::effective(probe.moves[i].wdl, main.control.settings.tbRule50);
        main.tbVerdict = w == syzygy::Wdl::Win || w == syzygy::Wdl::CursedWin      ? RootVerdict::Win
                         : w == syzygy::Wdl::Loss || w == syzygy::Wdl::BlessedLoss ? RootVerdict::Loss
                                                                                   : RootVerdict::Draw;
        main.tbVerdictDtz = int(probe.dtz);
        return;
    }
}

int rankRoot(Worker& main) {
    SearchControl& c = main.control;
    Position& pos = main.pos;
    const int most = std::min(c.settings.tbProbeLimit, syzygy::largest());
    if (most == 0 || pos.curPly->castle != 0 ||
        popCount(pos.pieceBB[occupancyIndex(White)] | pos.pieceBB[occupancyIndex(Black)]) > most)
        return 0;
    // The library needs the side not to move out of check; the front end's
    // position check already rules that out, this keeps the probe safe anyway.
    pos.computeAttackFacts();
    const PlyState& p = *pos.curPly;
    if (pos.whiteToMove ? checkersOf<Black>(p) : checkersOf<White>(p)) return 0;

    syzygy::RootProbe probe;
    if (!syzygy::probeRoot(tablebasePosition(pos), probe) || probe.count == 0) return 0;
    ++main.tbHits;
    Move legal[movegen::MaxMoves];
    const int legalCount = movegen::legalMoves(pos, legal);
    // Only the moves the front end allows compete; the best result among them is kept.
    Move words[syzygy::MaxRootMoves];
    int allowed = 0;
    for (int i = 0; i < probe.count; ++i) {
        const Move m = engineMove(probe.moves[i], legal, legalCount);
        if (!m) return 0;  // the two move lists disagree: leave the root alone
        if (!c.allows(m)) continue;
        probe.moves[allowed] = probe.moves[i];
        words[allowed++] = m;
    }
    if (allowed == 0) return 0;
    probe.count = allowed;
    syzygy::markBest(probe, c.settings.tbRule50);
    int kept = 0;
    for (int i = 0; i < allowed; ++i)
        if (probe.moves[i].keeps) c.searchMoves[kept++] = words[i];
    c.searchMoveCount = kept;
    recordVerdict(main, probe);
    return kept;
}

}  // namespace

int prepareTablebases(Worker* const* workers, int count) {
    Worker& main = *workers[0];
    const Settings& s = main.control.settings;
    const int pieces = std::min(s.tbProbeLimit, syzygy::largest());
    for (int i = 0; i < count; ++i) {
        Worker& w = *workers[i];
        w.tbPieces = pieces;
        w.tbDepth = pieces > 0 ? 2 * s.tbProbeDepth : NoTablebaseDepth;
    }
    return rankRoot(main);
}

bool probeTablebaseNode(Worker& w, u64 key, int depth, int& score) {
    const std::optional<syzygy::Wdl> wdl = syzygy::probeWdl(tablebasePosition(w.pos));
    if (!wdl) return false;
    ++w.tbHits;
    score = syzygy::score(*wdl, w.pos.plyIndex() - 1, w.control.settings.tbRule50);
    // A win is a lower bound (a mate the search may find is better), a loss
    // an upper bound, a draw both; the table keeps the distance from here.
    if (score >= 0) w.tt.storeLower(key, 0, depth, score, w.ply());
    if (score <= 0) w.tt.storeUpper(key, depth, score, w.ply());
    return true;
}

}  // namespace search
