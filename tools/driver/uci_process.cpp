// SPDX-License-Identifier: GPL-3.0-or-later
#include "driver/uci_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace driver {

namespace {

// Runs a child process in a process group of its own and exchanges lines with it over pipes.
// launch makes the pipes and forks, readLine gathers bytes in pending_ and cuts lines from them,
// and ended looks at the child without reaping it, which is left to wait and stop. A failed write
// or a closed output sets a flag that turns running() false until stop or the next start clears
// it, while pid_ stays set until the child is reaped.
std::string statusText(int code, int status) {
    return code == CLD_EXITED ? "exited with status " + std::to_string(status)
                              : "killed by signal " + std::to_string(status);
}

}  // namespace

UciProcess::~UciProcess() { stop(false); }

// argv must not be empty: its first entry is both the path and the child's argument zero.
bool UciProcess::start(const std::vector<std::string>& argv, int input) { return launch(argv[0], argv, input); }

// The shell's messages name it "sh", as a shell started by name does.
bool UciProcess::startShell(const std::string& command) {
    // With exec the command takes over the shell's process, so pid_ and the exit status are the
    // command's own.
    return launch("/bin/sh", {"sh", "-c", "exec " + command}, -1);
}

bool UciProcess::launch(const std::string& path, const std::vector<std::string>& argv, int input) {
    signal(SIGPIPE, SIG_IGN);
    // A second start first kills the earlier child and closes its pipes, so neither outlives its
    // descriptors here.
    stop(false);
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    // Without O_CLOEXEC, engines started later would inherit these ends, and a stray copy of a
    // write end keeps its reader from seeing end of file. The copies dup2 makes on 0 and 1 do not
    // carry the flag.
    if ((input < 0 && pipe2(in, O_CLOEXEC) != 0) || pipe2(out, O_CLOEXEC) != 0) {
        // close may overwrite errno, which the caller reads for its message.
        const int saved = errno;
        for (int fd : {in[0], in[1]})
            if (fd >= 0) close(fd);
        errno = saved;
        return false;
    }
    // Built before fork: the child of a threaded process may only make
    // async-signal-safe calls until exec.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int childInput = input < 0 ? in[0] : input;
    const pid_t pid = fork();
    if (pid < 0) {
        const int saved = errno;
        for (int fd : {in[0], in[1], out[0], out[1]})
            if (fd >= 0) close(fd);
        errno = saved;
        return false;
    }
    if (pid == 0) {
        setpgid(0, 0);
        dup2(childInput, 0);
        dup2(out[1], 1);
        execv(path.c_str(), args.data());
        // By now the parent's start has succeeded or soon will, so a failed exec shows up only
        // later, as "exited with status 127".
        _exit(127);
    }
    // Parent and child both set the group, so it exists whichever runs first; kill(-pid_) depends
    // on it.
    setpgid(pid, pid);
    if (input < 0) close(in[0]);
    close(out[1]);
    pid_ = pid;
    toChild_ = input < 0 ? in[1] : -1;
    fromChild_ = out[0];
    pending_.clear();
    outputClosed_ = inputFailed_ = false;
    deathText_.clear();
    return true;
}

bool UciProcess::sendRaw(const std::string& bytes) {
    if (!running() || toChild_ < 0) return false;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left) {
        const ssize_t n = write(toChild_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            inputFailed_ = true;
            // ended() fills in the exit status itself, so this text is only for a child that still
            // runs.
            if (!ended()) deathText_ = "closed its input";
            return false;
        }
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

void UciProcess::closeInput() {
    if (toChild_ >= 0) close(toChild_);
    toChild_ = -1;
}

Read UciProcess::readLine(std::string& line, Clock::time_point deadline) {
    for (;;) {
        const auto nl = pending_.find('\n');
        if (nl != std::string::npos || (outputClosed_ && !pending_.empty())) {
            line = pending_.substr(0, nl);
            pending_.erase(0, nl == std::string::npos ? std::string::npos : nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return Read::Line;
        }
        if (outputClosed_ || fromChild_ < 0) return Read::Closed;
        const auto now = Clock::now();
        if (now >= deadline) return Read::Timeout;
        // Rounded up, so that a remainder below one millisecond does not become a zero wait and a
        // busy loop.
        const long long waitMs = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        pollfd p{fromChild_, POLLIN, 0};
        // Slices of at most 200 ms let the loop notice a child that ended while a helper keeps the
        // pipe open.
        const int r = poll(&p, 1, int(std::min(waitMs, 200LL)));
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) {
            // An engine whose output is held open by a helper process still
            // counts as gone once the engine itself has ended.
            if (pid_ > 0 && ended()) outputClosed_ = true;
            continue;
        }
        char buf[65536];
        const ssize_t n = r < 0 ? -1 : read(fromChild_, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            outputClosed_ = true;
            usleep(20'000);  // let a dying process finish so its status is known
            if (!ended()) deathText_ = "closed its output";
            continue;
        }
        pending_.append(buf, std::size_t(n));
    }
}

void UciProcess::readToEnd(std::string& out) {
    out += pending_;
    pending_.clear();
    char buf[65536];
    for (;;) {
        // This blocks without a deadline until end of file; a missing descriptor counts as end of
        // file.
        const ssize_t n = fromChild_ < 0 ? 0 : read(fromChild_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, std::size_t(n));
    }
    outputClosed_ = true;
}

bool UciProcess::ended() {
    if (pid_ <= 0) return true;
    siginfo_t info{};
    // WNOHANG also returns 0 when the child still runs, and si_pid left at zero tells that case
    // apart.
    if (waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0) return false;
    deathText_ = statusText(info.si_code, info.si_status);
    return true;
}

int UciProcess::wait(Clock::time_point deadline) {
    if (pid_ <= 0) return -1;
    while (!ended() && Clock::now() < deadline) usleep(2000);
    // The process if it still runs, and what else of its group may still
    // run, end here, before the group's id can be reused.
    kill(-pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void UciProcess::stop(bool polite) {
    if (pid_ > 0) {
        // Up to 100 naps of 10 ms make the one second a polite stop allows.
        if (polite && running() && sendRaw("quit\n"))
            for (int i = 0; i < 100 && !ended(); ++i) usleep(10'000);
        kill(-pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    closePipes();
}

void UciProcess::closePipes() {
    closeInput();
    if (fromChild_ >= 0) close(fromChild_);
    fromChild_ = -1;
    pending_.clear();
    outputClosed_ = inputFailed_ = false;
}

}  // namespace driver
