// Anova: Single Factor: whether the means of two or more groups (the variables of the input
// range) differ, as a summary of the groups and the one-way analysis-of-variance table.
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/cmd/analysis/fn_host.h"
#include "engine/cmd/analysis/readers.h"
#include "engine/cmd/analysis/tools.h"
#include "engine/typed/params.h"
#include "functions/stat_kernels.h"

namespace quorvane::cmd::analysis {

// Runs a one-way analysis of variance and lays it out as a grid of fixed values. Input is read and
// checked first, so bad parameters or empty groups end in an error before any arithmetic. The
// numbers are then split into variation between group means and variation within groups, whose
// ratio is F. The last part writes a summary row per group and, below it, the variance table, with
// #DIV/0! where a figure cannot be formed.
Result<Grid, EngineError> anova_single(const Session& s, const Params& p) {
  double alpha = 0.05;
  if (const auto a = num(p, "alpha")) {
    // Written as a negation so that NaN is refused along with 0, 1 and everything outside them.
    if (!(*a > 0 && *a < 1)) return Err{p.bad("alpha must be between 0 and 1")};
    alpha = *a;
  }
  auto range = input_range(s, p, "range");
  if (!range) return Err{std::move(range).error()};
  auto vars = variables(s, range->first, range->second, by_rows(p), flag(p, "labels"), spaced_column_label);
  if (!vars) return Err{std::move(vars).error()};
  std::vector<std::vector<double>> groups;
  groups.reserve(vars->size());
  for (const Var& v : *vars) {
    auto xs = numbers(v.values, true);
    if (!xs) return Err{std::move(xs).error()};
    groups.push_back(std::move(*xs));
  }
  bool every_group_has_numbers = true;
  for (const auto& g : groups) every_group_has_numbers = every_group_has_numbers && !g.empty();
  // The arithmetic relies on this: two groups make df_b at least 1, and a number in each makes
  // every mean defined and df_w never negative.
  if (groups.size() < 2 || !every_group_has_numbers)
    return Err{EngineError::message("Anova needs at least two groups, each with at least one number.")};

  const std::size_t count = groups.size();
  double total = 0, big_n = 0;
  for (const auto& g : groups)
    for (double x : g) {
      total += x;
      ++big_n;
    }
  // The mean of all numbers, not of the group means, so larger groups weigh more. Groups {1, 3}
  // and {5} give 3, then ssb = 2*1 + 1*4 = 6 and ssw = 1 + 1 = 2.
  const double grand = total / big_n;
  double ssb = 0, ssw = 0;
  std::vector<double> means(count);
  for (std::size_t i = 0; i < count; ++i) {
    means[i] = stat::mean(groups[i]);
    const double n = static_cast<double>(groups[i].size());
    ssb += n * (means[i] - grand) * (means[i] - grand);
    for (double x : groups[i]) ssw += (x - means[i]) * (x - means[i]);
  }
  const double df_b = static_cast<double>(count) - 1, df_w = big_n - static_cast<double>(count);
  const double msb = ssb / df_b;
  std::optional<double> msw;
  // With one number in every group df_w is 0 and there is no within-group variance; msw stays
  // empty and F becomes NaN. In the example above df_w is 1, msw 2 and F = 6 / 2 = 3.
  if (std::isfinite(ssw) && df_w != 0) msw = ssw / df_w;
  const double f = msw ? msb / *msw : std::numeric_limits<double>::quiet_NaN();

  Grid g;
  g.txt(0, 0, "Anova: Single Factor");
  g.txt(2, 0, "SUMMARY");
  const std::string_view summary_heads[] = {"Groups", "Count", "Sum", "Average", "Variance"};
  g.labels(3, 0, summary_heads);
  for (std::size_t i = 0; i < count; ++i) {
    const auto row = static_cast<std::uint32_t>(4 + i);
    double sum = 0;
    for (double x : groups[i]) sum += x;
    g.txt(row, 0, (*vars)[i].label);
    g.num(row, 1, static_cast<double>(groups[i].size()));
    g.num(row, 2, sum);
    g.num(row, 3, means[i]);
    // A group with a single number has no sample variance and shows #DIV/0!.
    g.put(row, 4, number_or(number_of(stat::var_s(groups[i])), CellError::Div0));
  }
  // Rows below are counted from the number of groups: two groups fill rows 4 and 5, two rows stay
  // blank, and the table's title lands on row 8.
  const auto base = static_cast<std::uint32_t>(count);
  g.txt(base + 6, 0, "ANOVA");
  const std::string_view table_heads[] = {"Source of Variation", "SS", "df", "MS", "F", "P-value", "F crit"};
  g.labels(base + 7, 0, table_heads);
  const Value div0 = Value::error(CellError::Div0);
  g.txt(base + 8, 0, "Between Groups");
  g.num(base + 8, 1, ssb);
  g.num(base + 8, 2, df_b);
  g.num(base + 8, 3, msb);
  g.put(base + 8, 4, number_or(f, CellError::Div0));
  // The functions are not asked what cannot be answered: no degrees of freedom within, or no F.
  g.put(base + 8, 5, df_w <= 0 || !std::isfinite(f) ? div0 : callf(Fn::FDistRT, {f, df_b, df_w}));
  // The critical value depends on alpha and the degrees of freedom alone, so it can appear even
  // where F cannot.
  g.put(base + 8, 6, df_w <= 0 ? div0 : callf(Fn::FInvRT, {alpha, df_b, df_w}));
  g.txt(base + 9, 0, "Within Groups");
  g.num(base + 9, 1, ssw);
  g.num(base + 9, 2, df_w);
  g.put(base + 9, 3, msw ? number_value(*msw) : div0);
  g.txt(base + 11, 0, "Total");
  g.num(base + 11, 1, ssb + ssw);
  // Equals df_b + df_w, just as the sum of squares above is the total of the two parts.
  g.num(base + 11, 2, big_n - 1);
  return g;
}

}  // namespace quorvane::cmd::analysis
