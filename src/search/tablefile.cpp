// SPDX-License-Identifier: GPL-3.0-or-later
// The structure check of a Syzygy table file: see tablefile.h. It walks the
// file in the order the library lays it out when it first probes a table
// (a header per sub-table, the optional value maps of a distance-to-zero
// file, then the index tables, the block size tables and the 64-byte aligned
// compressed blocks) and checks each field where the library would use it.
//
// Only what the library reads for win-draw-loss and distance-to-zero probes
// is checked; the layout is the one of the library's 64-bit decoder.
#include "search/tablefile.h"

#include <algorithm>
#include <vector>

namespace search::syzygy {

namespace {

using Byte = unsigned char;
using u64 = std::uint64_t;
using i64 = std::int64_t;

constexpr std::uint32_t WdlMagic = 0x5d23e871, DtzMagic = 0xa50c66d7;
constexpr int MostPieces = 7;
// The library's symbol limit (it asserts fewer).
constexpr unsigned MostSymbols = 4096;

// Piece codes as the file stores them: 1-6 white pawn, knight, bishop, rook,
// queen, king; 9-14 the black ones.
constexpr int Pawn = 1, King = 6, Black = 8;

// The material of a table's name, in the terms the library derives from it.
struct Material {
    int count[16] = {};
    int pieces = 0;
    bool hasPawns = false, symmetric = true, kingsLead = false;
    int pawns[2] = {0, 0};  // the leading colour's pawns first
};

bool readMaterial(std::string_view name, Material& m) {
    static constexpr std::string_view Letters = " PNBRQK";
    int colour = 0;
    for (const char c : name) {
        if (c == 'v') {
            colour = Black;
            continue;
        }
        const std::size_t type = Letters.find(c);
        if (type == std::string_view::npos || type == 0) return false;
        ++m.count[int(type) | colour];
        ++m.pieces;
    }
    if (m.pieces < 3 || m.pieces > MostPieces) return false;
    int unique = 0;
    for (int type = Pawn; type <= King; ++type) {
        m.symmetric = m.symmetric && m.count[type] == m.count[type | Black];
        unique += (m.count[type] == 1) + (m.count[type | Black] == 1);
    }
    m.hasPawns = m.count[Pawn] + m.count[Pawn | Black] > 0;
    m.kingsLead = !m.hasPawns && unique == 2;
    m.pawns[0] = m.count[Pawn];
    m.pawns[1] = m.count[Pawn | Black];
    if (m.pawns[1] && (!m.pawns[0] || m.pawns[0] > m.pawns[1])) std::swap(m.pawns[0], m.pawns[1]);
    return true;
}

// n choose k (0 when k > n).
u64 choose(int n, int k) {
    if (k < 0 || n < k) return 0;
    u64 f = 1;
    for (int i = 0; i < k; ++i) f = f * u64(n - i) / u64(i + 1);
    return f;
}

// Placements of `leading` pawns of one colour whose first (in the format's
// file-major order) stands on file `file` (a-d): the format ranks the 48 pawn
// squares so that the square of file f (0-3) and rank r (1-6) is followed by
// 47 - 12f - 2(r-1) others.
u64 leadingPawnPlacements(int leading, int file) {
    u64 s = 0;
    for (int rank = 1; rank <= 6; ++rank) s += choose(47 - 12 * file - 2 * (rank - 1), leading - 1);
    return s;
}

// The file's bytes, read little- or big-endian, with bounds.
struct Bytes {
    const Byte* b;
    u64 size;
    bool has(u64 at, u64 n) const { return at <= size && n <= size - at; }
    unsigned le16(u64 at) const { return b[at] | unsigned(b[at + 1]) << 8; }
    std::uint32_t le32(u64 at) const { return le16(at) | std::uint32_t(le16(at + 2)) << 16; }
    std::uint32_t be32(u64 at) const {
        return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
    }
    u64 be64(u64 at) const { return u64(be32(at)) << 32 | be32(at + 4); }
};

// Thrown with the reason a file cannot be read safely.
struct Damaged {
    std::string why;
};

[[noreturn]] void fail(std::string why) { throw Damaged{std::move(why)}; }

// A file that ends before its header or its tables do.
[[noreturn]] void cutShort(const Bytes& f) { fail("truncated (" + std::to_string(f.size) + " bytes)"); }

// One sub-table's compressed data, as the library sets it up.
struct Pairs {
    bool constant = false;
    Byte flags = 0;
    int blockSize = 0, indexBits = 0, minLen = 0, maxLen = 0;
    std::uint32_t blocks = 0, paddedBlocks = 0, symbols = 0;
    u64 positions = 0;  // entries of the sub-table
    u64 offsets = 0, patterns = 0, index = 0, sizes = 0, data = 0;
    int largestValue = 0;             // of any symbol a probe can end on
    std::vector<Byte> length;         // values a symbol stands for, less one
    std::vector<u64> base;            // the decoder's code bounds, by length
    std::vector<unsigned> firstCode;  // the offset table, by length
};

// The number of entries of a sub-table (the library's index range) from its
// piece list, after checking that the list is the name's material in an
// order the library's index computation can take.
// `lead` is the piece code the library fills in first for every sub-table
// of the file (it takes it from the first one), set by the first call.
u64 checkPieces(const Material& m, const Bytes& f, u64 at, int shift, int file, int& lead) {
    const bool morePawns = m.hasPawns && m.pawns[1] > 0;
    int piece[MostPieces], norm[MostPieces] = {};
    int seen[16] = {};
    for (int i = 0; i < m.pieces; ++i) {
        const int code = (f.b[at + 1 + morePawns + i] >> shift) & 0x0f;
        piece[i] = code;
        const int type = code & 7;
        if (type < Pawn || type > King) fail("a piece of unknown kind in the header");
        if (i > 0 && code != piece[i - 1] && seen[code]) fail("its header lists a piece twice");
        ++seen[code];
    }
    for (int code = 0; code < 16; ++code)
        if (seen[code] != m.count[code]) fail("its pieces are not those of its name");
    if (lead == 0) lead = piece[0];
    if (m.hasPawns) {
        if (piece[0] != lead || (piece[0] & 7) != Pawn || m.count[piece[0]] != m.pawns[0] ||
            (morePawns && (piece[m.pawns[0]] & 7) != Pawn))
            fail("its pawns are not where the format puts them");
    } else if (m.kingsLead) {
        if ((piece[0] | Black) != (King | Black) || (piece[1] | Black) != (King | Black) || piece[0] == piece[1])
            fail("its kings are not where the format puts them");
    } else {
        for (int i = 0; i < 3; ++i)
            if (m.count[piece[i]] != 1) fail("its leading pieces are not single ones");
    }
    int k = norm[0] = m.hasPawns ? m.pawns[0] : m.kingsLead ? 2 : 3;
    if (morePawns) {
        norm[k] = m.pawns[1];
        k += norm[k];
    }
    int groups = 1 + morePawns;
    for (int i = k; i < m.pieces; i += norm[i], ++groups)
        for (int j = i; j < m.pieces && piece[j] == piece[i]; ++j) ++norm[i];
    const int order = (f.b[at] >> shift) & 0x0f;
    const int order2 = morePawns ? (f.b[at + 1] >> shift) & 0x0f : 0x0f;
    if (order >= groups || (morePawns && (order2 >= groups || order2 == order)))
        fail("a wrong piece order in the header");
    u64 positions = 1;
    int free = 64 - k;
    for (int i = 0; k < m.pieces || i == order || i == order2; ++i) {
        if (i == order) {
            positions *= m.hasPawns ? leadingPawnPlacements(norm[0], file) : m.kingsLead ? 462 : 31332;
        } else if (i == order2) {
            positions *= choose(48 - norm[0], norm[norm[0]]);
        } else {
            positions *= choose(free, norm[k]);
            free -= norm[k];
            k += norm[k];
        }
    }
    return positions;
}

// Reads one sub-table's decoder set-up at `at` (moved past it): the header
// fields, the offset table and the symbol tree.
Pairs readPairs(const Bytes& f, u64& at, u64 positions, bool wdl) {
    Pairs p;
    p.positions = positions;
    if (!f.has(at, 1)) cutShort(f);
    p.flags = f.b[at];
    if (p.flags & 0x80) {  // one value for every position
        if (!f.has(at, 2)) cutShort(f);
        p.constant = true;
        p.largestValue = wdl ? f.b[at + 1] : 0;
        if (wdl && p.largestValue > 4) fail("a result out of range");
        at += 2;
        return p;
    }
    if (!f.has(at, 10)) cutShort(f);
    p.blockSize = f.b[at + 1];
    p.indexBits = f.b[at + 2];
    p.blocks = f.le32(at + 4);
    p.paddedBlocks = p.blocks + f.b[at + 3];
    p.maxLen = f.b[at + 8];
    p.minLen = f.b[at + 9];
    if (p.minLen < 1 || p.maxLen < p.minLen || p.maxLen > 32) fail("code lengths out of range");
    if (p.indexBits < 1 || p.indexBits > 30 || p.blockSize > 30 || p.blocks == 0 || p.paddedBlocks < p.blocks)
        fail("block sizes out of range");
    const int lengths = p.maxLen - p.minLen + 1;
    if (!f.has(at, 12 + 2 * u64(lengths))) cutShort(f);
    p.offsets = at + 10;
    p.symbols = f.le16(at + 10 + 2 * u64(lengths));
    p.patterns = at + 12 + 2 * u64(lengths);
    if (p.symbols == 0 || p.symbols >= MostSymbols) fail("too many symbols");
    if (!f.has(p.patterns, 3 * u64(p.symbols))) cutShort(f);
    at = p.patterns + 3 * u64(p.symbols) + (p.symbols & 1);

    // Each symbol is a value or a pair of two other symbols; the library
    // computes how many values each stands for by recursion, which a cycle
    // would never end. Walked here without recursion, children first.
    p.length.resize(p.symbols);
    std::vector<Byte> state(p.symbols, 0);  // 0 new, 1 on the walk, 2 done
    std::vector<unsigned> walk;
    const auto children = [&](unsigned s, unsigned& first, unsigned& second) {
        const Byte* w = f.b + p.patterns + 3 * u64(s);
        second = unsigned(w[2]) << 4 | w[1] >> 4;
        first = (w[1] & 0x0fu) << 8 | w[0];
        return second != 0x0fff;
    };
    for (unsigned root = 0; root < p.symbols; ++root) {
        if (state[root]) continue;
        walk.push_back(root);
        state[root] = 1;
        while (!walk.empty()) {
            const unsigned s = walk.back();
            unsigned first, second;
            if (!children(s, first, second)) {
                const Byte* w = f.b + p.patterns + 3 * u64(s);
                const int value = wdl ? w[0] : w[0] | (w[1] & 0x0f) << 8;
                if (wdl && value > 4) fail("a result out of range");
                p.largestValue = std::max(p.largestValue, value);
                p.length[s] = 0;
            } else {
                if (first >= p.symbols || second >= p.symbols) fail("a symbol made of symbols it does not have");
                bool pending = false;
                for (const unsigned c : {first, second}) {
                    if (state[c] == 1) fail("a symbol made of itself");
                    if (state[c] == 0) {
                        state[c] = 1;
                        walk.push_back(c);
                        pending = true;
                        break;
                    }
                }
                if (pending) continue;
                const unsigned length = p.length[first] + p.length[second] + 1u;
                if (length > 255) fail("a symbol of too many values");
                p.length[s] = Byte(length);
            }
            state[s] = 2;
            walk.pop_back();
        }
    }

    // The code bounds as the library derives them, and the largest symbol
    // each code length can give.
    p.base.assign(lengths, 0);
    p.firstCode.resize(lengths);
    for (int i = 0; i < lengths; ++i) p.firstCode[i] = f.le16(p.offsets + 2 * u64(i));
    for (int i = lengths - 2; i >= 0; --i) p.base[i] = (p.base[i + 1] + p.firstCode[i] - p.firstCode[i + 1]) / 2;
    for (int i = 0; i < lengths; ++i) p.base[i] <<= 64 - (p.minLen + i);
    u64 below = ~u64(0);  // codes under every shorter length's bound
    for (int i = 0; i < lengths; ++i) {
        const int l = p.minLen + i;
        if (below >= p.base[i]) {
            const u64 top = p.firstCode[i] + ((below - p.base[i]) >> (64 - l));
            if (top >= p.symbols) fail("codes for symbols it does not have");
        }
        if (p.base[i] == 0) break;
        below = std::min(below, p.base[i] - 1);
    }
    return p;
}

// Whether decoding a block up to its last value reads nothing past `end`:
// the library reads 8 bytes, then 4 more for each 32 bits of code used.
// Decodes as the library's 64-bit decoder does, until even the longest codes
// for the values left would fit (true) or the next read would pass `end`
// (false).
bool blockStaysWithin(const Bytes& f, const Pairs& p, u64 start, unsigned values, u64 end) {
    if (start > end || end - start < 8) return false;
    u64 code = f.be64(start), at = start + 8;
    unsigned bits = 0;
    int left = int(values) - 1;
    for (;;) {
        // Done as soon as even maxLen bits for each value left would fit.
        if ((end - at) / 4 > (u64(bits) + u64(left) * u64(p.maxLen)) / 32) return true;
        int i = 0;
        while (code < p.base[i]) ++i;
        const int l = p.minLen + i;
        const u64 sym = p.firstCode[i] + ((code - p.base[i]) >> (64 - l));
        if (left < p.length[sym] + 1) return true;
        left -= p.length[sym] + 1;
        code <<= l;
        bits += l;
        if (bits >= 32) {
            bits -= 32;
            if (end - at < 4) return false;
            code |= u64(f.be32(at)) << bits;
            at += 4;
        }
    }
}

// The index and block tables of a sub-table: every index entry leads, for
// every position it covers, to a block that exists, and the blocks near the
// end of the file decode without reading past it.
void checkBlocks(const Bytes& f, const Pairs& p) {
    const u64 span = u64(1) << p.indexBits, half = span / 2;
    const u64 entries = (p.positions + span - 1) >> p.indexBits;
    const auto values = [&](i64 b) { return i64(f.le16(p.sizes + 2 * u64(b))) + 1; };
    // An entry names the block of the middle position of its span and that
    // position's place in the block (0 to 65535); the library walks from
    // there, block by block, to the block of the position it wants: at most
    // `half` blocks back or half + 65535 on, since every block holds at least
    // one value. So an entry far enough from both ends of the block table
    // cannot leave the real blocks whatever their sizes say, and one near an
    // end is followed exactly, its values counted from that end. Only the
    // index and the two ends of the block table are read (a small table is
    // read whole).
    const i64 blocks = p.blocks, padded = p.paddedBlocks;
    const i64 head = std::min<i64>(padded, i64(half));
    std::vector<i64> before(std::size_t(head) + 1, 0);  // values in the blocks before b
    for (i64 b = 0; b < head; ++b) before[std::size_t(b) + 1] = before[std::size_t(b)] + values(b);
    const i64 tail = std::max<i64>(0, blocks - i64(half) - 65536);
    std::vector<i64> from(std::size_t(padded - tail) + 1, 0);  // values from b to the last real block
    for (i64 b = blocks - 1; b >= tail; --b) from[std::size_t(b - tail)] = from[std::size_t(b - tail) + 1] + values(b);
    for (i64 b = blocks + 1; b <= padded; ++b)
        from[std::size_t(b - tail)] = from[std::size_t(b - tail) - 1] - values(b - 1);
    for (u64 e = 0; e < entries; ++e) {
        const u64 at = p.index + 6 * e;
        const i64 first = f.le32(at);
        const u64 lastPosition = std::min(p.positions, (e + 1) << p.indexBits) - 1;
        const i64 lowest = i64(f.le16(at + 4)) - i64(half);  // the place of the entry's first position
        const i64 highest = lowest + i64(lastPosition & (span - 1));
        if (first > padded) fail("an index entry past the last block");
        if (lowest < 0 && -lowest > first && before[std::size_t(first)] + lowest < 0)
            fail("an index entry before the first block");
        const i64 reach = highest >= 0 ? first + highest : first - 1;
        if (reach >= blocks && highest >= from[std::size_t(first - tail)]) fail("an index entry past the last block");
    }

    // The most a block's decoding can use is maxLen bits for each value but
    // the last; only blocks where that could pass the end are decoded.
    for (std::uint32_t b = p.blocks; b-- > 0;) {
        const u64 at = p.data + (u64(b) << p.blockSize);
        const unsigned values = f.le16(p.sizes + 2 * u64(b)) + 1u;
        const u64 most = at + 8 + 4 * ((u64(values - 1) * u64(p.maxLen)) / 32);
        if (most <= f.size) {
            if (at + (u64(1) << 18) + 16 < f.size) break;  // every block before is further from the end
            continue;
        }
        if (!blockStaysWithin(f, p, at, values, f.size)) fail("a block whose codes run past the end of the file");
    }
}

void check(const Material& m, bool wdl, const Bytes& f) {
    if (f.size < 5 || f.le32(0) != (wdl ? WdlMagic : DtzMagic)) fail("not a tablebase file");
    const bool split = wdl && (f.b[4] & 0x01);
    if (wdl && !m.symmetric && !split) fail("it holds one side to move only");
    const int subTables = m.hasPawns ? 4 : 1;
    const u64 pieceBytes = u64(m.pieces) + 1 + (m.hasPawns && m.pawns[1] > 0);
    u64 at = 5;
    u64 positions[4][2] = {};
    int lead = 0;
    for (int t = 0; t < subTables; ++t) {
        if (!f.has(at, pieceBytes)) cutShort(f);
        positions[t][0] = checkPieces(m, f, at, 0, t, lead);
        if (split) positions[t][1] = checkPieces(m, f, at, 4, t, lead);
        at += pieceBytes;
    }
    at += at & 1;
    std::vector<Pairs> pairs;
    for (int t = 0; t < subTables; ++t) {
        pairs.push_back(readPairs(f, at, positions[t][0], wdl));
        if (split) pairs.push_back(readPairs(f, at, positions[t][1], wdl));
    }

    if (!wdl) {
        // The value maps: four per sub-table that has them, each read at the
        // library's 16-bit offset plus a symbol's value.
        const u64 maps = at;
        for (const Pairs& p : pairs) {
            if (!(p.flags & 2)) continue;
            const bool wide = p.flags & 16;
            if (wide) at += at & 1;
            for (int i = 0; i < 4; ++i) {
                if (!f.has(at, wide ? 2 : 1)) cutShort(f);
                const u64 offset = std::uint16_t(at + 1 - maps);
                const u64 readEnd =
                    wide ? maps + 2 * (offset + u64(p.largestValue)) + 2 : maps + offset + u64(p.largestValue) + 1;
                if (readEnd > f.size) fail("a value map past the end of the file");
                at += wide ? 2 + 2 * u64(f.le16(at)) : 1 + u64(f.b[at]);
            }
        }
        at += at & 1;
    }

    // A layout that does not fit is a file cut short (or one of fewer pieces
    // than its name says).
    if (at > f.size) cutShort(f);
    for (Pairs& p : pairs) {
        if (p.constant) continue;
        const u64 entries = (p.positions + (u64(1) << p.indexBits) - 1) >> p.indexBits;
        p.index = at;
        at += 6 * entries;
    }
    for (Pairs& p : pairs) {
        if (p.constant) continue;
        p.sizes = at;
        at += 2 * u64(p.paddedBlocks);
    }
    for (Pairs& p : pairs) {
        if (p.constant) continue;
        at = (at + 63) & ~u64(63);
        p.data = at;
        if (u64(p.blocks) > (f.size >> p.blockSize)) cutShort(f);
        at += u64(p.blocks) << p.blockSize;
        if (at > f.size) cutShort(f);
    }
    if (at > f.size) cutShort(f);
    for (const Pairs& p : pairs)
        if (!p.constant) checkBlocks(f, p);
}

}  // namespace

std::string tableFileProblem(std::string_view material, bool wdl, const unsigned char* bytes, std::uint64_t size) {
    Material m;
    if (!readMaterial(material, m)) return "not a table name";
    try {
        check(m, wdl, Bytes{bytes, size});
    } catch (const Damaged& d) {
        return d.why;
    }
    return "";
}

}  // namespace search::syzygy
