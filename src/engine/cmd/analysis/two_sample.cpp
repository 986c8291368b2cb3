// The two-sample tools: the paired, equal-variance and unequal-variance t-tests and the F-test
// for variances, each a column of labels beside the two samples.
#include <cmath>
#include <string>

#include "engine/cmd/analysis/fn_host.h"
#include "engine/cmd/analysis/readers.h"
#include "engine/cmd/analysis/tools.h"
#include "engine/typed/params.h"
#include "functions/stat_kernels.h"

namespace quorvane::cmd::analysis {
namespace {

// Each report is built by reading alpha, then the samples, deriving the statistic and writing the
// grid row by row. The three t-tests share one routine that branches on this enum, and the F-test
// has its own; both write the same head in rows 0 to 5. The rows below belong to each branch,
// which tells the shared t block where to start. Bad input ends the call with an error, while a
// statistic that is not finite puts #DIV/0! in its probability cells.
enum class Test : std::uint8_t { Paired, Equal, Unequal };

Value div0_value() { return Value::error(CellError::Div0); }

// A missing alpha gives 0.05. The range test is negated as a whole so that NaN, which fails both
// comparisons, is refused along with 0 and 1.
Result<double, EngineError> read_alpha(const Params& p) {
  const auto alpha = num(p, "alpha");
  if (!alpha) return 0.05;
  if (!(*alpha > 0 && *alpha < 1)) return Err{p.bad("alpha must be between 0 and 1")};
  return *alpha;
}

// The shared head: title, the samples' names, means, variances and counts.
void head_rows(Grid& g, std::string_view title, const TwoSamples& t) {
  g.txt(0, 0, title);
  g.txt(2, 1, t.first.label);
  g.txt(2, 2, t.second.label);
  pair_row(g, 3, "Mean", number_value(stat::mean(t.x1)), number_value(stat::mean(t.x2)));
  pair_row(g, 4, "Variance", number_value(number_of(stat::var_s(t.x1))),
           number_value(number_of(stat::var_s(t.x2))));
  pair_row(g, 5, "Observations", number_value(static_cast<double>(t.x1.size())),
           number_value(static_cast<double>(t.x2.size())));
}

// The five rows below "df": the statistic, the probabilities of |t| and the critical values.
void t_rows(Grid& g, std::uint32_t row, double t, double df, double alpha) {
  // A zero spread leaves t infinite or NaN, and both probabilities then become #DIV/0!. The
  // critical values depend only on alpha and df, so they are still asked for.
  const bool finite = std::isfinite(t);
  pair_row(g, row, "t Stat", number_or(t, CellError::Div0), Value());
  pair_row(g, row + 1, "P(T<=t) one-tail", finite ? callf(Fn::TDistRT, {std::abs(t), df}) : div0_value(), Value());
  // TInv works from the left tail, so an alpha of 0.05 asks for the 0.95 point; TInv2T below takes
  // alpha whole.
  pair_row(g, row + 2, "t Critical one-tail", callf(Fn::TInv, {1 - alpha, df}), Value());
  pair_row(g, row + 3, "P(T<=t) two-tail", finite ? callf(Fn::TDist2T, {std::abs(t), df}) : div0_value(), Value());
  pair_row(g, row + 4, "t Critical two-tail", callf(Fn::TInv2T, {alpha, df}), Value());
}

Result<Grid, EngineError> t_test(const Session& s, const Params& p, Test kind) {
  auto alpha = read_alpha(p);
  if (!alpha) return Err{std::move(alpha).error()};
  auto d0 = num(p, "hypothesizedDifference");
  const double diff = d0.value_or(0);
  // Pairs need every cell; the independent samples pass over empty ones.
  auto samples = two_samples(s, p, kind != Test::Paired);
  if (!samples) return Err{std::move(samples).error()};
  const TwoSamples& t = *samples;
  const double n1 = static_cast<double>(t.x1.size()), n2 = static_cast<double>(t.x2.size());
  const double m1 = stat::mean(t.x1), m2 = stat::mean(t.x2);
  const double v1 = number_of(stat::var_s(t.x1)), v2 = number_of(stat::var_s(t.x2));

  Grid g;
  switch (kind) {
    case Test::Paired: {
      // The loop below indexes both samples by the first one's length, so a shorter second sample
      // would be read past its end without this check.
      if (t.x1.size() != t.x2.size())
        return Err{EngineError::message("Input ranges must have the same number of values.")};
      std::vector<double> d(t.x1.size());
      for (std::size_t i = 0; i < d.size(); ++i) d[i] = t.x1[i] - t.x2[i];
      const double md = stat::mean(d), vd = number_of(stat::var_s(d));
      // For 3, 5, 7 against 1, 4, 4 the differences are 2, 1, 3 with mean 2 and variance 1; a diff
      // of 0 gives t of about 3.46 on 2 degrees of freedom.
      const double stat = (md - diff) / (std::sqrt(vd) / std::sqrt(n1));
      const double df = n1 - 1;
      head_rows(g, "t-Test: Paired Two Sample for Means", t);
      pair_row(g, 6, "Pearson Correlation", correlation(t.x1, t.x2), Value());
      pair_row(g, 7, "Hypothesized Mean Difference", number_value(diff), Value());
      pair_row(g, 8, "df", number_or(df, CellError::Div0), Value());
      t_rows(g, 9, stat, df, *alpha);
      break;
    }
    case Test::Equal: {
      // Each variance weighs by its own degrees of freedom: 4 from 3 values and 1 from 5 pool to
      // (2 * 4 + 4 * 1) / 6 = 2.
      const double vp = ((n1 - 1) * v1 + (n2 - 1) * v2) / (n1 + n2 - 2);
      const double df = n1 + n2 - 2;
      const double stat = (m1 - m2 - diff) / std::sqrt(vp * (1 / n1 + 1 / n2));
      head_rows(g, "t-Test: Two-Sample Assuming Equal Variances", t);
      pair_row(g, 6, "Pooled Variance", number_value(vp), Value());
      pair_row(g, 7, "Hypothesized Mean Difference", number_value(diff), Value());
      pair_row(g, 8, "df", number_or(df, CellError::Div0), Value());
      t_rows(g, 9, stat, df, *alpha);
      break;
    }
    case Test::Unequal: {
      // With a = 2 from 4 values and b = 1 from 3, df below is 9 / (4/3 + 1/2), about 4.91, which
      // rounds to 5.
      const double a = v1 / n1, b = v2 / n2;
      // Welch's degrees of freedom, rounded half away from zero; the whole number is shown and
      // used in every call.
      const double df = std::round((a + b) * (a + b) / (a * a / (n1 - 1) + b * b / (n2 - 1)));
      const double stat = (m1 - m2 - diff) / std::sqrt(a + b);
      head_rows(g, "t-Test: Two-Sample Assuming Unequal Variances", t);
      pair_row(g, 6, "Hypothesized Mean Difference", number_value(diff), Value());
      pair_row(g, 7, "df", number_or(df, CellError::Div0), Value());
      t_rows(g, 8, stat, df, *alpha);
      break;
    }
  }
  return g;
}

}  // namespace

Result<Grid, EngineError> t_test_paired(const Session& s, const Params& p) { return t_test(s, p, Test::Paired); }
Result<Grid, EngineError> t_test_equal(const Session& s, const Params& p) { return t_test(s, p, Test::Equal); }
Result<Grid, EngineError> t_test_unequal(const Session& s, const Params& p) { return t_test(s, p, Test::Unequal); }

Result<Grid, EngineError> f_test(const Session& s, const Params& p) {
  auto alpha = read_alpha(p);
  if (!alpha) return Err{std::move(alpha).error()};
  auto samples = two_samples(s, p, true);
  if (!samples) return Err{std::move(samples).error()};
  const TwoSamples& t = *samples;
  // The first sample is the numerator, so df1 must come before df2 in every call below.
  const double f = number_of(stat::var_s(t.x1)) / number_of(stat::var_s(t.x2));
  const double df1 = static_cast<double>(t.x1.size()) - 1, df2 = static_cast<double>(t.x2.size()) - 1;
  Grid g;
  head_rows(g, "F-Test Two-Sample for Variances", t);
  pair_row(g, 6, "df", number_value(df1), number_value(df2));
  pair_row(g, 7, "F", number_or(f, CellError::Div0), Value());
  // Both stay #DIV/0! when f is infinite or NaN, as when the second variance is zero.
  Value prob = div0_value(), critical = div0_value();
  if (std::isfinite(f) && f < 1) {
    // A ratio below one is judged in the left tail.
    const Value args[] = {Value::number(f), Value::number(df1), Value::number(df2), Value::boolean(true)};
    prob = call(Fn::FDist, args);
    critical = callf(Fn::FInv, {*alpha, df1, df2});
  } else if (std::isfinite(f)) {
    // Variances 8 and 2 give f = 4, judged here in the right tail; 2 and 8 give 0.25 and take the
    // branch above. Exactly 1 lands here.
    prob = callf(Fn::FDistRT, {f, df1, df2});
    critical = callf(Fn::FInvRT, {*alpha, df1, df2});
  }
  pair_row(g, 8, "P(F<=f) one-tail", std::move(prob), Value());
  pair_row(g, 9, "F Critical one-tail", std::move(critical), Value());
  return g;
}

}  // namespace quorvane::cmd::analysis
