// Averages, spreads, extremes, counts and shape measures: the statistics that reduce their
// arguments to one figure (MODE.MULT to a column of figures).
#include "functions/stat_descriptive.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "functions/math_args.h"
#include "functions/stat_kernels.h"
#include "functions/stat_specs.h"
#include "functions/util.h"

namespace quorvane::stat {

// Arguments are read from left to right and the first one refused decides the result: a text
// followed by an error gives #VALUE!, the other way round gives the error.
Result<std::vector<double>, CellError> mode_numbers(Args args) {
  std::vector<double> out;
  for (const Arg& a : args) {
    const Value& v = a.value;
    switch (v.kind()) {
      case Value::Kind::Number: out.push_back(v.as_number()); break;
      case Value::Kind::Bool:
        // A boolean typed as an argument counts as 1 or 0; one reached through a reference is
        // skipped.
        if (!a.by_ref) out.push_back(v.as_bool() ? 1.0 : 0.0);
        break;
      case Value::Kind::Array:
        // Text, booleans and empties inside an array are passed over, whereas a Text or Empty
        // standing as an argument of its own ends the read with #VALUE!.
        for (const Value& e : v.as_array().data()) {
          if (e.is_number()) out.push_back(e.as_number());
          if (e.is_error()) return Err{e.as_error()};
        }
        break;
      case Value::Kind::Error: return Err{v.as_error()};
      case Value::Kind::Empty:
      case Value::Kind::Text: return Err{CellError::Value};
    }
  }
  return out;
}

namespace {

using detail::number;
using Xs = std::span<const double>;
using Kernel = FnResult (*)(Xs);

// Chooses how arguments become numbers. Pairs such as AVERAGE and AVERAGEA share a kernel and
// differ just in this choice.
enum class Reader { Numbers, NumbersA };

// A row implementation: collect the numbers with the row's reader, then run the kernel.
template <Reader R, Kernel K>
Value reduce(Args args, Ctx&) {
  // The kernel gets a view of this local list, so it must copy whatever its result is to keep.
  auto xs = R == Reader::Numbers ? util::numbers(args) : util::numbers_a(args);
  if (!xs) return util::finish(xs.error());
  return util::finish(K(*xs));
}

// A double, so that n − 1 and the products built on n are floating point; in an unsigned type 0 −
// 1 would wrap around.
double count(Xs xs) { return static_cast<double>(xs.size()); }

// The check keeps an empty list from reaching mean, which would divide zero by zero and give NaN.
FnResult average(Xs xs) {
  if (xs.empty()) return Err{CellError::Div0};
  return number(mean(xs));
}

// Repacks the kernel's result as an FnResult; the #NUM! for an empty list comes from the kernel.
// The trailing underscore matters: under the plain name this function would hide the kernel and
// call itself.
FnResult median_(Xs xs) {
  auto m = median(xs);
  if (!m) return Err{m.error()};
  return number(*m);
}

// Dividing by n − 1 needs two numbers. For {2, 4} the squared deviations add up to 2, so the
// result is √(2 / 1), about 1.414.
FnResult stdev_s(Xs xs) {
  if (xs.size() < 2) return Err{CellError::Div0};
  return number(std::sqrt(devsq(xs) / (count(xs) - 1)));
}

// One number is enough here and gives 0. For {2, 4} the result is √(2 / 2) = 1.
FnResult stdev_p(Xs xs) {
  if (xs.empty()) return Err{CellError::Div0};
  return number(std::sqrt(devsq(xs) / count(xs)));
}

FnResult var_s_(Xs xs) {
  if (xs.size() < 2) return Err{CellError::Div0};
  return number(devsq(xs) / (count(xs) - 1));
}

FnResult var_p(Xs xs) {
  if (xs.empty()) return Err{CellError::Div0};
  return number(devsq(xs) / count(xs));
}

FnResult min_(Xs xs) {
  if (xs.empty()) return number(0);
  return number(*std::min_element(xs.begin(), xs.end()));
}

FnResult max_(Xs xs) {
  if (xs.empty()) return number(0);
  return number(*std::max_element(xs.begin(), xs.end()));
}

// The devsq kernel gives a zero for an empty list, not NaN, so without this check the missing data
// would pass for a real result. The error is #NUM!, where the variances give #DIV/0!.
FnResult devsq_(Xs xs) {
  if (xs.empty()) return Err{CellError::Num};
  return number(devsq(xs));
}

// For {1, 2, 6} the mean is 3 and the distances are 2, 1 and 3, so the result is 6 / 3 = 2.
FnResult avedev(Xs xs) {
  if (xs.empty()) return Err{CellError::Num};
  const double m = mean(xs);
  // Adding to −0 returns any first term unchanged, even another −0, which a start from +0 would
  // turn into +0.
  double s = -0.0;
  for (double x : xs) s += std::fabs(x - m);
  return number(s / count(xs));
}

// Averages logarithms rather than taking a root of the product, which could overflow: {1e200,
// 1e200} works. {2, 8} gives exp(ln 16 / 2), which is 4 up to rounding. A number at or below 0 has
// no finite logarithm and gives #NUM!.
FnResult geomean(Xs xs) {
  if (xs.empty() || std::any_of(xs.begin(), xs.end(), [](double x) { return x <= 0; })) return Err{CellError::Num};
  double s = -0.0;
  for (double x : xs) s += std::log(x);
  return number(std::exp(s / count(xs)));
}

// For {2, 6} the reciprocals add up to 2/3 and 2 / (2/3) = 3. Refusing numbers at or below 0 rules
// out dividing by zero and reciprocals of opposite sign cancelling in the sum.
FnResult harmean(Xs xs) {
  if (xs.empty() || std::any_of(xs.begin(), xs.end(), [](double x) { return x <= 0; })) return Err{CellError::Num};
  double s = -0.0;
  for (double x : xs) s += 1 / x;
  return number(count(xs) / s);
}

// Σ(d / s)^power with the deviations from the mean.
double standardized_power_sum(Xs xs, double m, double s, int power) {
  double total = -0.0;
  for (double x : xs) {
    // s is not 0 here: kurt, skew and skew_p return #DIV/0! for a zero variance before they call.
    const double q = (x - m) / s;
    // Any power other than 3 is taken as 4.
    total += power == 3 ? q * q * q : q * q * q * q;
  }
  return total;
}

// Four numbers are the least that keep (n − 1)(n − 2)(n − 3) from being 0. For {1, 2, 3, 4} the
// variance is 5/3 and the sum of fourth powers 3.69, so the result is 3.69 · 20 / 6 − 27 / 2 =
// 12.3 − 13.5 = −1.2.
FnResult kurt(Xs xs) {
  const double n = count(xs);
  if (xs.size() < 4) return Err{CellError::Div0};
  const double s2 = devsq(xs) / (n - 1);
  if (s2 == 0) return Err{CellError::Div0};
  const double s4 = standardized_power_sum(xs, mean(xs), std::sqrt(s2), 4);
  return number(s4 * n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) - 3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3)));
}

// Three numbers are needed because the factor divides by n − 2. For {1, 2, 6} the sample variance
// is 7 and the cubes add up to about 0.972, so the result is 1.5 · 0.972, about 1.458.
FnResult skew(Xs xs) {
  const double n = count(xs);
  if (xs.size() < 3) return Err{CellError::Div0};
  const double s2 = devsq(xs) / (n - 1);
  if (s2 == 0) return Err{CellError::Div0};
  const double s3 = standardized_power_sum(xs, mean(xs), std::sqrt(s2), 3);
  return number(n / ((n - 2) * (n - 1)) * s3);
}

// Divides by n throughout, so no minimum beyond one number is needed for the formula; a single
// number still ends as #DIV/0! because its variance is 0. {1, 2, 6} gives about 0.595.
FnResult skew_p(Xs xs) {
  const double n = count(xs);
  if (xs.empty()) return Err{CellError::Div0};
  const double v = devsq(xs) / n;
  if (v == 0) return Err{CellError::Div0};
  return number(standardized_power_sum(xs, mean(xs), std::sqrt(v), 3) / n);
}

// Whether mode returns one figure or a column of all the tied ones.
enum class Modes { First, All };

// The kernel lists tied values by first occurrence, so the single mode is the one met earliest:
// {3, 1, 1, 3} gives 3, and All gives the column 3, 1. When no value occurs twice the result is
// #N/A.
template <Modes M>
FnResult mode(Args args) {
  auto xs = mode_numbers(args);
  if (!xs) return Err{xs.error()};
  auto found = modes(*xs);
  if (found.empty()) return Err{CellError::NA};
  if (M == Modes::First) return number(found.front());
  std::vector<Value> column;
  column.reserve(found.size());
  for (double x : found) column.push_back(Value::number(x));
  // Read before the move below: arguments are evaluated in no fixed order, so asking for the size
  // within that call could see an emptied vector.
  const std::size_t count = column.size();
  return util::array_val(count, 1, std::move(column));
}

// Errors in the array are reported ahead of errors in the percentage, as the arguments are read in
// that order.
FnResult trimmean(Args args) {
  auto xs = util::array_numbers(args[0].value);
  if (!xs) return Err{xs.error()};
  auto percent = util::num(args, 1);
  if (!percent) return Err{percent.error()};
  const double p = *percent;
  // Written as a negation so that NaN is refused too. Keeping p below 1 is also what guarantees
  // that the trim leaves something to average.
  if (p < 0 || !(p < 1) || xs->empty()) return Err{CellError::Num};
  sort_in_place(*xs);
  // The number dropped at each end, rounded down: 10 numbers at 0.3 give 1.5, so one goes from
  // each end and 8 remain. Twice the cut stays below the count, so the subtraction in the next
  // line cannot wrap.
  const auto cut = static_cast<std::size_t>(std::floor(p * count(*xs) * 0.5));
  return number(mean(Xs(*xs).subspan(cut, xs->size() - 2 * cut)));
}

// Takes value, mean and deviation in that order: 42, 40 and 1.5 give about 1.333.
FnResult standardize(const std::array<double, 3>& v) {
  const auto [x, m, sd] = v;
  if (sd <= 0) return Err{CellError::Num};
  return number((x - m) / sd);
}

// Never fails: an error, alone or inside an array, is simply not counted. This is why it walks the
// arguments itself instead of using a reader that stops at errors.
FnResult count_(Args args) {
  double total = 0;
  for (const Arg& a : args) {
    const Value& v = a.value;
    switch (v.kind()) {
      case Value::Kind::Number: total += 1; break;
      case Value::Kind::Array:
        for (const Value& e : v.as_array().data()) total += e.is_number() ? 1 : 0;
        break;
      case Value::Kind::Bool: total += a.by_ref ? 0 : 1; break;
      // Typed text counts when to_number can read it; text behind a reference or inside an array
      // does not count.
      case Value::Kind::Text: total += !a.by_ref && v.to_number() ? 1 : 0; break;
      default: break;
    }
  }
  return number(total);
}

// Errors count as values here, and so does empty text, which COUNTBLANK counts as well; the two
// results can therefore add up to more than the number of cells.
FnResult counta(Args args) {
  double total = 0;
  for (const Arg& a : args) {
    const Value& v = a.value;
    if (v.is_empty()) {
      // An Empty passed directly still counts as one value, while a reference to an empty cell
      // adds nothing.
      total += a.by_ref ? 0 : 1;
    } else if (v.is_array()) {
      for (const Value& e : v.as_array().data()) total += e.is_empty() ? 0 : 1;
    } else {
      total += 1;
    }
  }
  return number(total);
}

bool blank(const Value& v) { return v.is_empty() || (v.is_text() && v.as_text().empty()); }

FnResult countblank(Args args) {
  const Value& v = args[0].value;
  double total = 0;
  // A value that is not an array is tested as a single cell.
  if (v.is_array()) {
    for (const Value& e : v.as_array().data()) total += blank(e) ? 1 : 0;
  } else {
    total = blank(v) ? 1 : 0;
  }
  // The cells a whole column or row leaves out beyond the used area are all blank.
  total += static_cast<double>(args[0].unseen_empty);
  return number(total);
}

// Short names that keep the table readable: the first two give a row's category, the other two the
// reader passed to reduce.
constexpr auto S = Category::Statistical;
constexpr auto C = Category::Compatibility;
constexpr auto N = Reader::Numbers;
constexpr auto A = Reader::NumbersA;

// Each row starts with its number. The jump from 22 to 37 is filled by order_rows, which also
// holds 64, so a number must be unused there too before it is given to a new row. Old and new
// spellings, such as STDEVP and STDEV.P, share one implementation and differ in category.
constexpr NumberedRow rows[] = {
    // row name          min max       lift       cat impl                           signature, description
    {1,  {"AVERAGE",     1,  variadic, lift_none, S, reduce<N, average>,             "AVERAGE(number1, [number2], ...)", "Arithmetic mean of the numbers."}},
    {2,  {"AVERAGEA",    1,  variadic, lift_none, S, reduce<A, average>,             "AVERAGEA(value1, [value2], ...)", "Mean counting text as 0 and logical values as 1 or 0."}},
    {3,  {"MEDIAN",      1,  variadic, lift_none, S, reduce<N, median_>,             "MEDIAN(number1, [number2], ...)", "Middle value of the numbers."}},
    {4,  {"MODE",        1,  variadic, lift_none, C, finished<mode<Modes::First>>,   "MODE(number1, [number2], ...)", "Most frequently occurring number."}},
    {5,  {"MODE.SNGL",   1,  variadic, lift_none, S, finished<mode<Modes::First>>,   "MODE.SNGL(number1, [number2], ...)", "Most frequently occurring number."}},
    {6,  {"MODE.MULT",   1,  variadic, lift_none, S, finished<mode<Modes::All>>,     "MODE.MULT(number1, [number2], ...)", "Vertical array of all the most frequent numbers."}},
    {7,  {"STDEV",       1,  variadic, lift_none, C, reduce<N, stdev_s>,             "STDEV(number1, [number2], ...)", "Sample standard deviation."}},
    {8,  {"STDEV.S",     1,  variadic, lift_none, S, reduce<N, stdev_s>,             "STDEV.S(number1, [number2], ...)", "Sample standard deviation."}},
    {9,  {"STDEV.P",     1,  variadic, lift_none, S, reduce<N, stdev_p>,             "STDEV.P(number1, [number2], ...)", "Population standard deviation."}},
    {10, {"STDEVP",      1,  variadic, lift_none, C, reduce<N, stdev_p>,             "STDEVP(number1, [number2], ...)", "Population standard deviation."}},
    {11, {"STDEVA",      1,  variadic, lift_none, S, reduce<A, stdev_s>,             "STDEVA(value1, [value2], ...)", "Sample standard deviation counting text as 0 and logicals as 1/0."}},
    {12, {"STDEVPA",     1,  variadic, lift_none, S, reduce<A, stdev_p>,             "STDEVPA(value1, [value2], ...)", "Population standard deviation counting text as 0 and logicals as 1/0."}},
    {13, {"VAR",         1,  variadic, lift_none, C, reduce<N, var_s_>,              "VAR(number1, [number2], ...)", "Sample variance."}},
    {14, {"VAR.S",       1,  variadic, lift_none, S, reduce<N, var_s_>,              "VAR.S(number1, [number2], ...)", "Sample variance."}},
    {15, {"VAR.P",       1,  variadic, lift_none, S, reduce<N, var_p>,               "VAR.P(number1, [number2], ...)", "Population variance."}},
    {16, {"VARP",        1,  variadic, lift_none, C, reduce<N, var_p>,               "VARP(number1, [number2], ...)", "Population variance."}},
    {17, {"VARA",        1,  variadic, lift_none, S, reduce<A, var_s_>,              "VARA(value1, [value2], ...)", "Sample variance counting text as 0 and logicals as 1/0."}},
    {18, {"VARPA",       1,  variadic, lift_none, S, reduce<A, var_p>,               "VARPA(value1, [value2], ...)", "Population variance counting text as 0 and logicals as 1/0."}},
    {19, {"MIN",         0,  variadic, lift_none, S, reduce<N, min_>,                "MIN(number1, [number2], ...)", "Smallest number (0 when there are none)."}},
    {20, {"MINA",        1,  variadic, lift_none, S, reduce<A, min_>,                "MINA(value1, [value2], ...)", "Smallest value counting text as 0 and logicals as 1/0."}},
    {21, {"MAX",         1,  variadic, lift_none, S, reduce<N, max_>,                "MAX(number1, [number2], ...)", "Largest number (0 when there are none)."}},
    {22, {"MAXA",        1,  variadic, lift_none, S, reduce<A, max_>,                "MAXA(value1, [value2], ...)", "Largest value counting text as 0 and logicals as 1/0."}},
    {37, {"COUNT",       1,  variadic, lift_none, S, finished<count_>,               "COUNT(value1, [value2], ...)", "Counts the numbers."}},
    {38, {"COUNTA",      1,  variadic, lift_none, S, finished<counta>,               "COUNTA(value1, [value2], ...)", "Counts the non-empty values."}},
    {39, {"COUNTBLANK",  1,  1,        lift_none, S, finished<countblank>,           "COUNTBLANK(range)", "Counts empty cells and empty text in a range."}},
    {55, {"DEVSQ",       1,  variadic, lift_none, S, reduce<N, devsq_>,              "DEVSQ(number1, [number2], ...)", "Sum of squared deviations from the mean."}},
    {56, {"AVEDEV",      1,  variadic, lift_none, S, reduce<N, avedev>,              "AVEDEV(number1, [number2], ...)", "Average absolute deviation from the mean."}},
    {57, {"GEOMEAN",     1,  variadic, lift_none, S, reduce<N, geomean>,             "GEOMEAN(number1, [number2], ...)", "Geometric mean of positive numbers."}},
    {58, {"HARMEAN",     1,  variadic, lift_none, S, reduce<N, harmean>,             "HARMEAN(number1, [number2], ...)", "Harmonic mean of positive numbers."}},
    {59, {"TRIMMEAN",    2,  2,        "01",      S, finished<trimmean>,             "TRIMMEAN(array, percent)", "Mean after trimming a fraction of points from both ends."}},
    {60, {"KURT",        1,  variadic, lift_none, S, reduce<N, kurt>,                "KURT(number1, [number2], ...)", "Excess kurtosis of a sample."}},
    {61, {"SKEW",        1,  variadic, lift_none, S, reduce<N, skew>,                "SKEW(number1, [number2], ...)", "Sample skewness."}},
    {62, {"SKEW.P",      1,  variadic, lift_none, S, reduce<N, skew_p>,              "SKEW.P(number1, [number2], ...)", "Population skewness."}},
    {63, {"STANDARDIZE", 3,  3,        lift_all,  S, detail::over_nums<3, standardize>, "STANDARDIZE(x, mean, standard_dev)", "Z-score of a value."}},
};

}  // namespace

// The view stays valid for the whole run, because the table is a constant with static storage.
std::span<const NumberedRow> descriptive_rows() { return rows; }

}  // namespace quorvane::stat
