// Cleaning chart data before drawing: finite values held to ±1e300, lists and counts capped.
#include "chart/render.h"

#include <algorithm>
#include <cmath>

namespace quorvane::render {
namespace {

constexpr double clean_limit = 1e300;

bool is_clean(std::span<const double> v) {
  if (v.size() > max_chart_values) return false;
  return std::all_of(v.begin(), v.end(), [](double x) { return std::isnan(x) || std::abs(x) <= clean_limit; });
}

}  // namespace

NumList sanitize_vals(std::span<const double> values) {
  NumList out(values.begin(), values.begin() + std::min(values.size(), max_chart_values));
  for (double& v : out) v = std::isfinite(v) ? std::clamp(v, -clean_limit, clean_limit) : missing_num;
  return out;
}

SeriesData sanitize(const SeriesData& s) {
  SeriesData out;
  out.name = s.name;
  out.values = sanitize_vals(s.values);
  if (s.x_values) out.x_values = sanitize_vals(*s.x_values);
  if (s.bubble_sizes) out.bubble_sizes = sanitize_vals(*s.bubble_sizes);
  out.num_fmt = s.num_fmt;
  out.color = s.color;
  out.secondary = s.secondary;
  out.smooth = s.smooth;
  out.kind = s.kind;
  out.trendlines.assign(s.trendlines.begin(),
                        s.trendlines.begin() + std::min(s.trendlines.size(), max_series_trendlines));
  return out;
}

CleanData::CleanData(const ChartData& data) : src(&data) {
  categories = std::span(data.categories).first(std::min(data.categories.size(), max_categories));
  const std::size_t count = std::min(data.series.size(), max_chart_series);
  series.reserve(count);
  // A list that is clean already (the common case: resolution leaves only finite numbers) is
  // read in place; only lists holding something to clean are copied.
  auto list = [&](const NumList& v) -> std::span<const double> {
    if (is_clean(v)) return v;
    return owned_.emplace_back(sanitize_vals(v));
  };
  for (std::size_t i = 0; i < count; ++i) {
    const SeriesData& s = data.series[i];
    CleanSeries c;
    c.src = &s;
    c.values = list(s.values);
    if (s.x_values) c.x_values = list(*s.x_values);
    if (s.bubble_sizes) c.bubble_sizes = list(*s.bubble_sizes);
    c.trendlines = std::span(s.trendlines).first(std::min(s.trendlines.size(), max_series_trendlines));
    series.push_back(c);
  }
}

}  // namespace quorvane::render
