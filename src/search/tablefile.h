// SPDX-License-Identifier: GPL-3.0-or-later
// The structure check of one Syzygy table file, made before the tablebase
// library may see it. The format has no checksum, and the library trusts
// every byte it reads: header fields become loop bounds, array indices and
// pointers into the file's mapping, and the symbol tree is walked by
// recursion. This check proves, from the bytes alone, that every read the
// library's probes can make stays inside the file and ends: the header
// agrees with the material of the file's name, every offset and table lies
// within the file's length, the symbol tree is in range and free of cycles,
// every block the index can reach exists, the decoding of the blocks near
// the end of the file stops before the end, and every value a probe can
// return is one the library's own tables can take. A damaged byte elsewhere
// in the data can change a result, never the memory read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace search::syzygy {

// Why the library cannot read this table safely, or "" when it can.
// `material` is the name without its suffix ("KRPvKR"), `wdl` whether it is
// a win-draw-loss (.rtbw) or a distance-to-zero (.rtbz) file, and `bytes`
// the whole file of `size` bytes.
std::string tableFileProblem(std::string_view material, bool wdl, const unsigned char* bytes, std::uint64_t size);

}  // namespace search::syzygy
