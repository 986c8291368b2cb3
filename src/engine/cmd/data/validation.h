// Data validation: the "data.validation" command that sets and clears rules, the check of a
// typed input against a cell's rule, and the two commands built on that check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"
#include "model/features/validation.h"
#include "model/workbook.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::data {

// The message of a refused value whose rule has no error message of its own.
inline constexpr std::string_view default_validation_message =
    "This value doesn't match the data validation restrictions defined for this cell.";

// None when the input typed into the cell passes its rule (the first rule of the sheet that
// holds the cell), else a copy of the refusing rule with its error message filled in.
std::optional<Validation> check_validation(const Workbook& wb, std::size_t sheet, std::uint32_t row,
                                           std::uint32_t col, std::string_view input);

// The items of a list rule: its source evaluated at the rule's first cell when it is a
// reference or a name (or holds "!"), else its comma-separated literal texts.
std::vector<std::string> list_items(const Workbook& wb, std::size_t sheet, const Validation& v);
// The operator test of x against the operands; a missing operand fails every operator but
// needs only `low` for those that compare with one bound.
bool compare_op(CfOperator op, double x, std::optional<double> low, std::optional<double> high);
// What is left of `r` with `cut` taken away: rows above, rows below, then left and right of the
// cut within the rows both share, each only when not empty.
std::vector<RangeRef> subtract_range(const RangeRef& r, const RangeRef& cut);
// Takes the cut ranges out of every rule, in order; rules left with no range are dropped.
void remove_validation_cells(std::vector<Validation>& rules, std::span<const RangeRef> cut);

}  // namespace quorvane::cmd::data
