// "data.removeDuplicates", and the reading of a list of key columns that subtotals share.
#pragma once

#include <cstdint>
#include <vector>

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::data {

Result<Json, EngineError> remove_duplicates(Session& s, const Json& params);

// The columns an array names, in order, repeats kept: column letters (leading "$" dropped) name
// a sheet column, a non-negative whole number is an offset from `first_col` (unbounded, so it
// may lie past the grid); other elements give nothing.
std::vector<std::uint64_t> column_list(const Json& array, std::uint32_t first_col);

}  // namespace quorvane::cmd::data
