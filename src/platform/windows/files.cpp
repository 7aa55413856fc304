// SPDX-License-Identifier: GPL-3.0-or-later
// Files on Windows, through the system's own calls (the C runtime there has
// no folder reading). Paths are in the system's code page.
#include "platform/files.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace platform {

namespace {

// The system's wording for an error code, without the final full stop.
std::string describe(DWORD code) {
    char text[512];
    // The message is fetched without values for its placeholders, so IGNORE_INSERTS leaves those
    // as text. A code with no system wording gives n = 0.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ' || text[n - 1] == '.')) --n;
    return n > 0 ? std::string(text, n) : "error " + std::to_string(code);
}

// To be called before any other system call, which may replace the thread's error code.
std::string lastError() { return describe(GetLastError()); }

// Calls `each(name)` for every entry of `folder`; false when it cannot be read.
template <typename Each> bool eachEntry(const std::string& folder, Each each) {
    WIN32_FIND_DATAA found;
    // The "*" pattern also yields "." and "..", so callers that act on entries must skip them.
    HANDLE search = FindFirstFileA(inFolder(folder, "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    // The first entry is already in `found` when the search opens, hence a loop that tests at its
    // end.
    do each(std::string(found.cFileName));
    while (FindNextFileA(search, &found));
    FindClose(search);
    return true;
}

}  // namespace

char folderListSeparator() { return ';'; }

bool namesIgnoreCase() { return true; }

std::size_t longestPath() { return MAX_PATH; }

FolderResult readFolder(const std::string& folder, std::string& absolute, std::vector<std::string>& names,
                        std::string& error) {
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    // Any failure to get the attributes counts as Missing, a denied access too; `error` tells
    // which it was.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = lastError();
        return FolderResult::Missing;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return FolderResult::NotFolder;
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(folder.c_str(), MAX_PATH, full, nullptr);
    // A path too long for the buffer returns the size needed and sets no error code, so that case
    // is worded from a code chosen here.
    if (length == 0 || length >= MAX_PATH) {
        error = length == 0 ? lastError() : describe(ERROR_FILENAME_EXCED_RANGE);
        return FolderResult::Unreadable;
    }
    // Trailing separators go, but a root keeps its own: "C:\" has three characters, and a bare
    // "C:" would mean the current folder of that drive.
    absolute = full;
    while (absolute.size() > 3 && (absolute.back() == '\\' || absolute.back() == '/')) absolute.pop_back();
    names.clear();
    if (!eachEntry(absolute, [&](const std::string& name) { names.push_back(name); })) {
        error = lastError();
        return FolderResult::Unreadable;
    }
    return FolderResult::Read;
}

FileFacts examineFile(const std::string& path) {
    FileFacts facts;
    // Folders are told apart by attributes first, because CreateFileA with these flags cannot open
    // one and would report an error instead.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        facts.opened = true;  // a folder: opened, but not a file
        return facts;
    }
    // Sharing for writing lets the open succeed while another program has the file open to write.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        facts.error = lastError();
        return facts;
    }
    facts.opened = true;
    LARGE_INTEGER size{};
    BY_HANDLE_FILE_INFORMATION about{};
    // Pipes and devices such as the console can be opened too, but only a disk file counts as
    // regular and gets a length.
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size)) {
        facts.regular = true;
        facts.length = size.QuadPart;
        // Volume and file index tell which file this is, and the write time changes when it is
        // rewritten. If the call fails, the identity keeps its initial value.
        if (GetFileInformationByHandle(file, &about)) {
            facts.identity[0] = about.dwVolumeSerialNumber;
            facts.identity[1] = (std::uint64_t(about.nFileIndexHigh) << 32) | about.nFileIndexLow;
            facts.identity[2] =
                (std::uint64_t(about.ftLastWriteTime.dwHighDateTime) << 32) | about.ftLastWriteTime.dwLowDateTime;
        }
        // A shorter file is not an error: its head is simply not read.
        if (facts.length >= 4) {
            DWORD got = 0;
            // ReadFile may succeed with fewer bytes than asked, so the count is checked as well.
            facts.headRead = ReadFile(file, facts.head, 4, &got, nullptr) && got == 4;
            if (!facts.headRead) facts.error = lastError();
        }
    }
    CloseHandle(file);
    return facts;
}

FileView::FileView(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        why = lastError();
        return;
    }
    LARGE_INTEGER size{};
    HANDLE mapping = nullptr;
    // Each step runs only if those before it succeeded, and the first failure sets `why`. An empty
    // file is caught here because Windows refuses to map one.
    if (!GetFileSizeEx(file, &size)) why = lastError();
    else if (size.QuadPart <= 0) why = "empty";
    else if (!(mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr))) why = lastError();
    else if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) {
        data = static_cast<const unsigned char*>(view);
        length = std::uint64_t(size.QuadPart);
    } else {
        why = lastError();
    }
    // The view keeps the mapping alive by itself, so both handles can be closed while `data` stays
    // readable.
    if (mapping) CloseHandle(mapping);
    CloseHandle(file);
}

FileView::~FileView() {
    if (data) UnmapViewOfFile(data);
}

namespace {

// Whether process `pid` still runs (or cannot be told not to).
bool processRuns(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    // ERROR_INVALID_PARAMETER is the answer for an id that no process has; another failure, such
    // as a denied access, suggests that one exists.
    if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool runs = !GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
    CloseHandle(process);
    return runs;
}

// Removes the private folders in `parent` that a killed process left:
// named after a process (troskav-syzygy-PID-N) that no longer runs.
void removeStaleFolders(const std::string& parent) {
    static constexpr char Stem[] = "troskav-syzygy-";
    // Without the terminating null: 15 characters.
    const std::size_t stem = sizeof Stem - 1;
    // Paths are gathered first and removed afterwards, so the parent is not changed by this loop
    // while it is being listed.
    std::vector<std::string> stale;
    eachEntry(parent, [&](const std::string& name) {
        if (name.compare(0, stem, Stem) != 0) return;
        std::size_t end = stem;
        DWORD pid = 0;
        // At most nine digits are read, so `pid` stays within 32 bits. A tenth digit would stand
        // where the dash is expected, and the name is skipped.
        while (end < name.size() && end < stem + 9 && name[end] >= '0' && name[end] <= '9')
            pid = pid * 10 + DWORD(name[end++] - '0');
        // At least one digit must follow the dash: in "troskav-syzygy-1234-0", `end` is 19 at the
        // dash and the name has 21 characters.
        if (end == stem || end + 1 >= name.size() || name[end] != '-') return;
        for (std::size_t i = end + 1; i < name.size(); ++i)
            if (name[i] < '0' || name[i] > '9') return;
        if (pid == 0 || pid == GetCurrentProcessId() || processRuns(pid)) return;
        const std::string path = inFolder(parent, name);
        const DWORD attributes = GetFileAttributesA(path.c_str());
        // A junction or symbolic link with a matching name is left alone, as emptying it would
        // delete files in the folder it leads to.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            stale.push_back(path);
    });
    for (const std::string& path : stale) removeFolder(path);
}

}  // namespace

std::string makePrivateFolder(std::string& error) {
    char temp[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, temp);
    if (length == 0 || length >= MAX_PATH) {
        error = lastError();
        return "";
    }
    std::string parent(temp, length);
    while (parent.size() > 3 && (parent.back() == '\\' || parent.back() == '/')) parent.pop_back();
    removeStaleFolders(parent);
    const std::string stem = inFolder(parent, "troskav-syzygy-" + std::to_string(GetCurrentProcessId()) + "-");
    // Kept between calls, so a later folder of this process starts from a number not yet tried.
    static unsigned serial = 0;
    for (int tries = 0; tries < 100; ++tries) {
        const std::string folder = stem + std::to_string(serial++);
        // Creation fails on an existing name, so a returned folder is always one made by this
        // call.
        if (CreateDirectoryA(folder.c_str(), nullptr)) return folder;
        // Only a taken name is worth another number; other errors would likely recur.
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    error = lastError();
    return "";
}

bool linkFile(const std::string& target, const std::string& link, std::string& error) {
    // A hard link needs no right, but works only within one volume; a
    // symbolic link reaches other volumes, but needs a right (or the
    // developer mode) that most accounts lack, and is kept only when the
    // file can be opened through it.
    if (CreateHardLinkA(link.c_str(), target.c_str(), nullptr)) return true;
    // The hard link's error is the one reported even if the symbolic link fails too. It stays set
    // on a later success, so callers must go by the result.
    error = lastError();
    constexpr DWORD Unprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    if (!CreateSymbolicLinkA(link.c_str(), target.c_str(), Unprivileged)) return false;
    // A symbolic link can be created to a target that is absent or unreadable; opening it is the
    // test.
    HANDLE file = CreateFileA(link.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return true;
    }
    // This deletes the link itself, not its target.
    DeleteFileA(link.c_str());
    return false;
}

void removeFolder(const std::string& folder) {
    // An empty name would become "\*" in inFolder, and the files in the root of the current drive
    // would be deleted.
    if (folder.empty()) return;
    eachEntry(folder, [&](const std::string& name) {
        // Only files and file links go; a subfolder stays, and then RemoveDirectoryA fails and
        // leaves the folder in place.
        if (name != "." && name != "..") DeleteFileA(inFolder(folder, name).c_str());
    });
    RemoveDirectoryA(folder.c_str());
}

std::string inFolder(const std::string& folder, const std::string& name) {
    // "C:\" and "a" give "C:\a", without a doubled separator; "C:\t" and "a" give "C:\t\a".
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder + name;
    return folder + "\\" + name;
}

void withoutStandardError(void (*call)(void*), void* context) {
    // Text buffered before the call must reach the real output, not NUL.
    std::fflush(stderr);
    const int saved = _dup(2);
    const int null = _open("NUL", _O_WRONLY);
    // Descriptor 2 serves the whole process, so other threads' messages vanish too during the
    // call. If either descriptor could not be had, the call runs with its messages visible.
    if (saved >= 0 && null >= 0) _dup2(null, 2);
    call(context);
    // What the call left in the buffer goes to NUL before descriptor 2 is restored; flushed later,
    // it would appear.
    std::fflush(stderr);
    if (saved >= 0 && null >= 0) _dup2(saved, 2);
    if (null >= 0) _close(null);
    if (saved >= 0) _close(saved);
}

}  // namespace platform
