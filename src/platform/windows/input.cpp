// SPDX-License-Identifier: GPL-3.0-or-later
// Standard input on Windows. A front end connects a pipe, a person runs the
// engine in a console window, or a file is redirected: ReadFile reads all
// three, and hands the protocol the same bytes ("\r\n" included). A console
// in its default line mode returns only whole lines (with the typist's
// editing keys applied), so the command loop's blocking read serves a person
// as it serves a front end.
#include "platform/input.h"

#include <windows.h>

namespace platform {

std::size_t readInput(char* buffer, std::size_t size) {
    static const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const DWORD most = size < 0x40000000 ? DWORD(size) : DWORD(0x40000000);
    DWORD got = 0;
    // A closed pipe (the front end has gone) fails or reads as nothing, as
    // the end of a file or a console's end-of-file key does: input has ended.
    if (!ReadFile(input, buffer, most, &got, nullptr)) return 0;
    return got;
}

}  // namespace platform
