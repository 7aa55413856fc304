// SPDX-License-Identifier: GPL-3.0-or-later
// A UCI engine as a child process with pipes, driven line by line as a front
// end drives it. The match tool plays its games through it and the tests run
// the engine binary through it, so both read lines, wait and tell a dead
// engine the same way. POSIX only: a Windows build is played through Wine.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace driver {

using Clock = std::chrono::steady_clock;

// What readLine found: a line, nothing before the deadline, or no process
// left to write one (it ended or closed its output).
enum class Read { Line, Timeout, Closed };

class UciProcess {
public:
    UciProcess() = default;
    // Kills what is left of the process group and reaps the process.
    ~UciProcess();
    UciProcess(const UciProcess&) = delete;
    UciProcess& operator=(const UciProcess&) = delete;

    // Starts the program at the path argv[0] with the arguments after it, in
    // a process group of its own (so that its helpers end with it). With
    // `input` (an open file) as its standard input no line can be sent.
    // False, with errno set, when it cannot start. From the first start on,
    // a write to a dead engine fails instead of raising SIGPIPE.
    bool start(const std::vector<std::string>& argv, int input = -1);
    // Starts a command line through /bin/sh, which it replaces.
    bool startShell(const std::string& command);

    // Started, and neither a write nor a read has found the engine gone.
    bool running() const { return pid_ > 0 && !outputClosed_ && !inputFailed_; }
    // The process's id until it is reaped, then -1.
    pid_t pid() const { return pid_; }

    // Writes the line and a newline, or the bytes as they are; false when the
    // engine no longer reads (its input is closed or its process gone).
    bool send(const std::string& line) { return sendRaw(line + "\n"); }
    bool sendRaw(const std::string& bytes);
    // The end of the engine's input, as when a front end goes away.
    void closeInput();

    // The next line, without its newline and a carriage return before it,
    // waiting until `deadline` at most. A last line without a newline is a
    // line once the output closes. Closed when the output is closed, or when
    // the process has ended and nothing is left to read even if a helper of
    // it holds the output open.
    Read readLine(std::string& line, Clock::time_point deadline);
    // Everything the process writes until it closes its output, appended to
    // `out` (for an engine whose input is a file).
    void readToEnd(std::string& out);

    // True once the process has ended. It stays unreaped, so that its id
    // and group cannot be reused before wait or stop reaps it.
    bool ended();
    // How the engine went away, once known: "exited with status 3", "killed
    // by signal 9", "closed its input", "closed its output". The status
    // replaces the others once the process is seen to have ended (a busy
    // machine may let it linger after it closed its pipes).
    const std::string& deathText() {
        if (pid_ > 0 && !deathText_.empty()) ended();
        return deathText_;
    }

    // Waits until `deadline` for the process to end and reaps it: its exit
    // status, or -1 when a signal ended it or it was still running (then
    // its group is killed). Its output can still be read.
    int wait(Clock::time_point deadline);
    // Ends the engine: with `polite` it is sent "quit" and given a second;
    // then its process group is killed, the process reaped and both pipes
    // closed.
    void stop(bool polite);

private:
    bool launch(const std::string& path, const std::vector<std::string>& argv, int input);
    void closePipes();
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
    std::string pending_;  // bytes read but not yet split into lines
    bool outputClosed_ = false, inputFailed_ = false;
    std::string deathText_;
};

}  // namespace driver
