// SPDX-License-Identifier: GPL-3.0-or-later
// What every part of the match tool shares: the clock it times the engines
// with and the names of the standard library it uses.
#pragma once

#include <string>
#include <vector>

#include "driver/uci_process.h"

namespace match {

using Clock = driver::Clock;
using std::string;
using std::vector;

}  // namespace match
