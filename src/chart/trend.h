// Trendline fitting: least-squares fits of the five curve kinds, their evaluation and label
// texts, moving averages and the automatic trendline names.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chart/data.h"

namespace quorvane {

// A point in data units.
struct XY {
  double x = 0;
  double y = 0;
  bool operator==(const XY&) const = default;
};

// A fitted trendline. The fit is a polynomial in x' (x, or ln x for logarithmic and power
// fits) of y' (y, or ln y for exponential and power fits).
struct TrendFit {
  TrendlineKind kind;
  std::optional<double> rsq;       // R² in the fitted space; none when the y' do not vary
  std::vector<double> coefs;       // in x', lowest power first: what the equation shows
  std::vector<double> norm_coefs;  // in u = (x' − shift) / scale: what evaluation uses
  double shift = 0;
  double scale = 1;

  // The curve's y at x; none outside its domain (x ≤ 0 for logarithmic and power fits) or
  // when the result is not finite.
  std::optional<double> eval(double x) const;
  // "y = 2x + 1", "y = 2e^(0.5x)", "y = 3x^2", "y = 2.5ln(x) - 1".
  std::string equation() const;
  // "R² = 0.9876", or "R² = #N/A" without a value.
  std::string r_squared() const;
};

// Fits a trendline to the points; none for moving averages, for too few usable points (fewer
// than 2, or not more than the polynomial degree), no spread in x' or an ill-conditioned system.
// Points with a non-finite coordinate, and those outside the kind's domain, are not used.
std::optional<TrendFit> fit_trendline(const TrendlineData& t, std::span<const XY> points);

// One point per window of `period` (held to 2..255) consecutive finite points, in the given
// order: the x of the window's last point, the mean of its y values.
std::vector<XY> moving_average(std::span<const XY> points, std::uint32_t period);

// The legend text of a trendline without a name: "Linear (Sales)", "2 per. Mov. Avg. (Sales)".
std::string auto_name(const TrendlineKind& kind, std::string_view series_name);

// The short number text of equations and R²: up to 4 decimals, scientific (1.2346E+12) outside
// 1e-4 ≤ |v| < 1e11, "#NUM!" when not finite.
std::string num_text(double v);

// "y = " and the (coefficient, suffix) terms, highest power first: zero terms skipped, a unit
// coefficient before a non-empty suffix left out, signs as " + " and " - "; "y = 0" when empty.
std::string terms(std::span<const std::pair<double, std::string_view>> parts);

// Trailing zeros after a decimal point removed, then a trailing point.
std::string trim_zeros(std::string_view text);

}  // namespace quorvane
