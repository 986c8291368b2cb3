// INDEX, ROWS, COLUMNS, TRANSPOSE and ADDRESS: the last rows of the lookup family.
#pragma once

#include <span>

#include "functions/fn_spec.h"

namespace quorvane::lookup {

// The five rows, in registry order; lookup::specs appends them after the search rows.
std::span<const FnSpec> shape_specs();

}  // namespace quorvane::lookup
