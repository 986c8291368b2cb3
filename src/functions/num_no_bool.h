// Number readers for the functions that refuse a truth value where a number is wanted: the
// functions of the old analysis add-in (DOLLARDE, FACTDOUBLE, SQRTPI, COMPLEX, CONVERT, the
// Treasury-bill functions, the Bessel and error functions, YEARFRAC's basis, WEEKNUM's date and
// type, XNPV's rate and XIRR's guess)
// give #VALUE! for TRUE or FALSE, typed or from a cell, where util::num would read 1 or 0.
#pragma once

#include <cstddef>

#include "core/result.h"
#include "core/value.h"
#include "functions/fn_spec.h"
#include "functions/util.h"

namespace quorvane::util {

inline bool bool_at(Args args, std::size_t pos) { return pos < args.size() && args[pos].value.scalar().is_bool(); }

// util::num, but a truth value gives #VALUE!.
inline Result<double, CellError> num_no_bool(Args args, std::size_t pos) {
  if (bool_at(args, pos)) return Err{CellError::Value};
  return num(args, pos);
}

// util::opt_num, but a truth value gives #VALUE!.
inline Result<double, CellError> opt_num_no_bool(Args args, std::size_t pos, double def) {
  if (bool_at(args, pos)) return Err{CellError::Value};
  return opt_num(args, pos, def);
}

// util::opt_int, but a truth value gives #VALUE!.
inline Result<std::int64_t, CellError> opt_int_no_bool(Args args, std::size_t pos, std::int64_t def) {
  if (bool_at(args, pos)) return Err{CellError::Value};
  return opt_int(args, pos, def);
}

}  // namespace quorvane::util
