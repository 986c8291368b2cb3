// "data.consolidate": combines source ranges into one table of static values, by position or by
// row and column labels, with one summary function.
#pragma once

#include <cstdint>

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Params;
class Session;
}

namespace quorvane::cmd::data {

// The summary function of the consolidated cells.
enum class ConsolidateFn : std::uint8_t { Sum, Count, CountNums, Average, Max, Min, Product };

Result<Json, EngineError> consolidate(Session& s, const Params& p);

}  // namespace quorvane::cmd::data
