// SPDX-License-Identifier: GPL-3.0-or-later
// The exclusion search: is there a move other than `excluded` that reaches
// beta? It runs like an all node, under a key of its own.
#include "search/zerowindow.h"

namespace search {

template <Colour Us> int searchExclude(Worker& w, int beta, int depth, Move excluded) {
    return node::deepNode<Us, node::DeepKind::Exclude>(w, beta, depth, storedMove(excluded));
}

template <Colour Us> int searchExcludeInCheck(Worker& w, int beta, int depth, Move excluded) {
    return node::inCheckNode<Us, node::DeepKind::Exclude>(w, beta, depth, storedMove(excluded));
}

template int searchExclude<White>(Worker&, int, int, Move);
template int searchExclude<Black>(Worker&, int, int, Move);
template int searchExcludeInCheck<White>(Worker&, int, int, Move);
template int searchExcludeInCheck<Black>(Worker&, int, int, Move);

}  // namespace search
