// SUMIF, SUMIFS, COUNTIF, COUNTIFS, AVERAGEIF, AVERAGEIFS, MAXIFS and MINIFS: the last rows of
// the math family, with the selection readers they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/result.h"
#include "functions/fn_spec.h"

namespace quorvane::math {

// SUMIF/AVERAGEIF selection: the numbers of the aggregated range (or the range itself) at the
// positions whose range cell meets the criterion, in row-major order of the range.
Result<std::vector<double>, CellError> if_numbers(Args args, Ctx& ctx);
// One flag per cell of a rows × cols target, cleared where a pair from position `first` on
// does not match. #VALUE! for an odd or empty pair list or a criteria range of another shape.
Result<std::vector<bool>, CellError> criteria_mask(Args args, Ctx& ctx, std::size_t first, std::size_t rows,
                                                  std::size_t cols);

// The positions, ascending, that every pair from position `first` on selects, found through an
// index of one criteria range (kept by the host, `ctx`); none when no pair can use an index (the caller then builds the
// mask, which also reports the errors).
std::optional<std::vector<std::uint32_t>> criteria_positions(Args args, Ctx& ctx, std::size_t first,
                                                             std::size_t rows, std::size_t cols);

// The eight rows, in registry order.
std::span<const FnSpec> conditional_specs();

}  // namespace quorvane::math
