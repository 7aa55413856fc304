// SPDX-License-Identifier: GPL-3.0-or-later
// Syzygy endgame tablebases, probed through Debian's Fathom library
// (libfathom-dev). This file and syzygy.cpp are the only places that know the
// library: the rest of the engine hands over a TbPosition, a plain copy of the
// position in the library's terms, and gets back results in the engine's own.
//
// Built without the library (-DTROSKAV_SYZYGY=OFF), init() finds nothing and
// every probe fails.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "board/types.h"
#include "search/score.h"

namespace search::syzygy {

constexpr bool BuiltIn = TROSKAV_SYZYGY != 0;

// The tablebase score band (TbWin, TbWinBound) is defined with the mate
// scores in search/score.h.

// Win-draw-loss from the side to move's view. A cursed win is a win that the
// fifty-move rule turns into a draw with best play; a blessed loss the
// reverse. The order is the order of preference.
enum class Wdl : int { Loss = -2, BlessedLoss = -1, Draw = 0, CursedWin = 1, Win = 2 };

// The result as it counts for choosing moves: with the fifty-move rule
// (Syzygy50MoveRule), cursed wins and blessed losses are draws.
constexpr Wdl effective(Wdl w, bool rule50) {
    if (rule50 && (w == Wdl::CursedWin || w == Wdl::BlessedLoss)) return Wdl::Draw;
    return w;
}

// Score of a result at distance ply from the root, side to move's view.
constexpr int score(Wdl w, int ply, bool rule50) {
    switch (effective(w, rule50)) {
        case Wdl::Win:
        case Wdl::CursedWin: return TbWin - ply;
        case Wdl::Loss:
        case Wdl::BlessedLoss: return ply - TbWin;
        default: return 0;
    }
}

// ---- Positions ---------------------------------------------------------------
// The position as the library wants it. Squares are 0 = a1 .. 63 = h8, as in
// the engine. Filling it from the board: white/black are the colour
// occupancies (pieceBB[0], pieceBB[8]); bishops are both bishop codes of both
// colours (light and dark); every other set joins the two colours' codes.
struct TbPosition {
    u64 white = 0, black = 0;
    u64 kings = 0, queens = 0, rooks = 0, bishops = 0, knights = 0, pawns = 0;
    unsigned rule50 = 0;    // half-move clock
    unsigned castling = 0;  // castling rights, any bits (probes fail unless 0)
    unsigned ep = 0;        // en-passant target square, 0 = none
    bool whiteToMove = true;
};

// ---- Loading -----------------------------------------------------------------
struct InitResult {
    int tables = 0;   // win-draw-loss tables in use
    int largest = 0;  // most pieces of any table in use, 0 = none
    // One line, without "info string" and without a line end: "found N
    // tablebases, up to K pieces", or "no tablebases found in PATH", followed
    // by each thing that was wrong ("; left out FILE: truncated (...)",
    // "; cannot open FOLDER: ...", "; FILE is not a folder", "; and N more").
    std::string message;
};

// (Re)loads the tables from a list of folders (separated by ':', or by ';'
// on Windows: platform::folderListSeparator); an empty path or "<empty>"
// unloads them. Never fatal: missing folders, files given instead of
// folders, names longer than the system takes and unreadable or damaged table
// files are left out and named in the message. Every table file is checked
// before the library sees it (readable, the file type's magic number, the
// length rule of the format, and its whole structure against its name and
// length: tablefile.h), because the library crashes, prints to standard
// output or reads outside the file on damaged or truncated files; the files
// that pass are handed over through a private folder of links, or where no
// link can be made (another drive on Windows) in their own folder, when the
// library would find nothing else there.
//
// Probes that run meanwhile wait for it, but a search should not span it:
// what is loaded, and so largest(), changes under it.
InitResult init(std::string_view path);

// Most pieces of a loaded table, 0 when none are loaded.
int largest();

// ---- Probes ------------------------------------------------------------------
// Both probes need a legal position (the side not to move is not in check:
// the library aborts the process on such positions) with at most largest()
// pieces and no castling rights; they fail (return nothing / false)
// otherwise, and when a table they need is missing.
//
// Thread safety: the library documents its win-draw-loss probe as safe from
// several threads only when built without TB_NO_THREADS, and its root probe
// as never safe. Debian's build imports no lock of any kind (no pthread or C11
// mutex functions), and it maps each table lazily on its first probe. So init
// probes one position of every win-draw-loss table it loaded, under this
// wrapper's lock, which maps them all; after that a win-draw-loss probe only
// reads, and probeWdl runs without a lock. Should any table fail that
// warm-up, every probeWdl takes the lock instead. init and probeRoot always
// take it. probeWdl may be called from any number of search threads at once;
// nothing is allocated by a probe.

// Whether probeWdl runs without the lock: every table loaded by the last
// init took its warm-up probe.
bool lockFreeProbes();

// Win-draw-loss of the position, side to move's view. With this version of
// the library only valid just after a capture or pawn move: the half-move
// clock must be 0 (it fails otherwise).
std::optional<Wdl> probeWdl(const TbPosition& pos);

enum class Promotion : u8 { None = 0, Queen, Rook, Bishop, Knight };

struct RootMove {
    u8 from = 0, to = 0;
    Promotion promotion = Promotion::None;
    bool enPassant = false;
    Wdl wdl = Wdl::Draw;  // result after this move, from the root side's view,
                          // with the root's half-move clock taken into account
    unsigned dtz = 0;     // distance to zeroing in plies, as the library gives it
    bool keeps = false;   // set by markBest
};

// The library's answer holds at most this many moves.
constexpr int MaxRootMoves = 193;

struct RootProbe {
    int count = 0;                               // legal moves, 0 when mated or stalemated
    Wdl wdl = Wdl::Draw;                         // result of the position itself
    unsigned dtz = 0;                            // its distance to zeroing (0 when mated or stalemated)
    std::array<RootMove, MaxRootMoves> moves{};  // count of them
};

// Every legal move of the root with its result, through the distance-to-zero
// tables; the half-move clock counts (a win that it spoils is a cursed win).
// For one thread at a time only in the library's terms (the lock makes it
// safe anyway); meant for the main thread once per search. A mated position
// gives count 0 and Loss, a stalemate count 0 and Draw.
bool probeRoot(const TbPosition& pos, RootProbe& out);

// Marks (keeps = true) the moves whose result is the best of all moves as it
// counts with or without the fifty-move rule (effective()), so the search can
// keep exactly those. Returns how many are kept.
int markBest(RootProbe& probe, bool rule50);

}  // namespace search::syzygy
