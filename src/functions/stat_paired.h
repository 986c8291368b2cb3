// Pairs of numbers taken from two arguments, shared by the paired statistics, PROB and T.TEST.
#pragma once

#include <cstddef>
#include <vector>

#include "core/result.h"
#include "core/value.h"
#include "functions/fn_spec.h"

namespace quorvane::stat {

struct Pairs {
  std::vector<double> first;
  std::vector<double> second;
};

// The numeric pairs of arguments i and j, walked in row order whatever their shapes.
// A missing position gives #VALUE!, different element counts #N/A, an error element that
// error (the first array's first at each position); pairs with a non-number are skipped.
Result<Pairs, CellError> arg_pairs(Args args, std::size_t i, std::size_t j);

}  // namespace quorvane::stat
