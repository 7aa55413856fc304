// SPDX-License-Identifier: GPL-3.0-or-later
// The little file handling the tablebase loader needs: reading folders,
// checking files, and a private folder of links to the files it has checked.
// Every call that can fail says why in `error` (the system's wording).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The character between the folders of a list of folders (':' or ';').
char folderListSeparator();
// Whether file names that differ only in case name the same file.
bool namesIgnoreCase();
// Longest path the system accepts.
std::size_t longestPath();

// What readFolder found.
enum class FolderResult { Read, Missing, NotFolder, Unreadable };
// The absolute form of `folder` with links resolved, and the names of the
// entries in it (in no order); when it cannot be had, why (`error` says more
// for Missing and Unreadable).
FolderResult readFolder(const std::string& folder, std::string& absolute, std::vector<std::string>& names,
                        std::string& error);
// Whether `path` names a readable regular file; its length and first bytes.
// A name that is no regular file (a FIFO, a device, a folder) is refused at
// once, never waited on.
struct FileFacts {
    bool opened = false;   // false: `error` says why
    bool regular = false;  // a regular file (not a folder or a device)
    std::int64_t length = 0;
    unsigned char head[4] = {};
    bool headRead = false;  // the 4 first bytes could be read (else `error`)
    // Which file it is and when it last changed (device, file number, time
    // of the last write): the same numbers again mean the same bytes, as far
    // as the system can tell.
    std::uint64_t identity[3] = {};
    std::string error;
};
FileFacts examineFile(const std::string& path);

// A file's bytes, mapped read-only for as long as the object lives; null
// bytes() (with error()) when the file cannot be mapped. Only the pages
// that are read are loaded.
class FileView {
public:
    explicit FileView(const std::string& path);
    ~FileView();
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;
    const unsigned char* bytes() const { return data; }
    std::uint64_t size() const { return length; }
    const std::string& error() const { return why; }

private:
    const unsigned char* data = nullptr;
    std::uint64_t length = 0;
    std::string why;
};

// A new empty folder of the program's own under the temporary folder, or ""
// (with `error`). Its name holds the process's id; folders of that kind
// whose process no longer runs (left by a killed process) are removed first.
std::string makePrivateFolder(std::string& error);
// Makes `link` name the file `target` (a link where the system allows one).
bool linkFile(const std::string& target, const std::string& link, std::string& error);
// Removes `folder` and the entries in it.
void removeFolder(const std::string& folder);
// The path of `name` in `folder`.
std::string inFolder(const std::string& folder, const std::string& name);

// Runs `call(context)` with standard error sent nowhere.
void withoutStandardError(void (*call)(void*), void* context);

}  // namespace platform
