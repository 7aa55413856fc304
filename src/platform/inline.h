// SPDX-License-Identifier: GPL-3.0-or-later
// How the code above this layer asks for a routine to be inlined whatever
// the optimiser's own estimate, for the few hot helpers whose call costs
// more than their work. The compilers the engine builds with (g++, clang and
// Emscripten's clang) spell it alike.
#pragma once

#define TROSKAV_ALWAYS_INLINE [[gnu::always_inline]] inline
