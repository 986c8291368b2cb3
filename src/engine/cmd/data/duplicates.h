// The reading of a list of key columns that removing duplicates and subtotals share.
#pragma once

#include <cstdint>
#include <vector>

#include <span>

#include "engine/typed/params.h"

namespace quorvane::cmd::data {

// The member of a column list's items: column letters or an offset.
inline constexpr Param column_item[] = {param::column("column")};

// The columns a list names, in order, repeats kept: column letters (leading "$" dropped) name a
// sheet column, a whole number is an offset from `first_col` (unbounded, so it may lie past the
// grid); other items give nothing.
std::vector<std::uint64_t> column_list(std::span<const Params> items, std::uint32_t first_col);

}  // namespace quorvane::cmd::data
