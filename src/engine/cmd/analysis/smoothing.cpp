// Moving Average and Exponential Smoothing of one series: a forecast for every data point down
// the report's first column, and on request their standard errors beside.
#include <cmath>
#include <optional>
#include <vector>

#include "engine/cmd/analysis/readers.h"
#include "engine/cmd/analysis/tools.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::analysis {
namespace {

using Forecasts = std::vector<std::optional<double>>;

// Forecasts in column 0 (#N/A where there is none) and, when asked, the standard error over the
// last `window` points in column 1 once the window holds only forecasts.
Grid forecast_grid(std::span<const double> x, const Forecasts& f, std::size_t window, const Params& p) {
  Grid g;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i]) g.num(static_cast<std::uint32_t>(i), 0, *f[i]);
    else g.put(static_cast<std::uint32_t>(i), 0, Value::error(CellError::NA));
  }
  if (!flag(p, "standardErrors") || f.empty()) return g;
  for (std::size_t i = 0; i < f.size(); ++i) {
    const auto row = static_cast<std::uint32_t>(i);
    bool whole = i + 1 >= window;
    for (std::size_t j = whole ? i + 1 - window : 0; whole && j <= i; ++j) whole = f[j].has_value();
    if (!whole) {
      g.put(row, 1, Value::error(CellError::NA));
      continue;
    }
    double ss = 0;
    for (std::size_t j = i + 1 - window; j <= i; ++j) ss += (x[j] - *f[j]) * (x[j] - *f[j]);
    g.num(row, 1, std::sqrt(ss / static_cast<double>(window)));
  }
  return g;
}

}  // namespace

Result<Grid, EngineError> moving_average(const Session& s, const Params& p) {
  auto x = series(s, p);
  if (!x) return Err{std::move(x).error()};
  const std::size_t n = x->size();
  const double k = num(p, "interval").value_or(3);
  if (!(k >= 1 && k == std::floor(k) && k <= static_cast<double>(n)))
    return Err{EngineError::message("The interval must be a whole number from 1 to the number of data points.")};
  const auto w = static_cast<std::size_t>(k);
  Forecasts f(n);
  // The window's sum is carried along: the new point added, the one leaving taken off.
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sum += (*x)[i];
    if (i >= w) sum -= (*x)[i - w];
    if (i + 1 >= w) f[i] = sum / k;
  }
  return forecast_grid(*x, f, w, p);
}

Result<Grid, EngineError> exponential_smoothing(const Session& s, const Params& p) {
  auto x = series(s, p);
  if (!x) return Err{std::move(x).error()};
  const double d = num(p, "damping").value_or(0.3);
  if (!(d >= 0 && d <= 1)) return Err{EngineError::message("The damping factor must be between 0 and 1.")};
  const double a = 1 - d;
  const std::size_t n = x->size();
  Forecasts f(n);
  for (std::size_t i = 1; i < n; ++i) {
    if (i == 1) f[i] = (*x)[0];
    else if (f[i - 1]) f[i] = a * (*x)[i - 1] + d * *f[i - 1];
  }
  return forecast_grid(*x, f, 3, p);
}

}  // namespace quorvane::cmd::analysis
