// The dynamic-array family: lines of arrays, row identity, the shared argument readers and the
// bodies of its rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/value.h"
#include "functions/fn_spec.h"
#include "functions/util.h"

namespace quorvane::dynamic {

// The family's working form: a list of rows, each a list of values.
using Line = std::vector<Value>;
using Lines = std::vector<Line>;

// The cells of row `row` over columns [from, to); positions outside the array read as Empty.
Line row_cells(const Array& a, std::size_t row, std::size_t from, std::size_t to);
// Rows [from, to) over every column; every row when called without a range.
Lines rows_of(const Array& a);
Lines rows_of(const Array& a, std::size_t from, std::size_t to);
// Rows [r0, r1) over columns [c0, c1): the block TAKE and DROP keep.
Lines block(const Array& a, std::size_t r0, std::size_t r1, std::size_t c0, std::size_t c1);

// The array of a list of rows, shorter rows padded on the right with `pad`: no rows or no
// width gives #CALC!, more than 10,000,000 cells #NUM!.
FnResult from_rows(Lines rows, const Value& pad);

// Identity text of a row: equal texts exactly when the rows count as the same (numbers bit for
// bit with -0 as 0, texts ignoring letter case, errors by kind, Empty only equal to Empty).
std::string row_key(std::span<const Value> values);

// FILTER's include flag: Empty FALSE, any text #VALUE!, numbers TRUE unless 0.
Result<bool, CellError> truthy(const Value& v);

// The elements of a value as whole numbers, truncated toward zero; a non-finite number or one
// beyond 1e15 in magnitude gives #VALUE!, the first bad element decides.
Result<std::vector<std::int64_t>, CellError> int_list(const Value& v);

// True when an optional argument is left out: beyond the arguments, or an empty slot that did
// not come through a reference.
bool omitted(Args args, std::size_t pos);

// An optional whole-number argument (none when omitted); beyond 1e15 in magnitude #NUM!.
Result<std::optional<std::int64_t>, CellError> opt_count(Args args, std::size_t pos);
// An optional array argument (none when omitted); an error value is returned as the error.
Result<std::optional<std::shared_ptr<const Array>>, CellError> opt_arr(Args args, std::size_t pos);

// Sizes of SEQUENCE and RANDARRAY from the first two arguments.
struct Dims {
  std::size_t rows = 1;
  std::size_t cols = 1;
};
Result<Dims, CellError> dims(Args args);

// Element k of a sequence for k in [from, to): k × step + start, #NUM! where not finite.
Line sequence_elements(double start, double step, std::size_t from, std::size_t to);

// The bodies of the family's rows; specs() lists them in registry order.
Value filter_fn(Args args, Ctx& ctx);
Value sort_fn(Args args, Ctx& ctx);
Value sortby_fn(Args args, Ctx& ctx);
Value unique_fn(Args args, Ctx& ctx);
Value sequence_fn(Args args, Ctx& ctx);
Value randarray_fn(Args args, Ctx& ctx);
Value vstack_fn(Args args, Ctx& ctx);
Value hstack_fn(Args args, Ctx& ctx);
Value torow_fn(Args args, Ctx& ctx);
Value tocol_fn(Args args, Ctx& ctx);
Value wraprows_fn(Args args, Ctx& ctx);
Value wrapcols_fn(Args args, Ctx& ctx);
Value take_fn(Args args, Ctx& ctx);
Value drop_fn(Args args, Ctx& ctx);
Value chooserows_fn(Args args, Ctx& ctx);
Value choosecols_fn(Args args, Ctx& ctx);
Value expand_fn(Args args, Ctx& ctx);

// The family's rows in registry order.
std::span<const FnSpec> specs();

}  // namespace quorvane::dynamic
