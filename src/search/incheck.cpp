// Cut and all nodes with the side to move in check.
#include "search/zerowindow.h"

namespace search {

template <Colour Us> int searchCutInCheck(int beta, int depth) {
    return node::inCheckNode<Us, node::DeepKind::Cut>(beta, depth, 0);
}

template <Colour Us> int searchAllInCheck(int beta, int depth) {
    return node::inCheckNode<Us, node::DeepKind::All>(beta, depth, 0);
}

template int searchCutInCheck<White>(int, int);
template int searchCutInCheck<Black>(int, int);
template int searchAllInCheck<White>(int, int);
template int searchAllInCheck<Black>(int, int);

}  // namespace search
