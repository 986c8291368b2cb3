// Exponential-smoothing forecasts: options, timeline detection, series preparation and the
// additive error/trend/season model behind FORECAST.ETS and its three companions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/date.h"
#include "core/result.h"
#include "core/value.h"
#include "functions/fn_spec.h"
#include "functions/util.h"

namespace quorvane::ets {

// The 4 rows, in registry order.
std::span<const FnSpec> specs();

// ---- options (ets_timeline.cpp) ----
enum class SeasonMode : std::uint8_t { Auto, Off, Fixed };
struct Seasonality {
  SeasonMode mode = SeasonMode::Auto;
  int length = 0;  // Fixed only: 2 to 8,760
};
// How several points on one step combine, in the order of the option's codes.
enum class Aggregation : std::uint8_t { Average, Count, CountA, Max, Median, Min, Sum };
struct EtsOptions {
  Seasonality seasonality;
  bool data_completion = true;
  Aggregation aggregation = Aggregation::Average;
};
// Reads the options at the given positions (seasonality only when `has_seasonality`).
Result<EtsOptions, CellError> options(Args args, bool has_seasonality, std::size_t seasonality_pos,
                                      std::size_t completion_pos, std::size_t aggregation_pos);

// ---- timelines ----
enum class AxisKind : std::uint8_t { MonthEnd, SameDay, Numeric };
// A regular grid of x values: a constant numeric step, or a whole number of months.
struct Axis {
  AxisKind kind = AxisKind::Numeric;
  std::int32_t anchor_day = 0;  // month kinds: day of month of the first point
  double start = 0;             // Numeric: the first x
  std::int64_t start_month = 0; // month kinds: year × 12 + month - 1 of the first point
  double step = 1;              // Numeric: the step
  std::int64_t step_months = 1; // month kinds: months per step
  DateSystem date_system = DateSystem::D1900;
};
// The fractional step index of x on the axis, or none when x is no date of a month axis.
std::optional<double> position(const Axis& axis, double x);
// The axis of sorted distinct x values, or #NUM!.
Result<Axis, CellError> detect_axis(std::span<const double> xs, DateSystem ds);

struct Timeline {
  Axis axis;
  std::int64_t last = 0;  // step index of the last point
  // The regular timeline of x values (any order, repeats allowed), or none.
  static std::optional<Timeline> detect(std::span<const double> xs, DateSystem ds);
  // The x value k steps after the last point, or none.
  std::optional<double> after_last(std::uint32_t k) const;
};

// ---- series ----
struct PreparedSeries {
  std::vector<double> values;  // one per step, at least 2
  Axis axis;
  double step = 0;  // reported step size: numeric step, or average days per step
  int season = 0;   // 0: no seasonal component
};
Result<PreparedSeries, CellError> prepare(Args args, Ctx& ctx, std::size_t values_pos, std::size_t timeline_pos,
                                          const EtsOptions& opts);
// The combined value of one step's present values; none leaves the step missing.
std::optional<double> aggregate(Aggregation agg, std::span<const double> values);
// Missing steps filled: flat before the first and after the last known value, straight lines
// between.
std::vector<double> interpolate(std::span<const std::optional<double>> slots);

// ---- model (ets_model.cpp) ----
// The season length of a series, 0 when there is none.
int detect_season(std::span<const double> y);

struct Fit {
  std::vector<double> seasonal;
  double level = 0;
  double trend = 0;
  double sse = 0;
  std::vector<double> residuals;
  // The one-step forecast of each value of the series (the value less its residual).
  std::vector<double> fitted;
  double alpha = 0;
  double beta = 0;
  double gamma = 0;
  int season = 0;
  std::size_t n = 0;
  // Forecast j whole steps after the last value.
  double forecast(double j) const;
};
Fit fit(std::span<const double> y, int season);

}  // namespace quorvane::ets
