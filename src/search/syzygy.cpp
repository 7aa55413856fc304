// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and probing of the Syzygy tables through the Fathom library.
//
// What the library does with bad input, and so what this file guards against
// (tried with Debian's libfathom 1.0+git.20190811):
// - tb_init("") and tb_init("<empty>") after tables were loaded release them
//   but leave TB_LARGEST as it was, so the next probe crashes; tb_free()
//   followed by tb_init() crashes. Unloading here therefore re-initialises
//   with an empty folder, and tb_free is never called.
// - Re-initialising prints "munmap: ..." lines on standard error, and a table
//   with a wrong magic number prints "Corrupted table." there on every probe.
// - A table whose length breaks the format's rule (16 more than a multiple of
//   64) is skipped with "info string Incomplete tablebase file ..." printed on
//   standard output, which would break the protocol's one-write-per-line rule.
// - It trusts every other byte of a file: a damaged header, a truncation that
//   keeps the length rule, a table of fewer pieces than its name says, or a
//   damaged index or symbol tree make it fail an assertion, read outside the
//   file's mapping or recurse without end.
// - It opens files with a plain open(), which waits for ever on a FIFO, and
//   maps a distance-to-zero table only at the first root probe that needs
//   it; a file it can no longer map then (emptied meanwhile) makes it call
//   exit(1) from that probe. It reads its mappings as they are: a file
//   shortened under them faults (SIGBUS), one rewritten reads garbage.
// So every file is checked here first, its whole structure included
// (tablefile.h), and only the good ones are shown to the library, as links
// in a private folder; standard error is quietened while the library
// initialises. A distance-to-zero file is looked at again before each root
// probe (DtzFile), and every probe runs where a fault abandons it
// (platform::readMappedFiles).
#include "search/syzygy.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "board/tables.h"
#include "platform/files.h"
#include "platform/termination.h"
#include "search/tablefile.h"

#if TROSKAV_SYZYGY
#include <tbprobe.h>
#endif

namespace search::syzygy {

namespace {

std::atomic<int> loadedLargest{0};

#if TROSKAV_SYZYGY

static_assert(MaxRootMoves == TB_MAX_MOVES);

// One lock for every library call but the win-draw-loss probes of warm
// tables: see the header.
std::mutex libraryLock;
bool libraryStarted = false;
// Set once every loaded win-draw-loss table has been probed (and so mapped)
// after the last init: probeWdl then needs no lock.
std::atomic<bool> allWarm{false};
std::string linkFolder;  // the private folder the library reads, "" = none

// A distance-to-zero table where the library opens it. The library maps one
// only at the first root probe that needs it, which may come long after init
// checked the file, so before every root probe the file is looked at again:
// the file last checked (the same file, length and time of its last write)
// goes on, any other is checked again as init checks it, and one that fails
// is never probed until the next init.
constexpr std::size_t MaxMaterialName = 16;  // seven pieces, the 'v' and the end, with room
struct DtzFile {
    char material[MaxMaterialName] = {};  // "KRvK"
    std::string path;
    std::uint64_t identity[3] = {};  // of the file last checked; zeros: none yet
    std::int64_t length = -1;
    bool refused = false;
};
std::vector<DtzFile> dtzFiles;

constexpr unsigned char WdlMagic[4] = {0x71, 0xe8, 0x23, 0x5d};
constexpr unsigned char DtzMagic[4] = {0xd7, 0x66, 0x0c, 0xa5};
// The library handles tables of up to seven pieces.
constexpr int MostPieces = 7;

// Pieces of a table file name such as "KRPvKB.rtbw" (both kings counted), and
// whether it is a win-draw-loss file; 0 for any other name. Each side is a
// king and its other pieces from the strongest down (Q R B N P).
int tablePieces(const std::string& name, bool& wdl) {
    const std::size_t dot = name.size() >= 5 ? name.size() - 5 : std::string::npos;
    if (dot == std::string::npos || name.compare(dot, 5, ".rtbw") != 0) {
        if (dot == std::string::npos || name.compare(dot, 5, ".rtbz") != 0) return 0;
        wdl = false;
    } else {
        wdl = true;
    }
    static constexpr std::string_view order = "QRBNP";
    int pieces = 0, sides = 0;
    std::size_t i = 0;
    while (sides < 2) {
        if (i >= dot || name[i] != 'K') return 0;
        ++i, ++pieces, ++sides;
        std::size_t last = 0;
        while (i < dot && order.find(name[i]) != std::string_view::npos) {
            const std::size_t rank = order.find(name[i]);
            if (rank < last) return 0;
            last = rank;
            ++i, ++pieces;
        }
        if (sides == 1) {
            if (i >= dot || name[i] != 'v') return 0;
            ++i;
        }
    }
    if (i != dot || pieces < 3 || pieces > MostPieces) return 0;
    return pieces;
}

// The name under which the library would open the folder entry `entry`:
// the entry itself where names are told apart by case, else its canonical
// form (KRPvKB.rtbw); "" when it names no table (distance-to-mate tables,
// .rtbm, included: the library looks for those too).
std::string tableName(const std::string& entry) {
    std::string name = entry;
    if (platform::namesIgnoreCase()) {
        for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
        for (char& c : name) c = c == 'V' ? 'v' : c;
        for (std::size_t i = name.size() >= 5 ? name.size() - 4 : name.size(); i < name.size(); ++i)
            name[i] = char(std::tolower(static_cast<unsigned char>(name[i])));
    }
    bool wdl = false;
    if (tablePieces(name, wdl) > 0) return name;
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".rtbm") == 0 &&
        tablePieces(name.substr(0, name.size() - 5) + ".rtbw", wdl) > 0)
        return name;
    return "";
}

// Why a table file cannot be used, or "" when it can; `facts` gets what the
// file was when it was looked at.
std::string fileProblem(const std::string& file, const std::string& name, bool wdl,
                        platform::FileFacts* facts = nullptr) {
    const platform::FileFacts f = platform::examineFile(file);
    if (facts) *facts = f;
    if (!f.opened) return "unreadable: " + f.error;
    if (!f.regular) return "not a file";
    if (f.length < 80 || f.length % 64 != 16) return "truncated (" + std::to_string(f.length) + " bytes)";
    if (!f.headRead) return "unreadable: " + f.error;
    if (std::memcmp(f.head, wdl ? WdlMagic : DtzMagic, 4) != 0) return "not a tablebase file";
    // Everything the library's probes could read, proved to lie within the
    // file (see tablefile.h).
    const platform::FileView view(file);
    if (!view.bytes()) return "unreadable: " + view.error();
    const std::string problem = tableFileProblem(name.substr(0, name.size() - 5), wdl, view.bytes(), view.size());
    if (problem.empty() || problem.rfind("truncated", 0) == 0) return problem;
    return "damaged (" + problem + ")";
}

// Takes the private folder away when the engine exits (after "quit" or at
// the end of input, with no search running): the library lets go of its
// tables first, since some systems keep a mapped file's links. The library
// itself may end the process from a probe (it calls exit() when it cannot
// map a table), with the lock held by that very thread: then, as whenever
// the lock is taken, the links simply go and the library keeps its
// mappings until the process ends. (Where a system keeps the links of
// mapped files, the next start removes the folder:
// platform::makePrivateFolder.) A termination request, which may come in
// the middle of a search, and a fault do the same (platform::guardFolder).
struct LinkFolderCleanup {
    ~LinkFolderCleanup() {
        std::unique_lock<std::mutex> lock(libraryLock, std::try_to_lock);
        if (!lock.owns_lock()) {
            platform::removeGuardedFolder();
            return;
        }
        if (libraryStarted) platform::withoutStandardError([](void*) { tb_init(""); }, nullptr);
        platform::guardFolder("");
        platform::removeFolder(linkFolder);
        linkFolder.clear();
    }
} linkFolderCleanup;

// Runs tb_init with standard error sent nowhere: the library's noise there
// is of no use to a front end.
void quietInit(const std::string& path) {
    platform::withoutStandardError([](void* folder) { tb_init(static_cast<const std::string*>(folder)->c_str()); },
                                   const_cast<std::string*>(&path));
    libraryStarted = true;
}

Wdl fromLibrary(unsigned wdl) {
    switch (wdl) {
        case TB_LOSS: return Wdl::Loss;
        case TB_BLESSED_LOSS: return Wdl::BlessedLoss;
        case TB_CURSED_WIN: return Wdl::CursedWin;
        case TB_WIN: return Wdl::Win;
        default: return Wdl::Draw;
    }
}

// Whether square s is attacked by the pieces of one side of `p`, walked
// out on the plain bitboards (the warm-up below has no board to ask).
bool attacked(const TbPosition& p, bool byWhite, int s) {
    const u64 own = byWhite ? p.white : p.black, occupied = p.white | p.black;
    const int rank = s / 8, file = s % 8;
    auto at = [&](int r, int f, u64 kinds) {
        return r >= 0 && r < 8 && f >= 0 && f < 8 && (own & kinds & (u64(1) << (r * 8 + f)));
    };
    static constexpr int Knight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    static constexpr int Rays[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (const auto& k : Knight)
        if (at(rank + k[0], file + k[1], p.knights)) return true;
    for (int d = 0; d < 8; ++d) {
        const u64 sliders = p.queens | (d < 4 ? p.rooks : p.bishops);
        if (at(rank + Rays[d][0], file + Rays[d][1], p.kings)) return true;
        for (int r = rank + Rays[d][0], f = file + Rays[d][1]; r >= 0 && r < 8 && f >= 0 && f < 8;
             r += Rays[d][0], f += Rays[d][1]) {
            if (!(occupied & (u64(1) << (r * 8 + f)))) continue;
            if (at(r, f, sliders)) return true;
            break;
        }
    }
    const int from = byWhite ? rank - 1 : rank + 1;
    return at(from, file - 1, p.pawns) || at(from, file + 1, p.pawns);
}

// A legal position with the material of table `material` ("KRPvKB"): White to
// move, neither king in check, pawns off the back ranks. False when none of
// the placements tried fits.
bool samplePosition(const std::string& material, TbPosition& out) {
    const std::size_t split = material.find('v');
    for (unsigned seed = 0; seed < 256; ++seed) {
        TbPosition p;
        bool fits = true;
        for (std::size_t i = 0; i < material.size() && fits; ++i) {
            if (i == split) continue;
            const bool white = i < split;
            const bool pawn = material[i] == 'P';
            // Spread squares that change with the seed; pawns on ranks 2 to 7.
            const unsigned span = pawn ? 48 : 64, first = pawn ? 8 : 0;
            const int square = int(first + (seed * 29 + unsigned(i) * 23 + (white ? 0 : 31)) % span);
            const u64 bit = u64(1) << square;
            if ((p.white | p.black) & bit) fits = false;
            (white ? p.white : p.black) |= bit;
            switch (material[i]) {
                case 'K': p.kings |= bit; break;
                case 'Q': p.queens |= bit; break;
                case 'R': p.rooks |= bit; break;
                case 'B': p.bishops |= bit; break;
                case 'N': p.knights |= bit; break;
                default: p.pawns |= bit; break;
            }
        }
        if (!fits) continue;
        const int whiteKing = __builtin_ctzll(p.kings & p.white), blackKing = __builtin_ctzll(p.kings & p.black);
        if (attacked(p, true, blackKing) || attacked(p, false, whiteKing)) continue;
        out = p;
        return true;
    }
    return false;
}

// Probes one position of every win-draw-loss table once, so that the library
// maps each of them now (it does so on a table's first probe, and Debian's
// build takes no lock for it); with all of them mapped a probe only reads.
// Called with the library lock held. Returns whether every table took it.
bool warmTables(const std::vector<std::string>& materials) {
    for (const std::string& material : materials) {
        struct Probe {
            TbPosition p;
            unsigned result = TB_RESULT_FAILED;
        } probe;
        if (!samplePosition(material, probe.p)) return false;
        const bool read = platform::readMappedFiles(
            [](void* context) {
                Probe& q = *static_cast<Probe*>(context);
                const TbPosition& p = q.p;
                q.result = tb_probe_wdl(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns, 0,
                                        0, 0, true);
            },
            &probe);
        if (!read || probe.result == TB_RESULT_FAILED) return false;
    }
    return true;
}

#endif  // TROSKAV_SYZYGY

// A path as it appears in a message: printable, and not endless.
std::string shown(std::string_view s) {
    constexpr std::size_t Most = 120;
    std::string out;
    for (const char c : s.substr(0, Most)) out += (static_cast<unsigned char>(c) < 32 || c == 127) ? '?' : c;
    if (s.size() > Most) out += "... (" + std::to_string(s.size()) + " characters)";
    return out;
}

}  // namespace

int largest() { return loadedLargest.load(std::memory_order_relaxed); }

int markBest(RootProbe& probe, bool rule50) {
    Wdl best = Wdl::Loss;
    for (int i = 0; i < probe.count; ++i)
        if (effective(probe.moves[i].wdl, rule50) > best) best = effective(probe.moves[i].wdl, rule50);
    int kept = 0;
    for (int i = 0; i < probe.count; ++i) {
        probe.moves[i].keeps = effective(probe.moves[i].wdl, rule50) == best;
        kept += probe.moves[i].keeps;
    }
    return kept;
}

#if TROSKAV_SYZYGY

namespace {

// A table file found in a folder of the path.
struct Table {
    std::string name, file, folder;
    int pieces;
    bool wdl;
    bool used = false;  // the library reads it (linked, or in a folder it reads directly)
};

// A folder read, with the names in it as the library would look them up
// (see tableName) and the entries they come from.
struct Listing {
    std::string folder;
    std::vector<std::pair<std::string, std::string>> entries;
};

// What init gathers on its way, for its answer.
struct Loading {
    std::vector<std::string> problems;
    std::vector<Table> tables;
    std::vector<Listing> listed;
    // For each table that could not be linked, why not.
    std::vector<std::string> linkErrors;
    // The names in the private folder.
    std::vector<std::string> linked;
    // The folders the library reads directly, and the tables it reads there.
    std::vector<std::string> direct;
    std::vector<std::string> directNames;
    int count = 0, most = 0;  // win-draw-loss tables loaded, and their largest piece count
};

// The folders of a SyzygyPath value; none for "<empty>".
std::vector<std::string> foldersOf(std::string_view path) {
    std::vector<std::string> folders;
    if (path == "<empty>") return folders;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(platform::folderListSeparator(), start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) folders.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

// Reads one folder of the path: its listing, and each good table file in it
// that no earlier folder has; every fault is a problem.
void readFolder(const std::string& folder, Loading& l) {
    if (folder.size() >= platform::longestPath()) {
        l.problems.push_back("folder name too long: " + shown(folder));
        return;
    }
    std::string base, error;
    std::vector<std::string> names;
    const platform::FolderResult read = platform::readFolder(folder, base, names, error);
    if (read == platform::FolderResult::Missing) {
        l.problems.push_back("cannot open " + shown(folder) + ": " + error);
        return;
    }
    if (read == platform::FolderResult::NotFolder) {
        l.problems.push_back(shown(folder) + " is not a folder");
        return;
    }
    if (read == platform::FolderResult::Unreadable) {
        l.problems.push_back("cannot read " + shown(folder) + ": " + error);
        return;
    }
    std::sort(names.begin(), names.end());
    l.listed.push_back({base, {}});
    for (const std::string& entry : names) {
        const std::string name = tableName(entry);
        if (name.empty()) continue;
        l.listed.back().entries.push_back({name, entry});
        bool wdl = false;
        const int pieces = tablePieces(name, wdl);
        if (pieces == 0) continue;
        bool seen = false;
        for (const Table& t : l.tables) seen = seen || t.name == name;
        if (seen) continue;  // the first folder that has a table wins
        const std::string file = platform::inFolder(base, entry);
        const std::string problem = fileProblem(file, name, wdl);
        if (problem.empty()) l.tables.push_back({name, file, base, pieces, wdl});
        else l.problems.push_back("left out " + shown(file) + ": " + problem);
    }
}

// A fresh private folder with a link to each good file (the old one is
// removed by the caller once the library has let go of it).
void linkTables(Loading& l) {
    linkFolder.clear();
    std::string folderError;
    linkFolder = platform::makePrivateFolder(folderError);
    platform::guardFolder(linkFolder);
    if (!linkFolder.empty()) platform::cleanUpOnTermination(&platform::removeGuardedFolder);
    l.linkErrors.assign(l.tables.size(), std::string());
    for (std::size_t i = 0; i < l.tables.size(); ++i) {
        Table& t = l.tables[i];
        if (linkFolder.empty()) l.linkErrors[i] = "no private folder for the tables: " + folderError;
        else if (platform::linkFile(t.file, platform::inFolder(linkFolder, t.name), l.linkErrors[i])) t.used = true;
        else l.linkErrors[i] = "cannot link it: " + l.linkErrors[i];
        if (t.used) l.linked.push_back(t.name);
    }
}

// A table that cannot be linked (where links do not reach another drive)
// is read where it is: its folder joins the library's list, after the
// private folder, if every file the library would read there (a name it
// looks up that no folder before it in the list has) is a good table, or a
// distance-to-mate table of the right length (which it only measures: the
// engine never probes those).
void chooseDirectFolders(Loading& l) {
    std::vector<std::string> visible = l.linked;  // names found in the list so far
    for (const auto& [folder, entries] : l.listed) {
        bool wanted = false;
        for (const Table& t : l.tables) wanted = wanted || (!t.used && t.folder == folder);
        if (!wanted) continue;
        std::string shows;
        std::vector<std::string> reads;
        for (const auto& [name, entry] : entries) {
            if (std::find(visible.begin(), visible.end(), name) != visible.end()) continue;
            const std::string file = platform::inFolder(folder, entry);
            bool good = false;
            for (const Table& t : l.tables) good = good || t.file == file;
            bool wdl = false;
            if (name.compare(name.size() - 5, 5, ".rtbm") == 0) {
                const platform::FileFacts f = platform::examineFile(file);
                good = f.regular && f.length % 64 == 16;
            } else if (!good) {
                tablePieces(name, wdl);
                good = fileProblem(file, name, wdl).empty();
            }
            if (!good) {
                shows = entry;
                break;
            }
            reads.push_back(name);
        }
        if (!shows.empty()) {
            for (std::size_t i = 0; i < l.tables.size(); ++i)
                if (!l.tables[i].used && l.tables[i].folder == folder)
                    l.linkErrors[i] += ", and its folder holds " + shown(shows) + ", which the library would read";
            continue;
        }
        l.direct.push_back(folder);
        for (const std::string& name : reads) {
            visible.push_back(name);
            l.directNames.push_back(name);
        }
    }
}

// What the library reads: the linked tables and those of the folders given
// directly; a table of neither is left out. Counts the win-draw-loss tables.
void countTables(Loading& l) {
    for (std::size_t i = 0; i < l.tables.size(); ++i) {
        Table& t = l.tables[i];
        if (!t.used && std::find(l.directNames.begin(), l.directNames.end(), t.name) == l.directNames.end()) {
            l.problems.push_back("left out " + shown(t.file) + ": " + l.linkErrors[i]);
            continue;
        }
        t.used = true;
        if (t.wdl) ++l.count, l.most = std::max(l.most, t.pieces);
    }
    // A table read from a folder given directly may be another copy than the
    // one chosen (the library reads the first it finds); it too is good.
    for (const std::string& name : l.directNames) {
        bool counted = false;
        for (const Table& t : l.tables) counted = counted || t.name == name;
        bool wdl = false;
        const int pieces = tablePieces(name, wdl);
        if (!counted && wdl) {
            ++l.count, l.most = std::max(l.most, pieces);
            l.tables.push_back({name, "", "", pieces, wdl, true});
        }
    }
}

// The library's folder list: the private folder, then the folders it reads
// directly.
std::string libraryPathOf(const Loading& l) {
    std::string libraryPath = linkFolder;
    for (const std::string& d : l.direct)
        libraryPath += (libraryPath.empty() ? "" : std::string(1, platform::folderListSeparator())) + d;
    return libraryPath;
}

// Starts or re-initialises the library: only once there is something to
// load, and after that with the new folder (possibly empty), never with an
// empty path. Then checks what it loaded and warms the tables.
void startLibrary(const std::string& libraryPath, const std::string& oldFolder, Loading& l) {
    allWarm.store(false);
    if (!libraryPath.empty() && (l.count > 0 || libraryStarted)) quietInit(libraryPath);
    platform::removeFolder(oldFolder);
    if (l.count > 0 && int(TB_LARGEST) != l.most) {
        l.problems.push_back("the library loaded tables of up to " + std::to_string(TB_LARGEST) + " pieces");
        l.most = std::min<int>(l.most, int(TB_LARGEST));
        if (l.most == 0) l.count = 0;
    }
    if (l.count > 0) {
        std::vector<std::string> materials;
        for (const Table& t : l.tables)
            if (t.used && t.wdl && t.pieces <= l.most) materials.push_back(t.name.substr(0, t.name.size() - 5));
        allWarm.store(warmTables(materials));
    }
}

// The distance-to-zero tables the library may map, each where it opens it:
// the first folder of its list that has the name.
void listDtzFiles(const Loading& l) {
    dtzFiles.clear();
    if (l.count == 0) return;
    std::vector<std::string> folders = l.direct;
    if (!linkFolder.empty()) folders.insert(folders.begin(), linkFolder);
    for (const Table& t : l.tables) {
        if (!t.used || t.wdl || t.pieces > l.most) continue;
        for (const std::string& folder : folders) {
            const std::string path = platform::inFolder(folder, t.name);
            if (!platform::examineFile(path).opened) continue;
            DtzFile d;
            std::snprintf(d.material, sizeof d.material, "%s", t.name.substr(0, t.name.size() - 5).c_str());
            d.path = path;
            dtzFiles.push_back(std::move(d));
            break;
        }
    }
}

// The answer to the option: what was loaded, and the first few problems.
InitResult resultOf(std::string_view path, const Loading& l) {
    InitResult result;
    result.tables = l.count;
    result.largest = l.count > 0 ? l.most : 0;
    if (l.count > 0)
        result.message =
            "found " + std::to_string(l.count) + " tablebases, up to " + std::to_string(l.most) + " pieces";
    else result.message = "no tablebases found in " + (path.empty() ? std::string("<empty>") : shown(path));
    constexpr std::size_t MostProblems = 5;
    for (std::size_t i = 0; i < l.problems.size() && i < MostProblems; ++i) result.message += "; " + l.problems[i];
    if (l.problems.size() > MostProblems)
        result.message += "; and " + std::to_string(l.problems.size() - MostProblems) + " more";
    return result;
}

}  // namespace

InitResult init(std::string_view path) {
    std::lock_guard<std::mutex> lock(libraryLock);
    Loading l;
    for (const std::string& folder : foldersOf(path)) readFolder(folder, l);
    const std::string oldFolder = linkFolder;
    linkTables(l);
    chooseDirectFolders(l);
    countTables(l);
    startLibrary(libraryPathOf(l), oldFolder, l);
    listDtzFiles(l);
    loadedLargest.store(l.count > 0 ? l.most : 0, std::memory_order_relaxed);
    return resultOf(path, l);
}

namespace {

// A table that shrank or changed under its mapping made a probe fault
// (platform::readMappedFiles): no probe is trusted after that.
bool probeable(const TbPosition& pos) {
    const int most = largest();
    return most > 0 && pos.castling == 0 && popCount(pos.white | pos.black) <= most && !platform::mappedFileShrank();
}

// The distance-to-zero table of the position's material ("KRvK" for either
// colour), or null when none was loaded.
DtzFile* dtzFileOf(const TbPosition& pos) {
    auto side = [&pos](u64 own, char* out) {
        *out++ = 'K';
        for (const auto& [set, letter] :
             {std::pair{pos.queens, 'Q'}, {pos.rooks, 'R'}, {pos.bishops, 'B'}, {pos.knights, 'N'}, {pos.pawns, 'P'}})
            for (int n = popCount(set & own); n > 0; --n) *out++ = letter;
        *out = 0;
    };
    char white[MaxMaterialName], black[MaxMaterialName];
    side(pos.white, white);
    side(pos.black, black);
    char names[2][2 * MaxMaterialName];
    std::snprintf(names[0], sizeof names[0], "%sv%s", white, black);
    std::snprintf(names[1], sizeof names[1], "%sv%s", black, white);
    for (DtzFile& d : dtzFiles)
        if (!std::strcmp(d.material, names[0]) || !std::strcmp(d.material, names[1])) return &d;
    return nullptr;
}

// Whether the library may map and probe this table now (see DtzFile).
// Called with the library lock held.
bool usableDtz(DtzFile& d) {
    if (d.refused) return false;
    const platform::FileFacts now = platform::examineFile(d.path);
    if (now.regular && now.length == d.length && std::equal(now.identity, now.identity + 3, d.identity)) return true;
    platform::FileFacts checked;
    if (!fileProblem(d.path, std::string(d.material) + ".rtbz", false, &checked).empty()) {
        d.refused = true;
        return false;
    }
    d.length = checked.length;
    std::copy(checked.identity, checked.identity + 3, d.identity);
    return true;
}

}  // namespace

bool lockFreeProbes() { return allWarm.load(); }

std::optional<Wdl> probeWdl(const TbPosition& pos) {
    if (!probeable(pos) || pos.rule50 != 0) return std::nullopt;
    // A table that shrinks or changes under its mapping makes the probe
    // fault: it is abandoned (it holds nothing) and fails.
    struct Probe {
        const TbPosition& pos;
        unsigned result = TB_RESULT_FAILED;
    };
    auto probe = [&pos] {
        Probe p{pos};
        const bool read = platform::readMappedFiles(
            [](void* context) {
                Probe& p = *static_cast<Probe*>(context);
                const TbPosition& q = p.pos;
                p.result = tb_probe_wdl(q.white, q.black, q.kings, q.queens, q.rooks, q.bishops, q.knights, q.pawns,
                                        q.rule50, q.castling, q.ep, q.whiteToMove);
            },
            &p);
        return read ? p.result : unsigned(TB_RESULT_FAILED);
    };
    unsigned r;
    if (allWarm.load(std::memory_order_acquire)) {
        r = probe();
    } else {
        std::lock_guard<std::mutex> lock(libraryLock);
        r = probe();
    }
    if (r == TB_RESULT_FAILED) return std::nullopt;
    return fromLibrary(r);
}

bool probeRoot(const TbPosition& pos, RootProbe& out) {
    out.count = 0;
    if (!probeable(pos)) return false;
    unsigned results[TB_MAX_MOVES];
    unsigned r;
    {
        std::lock_guard<std::mutex> lock(libraryLock);
        DtzFile* dtz = dtzFileOf(pos);
        if (dtz && !usableDtz(*dtz)) return false;
        struct Probe {
            const TbPosition& pos;
            unsigned* results;
            unsigned result = TB_RESULT_FAILED;
        } probe{pos, results};
        const bool read = platform::readMappedFiles(
            [](void* context) {
                Probe& p = *static_cast<Probe*>(context);
                const TbPosition& q = p.pos;
                p.result = tb_probe_root(q.white, q.black, q.kings, q.queens, q.rooks, q.bishops, q.knights, q.pawns,
                                         q.rule50, q.castling, q.ep, q.whiteToMove, p.results);
            },
            &probe);
        r = read ? probe.result : unsigned(TB_RESULT_FAILED);
    }
    if (r == TB_RESULT_FAILED) return false;
    // Mate and stalemate come back as these two words and no move list.
    if (r == TB_RESULT_CHECKMATE || r == TB_RESULT_STALEMATE) {
        out.wdl = r == TB_RESULT_CHECKMATE ? Wdl::Loss : Wdl::Draw;
        out.dtz = 0;
        return true;
    }
    out.wdl = fromLibrary(TB_GET_WDL(r));
    out.dtz = TB_GET_DTZ(r);
    for (int i = 0; i < TB_MAX_MOVES && results[i] != TB_RESULT_FAILED; ++i) {
        RootMove& m = out.moves[out.count++];
        m.from = u8(TB_GET_FROM(results[i]));
        m.to = u8(TB_GET_TO(results[i]));
        switch (TB_GET_PROMOTES(results[i])) {
            case TB_PROMOTES_QUEEN: m.promotion = Promotion::Queen; break;
            case TB_PROMOTES_ROOK: m.promotion = Promotion::Rook; break;
            case TB_PROMOTES_BISHOP: m.promotion = Promotion::Bishop; break;
            case TB_PROMOTES_KNIGHT: m.promotion = Promotion::Knight; break;
            default: m.promotion = Promotion::None; break;
        }
        m.enPassant = TB_GET_EP(results[i]) != 0;
        m.wdl = fromLibrary(TB_GET_WDL(results[i]));
        m.dtz = TB_GET_DTZ(results[i]);
        m.keeps = false;
    }
    return true;
}

#else  // built without the library

InitResult init(std::string_view path) {
    InitResult result;
    result.message = "no tablebases found in " + (path.empty() ? std::string("<empty>") : shown(path)) +
                     " (built without tablebase support)";
    return result;
}

bool lockFreeProbes() { return false; }

std::optional<Wdl> probeWdl(const TbPosition&) { return std::nullopt; }

bool probeRoot(const TbPosition&, RootProbe& out) {
    out.count = 0;
    return false;
}

#endif

}  // namespace search::syzygy
