// Cut and all nodes: deep zero-window searches of a side not in check.
#include "search/zerowindow.h"

namespace search {

template <Colour Us> int searchCut(int beta, int depth) {
    return node::deepNode<Us, node::DeepKind::Cut>(beta, depth, 0);
}

template <Colour Us> int searchAll(int beta, int depth) {
    return node::deepNode<Us, node::DeepKind::All>(beta, depth, 0);
}

template int searchCut<White>(int, int);
template int searchCut<Black>(int, int);
template int searchAll<White>(int, int);
template int searchAll<Black>(int, int);

}  // namespace search
