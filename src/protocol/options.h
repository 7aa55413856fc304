// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's UCI options: one table with a row per option (name, type,
// default, range, help text and what setting it does). The "uci" listing, the
// "setoption" command and the option list of --help are all produced from it.
//
// How a "setoption name NAME [value V]" line is read:
// - NAME is the text between "name " and " value" (or the end of the line),
//   without surrounding spaces; it is matched without regard to case.
// - A spin value is the number V begins with; a value outside the option's
//   range counts as the nearest bound. Hash alone keeps its own rule: a value
//   outside its range is ignored, and any name whose first four letters are
//   "hash" names it.
// - A check value is "true" or "false" (any case); a string value is all of
//   V, spaces included, and empty when there is none; a button takes no value.
// - A spin or check value that is missing or cannot be read changes nothing.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "search/settings.h"

namespace protocol {

class Session;
struct OptionRow;

enum class OptionType { Spin, Check, Button, String };

// A "setoption" line, read but not carried out.
struct OptionSetting {
    const OptionRow* row = nullptr;  // null: no option of that name
    std::string_view name;           // as the line gives it
    bool usable = false;             // the value suits the option (always, for a button)
    long number = 0;                 // spin: the value within the range; check: 1 or 0
    std::string_view text;           // string: the value
};

// One option. A new option is one more row of the table in options.cpp,
// with the function that carries its setting out.
struct OptionRow {
    const char* name = nullptr;
    OptionType type = OptionType::Button;
    int defaultValue = 0;               // spin: the number; check: 1 (true) or 0 (false)
    int min = 0, max = 0;               // spin only
    const char* defaultText = nullptr;  // string only
    const char* help = nullptr;         // one phrase for --help
    bool needsTablebases = false;       // listed and known only in a build that probes tablebases
    bool hashRule = false;              // Hash's own name and range rule (see above)
    // Carries out a usable setting of this option: most write one or two of
    // the session's `settings`; the others act on the session at once.
    void (*apply)(Session& session, search::Settings& settings, const OptionSetting& setting) = nullptr;
};

// Every row, in the order "uci" lists them. A build without tablebases
// leaves the rows that need them out of "uci", "setoption" and --help.
std::span<const OptionRow> optionTable();

// Reads a "setoption" line; `row` stays null when the line names no known
// option (or has no "name").
OptionSetting readSetOption(const char* line);
// The "setoption" command, for Session::setOption, which hands over its
// settings: carries out a usable setting, answers "info string unknown option
// NAME" for a name the table lacks.
void applySetOption(Session& session, search::Settings& settings, const char* line);
// The "option name ..." lines of the answer to "uci".
void listOptions();
// The option list of the usage text, one option a line (long ones wrapped).
std::string optionUsage();

}  // namespace protocol
