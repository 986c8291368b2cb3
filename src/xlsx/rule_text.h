// Range lists of the rule and validation readers.
#pragma once

#include <string_view>
#include <vector>

#include "core/cell_ref.h"

namespace quorvane::rules {

// Range lists longer than this are cut: no real sheet needs more, and each range costs memory.
inline constexpr std::size_t max_ranges = 10'000;

// The ranges of an sqref text: split at white space, unreadable pieces skipped, at most 10,000.
std::vector<RangeRef> read_sqref(std::string_view text);

}  // namespace quorvane::rules
