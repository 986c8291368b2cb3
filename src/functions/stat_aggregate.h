// The statistics behind SUBTOTAL and AGGREGATE, chosen by function number.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/result.h"
#include "core/value.h"

namespace quorvane::stat {

// Runs statistic `number` (1 … 19, or 101 … 111 for 1 … 11) over values the caller collected.
// Numbers count; text and booleans count only for COUNTA (3); an error among the values is the
// result. Numbers 14 … 19 need k: without it the result is #VALUE!, as for unknown numbers.
// Results pass through util::finish.
Value aggregate_values(std::uint32_t number, std::span<const Value> values);
Value aggregate_values_k(std::uint32_t number, std::span<const Value> values, const Value& k);
// The same before normalisation.
Result<double, CellError> aggregate_impl(std::uint32_t number, std::span<const Value> values,
                                         const std::optional<Value>& k);

}  // namespace quorvane::stat
