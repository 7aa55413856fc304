// SPDX-License-Identifier: GPL-3.0-or-later
// The fault handling of POSIX systems (termination.h), each case in a child
// process of its own, since it installs signal handlers and leaves its mark
// (mappedFileShrank) for the rest of the process:
// - a read of a mapped file that another program shortened is abandoned by
//   readMappedFiles, and the process goes on; outside it the lost page reads
//   as zeros;
// - a fault outside it, and a write to a closed pipe, remove the kept folder
//   and end the process by that signal.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/termination.h"

namespace {

namespace fs = std::filesystem;

// Runs `body` in a child process and returns its wait status; the child
// ends with `body`'s return value as its exit status.
template <typename Body> int inChild(Body body) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

class Faults : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "the sanitizers keep these signals for themselves (the engine's test of a table "
                        "truncated under it turns their handlers off)";
#endif
        base = fs::temp_directory_path() / ("troskav-faults-" + std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base / "kept");
        std::ofstream(base / "kept" / "entry") << "x";
        std::vector<char> bytes(1 << 16, 7);
        std::ofstream(base / "mapped", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    void TearDown() override {
        if (!base.empty()) fs::remove_all(base);
    }
    fs::path base;
};

TEST_F(Faults, AShrunkMappedFileIsSurvived) {
    const std::string kept = (base / "kept").string(), mapped = (base / "mapped").string();
    const int status = inChild([&] {
        platform::guardFolder(kept);
        const platform::FileView view(mapped);
        if (!view.bytes() || platform::mappedFileShrank()) return 10;
        fs::resize_file(mapped, 0);
        struct Read {
            const unsigned char* at;
            int sum = 0;
        } read{view.bytes() + 40000};
        const bool whole = platform::readMappedFiles(
            [](void* context) {
                Read& r = *static_cast<Read*>(context);
                r.sum += *static_cast<const volatile unsigned char*>(r.at);
            },
            &read);
        if (whole || !platform::mappedFileShrank()) return 11;
        // Outside readMappedFiles the lost page reads as zeros.
        if (*static_cast<const volatile unsigned char*>(view.bytes() + 100) != 0) return 12;
        return fs::exists(kept) ? 0 : 13;  // nothing ended the process, so the folder stays
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Faults, AFaultOrAClosedPipeTakesTheKeptFolder) {
    const std::string kept = (base / "kept").string();
    const struct {
        const char* what;
        int signal;
        int (*cause)();
    } cases[] = {
        {"bad address", SIGSEGV,
         [] {
             *static_cast<volatile int*>(nullptr) = 1;
             return 0;
         }},
        {"closed pipe", SIGPIPE,
         [] {
             int ends[2];
             if (::pipe(ends) != 0) return 20;
             ::close(ends[0]);
             return ::write(ends[1], "x", 1) < 0 ? 21 : 22;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(kept);
        std::ofstream(base / "kept" / "entry") << "x";
        const int status = inChild([&] {
            // The test program may ignore SIGPIPE (its engines' pipes); an
            // engine has it at its default.
            ::signal(SIGPIPE, SIG_DFL);
            platform::guardFolder(kept);
            return c.cause();
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), c.signal);
        EXPECT_FALSE(fs::exists(kept));
    }
}

}  // namespace
