// SPDX-License-Identifier: GPL-3.0-or-later
// What the options of a session set for its searches: one field for each
// option that shapes a search, starting at the option's default (the options
// table lists these defaults). Threads, Clear Hash, UCI_Chess960 and
// SyzygyPath have none: they act at once on the thread pool, the tables, the
// game and the loaded tablebases. The session keeps its own copy and writes
// it between searches ("setoption" ends a running search first); every search
// gets a copy of its own when it starts (SearchControl::settings), so that
// what the session or a bench does with theirs never reaches a running search.
#pragma once

namespace search {

// The range of UCI_Elo, on the reference's scale at 60 s + 0.6 s: the top is
// full strength as measured there (rounded down to 50), and no level is
// above it (strength.h).
constexpr int MinElo = 1000;
constexpr int MaxElo = 2250;
constexpr int DefaultElo = 1500;

struct Settings {
    int hashMegabytes = 64;      // Hash: the transposition table in MiB
    int multiPV = 1;             // MultiPV: best lines searched and reported
    int moveOverheadMs = 0;      // Move Overhead: held back from every clock-based limit
    bool ponder = false;         // Ponder: listed for front ends; changes nothing in the search
    bool showWdl = false;        // UCI_ShowWDL: the reports carry win-draw-loss figures
    bool limitStrength = false;  // UCI_LimitStrength
    int elo = DefaultElo;        // UCI_Elo
    int tbProbeDepth = 1;        // SyzygyProbeDepth: plies left before a node probes
    bool tbRule50 = true;        // Syzygy50MoveRule: wins spoilt by the fifty-move rule are draws
    int tbProbeLimit = 7;        // SyzygyProbeLimit: most pieces of a probed position

    // The rating a search plays at: UCI_Elo under UCI_LimitStrength, else 0
    // (full strength).
    int limitedElo() const { return limitStrength ? elo : 0; }
};

// The defaults, as a session starts with them.
inline constexpr Settings DefaultSettings{};

}  // namespace search
