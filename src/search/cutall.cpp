// SPDX-License-Identifier: GPL-3.0-or-later
// Cut and all nodes: deep zero-window searches of a side not in check.
#include "search/zerowindow.h"

namespace search {

template <Colour Us> int searchCut(Worker& w, int beta, int depth) {
    return node::deepNode<Us, node::DeepKind::Cut>(w, beta, depth, 0);
}

template <Colour Us> int searchAll(Worker& w, int beta, int depth) {
    return node::deepNode<Us, node::DeepKind::All>(w, beta, depth, 0);
}

template int searchCut<White>(Worker&, int, int);
template int searchCut<Black>(Worker&, int, int);
template int searchAll<White>(Worker&, int, int);
template int searchAll<Black>(Worker&, int, int);

}  // namespace search
