// SPDX-License-Identifier: GPL-3.0-or-later
// Termination requests on a POSIX system: the signal handler only wakes a
// thread of its own (posting a semaphore is safe in a handler), which runs
// the cleanup with ordinary code, then ends the process by the same signal
// with its default action, so the exit status tells what ended it.
#include "platform/termination.h"

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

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

}  // namespace platform
