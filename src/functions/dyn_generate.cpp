// SEQUENCE and RANDARRAY: arrays of stepped and of random numbers.
#include "functions/calc_kernel.h"
#include "functions/dyn_shared.h"

#include <cmath>

namespace quorvane::dynamic {
namespace {

// An optional number read without rounding; `def` when omitted.
Result<double, CellError> opt_plain(Args args, std::size_t pos, double def) {
  if (omitted(args, pos)) return def;
  return util::num(args, pos);
}

FnResult sequence(Args args) {
  auto d = dims(args);
  if (!d) return Err{d.error()};
  auto start = opt_plain(args, 2, 1);
  if (!start) return Err{start.error()};
  auto step = opt_plain(args, 3, 1);
  if (!step) return Err{step.error()};
  // dims has already limited both sides and their product, so this multiplication cannot overflow.
  const std::size_t count = d->rows * d->cols;
  // The elements run along each row before going down: 2 rows, 3 columns, start 10 and step 5 give
  // 10, 15, 20 and then 25, 30, 35.
  return util::array_val(d->rows, d->cols, sequence_elements(*start, *step, 0, count));
}

FnResult randarray(Args args, Ctx& ctx) {
  auto d = dims(args);
  if (!d) return Err{d.error()};
  auto lo = opt_plain(args, 2, 0);
  if (!lo) return Err{lo.error()};
  auto hi = opt_plain(args, 3, 1);
  if (!hi) return Err{hi.error()};
  auto whole = util::opt_bool(args, 4, false);
  if (!whole) return Err{whole.error()};
  if (*lo > *hi) return Err{CellError::Value};
  // For whole numbers the bounds are rounded inwards, so 1.2 to 3.9 draws from 2 and 3. Bounds of
  // 1.2 and 1.8 become 2 and 1, hold no whole number and are refused.
  const double first = std::ceil(*lo), last = std::floor(*hi);
  if (*whole && first > last) return Err{CellError::Value};
  const std::size_t count = d->rows * d->cols;
  std::vector<Value> cells;
  cells.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    const double r = ctx.random();
    double x = 0;
    if (*whole) {
      // Adding 1 gives the upper bound a share equal to the others: with 2 to 3 and r 0.75,
      // floor(1.5) + 2 = 3. The minimum holds the result at the upper bound if the product rounds
      // up to the full count.
      x = std::min(std::floor(r * (last - first + 1)) + first, last);
    } else {
      x = r * (*hi - *lo) + *lo;
    }
    cells.push_back(kernel::finish_number(x));
  }
  return util::array_val(d->rows, d->cols, std::move(cells));
}

}  // namespace

Value sequence_fn(Args args, Ctx&) { return util::finish(sequence(args)); }
Value randarray_fn(Args args, Ctx& ctx) { return util::finish(randarray(args, ctx)); }

}  // namespace quorvane::dynamic
