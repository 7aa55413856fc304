// SPDX-License-Identifier: GPL-3.0-or-later
#include "match/game.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "movegen/movegen.h"
#include "movegen/perft.h"

namespace match {

namespace {

// Plays one game between two engines and records its moves, comments and result in the Game. After
// readyForGame, playGame loops over the turns: it sends the position and clocks, reads up to
// bestmove, judges the time, has playMove check and play the move, and asks overAfterMove whether
// the game is over. g.facts carries the position from turn to turn and decides who moves, so it
// must describe the starting position before playGame is called.
string positionText(const Game& g) {
    string text = g.opening->fen.empty() ? "startpos" : "fen " + g.opening->fen;
    if (!g.moves.empty()) text += " moves";
    for (const string& m : g.moves) text += " " + m;
    return text;
}

// Checks `text` against the game's position, set up on `pos`, and plays it;
// false if illegal.
bool playMove(Position& pos, Game& g, const string& text) {
    // Every move in the list is legal, so the board cannot reject them.
    setUp(pos, g.opening->fen, g.moves);
    Move list[movegen::MaxMoves];
    const int n = movegen::legalMoves(pos, list);
    const Move m = findMove(pos, text, list, n, false);
    if (!m) return false;
    // The move is stored in coordinate's own form, not as the engine wrote it, and positionText
    // sends that form to both engines.
    g.moves.push_back(coordinate(m));
    g.sans.push_back(playOnBoard(pos, m, list, n, g.facts));
    g.keys.push_back(g.facts.key);
    return true;
}

// The "info" fields a PGN comment shows: "+0.31/12" or "-M4/20".
void noteInfo(const string& line, string& score, string& depth) {
    vector<string> w = words(line);
    for (std::size_t i = 0; i + 1 < w.size(); ++i) {
        // Later info lines overwrite earlier ones, and a line without a field leaves the last
        // value standing.
        if (w[i] == "depth") depth = w[i + 1];
        if (w[i] == "score" && i + 2 < w.size()) {
            const long v = std::strtol(w[i + 2].c_str(), nullptr, 10);
            char buf[32];
            if (w[i + 1] == "cp") std::snprintf(buf, sizeof buf, "%+.2f", double(v) / 100);
            else std::snprintf(buf, sizeof buf, "%sM%ld", v < 0 ? "-" : "+", std::labs(v));
            score = buf;
        }
    }
}

void endGame(Game& g, int loserEngine, Fault fault, const string& termination, const string& reason) {
    // Engine 0 is the first engine. With loserEngine 1 and firstIsWhite false both sides of the
    // comparison are false, so White lost and the result is "0-1".
    const bool loserWhite = (loserEngine == 0) == g.firstIsWhite;
    g.result = loserWhite ? "0-1" : "1-0";
    g.faultEngine = loserEngine;
    g.fault = fault;
    g.termination = termination;
    g.reason = reason;
}

void drawGame(Game& g, const string& kind, const string& termination = "normal") {
    g.result = "1/2-1/2";
    g.termination = termination;
    g.reason = "Draw by " + kind;
}

// Starts the engines that are not running and readies both for a new game;
// false, with the game ended against the engine at fault, when one fails.
bool readyForGame(Game& g, Engine* engine) {
    const char* colour[2] = {g.firstIsWhite ? "White" : "Black", g.firstIsWhite ? "Black" : "White"};
    for (int i = 0; i < 2; ++i) {
        string error;
        // An engine stopped in an earlier game is started again here; one still running keeps its
        // process.
        if (!engine[i].process.running() && !startEngine(engine[i], error, false)) {
            endGame(g, i, Crash, "abandoned", string(colour[i]) + " could not be restarted: " + error);
            return false;
        }
    }
    for (int i = 0; i < 2; ++i) {
        string error;
        if (!engine[i].process.send("ucinewgame") || !engine[i].process.send("isready") ||
            !waitFor(engine[i], "readyok", 30, error)) {
            // Read before stop, which would make running() false: an engine still running here
            // missed the deadline, any other has gone away.
            const bool hung = engine[i].process.running();
            if (error.empty()) error = "engine " + engine[i].process.deathText();
            endGame(g, i, hung ? Hang : Crash, hung ? "time forfeit" : "abandoned",
                    string(colour[i]) + " failed before the game: " + error);
            engine[i].process.stop(false);
            return false;
        }
    }
    return true;
}

// Ends the game when the position after a move ends it by the rules, or the
// ply limit has come; true then.
bool overAfterMove(Game& g, int plies, const Options& opt) {
    const Facts& f = g.facts;
    int repeats = 0;
    // playMove has already added the current key, so the count includes this position and 3 means
    // its third occurrence.
    for (u64 k : g.keys) repeats += k == f.key;
    // Mate comes before the draw rules, so a mating move that also brings rule50 to 100 still
    // wins.
    if (f.legalCount == 0 && f.inCheck) {
        g.result = f.whiteToMove ? "0-1" : "1-0";
        g.termination = "normal";
        g.reason = string(f.whiteToMove ? "Black" : "White") + " mates";
        return true;
    }
    if (f.legalCount == 0) drawGame(g, "stalemate");
    else if (f.deadMaterial) drawGame(g, "insufficient material");
    else if (repeats >= 3) drawGame(g, "threefold repetition");
    else if (f.rule50 >= 100) drawGame(g, "the fifty-move rule");
    else if (opt.maxPlies && plies >= opt.maxPlies) drawGame(g, "adjudication after the ply limit", "adjudication");
    else return false;
    return true;
}

}  // namespace

void playGame(Position& board, Game& g, Engine* engine, const Options& opt) {
    if (!readyForGame(g, engine)) return;

    // By colour: 0 White, 1 Black; each side keeps its engine's clock.
    const int whiteEngine = g.firstIsWhite ? 0 : 1;
    // The options are indexed by engine, these arrays by colour: with firstIsWhite false, White
    // gets the values of engine 1.
    const i64 base[2] = {opt.baseMicros[whiteEngine], opt.baseMicros[1 - whiteEngine]};
    const i64 inc[2] = {opt.incMicros[whiteEngine], opt.incMicros[1 - whiteEngine]};
    i64 clock[2] = {base[0], base[1]};
    int movesMade[2] = {0, 0};
    int plies = 0;
    for (;;) {
        const int side = g.facts.whiteToMove ? 0 : 1;
        const int idx = (side == 0) == g.firstIsWhite ? 0 : 1;
        Engine& e = engine[idx];
        const char* who = side == 0 ? "White" : "Black";
        // Microseconds become milliseconds. A move inside the margin can leave a clock at or below
        // zero, so at least 1 is sent.
        string go = "go wtime " + std::to_string(std::max<i64>(1, clock[0] / 1000)) + " btime " +
                    std::to_string(std::max<i64>(1, clock[1] / 1000)) + " winc " + std::to_string(inc[0] / 1000) +
                    " binc " + std::to_string(inc[1] / 1000);
        // With movesToGo 40, a side that has made 39 moves is told 1, and after 40 moves it is
        // told 40 again.
        if (opt.movesToGo) go += " movestogo " + std::to_string(opt.movesToGo - movesMade[side] % opt.movesToGo);

        string score = "", depth = "", line, best;
        // The position goes out before the clock starts, so writing it is not charged to the
        // engine.
        bool sent = e.process.send("position " + positionText(g));
        const auto start = Clock::now();
        sent = sent && e.process.send(go);
        // The wait runs past the flag by the grace time. An answer within the grace still loses on
        // time below, but the engine keeps its process; silence to the end gets it stopped.
        const auto deadline = start + std::chrono::microseconds(clock[side] + opt.marginMicros + opt.graceMicros);
        Read r = sent ? Read::Line : Read::Closed;
        while (sent) {
            r = e.process.readLine(line, deadline);
            if (r != Read::Line) break;
            const string w = firstWord(line);
            if (w == "info") noteInfo(line, score, depth);
            if (w == "bestmove") {
                std::istringstream in(line);
                in >> best >> best;
                // A bare "bestmove" makes the second extraction fail and leaves the first word in
                // place; "(none)" then goes to playMove as the move.
                if (best == "bestmove") best = "(none)";
                break;
            }
        }
        const i64 used = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        // A failed send ends up here too, since r starts as Closed when nothing was sent.
        if (r == Read::Closed) {
            const string& death = e.process.deathText();
            endGame(g, idx, Crash, "abandoned", string(who) + "'s engine " + (death.empty() ? "ended" : death));
            e.process.stop(false);
            return;
        }
        if (r == Read::Timeout) {
            endGame(g, idx, Hang, "time forfeit",
                    string(who) + " loses on time (no bestmove " + std::to_string(opt.graceMicros / 1000) +
                        " ms after the flag fell; engine restarted)");
            // Killing it keeps a late bestmove from being read as an answer in the next game.
            e.process.stop(false);
            return;
        }
        if (used > clock[side] + opt.marginMicros) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "%s loses on time (%.3f s used, %.3f s left)", who, double(used) / 1e6,
                          double(clock[side]) / 1e6);
            endGame(g, idx, TimeLoss, "time forfeit", buf);
            return;
        }
        if (!playMove(board, g, best)) {
            endGame(g, idx, IllegalMove, "rules infraction", string(who) + " plays an illegal move: " + best);
            return;
        }
        // The increment is added only after the time check, so it cannot save a late move: 60 s
        // less 3 s used plus 1 s leaves 58 s.
        clock[side] += inc[side] - used;
        // Moves are counted only under a movesToGo control. The move that completes a period adds
        // the base time to what is left.
        if (opt.movesToGo && ++movesMade[side] % opt.movesToGo == 0) clock[side] += base[side];
        char comment[64];
        // Gives "+0.31/12 1.234s", or just "1.234s" when no score or depth was reported.
        std::snprintf(comment, sizeof comment, "%s%s%s%s%.3fs", score.c_str(), depth.empty() ? "" : "/", depth.c_str(),
                      score.empty() && depth.empty() ? "" : " ", double(used) / 1e6);
        g.comments.push_back(comment);
        // plies counts the moves made in this loop, so moves already in g.moves at the start do
        // not use up maxPlies.
        if (overAfterMove(g, ++plies, opt)) return;
    }
}

}  // namespace match
