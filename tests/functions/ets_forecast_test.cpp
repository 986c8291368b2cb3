// FORECAST.ETS and its companions: season detection, the fitted model and the statistics.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "fn_test_support.h"
#include "functions/ets_shared.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace testing_fn;

Arg nums(const std::vector<double>& xs) {
  std::vector<Value> vs;
  for (double x : xs) vs.push_back(num(x));
  const std::size_t count = vs.size();
  return range(count, 1, std::move(vs));
}

std::vector<double> upto(int n, double from = 1) {
  std::vector<double> xs;
  for (int i = 0; i < n; ++i) xs.push_back(from + i);
  return xs;
}

double number_of(std::string_view name, std::vector<Arg> args) {
  const Value v = eval(name, std::move(args));
  EXPECT_EQ(v.kind(), Value::Kind::Number) << show(v);
  return v.kind() == Value::Kind::Number ? v.as_number() : std::nan("");
}

// A period-12 pattern on a gentle trend.
std::vector<double> seasonal_series(int n) {
  std::vector<double> ys;
  for (int i = 0; i < n; ++i) ys.push_back(50 + 0.5 * i + 10 * std::sin(2 * std::numbers::pi * i / 12));
  return ys;
}

TEST(EtsForecast, StraightLine) {
  const Arg ys = nums(upto(10));
  const Arg xs = nums(upto(10));
  EXPECT_EQ(run("FORECAST.ETS.SEASONALITY", {ys, xs}), "0");
  EXPECT_NEAR(number_of("FORECAST.ETS", {n(11), ys, xs}), 11, 1e-12);
  EXPECT_NEAR(number_of("FORECAST.ETS", {n(10), ys, xs}), 10, 1e-12);
  EXPECT_NEAR(number_of("FORECAST.ETS", {n(12.5), ys, xs}), 12.5, 1e-12);
  EXPECT_NEAR(number_of("FORECAST.ETS.CONFINT", {n(11), ys, xs}), 0, 1e-12);
  EXPECT_EQ(run("FORECAST.ETS.STAT", {ys, xs, n(1)}), "0.05");
  EXPECT_EQ(run("FORECAST.ETS.STAT", {ys, xs, n(2)}), "0.05");
  EXPECT_EQ(run("FORECAST.ETS.STAT", {ys, xs, n(3)}), "0");
  EXPECT_EQ(run("FORECAST.ETS.STAT", {ys, xs, n(8)}), "1");
  // A target inside the series, or before it, reads the model's one-step forecasts: on an
  // exact line they are the line itself. The interval is only given ahead of the last value.
  // A target date of zero or below is refused, before the series is read.
  EXPECT_NEAR(number_of("FORECAST.ETS", {n(9.5), ys, xs}), 9.5, 1e-12);
  EXPECT_NEAR(number_of("FORECAST.ETS", {n(0.5), ys, xs}), 0.5, 1e-12);
  for (double target : {0.0, -2.0, -1e-300})
    EXPECT_EQ(run("FORECAST.ETS", {n(target), ys, xs}), "#NUM!") << target;
  EXPECT_EQ(run("FORECAST.ETS", {n(0), nums({1, 2, 3}), t("x")}), "#NUM!");
  EXPECT_EQ(run("FORECAST.ETS.CONFINT", {n(9.5), ys, xs}), "#NUM!");
  EXPECT_EQ(run("FORECAST.ETS", {t("x"), ys, xs}), "#VALUE!");
}

TEST(EtsForecast, TargetBeforeTheSeries) {
  // Duplicate points averaged, one step filled in: the series 1,2,3,2,1,2,3,2,1 repeats every
  // four steps and the model fits it without error. A target 0.3 steps before the first point
  // runs along the first two one-step forecasts; the step is counted back from the last value,
  // whose rounding the saved value carries.
  const Arg ys = nums({3, 3, 1, 2, 3, 2, 1, 3, 2, 1});
  const Arg xs = nums({3, 7, 5, 6, 7, 8, 1, 3, 4, 9});
  EXPECT_EQ(run("FORECAST.ETS", {n(0.7), ys, xs, n(4), n(1)}), "0.6999999999999993");
  EXPECT_EQ(run("FORECAST.ETS", {n(3), ys, xs, n(4), n(1)}), "3");
  EXPECT_EQ(run("FORECAST.ETS", {n(3.5), ys, xs, n(4), n(1)}), "2.5");
}

TEST(EtsForecast, SeasonDetection) {
  const auto ys = seasonal_series(48);
  EXPECT_EQ(ets::detect_season(ys), 12);
  EXPECT_EQ(run("FORECAST.ETS.SEASONALITY", {nums(ys), nums(upto(48))}), "12");
  // In 20 values a period of 12 lies beyond the lags examined.
  EXPECT_NE(ets::detect_season(seasonal_series(20)), 12);
  EXPECT_EQ(ets::detect_season(std::vector<double>{1, 5, 2}), 0);
  EXPECT_EQ(ets::detect_season(std::vector<double>{4, 4, 4, 4, 4, 4}), 0);
  // Explicit seasons on a short series use the detrended phase means.
  const ets::Fit f = ets::fit(std::vector<double>{1, 3, 2}, 2);
  EXPECT_EQ(f.season, 2);
  ASSERT_EQ(f.seasonal.size(), 2u);
  EXPECT_TRUE(std::isfinite(f.sse));
}

TEST(EtsForecast, SeasonalForecastFollowsThePattern) {
  const auto ys = seasonal_series(48);
  const Arg y = nums(ys);
  const Arg x = nums(upto(48));
  // The next cycle continues the pattern and the trend closely.
  for (int k : {49, 52, 55}) {
    SCOPED_TRACE(k);
    const double want = 50 + 0.5 * (k - 1) + 10 * std::sin(2 * std::numbers::pi * (k - 1) / 12);
    EXPECT_NEAR(number_of("FORECAST.ETS", {n(k), y, x}), want, 0.5);
  }
  // Between whole steps the forecast is the straight line between them.
  const double f50 = number_of("FORECAST.ETS", {n(50), y, x});
  const double f51 = number_of("FORECAST.ETS", {n(51), y, x});
  EXPECT_NEAR(number_of("FORECAST.ETS", {n(50.5), y, x}), (f50 + f51) / 2, 1e-9);
  // Seasonality off removes the seasonal component: gamma is 0.
  EXPECT_EQ(run("FORECAST.ETS.STAT", {y, x, n(3), n(0)}), "0");
  const double g = number_of("FORECAST.ETS.STAT", {y, x, n(3)});
  EXPECT_GE(g, 0);
  EXPECT_LE(g, 1);
  // One step ahead the interval is z·√(sse/n); further ahead it only widens.
  const double c1 = number_of("FORECAST.ETS.CONFINT", {n(49), y, x});
  const double c5 = number_of("FORECAST.ETS.CONFINT", {n(53), y, x});
  EXPECT_GT(c1, 0);
  EXPECT_GE(c5, c1);
  const double rmse = number_of("FORECAST.ETS.STAT", {y, x, n(7)});
  EXPECT_NEAR(c1, 1.959963984540054 * rmse, 1e-9);
}

TEST(EtsForecast, StatisticsAndFailures) {
  const Arg ys = nums({3, 6, 4, 9, 5, 4, 8, 7});
  const Arg xs = nums(upto(8));
  const double mae = number_of("FORECAST.ETS.STAT", {ys, xs, n(6)});
  const double rmse = number_of("FORECAST.ETS.STAT", {ys, xs, n(7)});
  EXPECT_GT(mae, 0);
  EXPECT_GE(rmse, mae);
  EXPECT_NEAR(number_of("FORECAST.ETS.STAT", {ys, xs, n(4)}), mae / (20.0 / 7), 1e-12);
  EXPECT_EQ(number_of("FORECAST.ETS.STAT", {ys, xs, n(7.9)}), rmse);
  const double smape = number_of("FORECAST.ETS.STAT", {ys, xs, n(5)});
  EXPECT_GT(smape, 0);
  EXPECT_LT(smape, 2);
  check_cases({
      {"FORECAST.ETS.STAT", {nums({2, 2, 2, 2}), nums(upto(4)), n(4)}, "#DIV/0!"},
      {"FORECAST.ETS.STAT", {ys, xs, n(0)}, "#NUM!"},
      {"FORECAST.ETS.STAT", {ys, xs, n(9)}, "#NUM!"},
      {"FORECAST.ETS.STAT", {ys, xs, e(CellError::NA), n(99)}, "#N/A"},
      {"FORECAST.ETS.STAT", {ys, xs, n(1), n(8761)}, "#NUM!"},
      {"FORECAST.ETS.CONFINT", {n(9), ys, xs, n(1)}, "#NUM!"},
      {"FORECAST.ETS.CONFINT", {n(9), ys, xs, n(0)}, "#NUM!"},
      {"FORECAST.ETS", {n(9), ys, xs, n(1), n(2)}, "#NUM!"},
      {"FORECAST.ETS", {n(9), ys, nums({1, 2, 4, 8, 16, 32, 64, 128})}, "#NUM!"},
      {"FORECAST.ETS", {n(9), ys, nums(upto(7))}, "#N/A"},
      {"FORECAST.ETS.SEASONALITY", {ys, xs, n(2)}, "#NUM!"},
  });
  // An array of targets runs once per element.
  const Value many = eval("FORECAST.ETS", {row({9, 10}), ys, xs});
  ASSERT_EQ(many.kind(), Value::Kind::Array);
  EXPECT_EQ(many.as_array().cols(), 2u);
}

TEST(EtsForecast, StepSizes) {
  // Daily dates: one day per step.
  EXPECT_EQ(run("FORECAST.ETS.STAT", {nums({1, 2, 3, 4}), nums({44941, 44942, 44943, 44944}), n(8)}), "1");
  // Month ends of one year: 334 days over 11 steps.
  const Arg ends = nums({44957, 44985, 45016, 45046, 45077, 45107, 45138, 45169, 45199, 45230, 45260, 45291});
  const Arg vals = nums(upto(12, 10));
  EXPECT_NEAR(number_of("FORECAST.ETS.STAT", {vals, ends, n(8)}), 334.0 / 11, 1e-12);
  // The month after the last one is the next step: 31 January 2024.
  EXPECT_NEAR(number_of("FORECAST.ETS", {n(45322), vals, ends}), 22, 1e-9);
}

}  // namespace
}  // namespace quorvane
