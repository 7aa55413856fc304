// SPDX-License-Identifier: GPL-3.0-or-later
// Cut and all nodes with the side to move in check.
#include "search/zerowindow.h"

namespace search {

template <Colour Us> int searchCutInCheck(Worker& w, int beta, int depth) {
    return node::inCheckNode<Us, node::DeepKind::Cut>(w, beta, depth, 0);
}

template <Colour Us> int searchAllInCheck(Worker& w, int beta, int depth) {
    return node::inCheckNode<Us, node::DeepKind::All>(w, beta, depth, 0);
}

template int searchCutInCheck<White>(Worker&, int, int);
template int searchCutInCheck<Black>(Worker&, int, int);
template int searchAllInCheck<White>(Worker&, int, int);
template int searchAllInCheck<Black>(Worker&, int, int);

}  // namespace search
