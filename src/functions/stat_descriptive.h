// Readers shared by the statistical files: the numbers behind the mode functions.
#pragma once

#include <vector>

#include "core/result.h"
#include "core/value.h"
#include "functions/fn_spec.h"

namespace quorvane::stat {

// The numbers of MODE and its neighbours: numbers, direct booleans, the numbers inside arrays;
// an Empty or Text argument (direct or referenced) gives #VALUE!, an error is the result.
Result<std::vector<double>, CellError> mode_numbers(Args args);

}  // namespace quorvane::stat
