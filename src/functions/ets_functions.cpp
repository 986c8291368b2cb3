// FORECAST.ETS, FORECAST.ETS.CONFINT, FORECAST.ETS.SEASONALITY and FORECAST.ETS.STAT.
#include <algorithm>
#include <cmath>

#include "functions/ets_shared.h"
#include "functions/special_functions.h"

namespace quorvane::ets {
namespace {

struct Horizon {
  PreparedSeries series;
  double h = 0;  // steps after the last value, negative for a target inside the series
};

// The prepared series and the target's distance past its last value; a target before the last
// value is refused unless `past` allows it.
Result<Horizon, CellError> horizon(Args args, Ctx& ctx, double target, const EtsOptions& opts, bool past) {
  auto series = prepare(args, ctx, 1, 2, opts);
  if (!series) return Err{series.error()};
  auto p = position(series->axis, target);
  if (!p) return Err{CellError::Num};
  const double h = *p - static_cast<double>(series->values.size() - 1);
  if (!std::isfinite(h) || (!past && h < -1e-9)) return Err{CellError::Num};
  return Horizon{std::move(*series), h};
}

// A target before the last value is answered from the model's one-step forecasts of the
// series, straight between the neighbouring steps, and along the first two before the first
// step. The step is counted back from the last value, as the distance was measured.
double in_sample(const Fit& f, double h) {
  const double t = static_cast<double>(f.fitted.size() - 1) + h;
  const double last_pair = static_cast<double>(f.fitted.size() - 2);
  const double k = std::min(std::floor(std::max(t, 0.0)), last_pair);
  const auto i = static_cast<std::size_t>(k);
  const double fk = f.fitted[i];
  if (t == k) return fk;
  return fk + (t - k) * (f.fitted[i + 1] - fk);
}

FnResult forecast_body(Args args, Ctx& ctx) {
  auto target = util::num(args, 0);
  if (!target) return Err{target.error()};
  // A target date of zero or below names no date: #NUM!, even where the timeline would place it.
  if (*target <= 0) return Err{CellError::Num};
  auto opts = options(args, true, 3, 4, 5);
  if (!opts) return Err{opts.error()};
  auto hz = horizon(args, ctx, *target, *opts, true);
  if (!hz) return Err{hz.error()};
  const Fit f = fit(hz->series.values, hz->series.season);
  if (hz->h < -1e-9) return Value::number(in_sample(f, hz->h));
  const double h = std::max(hz->h, 0.0);
  const double k = std::floor(h);
  const double fk = f.forecast(k);
  if (h == k) return Value::number(fk);
  // Between whole steps the forecast runs straight from one to the next.
  return Value::number(fk + (h - k) * (f.forecast(k + 1) - fk));
}

FnResult confint_body(Args args, Ctx& ctx) {
  auto target = util::num(args, 0);
  if (!target) return Err{target.error()};
  double level = 0.95;
  if (util::supplied(args, 3)) {
    auto c = util::num(args, 3);
    if (!c) return Err{c.error()};
    level = *c;
  }
  if (!(level > 0 && level < 1)) return Err{CellError::Num};
  auto opts = options(args, true, 4, 5, 6);
  if (!opts) return Err{opts.error()};
  auto hz = horizon(args, ctx, *target, *opts, false);
  if (!hz) return Err{hz.error()};
  const double z = special::norm_inv((level + 1) / 2);
  const Fit f = fit(hz->series.values, hz->series.season);
  const double j = std::max(std::ceil(std::max(hz->h, 0.0)), 1.0) - 1;
  const double a = f.alpha;
  const double b = f.alpha * f.beta;
  const double g = f.gamma;
  // Sum over the j steps ahead of the squared effect one error has on the forecast.
  double s = j * a * a + a * b * j * (j + 1) + b * b * j * (j + 1) * (2 * j + 1) / 6;
  if (f.season > 0) {
    const double m = f.season;
    const double q = std::floor(j / m);
    s += g * g * q + 2 * g * (a * q + b * m * q * (q + 1) / 2);
  }
  const double sigma2 = f.sse / std::max<double>(static_cast<double>(f.n), 1);
  const double var = std::max((1 + s) * sigma2, 0.0);
  return Value::number(z * std::sqrt(var));
}

FnResult seasonality_body(Args args, Ctx& ctx) {
  auto opts = options(args, false, 0, 2, 3);
  if (!opts) return Err{opts.error()};
  auto series = prepare(args, ctx, 0, 1, *opts);
  if (!series) return Err{series.error()};
  return Value::number(series->season);
}

FnResult stat_body(Args args, Ctx& ctx) {
  auto type = util::num(args, 2);
  if (!type) return Err{type.error()};
  const double kind = std::trunc(*type);
  if (!std::isfinite(kind) || kind < 1 || kind >= 9) return Err{CellError::Num};
  auto opts = options(args, true, 3, 4, 5);
  if (!opts) return Err{opts.error()};
  auto series = prepare(args, ctx, 0, 1, *opts);
  if (!series) return Err{series.error()};
  if (kind == 8) return Value::number(series->step);
  const Fit f = fit(series->values, series->season);
  const auto& y = series->values;
  const auto& e = f.residuals;
  const double n = std::max<double>(static_cast<double>(e.size()), 1);
  double abs_sum = 0, sq_sum = 0;
  for (double r : e) {
    abs_sum += std::fabs(r);
    sq_sum += r * r;
  }
  const double mae = abs_sum / n;
  switch (static_cast<int>(kind)) {
    case 1: return Value::number(f.alpha);
    case 2: return Value::number(f.beta);
    case 3: return Value::number(f.gamma);
    case 4: {
      double diff = 0;
      for (std::size_t t = 1; t < y.size(); ++t) diff += std::fabs(y[t] - y[t - 1]);
      const double mean = diff / std::max<double>(static_cast<double>(y.size()) - 1, 1);
      if (mean == 0) return Err{CellError::Div0};
      return Value::number(mae / mean);
    }
    case 5: {
      double sum = 0;
      double count = 0;
      for (std::size_t t = 0; t < e.size(); ++t) {
        const double d = (std::fabs(y[t] - e[t]) + std::fabs(y[t])) / 2;
        if (!(d > 0)) continue;
        sum += std::fabs(e[t]) / d;
        ++count;
      }
      return Value::number(sum / std::max(count, 1.0));
    }
    case 6: return Value::number(mae);
    default: return Value::number(std::sqrt(sq_sum / n));
  }
}

constexpr auto S = Category::Statistical;

constexpr FnSpec rows[] = {
    {"FORECAST.ETS", 3, 6, "1001111", S, with_host<forecast_body>,
     "FORECAST.ETS(target_date, values, timeline, [seasonality], [data_completion], [aggregation])",
     "Forecasts a value by additive (AAA) exponential smoothing."},
    {"FORECAST.ETS.CONFINT", 3, 7, "1001111", S, with_host<confint_body>,
     "FORECAST.ETS.CONFINT(target_date, values, timeline, [confidence_level], [seasonality], [data_completion], [aggregation])",
     "Half-width of the confidence interval around a FORECAST.ETS value."},
    {"FORECAST.ETS.SEASONALITY", 2, 4, "0011", S, with_host<seasonality_body>,
     "FORECAST.ETS.SEASONALITY(values, timeline, [data_completion], [aggregation])",
     "Length of the repeating pattern detected in a time series."},
    {"FORECAST.ETS.STAT", 3, 6, "001111", S, with_host<stat_body>,
     "FORECAST.ETS.STAT(values, timeline, statistic_type, [seasonality], [data_completion], [aggregation])",
     "A statistic of the FORECAST.ETS model: 1 alpha, 2 beta, 3 gamma, 4 MASE, 5 SMAPE, 6 MAE, 7 RMSE, 8 step size."},
};

}  // namespace

std::span<const FnSpec> specs() { return rows; }

}  // namespace quorvane::ets
