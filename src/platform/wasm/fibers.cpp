// SPDX-License-Identifier: GPL-3.0-or-later
// Threads, signals, the clock and standard input of the browser build
// without shared memory: Emscripten with Asyncify, in a Web Worker, which
// has one system thread.
//
// The command loop keeps the program's own stack; every other thread is a
// fiber with a stack of its own, and they take turns. A thread runs until it
// waits on a Signal, or until it reads the clock (a search does at every time
// check) and a slice of SliceMillis has passed: then the command loop runs.
// It lets the browser deliver the page's lines (one turn of the event loop),
// serves them, and hands the thread on to the next fiber that can run, so
// that "stop" and "isready" reach a running search. When no fiber can run,
// the command loop sleeps in the event loop until a line comes or the
// earliest timed wait is over. Only the command loop ever sleeps there.
//
// A search helper never reads the clock and so would never give the thread
// back: there are at most MaxThreads threads besides the command loop (the
// main search thread and the deadline watcher), and a pool that asks for
// more keeps the ones it has.
//
// The page's lines come through Module.troskavInput, which the build's
// pre-js part (fibers-input.js) sets up.
#include <emscripten.h>
#include <emscripten/fiber.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/clock.h"
#include "platform/input.h"
#include "platform/signal.h"
#include "platform/thread.h"

// The JavaScript below is kept as written: clang-format reads it as C++ and
// would split its arrows and strict comparisons.
// clang-format off

// Copies what the page has sent (at most `size` bytes) to `buffer`: the count,
// 0 when nothing is there, or -1 once the input has been closed.
EM_JS(long, takeInput, (char* buffer, std::size_t size), {
    const input = Module.troskavInput;
    let n = 0;
    while (n < size && input.chunks.length) {
        const chunk = input.chunks[0];
        const part = Math.min(size - n, chunk.length);
        HEAPU8.set(chunk.subarray(0, part), buffer + n);
        n += part;
        if (part == chunk.length) input.chunks.shift();
        else input.chunks[0] = chunk.subarray(part);
    }
    return n > 0 ? n : input.ended ? -1 : 0;
});

// Sleeps in the event loop until the page sends something or, when
// `millis` >= 0, that many milliseconds have passed.
EM_ASYNC_JS(void, awaitInput, (double millis), {
    const input = Module.troskavInput;
    if (input.chunks.length || input.ended) return;
    await new Promise(resolve => {
        const timer = millis >= 0 ? setTimeout(() => { input.wake = null; resolve(); }, millis) : null;
        input.wake = () => { if (timer !== null) clearTimeout(timer); resolve(); };
    });
});

// One turn of the event loop, so that the page's lines are delivered.
EM_ASYNC_JS(void, passTurn, (), { await Module.troskavInput.turn(); });
// clang-format on

namespace platform {

namespace {

// Time a thread runs before the command loop gets its turn.
constexpr double SliceMillis = 20;
constexpr int MaxThreads = 2;
// Room for the frames of a fiber that Asyncify saves while another runs:
// the deepest search line stays far below it.
constexpr std::size_t SavedFramesBytes = std::size_t(4) << 20;

struct Fiber {
    emscripten_fiber_t context;
    char* stack = nullptr;
    char* savedFrames = nullptr;
    Thread* thread = nullptr;
    const Signal* waitingOn = nullptr;  // until notified, or until wakeAt when that is >= 0
    double wakeAt = -1;
    bool finished = false;
};

Fiber commandLoop;
Fiber* running = &commandLoop;
Fiber* fibers[MaxThreads] = {};
int nextFiber = 0;  // where the round of the command loop goes on
double sliceStart = 0;

[[noreturn]] void deadlock() {
    std::fputs("info string every thread waits and no input can wake one\n", stdout);
    std::fflush(stdout);
    std::abort();
}

void switchTo(Fiber* to) {
    Fiber* from = running;
    running = to;
    emscripten_fiber_swap(&from->context, &to->context);
}

bool canRun(Fiber* f, double now) {
    if (!f || f->finished) return false;
    if (f->waitingOn && f->wakeAt >= 0 && now >= f->wakeAt) f->waitingOn = nullptr;
    return !f->waitingOn;
}

// On the command loop: runs the next fiber that can run, until it waits or
// its slice is over. False when none can.
bool runOthers() {
    const double now = emscripten_get_now();
    for (int i = 0; i < MaxThreads; ++i) {
        const int k = (nextFiber + i) % MaxThreads;
        if (!canRun(fibers[k], now)) continue;
        nextFiber = (k + 1) % MaxThreads;
        sliceStart = now;
        switchTo(fibers[k]);
        return true;
    }
    return false;
}

// Milliseconds until the earliest timed wait is over, or -1 when there is none.
double earliestWake() {
    double earliest = -1;
    const double now = emscripten_get_now();
    for (Fiber* f : fibers)
        if (f && !f->finished && f->waitingOn && f->wakeAt >= 0) {
            const double left = f->wakeAt > now ? f->wakeAt - now : 0;
            if (earliest < 0 || left < earliest) earliest = left;
        }
    return earliest;
}

// On the command loop, which cannot go on until another thread has run:
// runs one, or sleeps until a timed wait is over.
void letOthersRun() {
    if (runOthers()) return;
    const double wake = earliestWake();
    if (wake < 0) deadlock();
    awaitInput(wake);
}

void waitAsFiber(const Signal* signal, double wakeAt) {
    running->waitingOn = signal;
    running->wakeAt = wakeAt;
    switchTo(&commandLoop);
}

}  // namespace

// Reaches the thread's private entry and argument.
struct ThreadStart {
    static void run(void* self) {
        Fiber* f = static_cast<Fiber*>(self);
        f->thread->entry(f->thread->argument);
        f->finished = true;
        switchTo(&commandLoop);  // never resumed
    }
};

namespace {

void freeFiber(Fiber* f) {
    std::free(f->stack);
    std::free(f->savedFrames);
    delete f;
}

}  // namespace

bool Thread::start(Entry newEntry, void* newArgument, std::size_t stackBytes) {
    int slot = 0;
    while (slot < MaxThreads && fibers[slot]) ++slot;
    if (slot == MaxThreads) return false;
    if (!commandLoop.savedFrames) {
        commandLoop.savedFrames = static_cast<char*>(std::malloc(SavedFramesBytes));
        if (!commandLoop.savedFrames) return false;
        emscripten_fiber_init_from_current_context(&commandLoop.context, commandLoop.savedFrames, SavedFramesBytes);
    }
    Fiber* f = new (std::nothrow) Fiber{};
    if (!f) return false;
    stackBytes = (stackBytes + 15) & ~std::size_t(15);
    f->stack = static_cast<char*>(std::aligned_alloc(16, stackBytes));
    f->savedFrames = static_cast<char*>(std::malloc(SavedFramesBytes));
    if (!f->stack || !f->savedFrames) {
        freeFiber(f);
        return false;
    }
    entry = newEntry;
    argument = newArgument;
    f->thread = this;
    emscripten_fiber_init(&f->context, &ThreadStart::run, f, f->stack, stackBytes, f->savedFrames, SavedFramesBytes);
    fibers[slot] = f;
    handle = reinterpret_cast<std::uintptr_t>(f);
    return true;
}

void Thread::join() {
    Fiber* f = reinterpret_cast<Fiber*>(handle);
    while (!f->finished) letOthersRun();
    for (Fiber*& slot : fibers)
        if (slot == f) slot = nullptr;
    freeFiber(f);
    handle = 0;
}

void Signal::wait(std::unique_lock<std::mutex>&) {
    if (running != &commandLoop) waitAsFiber(this, -1);
    else letOthersRun();
}

void Signal::waitFor(std::unique_lock<std::mutex>&, std::int64_t micros) {
    const double wakeAt = emscripten_get_now() + double(micros) / 1000;
    if (running != &commandLoop) {
        waitAsFiber(this, wakeAt);
        return;
    }
    if (!runOthers()) awaitInput(double(micros) / 1000);
}

void Signal::notifyAll() {
    for (Fiber* f : fibers)
        if (f && f->waitingOn == this) f->waitingOn = nullptr;
}

std::int64_t monotonicMillis() {
    if (running != &commandLoop && emscripten_get_now() - sliceStart >= SliceMillis) switchTo(&commandLoop);
    return std::int64_t(emscripten_get_now());
}

// One system thread: the process's processor time is its wall time.
std::int64_t processorMillis() { return std::int64_t(emscripten_get_now()); }

std::size_t readInput(char* buffer, std::size_t size) {
    for (;;) {
        const long n = takeInput(buffer, size);
        if (n > 0) return std::size_t(n);
        if (n < 0) return 0;
        if (running == &commandLoop && runOthers()) passTurn();
        else awaitInput(earliestWake());
    }
}

}  // namespace platform
