// VSTACK, HSTACK, TOROW, TOCOL, WRAPROWS, WRAPCOLS, TAKE, DROP, CHOOSEROWS, CHOOSECOLS and
// EXPAND: rearranging the elements of arrays without looking at their values.
#include "functions/dyn_shared.h"

#include <algorithm>
#include <cmath>

namespace quorvane::dynamic {
namespace {

// The sheet limits bound the target size in expand, ahead of the general limit on array cells.
constexpr std::size_t max_sheet_rows = 1'048'576;
constexpr std::size_t max_sheet_cols = 16'384;

using ArrayPtr = std::shared_ptr<const Array>;

Value na() { return Value::error(CellError::NA); }

// Lets the column variants do their work on rows and flip the result at the end. Errors and
// results that are not arrays pass through unchanged.
FnResult transposed(FnResult r) {
  if (!r || !r->is_array()) return r;
  return Value::array(r->as_array().transpose());
}

// The arrays of a stacking call, in order; the first error value is the result, and the
// running element count may not pass the array limit.
Result<std::vector<ArrayPtr>, CellError> stack_inputs(Args args) {
  std::vector<ArrayPtr> out;
  out.reserve(args.size());
  std::size_t total = 0;
  for (const Arg& a : args) {
    if (a.value.is_error()) return Err{a.value.as_error()};
    out.push_back(util::as_array(a.value));
    // This total covers the inputs but not the padding. A 1 x 3 over a 4 x 1 array counts 7
    // elements yet stacks to 5 x 3 = 15 cells, so from_rows checks the padded size again.
    total += out.back()->data().size();
    if (total > util::max_array_cells) return Err{CellError::Num};
  }
  return out;
}

// Collects the rows of the inputs at their own widths and leaves the padding to from_rows. A 1 x 3
// array over a 2 x 2 one gives 3 x 3, with #N/A at the end of the last two rows.
FnResult vstack(Args args) {
  auto inputs = stack_inputs(args);
  if (!inputs) return Err{inputs.error()};
  Lines lines;
  for (const ArrayPtr& a : *inputs) {
    Lines rows = rows_of(*a);
    std::move(rows.begin(), rows.end(), std::back_inserter(lines));
  }
  return from_rows(std::move(lines), na());
}

FnResult hstack(Args args) {
  auto inputs = stack_inputs(args);
  if (!inputs) return Err{inputs.error()};
  std::size_t height = 0;
  // The tallest input sets the height, which must be known before any line is built.
  for (const ArrayPtr& a : *inputs) height = std::max(height, a->rows());
  Lines lines(height);
  for (std::size_t i = 0; i < height; ++i) {
    for (const ArrayPtr& a : *inputs) {
      if (i < a->rows()) {
        Line part = row_cells(*a, i, 0, a->cols());
        std::move(part.begin(), part.end(), std::back_inserter(lines[i]));
      } else {
        // An array that has run out of rows still takes up its full width, so that the columns of
        // the arrays after it stay aligned. All lines therefore end equally long, and from_rows
        // has nothing left to pad.
        lines[i].insert(lines[i].end(), a->cols(), na());
      }
    }
  }
  return from_rows(std::move(lines), na());
}

enum class Shape : std::uint8_t { Row, Column };

FnResult flatten_to(Args args, Shape shape) {
  const Value& first = util::value_at(args, 0);
  if (first.is_error()) return Err{first.as_error()};
  std::int64_t ignore = 0;
  if (!omitted(args, 1)) {
    auto x = util::num(args, 1);
    if (!x) return Err{x.error()};
    const double t = std::trunc(*x);
    // Truncation comes first, so 3.9 counts as 3 and -0.5 as 0. The negated test also refuses NaN.
    if (!(t >= 0 && t <= 3)) return Err{CellError::Value};
    ignore = static_cast<std::int64_t>(t);
  }
  auto by_column = util::opt_bool(args, 2, false);
  if (!by_column) return Err{by_column.error()};
  ArrayPtr a = util::as_array(first);
  // The data is stored row by row, so reading by column means reading the transpose: rows 1, 2 and
  // 3, 4 come out as 1, 3, 2, 4.
  if (*by_column) a = std::make_shared<const Array>(a->transpose());
  // The option is a pair of bits: 1 skips empty cells, 2 skips errors and 3 skips both.
  const bool skip_empty = (ignore & 1) != 0, skip_errors = (ignore & 2) != 0;
  std::vector<Value> kept;
  kept.reserve(a->data().size());
  for (const Value& v : a->data()) {
    if ((skip_empty && v.is_empty()) || (skip_errors && v.is_error())) continue;
    kept.push_back(v);
  }
  if (kept.empty()) return Err{CellError::Calc};
  // The size is taken before the calls that move kept, because the order in which call arguments
  // are evaluated is not fixed.
  const std::size_t n = kept.size();
  if (shape == Shape::Row) return util::array_val(1, n, std::move(kept));
  return util::array_val(n, 1, std::move(kept));
}

// The pad of WRAPROWS, WRAPCOLS and EXPAND: the argument's top-left element, #N/A when omitted.
Value pad_at(Args args, std::size_t pos) {
  if (omitted(args, pos)) return na();
  // An error value is accepted here as an ordinary filler and does not fail the call, unlike an
  // error in the first argument.
  return args[pos].value.scalar();
}

FnResult wrap(Args args, Shape shape) {
  const Value& first = util::value_at(args, 0);
  if (first.is_error()) return Err{first.as_error()};
  ArrayPtr a = util::as_array(first);
  // Wrapping needs a plain sequence, so the input has to be a single row or a single column.
  if (a->rows() != 1 && a->cols() != 1) return Err{CellError::Value};
  auto count = util::num(args, 1);
  if (!count) return Err{count.error()};
  const double wrap_count = std::trunc(*count);
  // The count is already truncated, so 0.9 is refused as 0. NaN fails the negated test as well.
  if (!(wrap_count >= 1)) return Err{CellError::Num};
  const Value pad = pad_at(args, 2);
  const std::vector<Value>& items = a->data();
  const std::size_t n = items.size();
  // The array holds at least one element, so the length is at least 1.
  const std::size_t length = wrap_count >= static_cast<double>(n) ? n : static_cast<std::size_t>(wrap_count);
  Lines lines;
  // The division rounds up to count a last, partly filled line: 7 items at length 3 give (7 + 2) /
  // 3 = 3 lines.
  lines.reserve((n + length - 1) / length);
  for (std::size_t i = 0; i < n; i += length)
    lines.emplace_back(items.begin() + static_cast<std::ptrdiff_t>(i),
                       items.begin() + static_cast<std::ptrdiff_t>(std::min(n, i + length)));
  // The last line may be short, and from_rows fills it with the pad. The items 1 to 7 at length 3
  // become 1 2 3, 4 5 6 and 7 pad pad; WRAPCOLS returns the transpose of that.
  auto out = from_rows(std::move(lines), pad);
  return shape == Shape::Row ? out : transposed(std::move(out));
}

// Half-open range of the lines a TAKE or DROP count keeps out of `size`; none when empty.
enum class Cut : std::uint8_t { Take, Drop };

std::optional<std::pair<std::size_t, std::size_t>> kept_range(std::optional<std::int64_t> count, std::size_t size,
                                                               Cut cut) {
  if (!count) return std::pair<std::size_t, std::size_t>{0, size};
  const std::int64_t n = *count;  // at most 1e15 in magnitude
  // A count beyond the size is cut to the size, so taking 10 of 4 lines keeps all 4, and size -
  // mag below cannot wrap around.
  const std::size_t mag = std::min(static_cast<std::size_t>(n < 0 ? -n : n), size);
  std::pair<std::size_t, std::size_t> r{0, size};
  if (cut == Cut::Take) {
    // Taking 0 lines keeps nothing, whereas dropping 0 lines falls through to the full range.
    if (n == 0) return std::nullopt;
    // A negative count takes from the end: -2 of 5 lines gives the range 3 to 5.
    r = n > 0 ? std::pair<std::size_t, std::size_t>{0, mag} : std::pair<std::size_t, std::size_t>{size - mag, size};
  } else {
    // A negative count drops from the end: -2 of 5 lines gives the range 0 to 3.
    r = n >= 0 ? std::pair<std::size_t, std::size_t>{mag, size} : std::pair<std::size_t, std::size_t>{0, size - mag};
  }
  // Reached with an empty range when everything is dropped, for example 5 to 5.
  if (r.first >= r.second) return std::nullopt;
  return r;
}

FnResult take_drop(Args args, Cut cut) {
  const Value& first = util::value_at(args, 0);
  if (first.is_error()) return Err{first.as_error()};
  ArrayPtr a = util::as_array(first);
  auto rows = opt_count(args, 1);
  if (!rows) return Err{rows.error()};
  auto cols = opt_count(args, 2);
  if (!cols) return Err{cols.error()};
  auto rr = kept_range(*rows, a->rows(), cut);
  if (!rr) return Err{CellError::Calc};
  auto cr = kept_range(*cols, a->cols(), cut);
  if (!cr) return Err{CellError::Calc};
  return from_rows(block(*a, rr->first, rr->second, cr->first, cr->second), Value());
}

FnResult choose(Args args, Shape shape) {
  const Value& first = util::value_at(args, 0);
  if (first.is_error()) return Err{first.as_error()};
  ArrayPtr a = util::as_array(first);
  // The selection below works on rows, so for columns the array is transposed here and the result
  // is transposed back at the end.
  if (shape == Shape::Column) a = std::make_shared<const Array>(a->transpose());
  // Signed, so that it can be compared with positions that may be negative.
  const auto u = static_cast<std::int64_t>(a->rows());
  const std::size_t width = a->cols();
  Lines picked;
  for (std::size_t i = 1; i < args.size(); ++i) {
    // A list of positions is one row or one column: a block of several of each is refused.
    if (const Value& given = args[i].value; given.is_array() && given.as_array().rows() > 1 && given.as_array().cols() > 1)
      return Err{CellError::Value};
    auto list = int_list(args[i].value);
    if (!list) return Err{list.error()};
    for (std::int64_t k : *list) {
      std::int64_t line = 0;
      if (k >= 1 && k <= u) {
        line = k;
      } else if (k < 0 && -k <= u) {
        // Negative positions count back from the end: with 5 lines, -1 gives 5 and -5 gives 1. A
        // position of 0 satisfies neither test and is refused.
        line = u + k + 1;
      } else {
        return Err{CellError::Value};
      }
      // Checked per pick so that a long position list cannot build a huge block first.
      if ((picked.size() + 1) > util::max_array_cells / width) return Err{CellError::Num};
      // Lines are copied in the order asked for, and a position may repeat: 2, 2, 1 yields the
      // second line twice and then the first.
      picked.push_back(row_cells(*a, static_cast<std::size_t>(line - 1), 0, width));
    }
  }
  auto out = from_rows(std::move(picked), Value());
  return shape == Shape::Row ? out : transposed(std::move(out));
}

FnResult expand(Args args) {
  const Value& first = util::value_at(args, 0);
  if (first.is_error()) return Err{first.as_error()};
  ArrayPtr a = util::as_array(first);
  const std::size_t r = a->rows(), c = a->cols();
  auto rows = opt_count(args, 1);
  if (!rows) return Err{rows.error()};
  auto cols = opt_count(args, 2);
  if (!cols) return Err{cols.error()};
  // An omitted size keeps the array's own size in that direction.
  const std::int64_t want_rows = rows->value_or(static_cast<std::int64_t>(r));
  const std::int64_t want_cols = cols->value_or(static_cast<std::int64_t>(c));
  // The array is never cropped. These two checks also rule out zero and negative sizes, which
  // makes the unsigned casts below valid.
  if (want_cols < static_cast<std::int64_t>(c)) return Err{CellError::Value};
  if (want_rows < static_cast<std::int64_t>(r)) return Err{CellError::Value};
  const auto tr = static_cast<std::size_t>(want_rows), tc = static_cast<std::size_t>(want_cols);
  // The single limits are tested before the product, which therefore stays within 1,048,576 *
  // 16,384 and cannot overflow a 64-bit size.
  if (tr > max_sheet_rows || tc > max_sheet_cols || tr * tc > util::max_array_cells) return Err{CellError::Num};
  const Value pad = pad_at(args, 3);
  std::vector<Value> cells;
  cells.reserve(tr * tc);
  for (std::size_t i = 0; i < tr; ++i)
    for (std::size_t j = 0; j < tc; ++j) cells.push_back(i < r && j < c ? a->at(i, j) : pad);
  return util::array_val(tr, tc, std::move(cells));
}

}  // namespace

Value vstack_fn(Args args, Ctx&) { return util::finish(vstack(args)); }
Value hstack_fn(Args args, Ctx&) { return util::finish(hstack(args)); }
Value torow_fn(Args args, Ctx&) { return util::finish(flatten_to(args, Shape::Row)); }
Value tocol_fn(Args args, Ctx&) { return util::finish(flatten_to(args, Shape::Column)); }
Value wraprows_fn(Args args, Ctx&) { return util::finish(wrap(args, Shape::Row)); }
Value wrapcols_fn(Args args, Ctx&) { return util::finish(wrap(args, Shape::Column)); }
Value take_fn(Args args, Ctx&) { return util::finish(take_drop(args, Cut::Take)); }
Value drop_fn(Args args, Ctx&) { return util::finish(take_drop(args, Cut::Drop)); }
Value chooserows_fn(Args args, Ctx&) { return util::finish(choose(args, Shape::Row)); }
Value choosecols_fn(Args args, Ctx&) { return util::finish(choose(args, Shape::Column)); }
Value expand_fn(Args args, Ctx&) { return util::finish(expand(args)); }

}  // namespace quorvane::dynamic
