// The reading of a list of key columns that removing duplicates and subtotals share.
#pragma once

#include <cstdint>
#include <vector>

#include "json/json.h"

namespace quorvane::cmd::data {

// The columns an array names, in order, repeats kept: column letters (leading "$" dropped) name
// a sheet column, a non-negative whole number is an offset from `first_col` (unbounded, so it
// may lie past the grid); other elements give nothing.
std::vector<std::uint64_t> column_list(const Json& array, std::uint32_t first_col);

}  // namespace quorvane::cmd::data
