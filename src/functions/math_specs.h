// Row builders of the math family's sub-families, in the order the registry joins them.
#pragma once

#include <span>

#include "functions/fn_spec.h"

namespace quorvane::math {

std::span<const FnSpec> sums_specs();      // SUM … PRODUCT
std::span<const FnSpec> rounding_specs();  // ROUND … SIGN
std::span<const FnSpec> powers_specs();    // SQRT … ODD
std::span<const FnSpec> trig_specs();      // SIN … RADIANS
std::span<const FnSpec> numsys_specs();    // ROMAN … MUNIT
std::span<const FnSpec> series_specs();    // SERIESSUM, MULTINOMIAL

}  // namespace quorvane::math
