// SPDX-License-Identifier: GPL-3.0-or-later
// The deep zero-window node types, each an instance of one of the two bodies
// of deepnode.h: the cut and all nodes of a side not in check, the same with
// the side to move in check, and the exclusion search (is there a move other
// than `excluded` that reaches beta? It runs like an all node, under a key
// of its own).
#include "search/deepnode.h"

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
