// SPDX-License-Identifier: GPL-3.0-or-later
#include "movegen/see.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "support/engine.h"
#include "support/own_game.h"

namespace movegen {
namespace {

// The same position with colours exchanged and the board turned over.
std::string mirrored(const std::string& fen) {
    std::string placement = fen.substr(0, fen.find(' ')), out;
    std::string rest = fen.substr(fen.find(' ') + 1);
    std::size_t end = placement.size();
    while (true) {
        // Ranks are copied from the last to the first, each still read left to right, so files
        // stay put. Searching from end - 1 skips the slash that closed the previous round; when
        // none is left, the rank starts at 0 and the loop ends after it.
        std::size_t slash = placement.rfind('/', end - 1);
        std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
        if (!out.empty()) out += '/';
        for (std::size_t i = begin; i < end; ++i) {
            char c = placement[i];
            out += std::isupper(c) ? char(std::tolower(c)) : std::islower(c) ? char(std::toupper(c)) : c;
        }
        if (slash == std::string::npos) break;
        end = slash;
    }
    // Only the side letter of the rest is used. Castling rights and the en-passant square are
    // dropped, which suits the cases here because none has either.
    const char side = rest[0] == 'w' ? 'b' : 'w';
    return out + ' ' + side + " - - 0 1";
}

int square(const char* s) { return (s[0] - 'a') + 8 * (s[1] - '1'); }

struct Case {
    const char* what;
    const char* fen;
    const char* move;
    // An even exchange counts as true: after d2d5 with the queen behind, rook takes rook and queen
    // takes rook, one rook each.
    bool notLosing;
};

// Many cases come in pairs that differ in one piece or in the moving piece. With rooks on a3 and
// e3 and a knight on e5 before its king, e3d3 ends the pin and loses a rook for the knight, while
// a3d3 leaves the pin in place and the knight cannot take.
const Case cases[] = {
    {"queen takes a pawn guarded by a pawn", "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", false},
    {"rook takes a knight guarded by a bishop, pawn behind", "4k3/6b1/8/4n3/3P4/8/8/4RK2 w - - 0 1", "e1e5", true},
    {"knight to a square of a rook, guarded by a pawn", "2r1k3/8/8/8/8/8/1P6/1N2K3 w - - 0 1", "b1c3", true},
    {"rook hanging to a rook", "3r3k/8/8/8/8/8/3R4/7K w - - 0 1", "d2d5", false},
    {"queen behind the moving rook recaptures", "3r3k/8/8/8/8/8/3R4/3Q3K w - - 0 1", "d2d5", true},
    {"queen alone takes back against a queen", "7k/3q4/8/Q7/8/4N3/8/7K w - - 0 1", "e3d5", true},
    {"rook behind the recapturing queen", "3r3k/3q4/8/Q7/8/4N3/8/7K w - - 0 1", "e3d5", false},
    {"knight pinned by a bishop does not guard", "7k/8/5n2/8/8/8/1B6/4R2K w - - 0 1", "e1e4", true},
    {"the same knight unpinned guards", "7k/8/5n2/8/8/8/8/2B1R2K w - - 0 1", "e1e4", false},
    {"the pinner itself moving releases the pin", "4k3/8/8/4n3/8/R3R3/8/7K w - - 0 1", "e3d3", false},
    {"another rook to the same square", "4k3/8/8/4n3/8/R3R3/8/7K w - - 0 1", "a3d3", true},
    {"a pinned rook guards its pin file", "4k3/8/Q7/4r3/8/8/8/4R2K w - - 0 1", "a6e6", false},
    {"but not a square off the pin file", "4k3/8/8/Q3r3/8/8/8/4R2K w - - 0 1", "a5d5", true},
    {"king to an attacked square", "4k3/8/8/8/8/8/r7/4K3 w - - 0 1", "e1e2", false},
    {"king to a free square", "4k3/8/8/8/8/8/r7/4K3 w - - 0 1", "e1d1", true},
    {"king may take last when nothing is left", "4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", "e1d2", true},
    {"a defended piece taken by the king", "4k3/8/8/8/8/2b5/3n4/4K3 w - - 0 1", "e1d2", false},
    // Nxe4 Rxe4 Rxe4 Qxe4 Qxe4 Kxe4: the rook that has recaptured once must
    // not be found again behind the queen.
    {"an x-ray attacker counts once", "8/4Q3/4R3/4r3/q7/2N2k2/8/7K w - - 0 1", "c3e4", false},
};

TEST(StaticExchange, CasesAndTheirMirrorImages) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup.set(std::string("fen ") + c.fen);
        const Move m = makeMoveWord(square(c.move), square(c.move + 2));
        EXPECT_EQ(see<White>(pos, m), c.notLosing);
        setup.set("fen " + mirrored(c.fen));
        // XOR with 56 flips the three rank bits and keeps the file, matching the turned board: d5
        // is 35 and becomes 27, which is d4. The same verdict is expected, so the Black
        // instantiation is tested against the White one's answers.
        EXPECT_EQ(see<Black>(pos, makeMoveWord(square(c.move) ^ 56, square(c.move + 2) ^ 56)), c.notLosing);
    }
}

}  // namespace
}  // namespace movegen
