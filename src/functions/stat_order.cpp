// Order statistics: LARGE, SMALL, RANK, PERCENTILE, QUARTILE, PERCENTRANK and FREQUENCY.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "core/num.h"
#include "functions/math_args.h"
#include "functions/stat_kernels.h"
#include "functions/stat_specs.h"
#include "functions/util.h"

namespace quorvane::stat {
namespace {

using detail::number;

// The numbers of a data-set argument. A cell reached through a reference counts like a range
// of one cell: only a number counts, so SMALL of a text or boolean cell finds nothing (#NUM!).
Result<std::vector<double>, CellError> data_numbers(const Arg& a) {
  if (a.by_ref && !a.value.is_array()) {
    if (a.value.is_error()) return Err{a.value.as_error()};
    if (a.value.is_number()) return std::vector<double>{a.value.as_number()};
    return std::vector<double>{};
  }
  return util::array_numbers(a.value);
}

FnResult done(NumResult r) {
  if (!r) return Err{r.error()};
  return number(*r);
}

template <From F>
FnResult large_small(Args args) {
  auto xs = data_numbers(args[0]);
  if (!xs) return Err{xs.error()};
  auto k = util::num(args, 1);
  if (!k) return Err{k.error()};
  return done(kth(*xs, *k, F));
}

enum class Method { Inclusive, Exclusive };

template <Method M>
FnResult percentile(Args args) {
  auto xs = data_numbers(args[0]);
  if (!xs) return Err{xs.error()};
  auto p = util::num(args, 1);
  if (!p) return Err{p.error()};
  return done(M == Method::Inclusive ? percentile_inc(*xs, *p) : percentile_exc(*xs, *p));
}

template <Method M>
FnResult quartile(Args args) {
  auto xs = data_numbers(args[0]);
  if (!xs) return Err{xs.error()};
  auto quart = util::num(args, 1);
  if (!quart) return Err{quart.error()};
  // A negative quart is refused before it is truncated: -0.5 is no quartile.
  if (*quart < 0) return Err{CellError::Num};
  const double q = std::trunc(*quart);
  if (M == Method::Inclusive) {
    if (!(q >= 0 && q <= 4)) return Err{CellError::Num};
    return done(percentile_inc(*xs, q * 0.25));
  }
  if (!(q >= 1 && q <= 3)) return Err{CellError::Num};
  return done(percentile_exc(*xs, q * 0.25));
}

enum class Ties { Top, Average };

template <Ties T>
FnResult rank(Args args) {
  auto x = util::num(args, 0);
  if (!x) return Err{x.error()};
  auto xs = data_numbers(args[1]);
  if (!xs) return Err{xs.error()};
  auto order = util::opt_num(args, 2, 0);
  if (!order) return Err{order.error()};
  if (xs->empty()) return Err{CellError::NA};
  // Ties are exact: values that differ by any amount rank apart.
  const auto equal = std::count(xs->begin(), xs->end(), *x);
  if (equal == 0) return Err{CellError::NA};
  const auto before = *order == 0 ? std::count_if(xs->begin(), xs->end(), [&](double v) { return v > *x; })
                                  : std::count_if(xs->begin(), xs->end(), [&](double v) { return v < *x; });
  double r = static_cast<double>(before) + 1;
  if (T == Ties::Average) r += static_cast<double>(equal - 1) * 0.5;
  return number(r);
}

template <Method M>
FnResult percentrank(Args args) {
  auto xs = data_numbers(args[0]);
  if (!xs) return Err{xs.error()};
  sort_in_place(*xs);
  auto xr = util::num(args, 1);
  if (!xr) return Err{xr.error()};
  auto sig = util::opt_num(args, 2, 3);
  if (!sig) return Err{sig.error()};
  const double x = *xr;
  const double g = std::trunc(*sig);
  if (!(g >= 1) || xs->empty()) return Err{CellError::Num};
  const auto& v = *xs;
  if (x < v.front() || x > v.back()) return Err{CellError::NA};
  const auto n = static_cast<double>(v.size());
  // The rank fraction of the value at sorted position c (c values before it).
  auto fraction = [&](double c) {
    if (M == Method::Exclusive) return (c + 1) / (n + 1);
    return n <= 1 ? 1.0 : c / (n - 1);
  };
  double r;
  const auto below = std::lower_bound(v.begin(), v.end(), x);
  if (below != v.end() && *below == x) {
    // A value of the list ranks at its first copy.
    r = fraction(static_cast<double>(below - v.begin()));
  } else {
    // Between two values: from the last copy of the one below to the next position, so tied
    // values below x count whole (PERCENTRANK.INC({12,-1,7.5,56,12,-4,3},40) is 0.939, as saved
    // workbooks show).
    const double hi = *below;
    const double lo = *(below - 1);
    const auto last_lo = static_cast<double>(below - v.begin() - 1);
    r = fraction(last_lo) + (x - lo) / (hi - lo) * (fraction(last_lo + 1) - fraction(last_lo));
  }
  const double scale = std::pow(10.0, saturating_cast<std::int32_t>(g));
  return number(std::floor(r * scale + 1e-9) / scale);
}

// A bins argument that is one empty cell by reference: it reads as the bin 0, where a range
// of empty cells holds no bin.
bool one_empty_cell(const Arg& a) {
  if (!a.by_ref) return false;
  if (a.value.is_empty()) return true;
  if (!a.value.is_array()) return false;
  const Array& arr = a.value.as_array();
  return arr.data().size() == 1 && arr.data()[0].is_empty();
}

FnResult frequency(Args args) {
  auto data = data_numbers(args[0]);
  if (!data) return Err{data.error()};
  auto bins = one_empty_cell(args[1]) ? Result<std::vector<double>, CellError>(std::vector<double>{0.0}) : data_numbers(args[1]);
  if (!bins) return Err{bins.error()};
  if (bins->empty()) return util::array_val(1, 1, {Value::number(static_cast<double>(data->size()))});
  const std::size_t m = bins->size();
  // Bin positions ordered by value; equal values keep their argument order.
  std::vector<std::size_t> order(m);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return (*bins)[a] < (*bins)[b]; });
  std::vector<double> sorted_bins(m);
  for (std::size_t i = 0; i < m; ++i) sorted_bins[i] = (*bins)[order[i]];
  std::vector<double> counts(m + 1, 0.0);
  for (double x : *data) {
    const auto at = static_cast<std::size_t>(std::lower_bound(sorted_bins.begin(), sorted_bins.end(), x) - sorted_bins.begin());
    counts[at == m ? m : order[at]] += 1;
  }
  std::vector<Value> column;
  column.reserve(m + 1);
  for (double c : counts) column.push_back(Value::number(c));
  return util::array_val(m + 1, 1, std::move(column));
}

constexpr auto S = Category::Statistical;
constexpr auto C = Category::Compatibility;
constexpr auto I = Method::Inclusive;
constexpr auto E = Method::Exclusive;

constexpr NumberedRow rows[] = {
    // row name              min max lift   cat impl                                signature, description
    {23, {"LARGE",           2,  2,  "01",  S, finished<large_small<From::Largest>>,  "LARGE(array, k)", "The k-th largest number in a data set."}},
    {24, {"SMALL",           2,  2,  "01",  S, finished<large_small<From::Smallest>>, "SMALL(array, k)", "The k-th smallest number in a data set."}},
    {25, {"RANK",            2,  3,  "101", C, finished<rank<Ties::Top>>,            "RANK(number, ref, [order])", "Rank of a number within a list."}},
    {26, {"RANK.EQ",         2,  3,  "101", S, finished<rank<Ties::Top>>,            "RANK.EQ(number, ref, [order])", "Rank of a number within a list; ties share the top rank."}},
    {27, {"RANK.AVG",        2,  3,  "101", S, finished<rank<Ties::Average>>,        "RANK.AVG(number, ref, [order])", "Rank of a number within a list; ties get the average rank."}},
    {28, {"PERCENTILE",      2,  2,  "01",  C, finished<percentile<I>>,              "PERCENTILE(array, k)", "k-th percentile, k from 0 to 1 inclusive."}},
    {29, {"PERCENTILE.INC",  2,  2,  "01",  S, finished<percentile<I>>,              "PERCENTILE.INC(array, k)", "k-th percentile, k from 0 to 1 inclusive."}},
    {30, {"PERCENTILE.EXC",  2,  2,  "01",  S, finished<percentile<E>>,              "PERCENTILE.EXC(array, k)", "k-th percentile, k strictly between 0 and 1."}},
    {31, {"QUARTILE",        2,  2,  "01",  C, finished<quartile<I>>,                "QUARTILE(array, quart)", "Quartile (0–4) of a data set."}},
    {32, {"QUARTILE.INC",    2,  2,  "01",  S, finished<quartile<I>>,                "QUARTILE.INC(array, quart)", "Quartile (0–4) of a data set, inclusive method."}},
    {33, {"QUARTILE.EXC",    2,  2,  "01",  S, finished<quartile<E>>,                "QUARTILE.EXC(array, quart)", "Quartile (1–3) of a data set, exclusive method."}},
    {34, {"PERCENTRANK",     2,  3,  "011", C, finished<percentrank<I>>,             "PERCENTRANK(array, x, [significance])", "Relative standing of a value as a fraction of the data set."}},
    {35, {"PERCENTRANK.INC", 2,  3,  "011", S, finished<percentrank<I>>,             "PERCENTRANK.INC(array, x, [significance])", "Relative standing of a value from 0 to 1 inclusive."}},
    {36, {"PERCENTRANK.EXC", 2,  3,  "011", S, finished<percentrank<E>>,             "PERCENTRANK.EXC(array, x, [significance])", "Relative standing of a value strictly between 0 and 1."}},
    {64, {"FREQUENCY",       2,  2,  "0",   S, finished<frequency>,                  "FREQUENCY(data_array, bins_array)", "Counts how many values fall into each bin, as a vertical array."}},
};

}  // namespace

std::span<const NumberedRow> order_rows() { return rows; }

}  // namespace quorvane::stat
