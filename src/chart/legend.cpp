// The chart title, the legend with its entries and swatches, and the axis titles.
#include "chart/frame.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "chart/finish.h"
#include "chart/trend.h"
#include "chart/trendlines.h"
#include "core/text.h"

namespace quorvane::render {
namespace {

// Draws the chart title, the legend and the axis titles, and takes the room each needs out of a
// shared area. The three steps receive that area by reference and leave it alone when they have no
// text or entries, so their call order decides which lies further out. legend_step gets its lines
// from legend_entries, measures them, packs them into rows or one column, and draws them with
// draw_swatch.
constexpr std::size_t max_point_entries = 20'000;
constexpr float row_pitch = 14.4f;  // legend row height
constexpr float entry_gap = 11.7f;  // between entries of a row
constexpr float title_axis_size = 10;
constexpr float axis_title_room = 16;

Swatch swatch_of(ChartKind k) {
  switch (k) {
    case ChartKind::Line:
    case ChartKind::LineStacked:
    case ChartKind::ScatterLines:
    case ChartKind::Radar:
    case ChartKind::Combo: return Swatch::Line;
    case ChartKind::LineMarkers: return Swatch::LineMarker;
    case ChartKind::Scatter:
    case ChartKind::Bubble: return Swatch::Marker;
    default: return Swatch::Box;
  }
}

}  // namespace

// The swatch's width plus a gap of 4: 7.2 + 4 for a box, 14.4 + 4 for the others. Keep it in step
// with the sizes in draw_swatch, since both measuring and drawing rely on it.
float swatch_room(Swatch swatch) { return swatch == Swatch::Box ? 11.2f : 18.4f; }

std::vector<LegendEntry> legend_entries(const Chart& chart, const CleanData& data) {
  std::vector<LegendEntry> out;
  if (chart.legend == LegendPos::None) return out;
  switch (chart.kind) {
    case ChartKind::Pie:
    case ChartKind::Doughnut:
    case ChartKind::Treemap:
    case ChartKind::Sunburst: {
      if (data.series.empty()) return out;
      // The count follows the values, not the categories; points past the category list get their
      // number from cat_label.
      const std::size_t n = std::min(data.series.front().values.size(), max_point_entries);
      out.reserve(n);
      for (std::size_t i = 0; i < n; ++i)
        out.push_back({cat_label(data.categories, i), point_color(*data.src, i), Swatch::Box});
      return out;
    }
    case ChartKind::Histogram:
    case ChartKind::Funnel:
    case ChartKind::Stock: return out;
    case ChartKind::Waterfall:
      if (data.series.empty()) return out;
      return {{"Increase", Rgba::hex(0x3E9B5F), Swatch::Box},
              {"Decrease", Rgba::hex(0xD64F45), Swatch::Box},
              {"Total", data.series.front().color(), Swatch::Box}};
    default: break;
  }
  // In a combo chart each series shows by its own kind.
  auto kind_of = [&](const CleanSeries& s) { return chart.kind == ChartKind::Combo ? s.kind() : chart.kind; };
  for (const CleanSeries& s : data.series) out.push_back({s.name(), s.color(), swatch_of(kind_of(s))});
  // A second pass, so that all trendline entries come after all series entries.
  for (const CleanSeries& s : data.series) {
    // A series may carry trendlines that its kind does not show; these get no entry.
    if (!takes_trendlines(kind_of(s))) continue;
    for (const TrendlineData& t : s.trendlines)
      out.push_back({t.name ? *t.name : auto_name(t.kind, s.name()), t.color, Swatch::Line});
  }
  return out;
}

void draw_swatch(Ctx& ctx, Swatch swatch, float x, float y, Rgba color) {
  switch (swatch) {
    case Swatch::Box: ctx.prims.emplace_back(Prim::Rect{x, y - 3.6f, 7.2f, 7.2f, 0, color, std::nullopt}); return;
    case Swatch::Line:
    case Swatch::LineMarker:
      ctx.prims.emplace_back(Prim::Polyline{{{x, y}, {x + 14.4f, y}}, color, 2, false});
      // Added after the line so that the dot lies on top, at the middle of its 14.4 length.
      if (swatch == Swatch::LineMarker) ctx.prims.emplace_back(Prim::Circle{x + 7.2f, y, 2.52f, color, std::nullopt});
      return;
    case Swatch::Marker: ctx.prims.emplace_back(Prim::Circle{x + 7.2f, y, 2.88f, color, std::nullopt}); return;
  }
}

void title_step(Ctx& ctx, const Chart& chart, const CleanData& data, float chart_width, float chart_height,
                float margin, Box& area) {
  std::string text;
  // A part that deleted its automatic title gets none from its one series' name.
  const auto read = chart.kept.against(chart);
  const bool auto_title = !read || !(*read.markup)->look.auto_title_deleted;
  // A title that is set but blank after trimming means no title: the series name is tried only
  // when none is set.
  if (chart.title)
    text = trim(*chart.title);
  else if (auto_title && data.series.size() == 1 && !data.series.front().name().empty())
    text = data.series.front().name();
  if (text.empty()) return;
  // A chart 100 high gets a size of 12; one 200 high would get 24 and is held to 14.
  const float size = std::clamp(0.12f * chart_height, 4.0f, 14.0f);
  // Centred on the whole chart, not on the remaining area, though the text is cut to the area's
  // width.
  ctx.text(chart_width / 2, margin, ctx.fit(text, size, area.w), size, label_grey, Anchor::Middle, Baseline::Top);
  const float room = size * 1.3f + 4;
  area.y += room;
  area.h -= room;
}

void legend_step(Ctx& ctx, const Chart& chart, const CleanData& data, Box& area) {
  if (!area.usable()) return;
  const std::vector<LegendEntry> entries = legend_entries(chart, data);
  if (entries.empty()) return;
  std::vector<float> widths;
  widths.reserve(entries.size());
  // Each width includes the swatch, so packing, centring and the column width all work with whole
  // entries.
  for (const LegendEntry& e : entries) widths.push_back(ctx.width(e.name, label_size) + swatch_room(e.swatch));
  auto draw_entry = [&](std::size_t i, float x, float y, float room_for_text) {
    draw_swatch(ctx, entries[i].swatch, x, y, entries[i].color);
    const float sw = swatch_room(entries[i].swatch);
    // The half unit is slack for rounding: subtracting the swatch room from the entry's width
    // again could land just under the text's own width and shorten it.
    ctx.text(x + sw, y, ctx.fit(entries[i].name, label_size, std::max(room_for_text - sw, 0.0f) + 0.5f), label_size,
             label_grey, Anchor::Start, Baseline::Middle);
  };

  if (chart.legend == LegendPos::Bottom || chart.legend == LegendPos::Top) {
    // Rows may take 30% of the height, but one is always allowed: 250 high gives 75 / 14.4, so 5
    // rows.
    const std::size_t max_rows = std::max<std::size_t>(floor_count(0.3f * area.h / row_pitch), 1);
    // Rows of entry indexes; entries past the last allowed row are left out.
    std::vector<std::vector<std::size_t>> rows(1);
    std::vector<float> row_width(1, 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const float w = std::min(widths[i], area.w);
      // The first entry of a row is accepted whatever its width, so no row stays empty. In an area
      // 200 wide, two entries of 90 take 191.7 with their gap, and a third opens a new row.
      if (!rows.back().empty() && row_width.back() + entry_gap + w > area.w) {
        if (rows.size() == max_rows) break;
        rows.emplace_back();
        row_width.push_back(0);
      }
      // Must run before the push below, as an empty row is what tells it to leave out the gap.
      row_width.back() += (rows.back().empty() ? 0 : entry_gap) + w;
      rows.back().push_back(i);
    }
    const float height = float(rows.size()) * row_pitch;
    const float top = chart.legend == LegendPos::Bottom ? area.y + area.h - height : area.y;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const float cy = top + row_pitch / 2 + float(r) * row_pitch;
      float x = area.x + std::max(area.w - row_width[r], 0.0f) / 2;
      for (std::size_t i : rows[r]) {
        const float w = std::min(widths[i], area.w);
        draw_entry(i, x, cy, w);
        x += w + entry_gap;
      }
    }
    // The legend's height and a gap of 4 go in both cases; only a legend on top also moves the
    // area's start down.
    area.h -= height + 4;
    if (chart.legend == LegendPos::Top) area.y += height + 4;
    return;
  }
  // Left or right: one column.
  float column = 0;
  for (float w : widths) column = std::max(column, w);
  // Entries wider than 35% of the area are shortened by draw_entry, which gets the column as its
  // room.
  column = std::min(column, 0.35f * area.w);
  // An area 100 high shows 6 entries and leaves out the rest; at least one is drawn however low
  // the area is.
  const std::size_t shown = std::min(std::max<std::size_t>(floor_count(area.h / row_pitch), 1), entries.size());
  const float left = chart.legend == LegendPos::Left ? area.x : area.x + area.w - column;
  // Centres the column vertically; the floor at 0 keeps it from starting above an area lower than
  // a single row.
  const float top = area.y + std::max(area.h - float(shown) * row_pitch, 0.0f) / 2;
  for (std::size_t k = 0; k < shown; ++k) draw_entry(k, left, top + float(k) * row_pitch + row_pitch / 2, column);
  area.w -= column + 8;
  if (chart.legend == LegendPos::Left) area.x += column + 8;
}

void axis_titles_step(Ctx& ctx, const Chart& chart, Box& area) {
  if (chart.x_title) {
    const std::string_view t = trim(*chart.x_title);
    if (!t.empty()) {
      ctx.text(area.x + area.w / 2, area.y + area.h, ctx.fit(t, title_axis_size, area.w), title_axis_size, label_grey,
               Anchor::Middle, Baseline::Bottom);
      // Taken off before the y title is placed, so that title is fitted to and centred on the
      // height that remains.
      area.h -= axis_title_room;
    }
  }
  if (chart.y_title) {
    const std::string_view t = trim(*chart.y_title);
    if (!t.empty()) {
      // The text is turned by a quarter, so its length runs along the height and is fitted to
      // area.h.
      std::string fitted = ctx.fit(t, title_axis_size, area.h);
      if (!fitted.empty())
        ctx.prims.emplace_back(Prim::Text{std::move(fitted), area.x, area.y + area.h / 2, title_axis_size, label_grey,
                                          -std::numbers::pi_v<float> / 2, false, Anchor::Middle, Baseline::Top});
      // The room depends only on the title not being blank; it is also taken when the fitted text
      // is empty.
      area.x += axis_title_room;
      area.w -= axis_title_room;
    }
  }
}

}  // namespace quorvane::render
