// Descriptive Statistics: per variable, a block of two columns with the summary statistics, the
// k-th largest and smallest value and the half-width of a confidence interval for the mean.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/num.h"
#include "engine/cmd/analysis/fn_host.h"
#include "engine/cmd/analysis/readers.h"
#include "engine/cmd/analysis/sorting.h"
#include "engine/cmd/analysis/tools.h"
#include "engine/typed/params.h"
#include "functions/stat_kernels.h"

namespace quorvane::cmd::analysis {
namespace {

// Builds a two-column block of labels and statistics for each variable of the input range. The
// options are settled once and apply to every block. Each variable's numbers are also ranked once,
// and the median, mode, extremes and k-th values all read from that ranking. Lines are appended
// one after another, so sections that are switched off leave no gap.
struct SummaryOptions {
  bool summary = true;
  std::optional<double> confidence;  // percent, strictly between 0 and 100
  std::optional<std::uint64_t> largest;
  std::optional<std::uint64_t> smallest;
};

std::optional<std::uint64_t> kth(const Params& p, std::string_view key) {
  const auto k = num(p, key);
  // A missing value, NaN or anything below 1 counts as not asked for, rather than as an error.
  // When set, k is therefore at least 1, which the k - 1 index in fill_block needs.
  if (!k || !(*k >= 1)) return std::nullopt;
  return saturating_cast<std::uint64_t>(*k);
}

Result<SummaryOptions, EngineError> read_options(const Params& p) {
  SummaryOptions o;
  // Written at all, even as a value that is no flag, `summary` decides.
  if (p.written("summary")) o.summary = flag(p, "summary");
  auto level = confidence_percent(p);
  if (!level) return Err{std::move(level).error()};
  o.confidence = *level;
  o.largest = kth(p, "kthLargest");
  o.smallest = kth(p, "kthSmallest");
  // Ignored k values count as absent here: summary off with kthLargest 0 and nothing else is
  // refused.
  if (!o.summary && !o.confidence && !o.largest && !o.smallest)
    return Err{p.bad("choose at least one of summary, confidence, kthLargest or kthSmallest")};
  return o;
}

// The first value met in input order among those that occur most often; none when no value
// occurs twice. `ranked` holds the numbers in the total order of floats, each with its position.
std::optional<double> mode_of(std::span<const Ranked> ranked) {
  // Starting at 1 means a value must occur at least twice to become the mode.
  std::size_t best = 1, first = 0;
  std::optional<double> out;
  for (std::size_t i = 0; i < ranked.size();) {
    std::size_t j = i + 1;
    while (j < ranked.size() && same_bits(ranked[j].x, ranked[i].x)) ++j;
    // Within a run the positions ascend, so its first entry is where the value first occurs.
    const std::size_t count = j - i;
    // Ties go to the value seen first in the input. For 3, 1, 3, 1 the run of 1s is met first
    // (position 1), then the equally long run of 3s replaces it because it starts at position 0.
    if (count > best || (count == best && out && ranked[i].at < first)) {
      best = count;
      first = ranked[i].at;
      out = ranked[i].x;
    }
    i = j;
  }
  return out;
}

void fill_block(Grid& g, std::uint32_t col, const Var& var, std::span<const double> xs, const SummaryOptions& o) {
  const std::size_t n = xs.size();
  const double dn = static_cast<double>(n);
  std::vector<Ranked> ranked = ranked_order(xs);

  const double sum = stat::sum(xs);
  const double m = stat::mean(xs);                  // NaN for none
  const double var_ = number_of(stat::var_s(xs));  // NaN below two
  const double sd = std::sqrt(var_);

  g.txt(0, col, var.label);
  // Row 0 holds the variable's label and row 1 stays blank.
  std::uint32_t row = 2;
  auto line = [&](std::string_view label, Value v) {
    g.txt(row, col, label);
    g.put(row, col + 1, std::move(v));
    ++row;
  };
  const Value div0 = Value::error(CellError::Div0);
  const Value num_error = Value::error(CellError::Num);
  auto sorted = [&](std::size_t i) { return ranked[i].x; };

  if (o.summary) {
    line("Mean", n > 0 ? number_or(m, CellError::Div0) : div0);
    line("Standard Error", n >= 2 ? number_or(sd / std::sqrt(dn), CellError::Div0) : div0);
    // For five numbers this is sorted(2); for four it is the average of sorted(1) and sorted(2).
    line("Median", n == 0 ? num_error : number_value(n % 2 ? sorted(n / 2) : (sorted(n / 2 - 1) + sorted(n / 2)) * 0.5));
    const auto mode = mode_of(ranked);
    line("Mode", mode ? number_value(*mode) : Value::error(CellError::NA));
    line("Standard Deviation", n >= 2 ? number_or(sd, CellError::Div0) : div0);
    line("Sample Variance", n >= 2 ? number_or(var_, CellError::Div0) : div0);
    double z3 = 0, z4 = 0;
    // Equal numbers have zero deviation, so dividing by sd would fail; the two tests below show
    // #DIV/0! for the same case.
    if (n >= 3 && var_ != 0) {
      for (double x : xs) {
        const double z = (x - m) / sd;
        z3 += z * z * z;
        z4 += z * z * z * z;
      }
    }
    // Kurtosis needs four numbers because n - 3 is a divisor; skewness divides only by n - 1 and n
    // - 2 and needs three.
    if (n < 4 || var_ == 0) {
      line("Kurtosis", div0);
    } else {
      // Sample excess kurtosis. For 1, 2, 3, 4 the fourth powers sum to 3.69, so 20 / 6 * 3.69 -
      // 27 / 2 = -1.2.
      const double k = dn * (dn + 1) / ((dn - 1) * (dn - 2) * (dn - 3)) * z4 - 3 * (dn - 1) * (dn - 1) / ((dn - 2) * (dn - 3));
      line("Kurtosis", number_value(k));
    }
    if (n < 3 || var_ == 0) line("Skewness", div0);
    else line("Skewness", number_value(dn / ((dn - 1) * (dn - 2)) * z3));
    // With no numbers, range, minimum and maximum are reported as 0, unlike the mean and median,
    // which show errors.
    line("Range", n == 0 ? Value::number(0) : number_value(sorted(n - 1) - sorted(0)));
    line("Minimum", n == 0 ? Value::number(0) : number_value(sorted(0)));
    line("Maximum", n == 0 ? Value::number(0) : number_value(sorted(n - 1)));
    line("Sum", number_value(sum));
    line("Count", Value::number(dn));
  }
  if (o.largest) {
    const std::uint64_t k = *o.largest;
    // The k <= n test comes before the unsigned subtraction, which would otherwise wrap. With n =
    // 5 and k = 2 it reads sorted(3), the second largest.
    line("Largest(" + std::to_string(k) + ")", k <= n ? number_value(sorted(n - k)) : num_error);
  }
  if (o.smallest) {
    const std::uint64_t k = *o.smallest;
    line("Smallest(" + std::to_string(k) + ")", k <= n ? number_value(sorted(k - 1)) : num_error);
  }
  if (o.confidence) {
    char label[48];
    std::snprintf(label, sizeof label, "Confidence Level(%s%%)", fixed_text(*o.confidence, 1).c_str());
    Value v = div0;
    if (n >= 2) {
      // The level becomes a two-tailed probability: 95 percent gives 0.05, with n - 1 degrees of
      // freedom. Times the standard error, the result is the half-width of the interval around the
      // mean.
      const double t = number_of(callf(Fn::TInv2T, {1 - *o.confidence / 100, dn - 1}));
      v = number_or(t * sd / std::sqrt(dn), CellError::Div0);
    }
    line(label, std::move(v));
  }
}

}  // namespace

Result<Grid, EngineError> descriptive(const Session& s, const Params& p) {
  auto range = input_range(s, p, "range");
  if (!range) return Err{std::move(range).error()};
  auto vars = variables(s, range->first, range->second, by_rows(p), flag(p, "labels"), column_label);
  if (!vars) return Err{std::move(vars).error()};
  // Read after the data, so a bad range is reported before a bad option.
  auto options = read_options(p);
  if (!options) return Err{std::move(options).error()};
  Grid g;
  for (std::size_t i = 0; i < vars->size(); ++i) {
    auto xs = numbers((*vars)[i].values, true);
    if (!xs) return Err{std::move(xs).error()};
    // Each variable owns columns 2i and 2i + 1, so blocks stand side by side without overlapping.
    fill_block(g, static_cast<std::uint32_t>(2 * i), (*vars)[i], *xs, *options);
  }
  return g;
}

}  // namespace quorvane::cmd::analysis
