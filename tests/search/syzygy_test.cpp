// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/syzygy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace search::syzygy {
namespace {

namespace fs = std::filesystem;

#if TROSKAV_SYZYGY

// The string literals join at compile time, so TROSKAV_TEST_DATA must expand to a literal. The
// folder holds twenty files, two for each of ten tables, and several tests below depend on these
// counts.
const std::string Tables = TROSKAV_TEST_DATA "/syzygy";

// ---- Positions and moves in the notation the fathom command prints -----------

TbPosition fromFen(const std::string& fen) {
    // Takes the first five FEN fields; the move number at the end is left unread. The FEN must be
    // well formed, as nothing here rejects a bad one.
    std::istringstream in(fen);
    std::string placement, side, castling, ep;
    unsigned rule50 = 0;
    in >> placement >> side >> castling >> ep >> rule50;
    // Bits are only ored into the sets below, so this relies on a default TbPosition having empty
    // ones.
    TbPosition p;
    // FEN lists rank 8 first, and a8 is square 56. A full rank ends at 64, and the slash takes off
    // 16 to reach 48, which is a7.
    int sq = 56;
    for (const char c : placement) {
        if (c == '/') sq -= 16;
        else if (c >= '1' && c <= '8') sq += c - '0';
        else {
            const u64 b = u64{1} << sq++;
            (std::isupper(static_cast<unsigned char>(c)) ? p.white : p.black) |= b;
            // The piece sets are shared by both colours; the colour is kept in the white and black
            // sets alone. Any letter not listed becomes a pawn.
            switch (std::tolower(static_cast<unsigned char>(c))) {
                case 'k': p.kings |= b; break;
                case 'q': p.queens |= b; break;
                case 'r': p.rooks |= b; break;
                case 'b': p.bishops |= b; break;
                case 'n': p.knights |= b; break;
                default: p.pawns |= b; break;
            }
        }
    }
    p.whiteToMove = side == "w";
    for (const char c : castling) {
        if (c == 'K') p.castling |= 1;
        if (c == 'Q') p.castling |= 2;
        if (c == 'k') p.castling |= 4;
        if (c == 'q') p.castling |= 8;
    }
    // File plus eight times rank: d6 gives 3 + 8 * 5 = 43. Zero stands for none, which is
    // unambiguous because a1 can't be an en passant square.
    p.ep = ep == "-" ? 0 : unsigned((ep[0] - 'a') + 8 * (ep[1] - '1'));
    p.rule50 = rule50;
    return p;
}

// Returns 0 for a pawn and for an empty square alike; san() takes 0 to mean a pawn move, so it
// must ask about an occupied square.
char pieceLetter(const TbPosition& p, int sq) {
    const u64 b = u64{1} << sq;
    if (p.kings & b) return 'K';
    if (p.queens & b) return 'Q';
    if (p.rooks & b) return 'R';
    if (p.bishops & b) return 'B';
    if (p.knights & b) return 'N';
    return 0;
}

std::string squareName(int sq) { return {char('a' + sq % 8), char('1' + sq / 8)}; }

// Short algebraic notation without check marks, as fathom lists the moves.
std::string san(const TbPosition& p, const RootProbe& probe, const RootMove& m) {
    const char letter = pieceLetter(p, m.from);
    // An en passant capture lands on an empty square, so occupancy alone would miss it and "exd6"
    // would come out as "d6".
    const bool capture = m.enPassant || ((p.white | p.black) & (u64{1} << m.to));
    std::string s;
    if (letter) {
        s += letter;
        bool sameFile = false, sameRank = false, other = false;
        // Looks for other pieces of the same letter that reach the same square. Comparing with the
        // probe's own moves means that a piece which can't legally go there adds no extra letter.
        for (int i = 0; i < probe.count; ++i) {
            const RootMove& o = probe.moves[i];
            if (o.to != m.to || o.from == m.from || pieceLetter(p, o.from) != letter) continue;
            other = true;
            sameFile = sameFile || o.from % 8 == m.from % 8;
            sameRank = sameRank || o.from / 8 == m.from / 8;
        }
        // The file is preferred, then the rank, then both. Rooks on a1 and h1 going to d1 give
        // "Rad1"; rooks on a1 and a5 going to a3 share the file and give "R1a3".
        if (other && !sameFile) s += squareName(m.from)[0];
        else if (other && !sameRank) s += squareName(m.from)[1];
        else if (other) s += squareName(m.from);
    } else if (capture) {
        // A capturing pawn is named by the file it leaves, as in "exd6"; a pawn push gets the
        // target square alone.
        s += squareName(m.from)[0];
    }
    if (capture) s += 'x';
    s += squareName(m.to);
    // Indexed by the numeric value of Promotion, so the order of the letters must follow the enum;
    // the blank fills the place of index 0.
    constexpr const char* promotions = " QRBN";
    if (m.promotion != Promotion::None) s += std::string("=") + promotions[int(m.promotion)];
    return s;
}

// Splits at commas and drops leading blanks: "Kd6, Kf6" gives two names. An empty list gives an
// empty set, and the order of the moves in the table doesn't matter.
std::set<std::string> moveSet(const std::string& list) {
    std::set<std::string> out;
    std::istringstream in(list);
    for (std::string m; std::getline(in, m, ',');) {
        m.erase(0, m.find_first_not_of(' '));
        if (!m.empty()) out.insert(m);
    }
    return out;
}

// Any other name falls through to Draw, so a misspelt result in the table would be read as a draw.
Wdl wdlNamed(const std::string& name) {
    if (name == "Win") return Wdl::Win;
    if (name == "CursedWin") return Wdl::CursedWin;
    if (name == "BlessedLoss") return Wdl::BlessedLoss;
    if (name == "Loss") return Wdl::Loss;
    return Wdl::Draw;
}

// What `tools/syzygy_expected.py` printed: /usr/games/fathom on the test
// tables. Fathom lists cursed wins and blessed losses among the drawing moves.
struct Expected {
    const char* fen;
    // The result for the side to move, with the clock of the FEN taken into account.
    const char* wdl;
    // Has no sign: a loss carries a positive distance too, and the draws carry 0.
    unsigned dtz;
    const char* winning;
    const char* drawing;
    const char* losing;
};
// The order matters: other tests use the first row as their plain queen ending and take its
// winning list. The third row is the same position with the clock at 95: 95 + 11 = 106 is past
// 100, so the win is cursed. In the row at 96 a distance of 3 gives 99, so it still wins.
const Expected cases[] = {
    {"8/8/8/8/8/2k5/8/KQ6 w - - 0 1", "Win", 11,
     "Ka2, Qc1, Qd1, Qe1, Qf1, Qg1, Qh1, Qa2, Qb2, Qe4, Qb5, Qf5, Qb6, Qg6, Qb7, Qh7, Qb8", "Qc2, Qb3, Qd3, Qb4", ""},
    {"8/8/8/8/8/2k5/8/KQ6 b - - 0 1", "Loss", 14, "", "", "Kd2, Kc4, Kd4"},
    {"8/8/8/8/8/2k5/8/KQ6 w - - 95 80", "CursedWin", 11, "",
     "Ka2, Qc1, Qd1, Qe1, Qf1, Qg1, Qh1, Qa2, Qb2, Qe4, Qb5, Qf5, Qb6, Qg6, Qb7, Qh7, Qb8, Qc2, Qb3, Qd3, Qb4", ""},
    {"8/8/8/4k3/8/8/2RK4/8 b - - 0 1", "Loss", 28, "", "", "Kd4, Ke4, Kf4, Kd5, Kf5, Kd6, Ke6, Kf6"},
    {"8/8/8/8/8/8/1kR5/7K b - - 0 1", "Draw", 0, "", "Kxc2", "Ka1, Kb1, Ka3, Kb3"},
    {"8/8/8/8/8/8/3k4/r6K w - - 0 1", "Loss", 12, "", "", "Kg2, Kh2"},
    {"8/8/8/4k3/8/8/8/KBN5 w - - 0 1", "Win", 58, "Ka2, Kb2, Ba2, Bc2, Bd3, Bg6, Bh7, Na2, Ne2, Nb3, Nd3", "Be4, Bf5",
     ""},
    {"8/8/8/4k3/8/8/8/KBN5 b - - 90 60", "BlessedLoss", 59, "", "Kd4, Kf4, Kd5, Kd6, Ke6, Kf6", ""},
    {"8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "Win", 1, "Kd1, Kf1, Kd2, Ke2, Kf2, e8=Q, e8=R", "e8=N, e8=B", ""},
    {"4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", "Loss", 4, "", "", "Kd8, Kf8"},
    {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", "Win", 3, "Kd6, Kf6", "Kd5, Kf5", ""},
    {"8/8/8/3pP3/8/8/k7/7K w - d6 0 1", "Win", 1, "exd6, e6", "Kg1, Kg2, Kh2", ""},
    {"8/8/8/8/3Pp3/8/k7/7K b - d3 0 1", "Win", 1, "exd3", "Kb1, Kb2, Kb3, e3", "Ka1, Ka3"},
    {"8/8/8/8/2k5/1p6/8/3K1R2 b - - 0 1", "Loss", 8, "", "", "Kc3, Kd3, Kb4, Kd4, Kb5, Kc5, Kd5, b2"},
    {"8/8/8/8/8/2k5/1p6/3K1R2 w - - 0 1", "Win", 5, "Rf3", "Ke2", "Ke1, Re1, Rg1, Rh1, Rf2, Rf4, Rf5, Rf6, Rf7, Rf8"},
    {"8/8/8/4k3/8/8/3r4/KQ6 w - - 0 1", "Win", 3, "Qc1, Qe1, Qf1, Qg1, Qh1, Qb3, Qb4, Qb5, Qb6, Qg6, Qb7, Qh7, Qb8",
     "Qa2, Qb2", "Qd1, Qc2, Qd3, Qe4, Qf5"},
    {"8/8/8/4k3/8/8/3r4/KQ6 b - - 0 1", "Loss", 58, "", "",
     "Kd4, Kf4, Kd5, Kd6, Ke6, Kf6, Rd1, Ra2, Rb2, Rc2, Re2, Rf2, Rg2, Rh2, Rd3, Rd4, Rd5, Rd6, Rd7, Rd8"},
    {"8/8/8/4k3/8/8/3r4/KQ6 w - - 96 70", "Win", 3, "Qe1",
     "Qc1, Qf1, Qg1, Qh1, Qb3, Qb4, Qb5, Qb6, Qg6, Qb7, Qh7, Qb8, Qa2, Qb2", "Qd1, Qc2, Qd3, Qe4, Qf5"},
    {"8/8/8/3k4/8/8/2BK4/5n2 w - - 0 1", "Draw", 0, "", "Kc1, Kd1, Ke1, Ke2, Kc3, Kd3", ""},
    {"8/8/8/3k4/8/8/2BK4/6n1 b - - 0 1", "Draw", 0, "", "Kc4, Kd4, Kc5, Ke5, Kc6, Kd6, Ke6, Ne2, Nf3, Nh3", ""},
};

// The root probe's moves sorted by the fathom categories.
struct Sorted {
    // The set of kept moves overlaps the other three, which divide the moves among themselves.
    std::set<std::string> winning, drawing, losing, kept;
};
Sorted sortMoves(const TbPosition& p, RootProbe& probe, bool rule50) {
    // Must run before the loop, which reads the marks it leaves in the probe. The caller's probe
    // is changed.
    markBest(probe, rule50);
    Sorted s;
    for (int i = 0; i < probe.count; ++i) {
        const RootMove& m = probe.moves[i];
        const std::string name = san(p, probe, m);
        (m.wdl == Wdl::Win ? s.winning : m.wdl == Wdl::Loss ? s.losing : s.drawing).insert(name);
        if (m.keeps) s.kept.insert(name);
    }
    return s;
}

// The loaded tables are global to the prober, not held by the fixture, so each test loads them
// afresh and unloads them at the end.
class Syzygy : public ::testing::Test {
protected:
    void SetUp() override {
        const InitResult r = init(Tables);
        ASSERT_EQ(r.tables, 10) << r.message;
        // Kings count as pieces: king and queen against king and rook makes four.
        ASSERT_EQ(r.largest, 4);
        ASSERT_EQ(r.message, "found 10 tablebases, up to 4 pieces");
    }
    void TearDown() override { init(""); }
};

// Moves are compared by name, so each row also exercises fromFen() and san(); a wrong square
// number or a missing file letter shows up as a set difference.
TEST_F(Syzygy, RootProbeAgreesWithTheFathomCommand) {
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.fen);
        const TbPosition p = fromFen(e.fen);
        RootProbe probe;
        ASSERT_TRUE(probeRoot(p, probe));
        EXPECT_EQ(probe.wdl, wdlNamed(e.wdl));
        EXPECT_EQ(probe.dtz, e.dtz);
        const Sorted s = sortMoves(p, probe, true);
        EXPECT_EQ(s.winning, moveSet(e.winning));
        EXPECT_EQ(s.drawing, moveSet(e.drawing));
        EXPECT_EQ(s.losing, moveSet(e.losing));
        // With the fifty-move rule the moves kept are the best of fathom's
        // three lists, and only those.
        const std::set<std::string> best = !s.winning.empty() ? s.winning : !s.drawing.empty() ? s.drawing : s.losing;
        EXPECT_EQ(s.kept, best);
    }
}

TEST_F(Syzygy, WdlProbeAgreesWithTheFathomCommandAndNeedsAFreshClock) {
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.fen);
        TbPosition p = fromFen(e.fen);
        if (p.rule50 != 0) {
            // The library answers only just after a zeroing move; without the
            // clock the spoilt results are plain wins and losses again.
            EXPECT_EQ(probeWdl(p), std::nullopt);
            // With the clock cleared, the third row's cursed win must come back as Win and the
            // blessed loss as Loss, while the row at 96, a real win already, stays Win.
            p.rule50 = 0;
            const Wdl w = wdlNamed(e.wdl);
            EXPECT_EQ(probeWdl(p), w == Wdl::CursedWin ? Wdl::Win : w == Wdl::BlessedLoss ? Wdl::Loss : w);
        } else {
            EXPECT_EQ(probeWdl(p), wdlNamed(e.wdl));
        }
    }
}

// Without the fifty-move rule a cursed win is still better than a draw, and
// a real win better than both.
TEST_F(Syzygy, FiftyMoveRuleFlagDecidesBetweenCursedWinsAndDraws) {
    const std::string cursedQueen = "8/8/8/8/8/2k5/8/KQ6 w - - 95 80";
    TbPosition p = fromFen(cursedQueen);
    RootProbe probe;
    ASSERT_TRUE(probeRoot(p, probe));
    EXPECT_EQ(markBest(probe, true), 21);  // every move draws under the rule
    // The probe was just marked with all 21 moves, so getting the 17 winning moves here also shows
    // that a new marking clears the old one.
    EXPECT_EQ(sortMoves(p, probe, false).kept, moveSet(cases[0].winning));

    // Qe1 alone wins before the clock runs out; the other winning moves are cursed wins. Hence the
    // same single move is kept with the rule and without it.
    p = fromFen("8/8/8/4k3/8/8/3r4/KQ6 w - - 96 70");
    ASSERT_TRUE(probeRoot(p, probe));
    EXPECT_EQ(sortMoves(p, probe, false).kept, moveSet("Qe1"));
    EXPECT_EQ(sortMoves(p, probe, true).kept, moveSet("Qe1"));
}

TEST_F(Syzygy, MateStalemateCastlingAndTooManyPieces) {
    RootProbe probe;
    // Mated: the library's checkmate word (which fathom prints as "Win") is
    // the mated side's loss here.
    ASSERT_TRUE(probeRoot(fromFen("k7/1Q6/2K5/8/8/8/8/8 b - - 0 1"), probe));
    // The probe succeeds with an empty list when there is no legal move, so a caller must check
    // the count before taking a move, as quietWalk() does.
    EXPECT_EQ(probe.count, 0);
    EXPECT_EQ(probe.wdl, Wdl::Loss);
    EXPECT_EQ(probeWdl(fromFen("k7/1Q6/2K5/8/8/8/8/8 b - - 0 1")), Wdl::Loss);
    ASSERT_TRUE(probeRoot(fromFen("k7/2Q5/2K5/8/8/8/8/8 b - - 0 1"), probe));
    EXPECT_EQ(probe.count, 0);
    EXPECT_EQ(probe.wdl, Wdl::Draw);

    // Just three pieces, and so few enough for the tables; the castling right is what makes both
    // probes fail, since Syzygy tables don't cover castling.
    const TbPosition castling = fromFen("4k3/8/8/8/8/8/8/R3K3 w Q - 0 1");
    EXPECT_EQ(probeWdl(castling), std::nullopt);
    EXPECT_FALSE(probeRoot(castling, probe));
    const TbPosition five = fromFen("4k3/8/8/8/8/8/8/RQ2K1N1 w - - 0 1");
    EXPECT_EQ(probeWdl(five), std::nullopt);
    EXPECT_FALSE(probeRoot(five, probe));
    // A four-piece ending whose table is not among the test's.
    EXPECT_EQ(probeWdl(fromFen("4k3/8/8/8/8/8/8/RR2K3 w - - 0 1")), std::nullopt);
}

// Many threads probing at once, without a lock once every table is mapped
// at loading, get what one thread gets.
TEST_F(Syzygy, ConcurrentWdlProbesAgreeWithOneThread) {
    std::vector<TbPosition> positions;
    std::vector<std::optional<Wdl>> single;
    for (const Expected& e : cases) {
        TbPosition p = fromFen(e.fen);
        // With a clock above zero the WDL probe gives no answer, so three of the rows would
        // otherwise test nothing here.
        p.rule50 = 0;
        positions.push_back(p);
    }
    // Loading has to be finished before the threads start, because it replaces the tables that
    // they read.
    init(Tables);
    EXPECT_TRUE(lockFreeProbes());
    std::vector<std::thread> threads;
    // One counter for each thread: no two threads write the same element, and the counts are read
    // after the joins, so no lock is needed.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::vector<std::optional<Wdl>> got;
            for (int round = 0; round < 200; ++round)
                for (std::size_t i = 0; i < positions.size(); ++i) {
                    // Each thread starts five rows further on: with 20 rows they begin at 0, 5, 10
                    // and 15, so different tables are probed at the same moment.
                    const std::size_t k = (i + std::size_t(t) * 5) % positions.size();
                    const std::optional<Wdl> w = probeWdl(positions[k]);
                    // The first round stores its answers in the order of i. As k depends on i and
                    // t alone, later rounds compare answers for the same position.
                    if (round == 0) got.push_back(w);
                    else if (w != got[i]) ++wrong[std::size_t(t)];
                }
        });
    for (std::thread& th : threads) th.join();
    for (const TbPosition& p : positions) single.push_back(probeWdl(p));
    for (int t = 0; t < 4; ++t) EXPECT_EQ(wrong[std::size_t(t)], 0) << "thread " << t;
    for (std::size_t i = 0; i < positions.size(); ++i) EXPECT_TRUE(single[i].has_value()) << cases[i].fen;
}

// ---- Bad input -------------------------------------------------------------------

// A temporary folder, removed at the end of the test.
struct TempFolder {
    fs::path path;
    TempFolder() {
        // mkdtemp writes the final name over the X characters, so the pattern must be a writable
        // string. On failure the path stays empty, which the tests assert against before using the
        // folder.
        std::string pattern = (fs::temp_directory_path() / "troskav-tbtest-XXXXXX").string();
        path = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    }
    ~TempFolder() {
        // The overload with an error code reports a failed removal without throwing, which a
        // destructor must not do.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Needs the KQvK table alone, the one that the damage test leaves whole, so it works as a quick
// sign that something is loaded.
bool probesKqk() { return probeWdl(fromFen(cases[0].fen)) == Wdl::Win; }

// After any bad path: one line, probes fail without a crash, and the good
// path loads again.
void expectRecovery(const InitResult& r) {
    // Leaves the good tables loaded, so a test that wants none afterwards calls init("") itself.
    EXPECT_EQ(r.message.find('\n'), std::string::npos);
    // Holds even when the path has ten thousand characters, so a message can't simply repeat the
    // path it was given.
    EXPECT_LT(r.message.size(), 2000u);
    const InitResult good = init(Tables);
    EXPECT_EQ(good.message, "found 10 tablebases, up to 4 pieces");
    EXPECT_TRUE(probesKqk());
    EXPECT_TRUE(lockFreeProbes());
}

TEST(SyzygyBadInput, EmptyPathsUnloadEverything) {
    for (const char* none : {"", "<empty>", ":"}) {
        SCOPED_TRACE(none);
        // Loads first in every round; otherwise the checks below would pass without the empty path
        // having unloaded anything.
        ASSERT_EQ(init(Tables).tables, 10);
        ASSERT_TRUE(probesKqk());
        const InitResult r = init(none);
        EXPECT_EQ(r.tables, 0);
        EXPECT_EQ(largest(), 0);
        // rfind with position 0 matches at the start alone, so this tests for a prefix.
        EXPECT_EQ(r.message.rfind("no tablebases found in ", 0), 0u) << r.message;
        EXPECT_EQ(probeWdl(fromFen(cases[0].fen)), std::nullopt);
        RootProbe probe;
        EXPECT_FALSE(probeRoot(fromFen(cases[0].fen), probe));
    }
    expectRecovery(init(""));
}

TEST(SyzygyBadInput, MissingFolderAndFileInsteadOfFolder) {
    const InitResult missing = init("/nonexistent/troskav-tables");
    EXPECT_EQ(missing.tables, 0);
    EXPECT_EQ(missing.message,
              "no tablebases found in /nonexistent/troskav-tables; cannot open "
              "/nonexistent/troskav-tables: No such file or directory");
    EXPECT_FALSE(probesKqk());
    expectRecovery(missing);

    const InitResult file = init(Tables + "/KQvK.rtbw");
    EXPECT_EQ(file.tables, 0);
    EXPECT_NE(file.message.find("KQvK.rtbw is not a folder"), std::string::npos) << file.message;
    expectRecovery(file);

    // A missing folder in a list does not hide the good one after it.
    const InitResult mixed = init("/nonexistent:" + Tables);
    EXPECT_EQ(mixed.tables, 10);
    EXPECT_EQ(mixed.message.rfind("found 10 tablebases, up to 4 pieces; cannot open /nonexistent", 0), 0u)
        << mixed.message;
    EXPECT_TRUE(probesKqk());
    init("");
}

TEST(SyzygyBadInput, TenThousandCharacterPaths) {
    // One folder name longer than the system takes.
    std::string longName = "/tmp/";
    while (longName.size() < 10000) longName += "./";
    // The loop stops at 10001 characters and this cuts one off. The repeated "./" parts all lead
    // back to /tmp, so the length of the name is what is wrong with it, not a missing folder.
    const InitResult one = init(longName.substr(0, 10000));
    EXPECT_EQ(one.tables, 0);
    EXPECT_NE(one.message.find("folder name too long"), std::string::npos) << one.message;
    expectRecovery(one);

    // Many missing folders and the good one at the end.
    std::string list;
    while (list.size() + Tables.size() < 10000) list += "/nonexistent:";
    list += Tables;
    const InitResult many = init(list);
    EXPECT_EQ(many.tables, 10);
    // The many failures are summed up by a count rather than listed one by one.
    EXPECT_NE(many.message.find(" more"), std::string::npos) << many.message;
    EXPECT_TRUE(probesKqk());
    expectRecovery(many);
    init("");
}

// Copies of the test tables cut short in the ways a broken download or copy
// leaves them, including lengths that the library's own check lets through
// (16 more than a multiple of 64) and files of full length with a damaged
// magic number. None is loaded, each is named, nothing crashes, and the good
// tables in the same folder still answer.
TEST(SyzygyBadInput, TruncatedAndDamagedCopiesAreLeftOut) {
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Tables)) names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order; sorting makes the copying order the same in
    // each run.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 20u);
    // For a file of 5200 bytes, which is 81 * 64 + 16, the kinds give 0, 16, 2576, 5136 and 5199.
    // Kind 5 keeps the length and doesn't come here.
    const auto cut = [](std::uintmax_t size, int kind) -> std::uintmax_t {
        switch (kind) {
            case 0: return 0;
            case 1: return 16;
            case 2: return size / 2 / 64 * 64 + 16;     // half, keeping the length rule
            case 3: return size > 80 ? size - 64 : 16;  // one block short, keeping the rule
            default: return size - 1;
        }
    };
    for (int kind = 0; kind <= 5; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        // Must come first: copy_file throws when the target exists, and the last round's damaged
        // files are still there.
        for (const auto& entry : fs::directory_iterator(folder.path)) fs::remove(entry.path());
        // Every table but KQvK is damaged.
        for (const std::string& name : names) {
            const fs::path to = folder.path / name;
            fs::copy_file(fs::path(Tables) / name, to);
            // The dot is part of the prefix so that KQvKR isn't spared as well.
            if (name.rfind("KQvK.", 0) == 0) continue;
            if (kind == 5) {
                // Opening for both reading and writing keeps the contents; an output stream alone
                // would empty the file, and it would then count as truncated.
                std::fstream f(to, std::ios::in | std::ios::out | std::ios::binary);
                // The length is given because zero bytes would end a C string at once.
                f.write("\0\0\0\0", 4);
            } else {
                fs::resize_file(to, cut(fs::file_size(to), kind));
            }
        }
        const InitResult r = init(folder.path.string());
        EXPECT_EQ(r.tables, 1) << r.message;
        EXPECT_EQ(r.message.rfind("found 1 tablebases, up to 3 pieces; left out ", 0), 0u) << r.message;
        EXPECT_NE(r.message.find(kind == 5 ? "not a tablebase file" : "truncated"), std::string::npos) << r.message;
        // Leaving out both KQvK files, 18 of the 20 are damaged; 13 are merely counted, so the
        // message spells out five.
        EXPECT_NE(r.message.find("; and 13 more"), std::string::npos) << r.message;
        EXPECT_TRUE(probesKqk());
        RootProbe probe;
        EXPECT_TRUE(probeRoot(fromFen(cases[0].fen), probe));
        for (const Expected& e : cases) {
            TbPosition p = fromFen(e.fen);
            p.rule50 = 0;
            // Picks the rows that are not queen against bare king. The rook test is needed because
            // the queen against rook rows contain "KQ6" too.
            if (std::string(e.fen).find("KQ6") == std::string::npos || p.rooks) {
                EXPECT_EQ(probeWdl(p), std::nullopt) << e.fen;
                EXPECT_FALSE(probeRoot(p, probe)) << e.fen;
            }
        }
        expectRecovery(r);
    }
    init("");
}

// Positions of one material reached by random quiet moves (no capture, no
// promotion) from `fen`, walked with the root probe's list of legal moves on
// the good tables.
std::vector<TbPosition> quietWalk(const std::string& fen, int count, std::mt19937& random) {
    // Gives fewer than count positions when a probe fails or no quiet move is left, so callers
    // check the size. The starting position itself is not included.
    std::vector<TbPosition> out;
    TbPosition p = fromFen(fen);
    RootProbe probe;
    while (int(out.size()) < count && probeRoot(p, probe) && probe.count > 0) {
        // These point into the probe's move list, so the chosen move must be used before the next
        // probeRoot() refills it.
        std::vector<const RootMove*> quiet;
        for (int i = 0; i < probe.count; ++i) {
            const RootMove& m = probe.moves[i];
            if (m.promotion == Promotion::None && !m.enPassant && !((p.white | p.black) & (u64{1} << m.to)))
                quiet.push_back(&probe.moves[i]);
        }
        if (quiet.empty()) break;
        const RootMove& m = *quiet[random() % quiet.size()];
        // The target is empty on a quiet move, so flipping both bits clears the old square and
        // sets the new one, in the colour set and in the piece set.
        const u64 from = u64{1} << m.from, to = u64{1} << m.to;
        for (u64* set : {&p.white, &p.black, &p.kings, &p.queens, &p.rooks, &p.bishops, &p.knights, &p.pawns})
            if (*set & from) *set ^= from | to;
        p.whiteToMove = !p.whiteToMove;
        // A right to capture en passant lasts one move. None is set after a double step either,
        // and the clock stays as in the FEN, so the WDL probe accepts the positions.
        p.ep = 0;
        out.push_back(p);
    }
    return out;
}

// Single bytes of the headers of piece and pawn tables (both kinds),
// changed one at a time at random: a file that passes the check is probed
// at positions spread over the table, and no probe crashes.
TEST(SyzygyBadInput, HeaderBytesChangedOneAtATimeNeverCrashAProbe) {
    ASSERT_EQ(init(Tables).tables, 10);
    // A fixed seed makes the walks and the changed bytes the same in each run, so a crash can be
    // repeated.
    std::mt19937 random(7);
    const struct {
        const char* file;
        const char* fen;
    } tables[] = {
        {"KQvKR.rtbw", "8/8/2k5/8/8/7r/8/3QK3 w - - 0 1"},
        {"KBNvK.rtbz", "8/8/8/4k3/8/8/8/2B1K1N1 w - - 0 1"},
        {"KPvKP.rtbw", "8/8/2k5/3p4/8/8/4P3/4K3 w - - 0 1"},
        {"KRvKP.rtbz", "8/8/8/8/8/5k2/4p3/1R2K3 w - - 0 1"},
    };
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    // The three-piece tables that captures lead to, and the one changed.
    for (const auto& entry : fs::directory_iterator(Tables))
        if (entry.path().filename().string().size() == 9)
            fs::copy_file(entry.path(), folder.path / entry.path().filename());
    // All walks are made now, while the good tables are loaded; the loop below replaces them with
    // the changed ones.
    std::vector<std::vector<TbPosition>> walks;
    for (const auto& t : tables) {
        walks.push_back(quietWalk(t.fen, 40, random));
        ASSERT_GE(walks.back().size(), 20u) << t.fen;
    }
    int loaded = 0;
    for (const auto& t : tables) {
        SCOPED_TRACE(t.file);
        const std::vector<TbPosition>& positions = walks[&t - tables];
        // The first six characters are the material and the dot, as in "KQvKR.", so each file
        // listed above needs a five-character material. The partner of the other kind is copied
        // unchanged.
        const std::string other = std::string(t.file, 6) + (std::string(t.file).back() == 'w' ? "rtbz" : "rtbw");
        fs::copy_file(fs::path(Tables) / other, folder.path / other);
        std::ifstream in(fs::path(Tables) / t.file, std::ios::binary);
        const std::vector<char> good((std::istreambuf_iterator<char>(in)), {});
        for (int change = 0; change < 64; ++change) {
            std::vector<char> bytes = good;
            // The offset runs from 4 to at most 191, which leaves the magic number intact so that
            // the file isn't rejected for that alone. The xor value is 1 to 255, never 0, so the
            // byte really changes.
            bytes[4 + random() % (std::min<std::size_t>(good.size(), 192) - 4)] ^= char(1 + random() % 255);
            // The temporary stream is closed at the end of this statement, so the whole file is
            // written before init() reads it.
            std::ofstream(folder.path / t.file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
            const InitResult r = init(folder.path.string());
            // The message names a file when it was left out, so a missing name counts as loaded.
            loaded += r.message.find(t.file) == std::string::npos;
            RootProbe probe;
            for (const TbPosition& p : positions) {
                // The results are ignored: a changed table may give any answer, as long as the
                // probe returns.
                probeWdl(p);
                probeRoot(p, probe);
            }
        }
        fs::remove(folder.path / t.file);
        fs::remove(folder.path / other);
    }
    std::printf("[ changed  ] %d of the changed files passed the check and were probed\n", loaded);
    // If every changed file had been turned away, the probes would have shown nothing about
    // changed headers.
    EXPECT_GT(loaded, 0);
    // Unloads while the folder still exists; the TempFolder destructor removes it after this.
    init("");
}

#else  // built without the library

// The folder named here is the one with the real tables, so finding none comes from the build and
// not from the path. The calls keep the same signatures, so callers need no special case.
TEST(SyzygyBuiltWithout, FindsNothingAndEveryProbeFails) {
    const InitResult r = init(TROSKAV_TEST_DATA "/syzygy");
    EXPECT_EQ(r.tables, 0);
    EXPECT_EQ(largest(), 0);
    EXPECT_EQ(probeWdl(TbPosition{}), std::nullopt);
    RootProbe probe;
    EXPECT_FALSE(probeRoot(TbPosition{}, probe));
}

#endif

}  // namespace
}  // namespace search::syzygy
