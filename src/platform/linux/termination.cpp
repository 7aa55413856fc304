// SPDX-License-Identifier: GPL-3.0-or-later
// Termination requests on a POSIX system: the signal handler only wakes a
// thread of its own (posting a semaphore is safe in a handler), which runs
// the cleanup with ordinary code, then ends the process by the same signal
// with its default action, so the exit status tells what ended it.
//
// Faults and writes to a closed output cannot wait for another thread (the
// faulting one may hold any lock): their handler removes the kept folder
// itself, with system calls alone, then ends the process by the signal.
#include "platform/termination.h"

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

void (*cleanupCall)() = nullptr;
sem_t wake;
std::atomic<int> caught{0};
constexpr int Requests[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int signal) {
    int none = 0;
    if (caught.compare_exchange_strong(none, signal)) sem_post(&wake);
}

void* watch(void*) {
    while (sem_wait(&wake) != 0 && errno == EINTR) {
    }
    const int signal = caught.load();
    cleanupCall();
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(signal, &plain, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

}  // namespace

void cleanUpOnTermination(void (*cleanup)()) {
    if (cleanupCall) return;
    cleanupCall = cleanup;
    if (sem_init(&wake, 0, 0) != 0) return;
    pthread_attr_t attributes;
    pthread_t thread;
    ::pthread_attr_init(&attributes);
    ::pthread_attr_setstacksize(&attributes, std::size_t(256) << 10);
    // The watcher takes none of the requests itself.
    sigset_t requests, before;
    sigemptyset(&requests);
    for (const int signal : Requests) sigaddset(&requests, signal);
    ::pthread_sigmask(SIG_BLOCK, &requests, &before);
    const bool started = ::pthread_create(&thread, &attributes, watch, nullptr) == 0;
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::pthread_attr_destroy(&attributes);
    if (!started) return;
    ::pthread_detach(thread);
    for (const int signal : Requests) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
        struct sigaction handler {};
        handler.sa_handler = onSignal;
        handler.sa_flags = SA_RESTART;
        sigemptyset(&handler.sa_mask);
        ::sigaction(signal, &handler, nullptr);
    }
}

namespace {

// The kept folder as plain bytes that a handler may read: written between
// searches by the loader, read by the handlers.
char guarded[PATH_MAX + 1];
std::atomic<bool> haveGuarded{false};
std::atomic<bool> shrank{false};
std::uintptr_t pageBytes = 4096;
constexpr int Faults[] = {SIGSEGV, SIGBUS, SIGPIPE};

// Removes the kept folder and its entries with system calls only (safe in a
// signal handler). Entries go in passes, as removing them while reading the
// folder may skip some.
void removeGuardedNow() {
    if (!haveGuarded.load()) return;
    for (int pass = 0; pass < 8; ++pass) {
        const int dir = ::open(guarded, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) break;
        bool removed = false;
        alignas(8) char entries[4096];
        long got;
        while ((got = ::syscall(SYS_getdents64, dir, entries, sizeof entries)) > 0) {
            for (long at = 0; at < got;) {
                // A linux_dirent64: inode (8 bytes), offset (8), record length (2), type (1), name.
                unsigned short length;
                std::memcpy(&length, entries + at + 16, sizeof length);
                const char* name = entries + at + 19;
                if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 && ::unlinkat(dir, name, 0) == 0)
                    removed = true;
                at += length;
            }
        }
        ::close(dir);
        if (!removed) break;
    }
    ::rmdir(guarded);
}

// A bus error where a mapped file no longer reaches: the page is replaced by
// zeros, so the read that faulted goes on. True when that could be done.
bool zeroPage(const siginfo_t* info) {
    if (info->si_code != BUS_ADRERR) return false;
    void* page = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(info->si_addr) & ~(pageBytes - 1));
    return ::mmap(page, pageBytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
}

// The context to return to when the thread faults inside readMappedFiles.
thread_local sigjmp_buf* readingMapped = nullptr;

void onFault(int signal, siginfo_t* info, void*) {
    if (readingMapped && signal != SIGPIPE) {
        shrank.store(true);
        sigjmp_buf* back = readingMapped;
        readingMapped = nullptr;
        siglongjmp(*back, 1);  // the handler runs with the signal unblocked (SA_NODEFER)
    }
    if (signal == SIGBUS && zeroPage(info)) {
        shrank.store(true);
        return;
    }
    const int saved = errno;
    removeGuardedNow();
    // End as the signal would have: its default action, raised again (it
    // stays pending until the handler returns; a fault would recur anyway).
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(signal, &plain, nullptr);
    ::raise(signal);
    errno = saved;
}

}  // namespace

void guardFolder(const std::string& folder) {
    static bool installed = false;
    haveGuarded.store(false);
    if (!folder.empty() && folder.size() <= PATH_MAX) {
        std::memcpy(guarded, folder.c_str(), folder.size() + 1);
        haveGuarded.store(true);
    }
    if (!installed) {
        const long page = ::sysconf(_SC_PAGESIZE);
        if (page > 0) pageBytes = std::uintptr_t(page);
        installed = true;
    }
    // Each call takes the signals that have their default action by then.
    for (const int signal : Faults) {
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL)
            continue;
        struct sigaction handler {};
        handler.sa_sigaction = onFault;
        handler.sa_flags = SA_SIGINFO | SA_RESTART | SA_NODEFER;
        sigemptyset(&handler.sa_mask);
        ::sigaction(signal, &handler, nullptr);
    }
}

void removeGuardedFolder() { removeGuardedNow(); }

bool readMappedFiles(void (*call)(void*), void* context) {
    sigjmp_buf back;
    if (sigsetjmp(back, 0) != 0) return false;
    readingMapped = &back;
    call(context);
    readingMapped = nullptr;
    return true;
}

bool mappedFileShrank() { return shrank.load(std::memory_order_relaxed); }

}  // namespace platform
