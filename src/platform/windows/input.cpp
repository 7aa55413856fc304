// Standard input on Windows. A front end connects a pipe; a person runs the
// engine in a console window; a file may be redirected. Each is read with
// ReadFile, so that the protocol sees the same bytes ("\r\n" included) from
// all three, but each tells differently whether a read would block.
#include "platform/input.h"

#include <windows.h>

namespace platform {

namespace {

enum class Kind { Console, Pipe, File };

struct Input {
    HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    Kind kind = Kind::File;

    Input() {
        DWORD mode = 0;
        if (GetConsoleMode(handle, &mode)) {
            // Only key strokes matter: window and mouse events would fill
            // the queue that inputWaiting looks at.
            kind = Kind::Console;
            SetConsoleMode(handle, mode & ~DWORD(ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT));
            FlushConsoleInputBuffer(handle);
        } else if (GetFileType(handle) == FILE_TYPE_PIPE) {
            kind = Kind::Pipe;
        }
    }
};

Input& input() {
    static Input in;
    return in;
}

// True when a pressed Enter key waits in the console's queue: the console
// hands out a line only once it is complete.
bool consoleLineWaiting(HANDLE handle) {
    DWORD pending = 0;
    if (!GetNumberOfConsoleInputEvents(handle, &pending)) return true;
    if (pending == 0) return false;
    INPUT_RECORD events[128];
    DWORD seen = 0;
    if (!PeekConsoleInputA(handle, events, pending < 128 ? pending : 128, &seen)) return true;
    for (DWORD i = 0; i < seen; ++i) {
        const KEY_EVENT_RECORD& key = events[i].Event.KeyEvent;
        if (events[i].EventType == KEY_EVENT && key.bKeyDown && key.uChar.AsciiChar == '\r') return true;
    }
    return false;
}

}  // namespace

std::size_t readInput(char* buffer, std::size_t size) {
    Input& in = input();
    const DWORD most = size < 0x40000000 ? DWORD(size) : DWORD(0x40000000);
    DWORD got = 0;
    // A closed pipe (the front end has gone) fails or reads as nothing, as
    // the end of a file or a console's end-of-file key does: input has ended.
    if (!ReadFile(in.handle, buffer, most, &got, nullptr)) return 0;
    return got;
}

bool inputWaiting() {
    Input& in = input();
    switch (in.kind) {
    case Kind::Console: return consoleLineWaiting(in.handle);
    case Kind::Pipe: {
        DWORD available = 0;
        // A peek that fails means the pipe is broken: the read will not block.
        if (!PeekNamedPipe(in.handle, nullptr, 0, nullptr, &available, nullptr)) return true;
        return available > 0;
    }
    case Kind::File: return true;
    }
    return true;
}

}  // namespace platform
