// Folding the row and column lists of the sizing and hiding commands into disjoint runs.
#pragma once

#include <vector>

#include "engine/typed/params.h"

namespace quorvane::cmd::format {

// The same lines as sorted, disjoint pairs, so that a long list repeating lines costs no more
// than the lines themselves. Only for changes that give every line the same result however often
// and in whatever order they reach it.
std::vector<LinePair> coalesce(std::vector<LinePair> pairs);

}  // namespace quorvane::cmd::format
