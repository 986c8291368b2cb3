// The row and column lists of the sizing and hiding commands.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::format {

// First and last line, inclusive.
using LinePair = std::pair<std::uint32_t, std::uint32_t>;

// The rows ("rows") or columns ("cols") of a comma-separated list of ranges such as "2:3,5:5" or
// "B:D", in the order given; without the key, those of the selection's ranges.
Result<std::vector<LinePair>, EngineError> line_targets(const Session& s, const Json& params, bool rows);

// The same lines as sorted, disjoint pairs, so that a long list repeating lines costs no more
// than the lines themselves. Only for changes that give every line the same result however often
// and in whatever order they reach it.
std::vector<LinePair> coalesce(std::vector<LinePair> pairs);

}  // namespace quorvane::cmd::format
