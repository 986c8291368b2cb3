// The chart's furniture: title, legend, axis titles, and the axis frame with its ticks,
// gridlines, labels and axis lines, which returns the plot rectangle.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "chart/draw.h"
#include "chart/render.h"

namespace quorvane::render {

// The sign drawn before a legend text.
enum class Swatch : std::uint8_t { Box, Line, LineMarker, Marker };

struct LegendEntry {
  std::string name;
  Rgba color;
  Swatch swatch = Swatch::Box;
};

// The legend's lines in drawing order: per point for pie, doughnut, treemap and sunburst
// charts; Increase, Decrease and Total for waterfalls; none for histograms, funnels and stock
// charts; else per series, then per trendline of the kinds that show trendlines.
std::vector<LegendEntry> legend_entries(const Chart& chart, const CleanData& data);

// The swatch with its left edge at x, centred on y.
void draw_swatch(Ctx& ctx, Swatch swatch, float x, float y, Rgba color);

// Room a swatch and its gap take before the legend text.
float swatch_room(Swatch swatch);

// The category axis of a frame: category texts, or a numeric axis of x values.
struct CatAxis {
  std::span<const std::string> texts;
  const ValAxis* numeric = nullptr;
};

// Draws the axes of a plot in `box` and returns the plot rectangle; a rectangle that is not
// usable is returned with nothing drawn. Horizontal frames (bar charts) run their categories up
// the left side from the bottom and draw no secondary axis.
Box frame(Ctx& ctx, Box box, const CatAxis& cats, const ValAxis& values, const ValAxis* secondary, bool horizontal,
          bool gridlines);

// The steps of render that shrink the working area: the chart title (or the single series'
// name), the legend on its side, and the axis titles.
void title_step(Ctx& ctx, const Chart& chart, const CleanData& data, float chart_width, float chart_height,
                float margin, Box& area);
void legend_step(Ctx& ctx, const Chart& chart, const CleanData& data, Box& area);
void axis_titles_step(Ctx& ctx, const Chart& chart, Box& area);

}  // namespace quorvane::render
