// Calling a registry row: the argument-count check and element-wise lifting over arrays.
#pragma once

#include "core/value.h"
#include "functions/fn_spec.h"

namespace quorvane {

// Runs a row: a count the row does not accept gives #VALUE! without calling it; otherwise
// lift::call_lifted.
Value call(const FnSpec& spec, Args args, Ctx& ctx);

namespace lift {

// Runs the implementation once, or once per element when arrays stand in lifted positions.
// Results form an array of the largest row and column counts (a 1-row or 1-column array
// repeats along its other dimension, a shorter one gives #N/A arguments). More than
// 10,000,000 result cells give #NUM! without calling the function; an empty lifted array
// gives #CALC!.
Value call_lifted(const FnSpec& spec, Args args, Ctx& ctx);

}  // namespace lift
}  // namespace quorvane
