// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "protocol/io.h"
#include "protocol/session.h"
#include "search/settings.h"
#include "search/strength.h"
#include "search/syzygy.h"

namespace protocol {

namespace {

// ---- What setting each option does --------------------------------------------

using search::Settings;

// Reads, carries out and lists the engine's options from the one table Rows. For a command,
// applySetOption() has readSetOption() split the line and find the row, and readValue() judge the
// value by the row's type; a usable setting then goes through the row's apply pointer to one of
// the small setters, which store it in the settings or act on the session or the tablebases.
// listOptions() and optionUsage() walk the same rows, and available() filters them alike for all
// three.
void setHash(Session& session, Settings& settings, const OptionSetting& s) {
    settings.hashMegabytes = int(s.number);
    session.applyHashSize();
}

void setThreads(Session& session, Settings&, const OptionSetting& s) {
    const int made = session.setThreads(int(s.number));
    // Silent on success; the line appears only when the session made fewer threads than asked for.
    if (made < s.number) io::say("info string only %d of %ld threads could be started\n", made, s.number);
}

void setMultiPv(Session&, Settings& settings, const OptionSetting& s) { settings.multiPV = int(s.number); }

void setPonder(Session&, Settings& settings, const OptionSetting& s) { settings.ponder = s.number != 0; }

void setMoveOverhead(Session&, Settings& settings, const OptionSetting& s) { settings.moveOverheadMs = int(s.number); }

void clearHash(Session& session, Settings&, const OptionSetting&) { session.clearTables(); }

// Castling is read, generated and written differently under the other rules:
// the session starts the game afresh, as a front end does after the option.
void setChess960(Session& session, Settings&, const OptionSetting& s) { session.setChess960(s.number != 0); }

void setShowWdl(Session&, Settings& settings, const OptionSetting& s) { settings.showWdl = s.number != 0; }

void setLimitStrength(Session&, Settings& settings, const OptionSetting& s) { settings.limitStrength = s.number != 0; }

void setElo(Session&, Settings& settings, const OptionSetting& s) { settings.elo = int(s.number); }

void setSyzygyPath(Session&, Settings&, const OptionSetting& s) {
    const search::syzygy::InitResult r = search::syzygy::init(s.text);
    // The message is shown whatever the result was, with unprintable bytes turned into \xNN.
    io::say("info string %s\n", io::printable(r.message).c_str());
}

void setProbeDepth(Session&, Settings& settings, const OptionSetting& s) { settings.tbProbeDepth = int(s.number); }

void setRule50(Session&, Settings& settings, const OptionSetting& s) { settings.tbRule50 = s.number != 0; }

void setProbeLimit(Session&, Settings& settings, const OptionSetting& s) { settings.tbProbeLimit = int(s.number); }

// ---- The table ------------------------------------------------------------------

using enum OptionType;

// The defaults are the settings' own.
constexpr search::Settings Default = search::DefaultSettings;

// clang-format off
constexpr OptionRow Rows[] = {
    {.name = "Hash", .type = Spin, .defaultValue = Default.hashMegabytes, .min = 4, .max = 2048,
     .help = "transposition table size in MiB", .hashRule = true, .apply = setHash},
    {.name = "Threads", .type = Spin, .defaultValue = 1, .min = 1, .max = search::MaxThreads,
     .help = "search threads sharing the table", .apply = setThreads},
    {.name = "MultiPV", .type = Spin, .defaultValue = Default.multiPV, .min = 1, .max = 256,
     .help = "best lines searched and reported", .apply = setMultiPv},
    {.name = "Ponder", .type = Check, .defaultValue = Default.ponder,
     .help = "lets front ends ponder; the search ignores it", .apply = setPonder},
    {.name = "Move Overhead", .type = Spin, .defaultValue = Default.moveOverheadMs, .min = 0, .max = 5000,
     .help = "milliseconds held back from every clock-based time limit for front-end and network delays",
     .apply = setMoveOverhead},
    {.name = "Clear Hash", .type = Button,
     .help = "clears the tables and histories as a new game does, keeping the position", .apply = clearHash},
    {.name = "UCI_Chess960", .type = Check, .defaultValue = 0,
     .help = "Chess960 castling, written as the king taking its own rook", .apply = setChess960},
    {.name = "UCI_ShowWDL", .type = Check, .defaultValue = Default.showWdl,
     .help = "info lines with a score add 'wdl W D L', the chances of a win, draw and loss in per mille",
     .apply = setShowWdl},
    {.name = "UCI_LimitStrength", .type = Check, .defaultValue = Default.limitStrength,
     .help = "play at the rating UCI_Elo", .apply = setLimitStrength},
    {.name = "UCI_Elo", .type = Spin, .defaultValue = Default.elo, .min = search::MinElo, .max = search::MaxElo,
     .help = "the rating of UCI_LimitStrength", .apply = setElo},
    {.name = "SyzygyPath", .type = String, .defaultText = "<empty>",
     .help = "tablebase folders, separated by ':' (';' on Windows)", .needsTablebases = true, .apply = setSyzygyPath},
    {.name = "SyzygyProbeDepth", .type = Spin, .defaultValue = Default.tbProbeDepth, .min = 1, .max = 100,
     .help = "plies left before a search probes", .needsTablebases = true, .apply = setProbeDepth},
    {.name = "Syzygy50MoveRule", .type = Check, .defaultValue = Default.tbRule50,
     .help = "wins spoilt by the fifty-move rule are draws", .needsTablebases = true, .apply = setRule50},
    {.name = "SyzygyProbeLimit", .type = Spin, .defaultValue = Default.tbProbeLimit, .min = 0, .max = 7,
     .help = "most pieces of a probed position", .needsTablebases = true, .apply = setProbeLimit},
};
// clang-format on

bool available(const OptionRow& row) { return !row.needsTablebases || search::syzygy::BuiltIn; }

bool names(const OptionRow& row, std::string_view name) {
    // Only the first four letters count, so "hash", "HASH" and "Hash size" all name this row.
    if (row.hashRule) return name.size() >= 4 && strncasecmp(name.data(), row.name, 4) == 0;
    // The view is not zero-terminated, so only name.size() characters are compared; without the
    // length test "Thr" would match "Threads".
    return name.size() == std::strlen(row.name) && strncasecmp(name.data(), row.name, name.size()) == 0;
}

std::string_view trimmed(const char* begin, const char* end) {
    while (begin < end && *begin == ' ') ++begin;
    while (end > begin && end[-1] == ' ') --end;
    // A text of nothing but spaces gives an empty view whose data() is not null; applySetOption()
    // relies on that to tell a blank name from a missing one.
    return {begin, std::size_t(end - begin)};
}

// Reads the value of `s.row` from `text` (the rest of the line after
// "value ", or null when the line has none).
void readValue(OptionSetting& s, const char* text) {
    // Each return before usable is set leaves it false, and the setting is then dropped without a
    // reply.
    const OptionRow& row = *s.row;
    switch (row.type) {
        case Button: s.usable = true; return;
        case String:
            s.text = text ? std::string_view(text) : std::string_view();
            s.usable = true;
            return;
        case Check: {
            if (!text) return;
            // The text runs to the end of the line, so trailing spaces have to go before "true "
            // can match.
            const std::string_view word = trimmed(text, text + std::strlen(text));
            auto is = [&](const char* wanted) {
                return word.size() == std::strlen(wanted) && strncasecmp(word.data(), wanted, word.size()) == 0;
            };
            s.usable = is("true") || is("false");
            s.number = is("true");
            return;
        }
        case Spin: {
            if (!text) return;
            char* end = nullptr;
            // Parsing stops at the first character that is no digit, so "64MB" gives 64. A number
            // too large for long comes back as the largest long and is handled below like other
            // values out of range.
            const long n = std::strtol(text, &end, 10);
            if (end == text) return;
            const bool inRange = n >= row.min && n <= row.max;
            // Hash 4096 leaves the size as it was, whereas MultiPV 500 goes on to the next line
            // and becomes 256.
            if (row.hashRule && !inRange) return;
            s.number = n < row.min ? row.min : n > row.max ? row.max : n;
            s.usable = true;
            return;
        }
    }
}

}  // namespace

std::span<const OptionRow> optionTable() { return Rows; }

// The name and text of the result are views into `line`, so the result must not outlive it.
OptionSetting readSetOption(const char* line) {
    OptionSetting s;
    const char* name = std::strstr(line, "name ");
    if (!name) return s;
    name += 5;
    // The name ends at the first " value" that is followed by a space or
    // ends the line.
    const char* value = std::strstr(name, " value");
    while (value && value[6] != ' ' && value[6] != 0) value = std::strstr(value + 1, " value");
    // In "name Foo valueX value 3" the first " value" is passed over because an X follows it,
    // which makes the name "Foo valueX".
    s.name = trimmed(name, value ? value : name + std::strlen(name));
    for (const OptionRow& row : Rows)
        if (available(row) && names(row, s.name)) {
            s.row = &row;
            break;
        }
    // Steps over " value" and one space; further spaces stay part of a string value. A line that
    // ends in " value" yields an empty text rather than null: that sets a string option to empty,
    // while a spin finds no number in it and stays unusable.
    if (s.row) readValue(s, value ? value + 6 + (value[6] == ' ') : nullptr);
    return s;
}

void applySetOption(Session& session, search::Settings& settings, const char* line) {
    const OptionSetting s = readSetOption(line);
    // data() is null only when the line had no "name " at all, and such a line gets no answer. A
    // blank name goes on and is reported as unknown.
    if (!s.name.data()) return;
    if (!s.row) io::say("info string unknown option %s\n", io::printable(s.name).c_str());
    else if (s.usable) s.row->apply(session, settings, s);
}

void listOptions() {
    for (const OptionRow& row : Rows) {
        if (!available(row)) continue;
        switch (row.type) {
            case Spin:
                // The defaults come from the table, not from the current settings, so the listing
                // is the same after options have been changed.
                io::say("option name %s type spin default %d min %d max %d\n", row.name, row.defaultValue, row.min,
                        row.max);
                break;
            case Check:
                io::say("option name %s type check default %s\n", row.name, row.defaultValue ? "true" : "false");
                break;
            case Button: io::say("option name %s type button\n", row.name); break;
            case String: io::say("option name %s type string default %s\n", row.name, row.defaultText); break;
        }
    }
}

std::string optionUsage() {
    // "  NAME  TYPE RANGE, default D: HELP", the description from column 17
    // on, wrapped before column 80 with its continuation lines indented alike.
    constexpr std::size_t Indent = 17, Width = 79;
    std::string out;
    for (const OptionRow& row : Rows) {
        if (!available(row)) continue;
        char facts[96];
        switch (row.type) {
            case Spin:
                std::snprintf(facts, sizeof facts, "spin %d..%d, default %d: ", row.min, row.max, row.defaultValue);
                break;
            case Check:
                std::snprintf(facts, sizeof facts, "check, default %s: ", row.defaultValue ? "true" : "false");
                break;
            case Button: std::snprintf(facts, sizeof facts, "button: "); break;
            case String: std::snprintf(facts, sizeof facts, "string, default %s: ", row.defaultText); break;
        }
        std::string line = "  " + std::string(row.name);
        // Pads the name to the description column, or by two spaces when it is too long for that:
        // "  Hash" has 6 characters and gets 11 spaces, while "  SyzygyProbeDepth" has 18 and its
        // description starts after 20.
        line.append(line.size() + 2 > Indent ? 2 : Indent - line.size(), ' ');
        const std::string text = facts + std::string(row.help);
        std::size_t at = 0;
        for (;;) {
            // The first line of a long name has less room than the others: 59 characters for
            // SyzygyProbeDepth, against 62 after the usual indent of 17. The subtraction is
            // unsigned, so the name and its padding must stay within Width.
            const std::size_t room = Width - line.size();
            if (text.size() - at <= room) break;
            // Break at the last space that fits (or, for a word longer than
            // the room, inside it).
            const std::size_t space = text.rfind(' ', at + room);
            // A space exactly at at + room still counts, because it is dropped and the text before
            // it just fills the line. Requiring space > at rules out spaces of lines already
            // written and keeps take above zero, so the loop moves forward.
            const bool atSpace = space != std::string::npos && space > at;
            const std::size_t take = atSpace ? space - at : room;
            out += line.append(text, at, take) + "\n";
            line.assign(Indent, ' ');
            // Skips the space the line was broken at, so that the continuation starts with a word.
            at += take + (atSpace ? 1 : 0);
        }
        line.append(text, at, std::string::npos);
        out += line + "\n";
    }
    return out;
}

}  // namespace protocol
