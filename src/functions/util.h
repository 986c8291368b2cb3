// Argument readers, number collectors, result normalisation and decimal rounding shared by
// every function family.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/value.h"
#include "functions/fn_spec.h"

namespace quorvane {

// What a function body produces before util::finish turns it into the returned Value.
using FnResult = Result<Value, CellError>;

namespace util {

// The largest array (rows × columns) a function may build or a lifted call may produce.
inline constexpr std::size_t max_array_cells = 10'000'000;

// Single-value readers. A position at or beyond the end of the list is missing; an argument
// that is present but Empty is not. Each reads the argument's scalar (an array's top-left).
// num: missing gives #VALUE!; text through the typed-input number rule, else #VALUE!.
Result<double, CellError> num(Args args, std::size_t pos);
// The default only when the position is missing; an Empty argument reads as 0.
Result<double, CellError> opt_num(Args args, std::size_t pos, double def);
// num truncated toward zero; not finite or beyond 2^53 in magnitude gives #NUM!.
Result<std::int64_t, CellError> int_(Args args, std::size_t pos);
Result<std::int64_t, CellError> opt_int(Args args, std::size_t pos, std::int64_t def);
Result<std::string, CellError> text(Args args, std::size_t pos);
Result<bool, CellError> boolean(Args args, std::size_t pos);
Result<bool, CellError> opt_bool(Args args, std::size_t pos, bool def);

// The argument's value; Empty when the position is missing (so bodies never index past the
// end, even when a caller skipped the count check).
const Value& value_at(Args args, std::size_t pos);

// An array's top-left element (Empty when it has none); any other value itself.
Value scalar(const Value& v);
// The value's own array, shared; any other value as a new 1 × 1 array. Never fails.
std::shared_ptr<const Array> as_array(const Value& v);
// An Array value of that shape: more than max_array_cells (or an overflowing product) gives
// #NUM!, a zero dimension or a list of the wrong length gives #CALC!.
FnResult array_val(std::size_t rows, std::size_t cols, std::vector<Value> values);
// Every argument's value in order, arrays contributing their elements row by row.
std::vector<Value> flatten(Args args);

// True when an optional argument counts as given: it exists and is not Empty, or it came
// through a reference (so an empty cell does count).
bool supplied(Args args, std::size_t pos);

// Number collectors of the aggregating functions; the first error met is the failure.
// numbers: referenced text and booleans skipped, direct text read as a number, direct
// booleans as 1/0; inside arrays only numbers count.
Result<std::vector<double>, CellError> numbers(Args args);
// numbers_a: like numbers, but referenced text counts 0 and referenced booleans 1/0; inside
// arrays text counts 0, and booleans count 1/0 in a range's cells but are skipped in an array
// given as a value.
Result<std::vector<double>, CellError> numbers_a(Args args);
// The numbers of one value: an array's number elements (an error element fails), a text
// through the number rule, a boolean as 1/0, Empty as nothing.
Result<std::vector<double>, CellError> array_numbers(const Value& v);

// The largest or smallest of collected numbers, 0 when there are none (MAXIFS, DMAX and kin);
// the collector's error passes through.
FnResult largest_or_zero(const Result<std::vector<double>, CellError>& xs);
FnResult smallest_or_zero(const Result<std::vector<double>, CellError>& xs);

// Normalises a function's result: an error kind becomes its value, a non-finite number #NUM!,
// -0 becomes 0, a text longer than 32,767 characters #VALUE!. Arrays pass unexamined.
Value finish(Value v);
Value finish(CellError e);
Value finish(FnResult r);

// x rounded to `digits` significant decimal digits (0 counts as 1, at most 31), exact ties
// to even; 0, infinities and NaN unchanged.
double to_sig_digits(double x, std::size_t digits);
// x rounded half away from zero at decimal position `place` (2 keeps hundredths, -1 tens),
// working on the 15 significant digits of x so that 2.675 and 0.1 + 0.2 round as written.
double round_half_away(double x, std::int32_t place);

}  // namespace util

// Adapts a body that returns FnResult and needs no host into a registry implementation,
// finishing its result on the way out.
template <FnResult (*Body)(Args)>
Value finished(Args args, Ctx&) {
  return util::finish(Body(args));
}

// The same for a body that needs the host (the clock, or the indexes kept with its arrays).
template <FnResult (*Body)(Args, Ctx&)>
Value with_host(Args args, Ctx& ctx) {
  return util::finish(Body(args, ctx));
}

}  // namespace quorvane
