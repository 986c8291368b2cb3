// Range lists of the rule and validation readers, and the bound on what rules and tables add.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/cell_ref.h"

namespace quorvane::read {
struct Import;
}

namespace quorvane::rules {

// Range lists longer than this are cut: no real sheet needs more, and each range costs memory.
inline constexpr std::size_t max_ranges = 10'000;

// The ranges of an sqref text: split at white space, unreadable pieces skipped, at most 10,000.
std::vector<RangeRef> read_sqref(std::string_view text);

// Counts `n` model entries (copied ranges, table header cells) against the import's cell bound,
// which they share with the cells: a small file must not make the reader or the writer build an
// unbounded model. False, counting nothing, when they would pass the bound.
bool charge(read::Import& imp, std::uint64_t n);

}  // namespace quorvane::rules
