// A changed table written over its part as read (the kept rule, model/kept/kept.h).
#pragma once

#include <string>
#include <string_view>

#include "core/cell_ref.h"

namespace quorvane::table_merge {

// The model's table part `model` with what the part as read (`read`, its differential formats
// numbered as this save numbers them) says beyond the model: the table's and its columns' cell
// styles and formats (a column by its name), the sort state while it names cells of `range` and
// the rows were not sorted since, and the extension list.
std::string over(std::string model, std::string_view read, const RangeRef& range, bool sorted);

}  // namespace quorvane::table_merge
