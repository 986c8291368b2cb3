// Bounds of the non-empty values of a rectangle, for TRIMRANGE and the trim operators.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "core/value.h"

namespace quorvane::calc::trimrange {

struct Bounds {
  std::size_t min_row = 0;
  std::size_t max_row = 0;
  std::size_t min_col = 0;
  std::size_t max_col = 0;
};

// Offsets from the top-left value of the non-Empty values laid out row by row; none when all
// are Empty. A column count of 0 counts as 1.
std::optional<Bounds> bounds(std::span<const Value> values, std::size_t cols);

}  // namespace quorvane::calc::trimrange
