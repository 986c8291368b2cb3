// Pairs of numbers taken from two arguments, shared by the paired statistics, PROB and T.TEST.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "core/result.h"
#include "core/value.h"
#include "functions/fn_spec.h"

namespace quorvane::stat {

struct Pairs {
  std::vector<double> first;
  std::vector<double> second;
};

// The error that two data sets answer with when they hold any: of all their error elements, the
// one numbered last by ERROR.TYPE (#N/A over #NUM! over #NAME? ... over #NULL!), wherever each
// stands. Saved workbooks show it so for the paired statistics and the tests over two samples:
// x = TRUE, #VALUE!, #N/A against y = #N/A, #DIV/0!, #NAME? is #N/A, while rows running from
// #NULL! to #NUM! give #NUM! whichever pair holds it.
std::optional<CellError> data_error(std::span<const Value> a, std::span<const Value> b);

// The numeric pairs of arguments i and j, walked in row order whatever their shapes.
// A missing position gives #VALUE!; then an error element anywhere in either (`data_error`),
// before different element counts give #N/A; pairs with a non-number are skipped.
Result<Pairs, CellError> arg_pairs(Args args, std::size_t i, std::size_t j);

}  // namespace quorvane::stat
