#include "search/root.h"

// Placeholder until the node searches land.
namespace search {
template <Colour Us> void rootSearch() {}
template <Colour Us> int rootMoveLoop(int, int, int) { return 0; }
template void rootSearch<White>();
template void rootSearch<Black>();
template int rootMoveLoop<White>(int, int, int);
template int rootMoveLoop<Black>(int, int, int);
}  // namespace search
