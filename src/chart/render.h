// The chart renderer: a resolved chart into a finished display list inside a box, with the
// layout context and the data cleaning every kind renderer relies on.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chart/data.h"
#include "chart/measure.h"
#include "chart/prim.h"
#include "model/features/chart.h"

namespace quorvane::render {

// Colours the renderer draws with, apart from series and point colours.
inline constexpr Rgba label_grey = Rgba::hex(0x595959);
inline constexpr Rgba rule_grey = Rgba::hex(0xD9D9D9);
inline constexpr Rgba axis_grey = Rgba::hex(0xBFBFBF);
inline constexpr Rgba dark_text = Rgba::hex(0x262626);
inline constexpr Rgba white = Rgba::hex(0xFFFFFF);
inline constexpr float label_size = 9;

// The most categories and series a chart draws.
inline constexpr std::size_t max_categories = 100'000;

// The chart's list of primitives in a box of width × height (points, origin top-left, y down),
// its texts measured with `measure`. Never fails: a box side that is not finite or lies outside
// 1..10,000,000 gives an empty list, data it cannot draw fewer primitives.
PrimList render(const Chart& chart, const ChartData& data, float width, float height, const Measure& measure);

// The first 100,000 entries, each kept only when finite, then held to ±1e300; the others missing.
NumList sanitize_vals(std::span<const double> values);
// A copy of the series with its value lists cleaned and at most 16 trendlines.
SeriesData sanitize(const SeriesData& series);

// A cleaned series as the kind renderers read it. Lists that need no cleaning are borrowed from
// the caller's data; the others point into the CleanData's own storage.
struct CleanSeries {
  const SeriesData* src = nullptr;  // name, num_fmt, color, kind, flags
  std::span<const double> values;
  std::optional<std::span<const double>> x_values;
  std::optional<std::span<const double>> bubble_sizes;
  std::span<const TrendlineData> trendlines;  // at most 16

  const std::string& name() const { return src->name; }
  const std::string& num_fmt() const { return src->num_fmt; }
  Rgba color() const { return src->color; }
  ChartKind kind() const { return src->kind; }
};

// The chart data cleaned as sanitize cleans it: at most 100,000 categories and 255 series.
struct CleanData {
  std::span<const std::string> categories;
  std::vector<CleanSeries> series;
  const ChartData* src = nullptr;  // for point_color

  explicit CleanData(const ChartData& data);
  CleanData(const CleanData&) = delete;
  CleanData& operator=(const CleanData&) = delete;

 private:
  std::deque<NumList> owned_;  // cleaned copies of lists that held something to clean
};

// The layout context of one chart: the growing display list and the measurer.
class Ctx {
 public:
  explicit Ctx(const Measure& measure) : measure_(measure) {}
  Ctx(const Measure&&) = delete;  // the measurer is borrowed: it must outlive the context

  PrimList prims;

  // The width of a one-line text in regular Helvetica; 0 for an answer not finite and positive.
  float width(std::string_view text, float size) const;
  // The longest form of the text that fits into max_width: the text itself, or its first
  // characters (at most 399) followed by "…"; "" when not even one character and "…" fit.
  std::string fit(std::string_view text, float size, float max_width) const;
  // Appends a text of rotation 0, not bold; an empty text appends nothing.
  void text(float x, float y, std::string text, float size, Rgba color, Anchor anchor, Baseline baseline);

 private:
  const Measure& measure_;
};

// A rectangle in box units: left, top, width, height.
struct Box {
  float x = 0, y = 0, w = 0, h = 0;
  float right() const { return x + w; }
  float bottom() const { return y + h; }
  // Finite and wider and taller than 4: room to draw in.
  bool usable() const;
};

// floor(v) and ceil(v) as counts: NaN and negative values give 0, huge ones saturate.
std::size_t floor_count(double v);
std::size_t ceil_count(double v);

// White on fills darker than luminance 150 (0.299 R + 0.587 G + 0.114 B), else dark grey.
Rgba contrast_text(Rgba fill);

}  // namespace quorvane::render
