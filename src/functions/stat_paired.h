// Reading two data sets: the pairs of the paired statistics, PROB and T.TEST type 1, and the
// error order of the tests over two samples.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The error an argument answers with when an error value stands in place of its data set (an
// undefined name, say) rather than among the cells it refers to.
std::optional<CellError> error_in_place(const Arg& a);

// The number of elements a data set holds, cells beyond the sheet's used area included.
std::uint64_t element_count(const Arg& a, const Array& cells);

// The numeric pairs of arguments i and j, walked in row order whatever their shapes. In order:
// a missing position gives #VALUE!; an error in place of either set, the first's before the
// second's; different element counts give #N/A; then the first error met along the walk, at
// each position the first set's before the second's, except that #NULL! in the first set drops
// its pair unread. Pairs with a non-number are skipped.
Result<Pairs, CellError> arg_pairs(Args args, std::size_t i, std::size_t j);

// The error two samples answer with when they are read one after the other: the first error of
// the first set other than #NULL! (which is passed over like a text), else the first error of
// the second.
std::optional<CellError> samples_error(std::span<const Value> first, std::span<const Value> second);

}  // namespace quorvane::stat
