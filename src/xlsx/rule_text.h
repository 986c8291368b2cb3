// Range lists and formula string literals shared by the rule, validation, filter and table codecs.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_ref.h"

namespace quorvane::rules {

// Range lists longer than this are cut: no real sheet needs more, and each range costs memory.
inline constexpr std::size_t max_ranges = 10'000;

// The ranges of an sqref text: split at white space, unreadable pieces skipped, at most 10,000.
std::vector<RangeRef> read_sqref(std::string_view text);
// The space-separated A1 texts of the ranges.
std::string sqref_text(std::span<const RangeRef> ranges);
// A formula string literal: the text in double quotes, every inner double quote doubled.
std::string quote_literal(std::string_view text);

}  // namespace quorvane::rules
