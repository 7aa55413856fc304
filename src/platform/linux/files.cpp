// SPDX-License-Identifier: GPL-3.0-or-later
// Files on a POSIX system.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

// Wraps the POSIX calls for folders, files and links, and turns errno into text when one fails.
// makePrivateFolder first clears leftovers through removeStaleFolders and removeFolder, then
// creates a folder that linkFile can fill with symbolic links. Descriptors are closed before each
// function returns, so a FileView keeps just its mapping. Nothing is remembered between calls, but
// withoutStandardError redirects descriptor 2 for the whole process while its callback runs.
char folderListSeparator() { return ':'; }

bool namesIgnoreCase() { return false; }

std::size_t longestPath() { return PATH_MAX; }

FolderResult readFolder(const std::string& folder, std::string& absolute, std::vector<std::string>& names,
                        std::string& error) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) {
        error = std::strerror(errno);
        return FolderResult::Missing;
    }
    if (!S_ISDIR(st.st_mode)) return FolderResult::NotFolder;
    char* real = ::realpath(folder.c_str(), nullptr);
    DIR* dir = real ? ::opendir(real) : nullptr;
    if (!dir) {
        // Read errno before free, which may change it; it comes from realpath or opendir,
        // whichever failed.
        error = std::strerror(errno);
        std::free(real);
        return FolderResult::Unreadable;
    }
    absolute = real;
    std::free(real);
    // Old contents are dropped only on success; "." and ".." are among the names delivered.
    names.clear();
    while (const dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
    ::closedir(dir);
    return FolderResult::Read;
}

FileFacts examineFile(const std::string& path) {
    FileFacts facts;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        facts.error = std::strerror(errno);
        return facts;
    }
    facts.opened = true;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        facts.regular = true;
        facts.length = st.st_size;
        // A shorter regular file leaves headRead false with an empty error, since no read was
        // tried.
        if (st.st_size >= 4) {
            facts.headRead = ::pread(fd, facts.head, 4, 0) == 4;
            if (!facts.headRead) facts.error = std::strerror(errno);
        }
    }
    ::close(fd);
    return facts;
}

FileView::FileView(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
    } else if (st.st_size <= 0) {
        // mmap rejects a length of zero, so an empty file gets its own wording instead of a system
        // error.
        why = "empty";
    } else {
        void* mapped = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped == MAP_FAILED) {
            why = std::strerror(errno);
        } else {
            data = static_cast<const unsigned char*>(mapped);
            length = std::uint64_t(st.st_size);
        }
    }
    // The mapping stays valid once its descriptor is closed.
    if (fd >= 0) ::close(fd);
}

FileView::~FileView() {
    if (data) ::munmap(const_cast<unsigned char*>(data), std::size_t(length));
}

namespace {

constexpr char FolderStem[] = "troskav-syzygy-";

// Removes the private folders in `parent` that a process of this user left
// when it was killed: named after a process (troskav-syzygy-PID-XXXXXX) that
// no longer runs, and a folder (not a link) of this user's.
void removeStaleFolders(const std::string& parent) {
    DIR* dir = ::opendir(parent.c_str());
    if (!dir) return;
    std::vector<std::string> stale;
    const std::size_t stem = sizeof FolderStem - 1;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.compare(0, stem, FolderStem) != 0) continue;
        std::size_t end = stem;
        long pid = 0;
        // At most nine digits are taken, so pid cannot overflow; a tenth digit then fails the '-'
        // test below.
        while (end < name.size() && end < stem + 9 && name[end] >= '0' && name[end] <= '9')
            pid = pid * 10 + (name[end++] - '0');
        // Six characters must follow the second dash: in troskav-syzygy-4321-Ab12Cd the stem is 15
        // long, end is 19 and the size 26 = 19 + 7.
        if (end == stem || end >= name.size() || name[end] != '-' || name.size() != end + 7) continue;
        // Signal 0 delivers nothing and only tests that the process exists; EPERM means it runs
        // under another user.
        if (pid <= 0 || pid == long(::getpid()) || ::kill(pid_t(pid), 0) == 0 || errno == EPERM) continue;
        struct stat st {};
        const std::string path = inFolder(parent, name);
        // lstat does not follow a link, so a link to a folder fails S_ISDIR here.
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) stale.push_back(path);
    }
    ::closedir(dir);
    // Removal waits until the scan is closed, so the folder is not changed while being read.
    for (const std::string& path : stale) removeFolder(path);
}

}  // namespace

// Tries TMPDIR, then /tmp; when both fail, the error describes the second attempt.
std::string makePrivateFolder(std::string& error) {
    const char* tmp = std::getenv("TMPDIR");
    for (const std::string& parent : {std::string(tmp && *tmp ? tmp : "/tmp"), std::string("/tmp")}) {
        removeStaleFolders(parent);
        std::string pattern = inFolder(parent, FolderStem + std::to_string(::getpid()) + "-XXXXXX");
        // mkdtemp overwrites the six X's in place, so pattern then holds the real name.
        if (::mkdtemp(pattern.data())) return pattern;
    }
    error = std::strerror(errno);
    return "";
}

bool linkFile(const std::string& target, const std::string& link, std::string& error) {
    if (::symlink(target.c_str(), link.c_str()) == 0) return true;
    error = std::strerror(errno);
    return false;
}

// Works one level deep: unlink removes a link, not its target, and a subfolder would make rmdir
// fail.
void removeFolder(const std::string& folder) {
    if (folder.empty()) return;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") ::unlink(inFolder(folder, name).c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(folder.c_str());
}

std::string inFolder(const std::string& folder, const std::string& name) { return folder + "/" + name; }

void withoutStandardError(void (*call)(void*), void* context) {
    // Flushed on both sides of the call, so earlier text reaches the real stream and the
    // callback's buffered text goes to /dev/null.
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // If either descriptor is unavailable, the callback still runs, with standard error unchanged.
    if (saved >= 0 && null >= 0) ::dup2(null, 2);
    call(context);
    std::fflush(stderr);
    if (saved >= 0 && null >= 0) ::dup2(saved, 2);
    if (null >= 0) ::close(null);
    if (saved >= 0) ::close(saved);
}

}  // namespace platform
