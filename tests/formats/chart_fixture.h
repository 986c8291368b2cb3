// A small workbook and parse helpers shared by the chart part tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "formats/package/xml.h"
#include "formats/xlsx/charts/chart_detail.h"
#include "formats/xlsx/styles/dml_color.h"
#include "model/features/chart.h"
#include "model/workbook.h"
#include "xml_fixture.h"

namespace quorvane {

// Failure messages show charts and series by their JSON form.
inline void PrintTo(const Chart& c, std::ostream* os) { *os << to_json(c).dump(); }
inline void PrintTo(const Series& s, std::ostream* os) { *os << to_json(s).dump(); }
inline void PrintTo(const Trendline& t, std::ostream* os) { *os << to_json(t).dump(); }

}  // namespace quorvane

namespace quorvane::test {

// Sheet1: A1 "Region", B1 "Sales", A2:A4 North, South, East, B2:B4 10, 20.5, 30, C1 3.5, D1 #N/A,
// D2 TRUE. "My Sheet": A1:A2 7, 8.
inline Workbook chart_book() {
  Workbook b;
  Sheet* s = b.sheet_mut(0);
  s->set_value(0, 0, Value::text("Region"));
  s->set_value(0, 1, Value::text("Sales"));
  s->set_value(1, 0, Value::text("North"));
  s->set_value(2, 0, Value::text("South"));
  s->set_value(3, 0, Value::text("East"));
  s->set_value(1, 1, Value::number(10));
  s->set_value(2, 1, Value::number(20.5));
  s->set_value(3, 1, Value::number(30));
  s->set_value(0, 2, Value::number(3.5));
  s->set_value(0, 3, Value::error(CellError::NA));
  s->set_value(1, 3, Value::boolean(true));
  Sheet other("My Sheet");
  other.set_value(0, 0, Value::number(7));
  other.set_value(1, 0, Value::number(8));
  b.sheets.push_back(Workbook::share(std::move(other)));
  return b;
}

// The colour reader may still be a placeholder; colour round trips need the real one.
inline bool colours_read() {
  return dml_color(parse_el("<a:solidFill><a:srgbClr val=\"1F4E79\"/></a:solidFill>")).has_value();
}

// What the writer does to a chart by design: a chart not read from a file with its style gets
// this program's look (style 1 becomes 2; series without a colour, but for pie and doughnut
// slices, get the colour they are drawn in), theme colours become RGB, styles outside the file
// range become 2, bubble sizes default to the values, and some kinds fold into others.
inline Chart as_written(Chart c, const Theme& theme) {
  if (const auto read = c.kept.against(c); !(read && (*read.markup)->chart.style == c.style)) {
    if (c.style == 1) c.style = 2;
    if (c.kind != ChartKind::Pie && c.kind != ChartKind::Doughnut)
      for (std::size_t n = 0; n < c.series.size(); ++n)
        if (!c.series[n].color) c.series[n].color = chart::automatic_color(n);
  }
  auto rgb = [&](std::optional<Color>& col) {
    if (!col) return;
    if (const auto t = col->resolve(theme)) col = Color::rgb((std::uint32_t(t->r) << 16) | (t->g << 8) | t->b);
    else col.reset();
  };
  if (c.style < 1 || c.style > 48) c.style = 2;
  const bool smooth_kept = c.kind == ChartKind::Line || c.kind == ChartKind::LineMarkers ||
                           c.kind == ChartKind::LineStacked || c.kind == ChartKind::Scatter ||
                           c.kind == ChartKind::ScatterLines ||
                           (c.kind == ChartKind::Stock && c.series.size() != 3 && c.series.size() != 4);
  for (Series& s : c.series) {
    if (!smooth_kept) s.smooth = false;
    if (s.values.empty()) s.values = "{}";  // an empty literal
    if (s.bubble_sizes && s.bubble_sizes->empty()) s.bubble_sizes = "{}";
    rgb(s.color);
    for (Trendline& t : s.trendlines) rgb(t.color);
  }
  const std::size_t n = c.series.size();
  if (c.kind == ChartKind::Bubble)
    for (Series& s : c.series)
      if (!s.bubble_sizes) s.bubble_sizes = s.values;
  if (c.kind == ChartKind::Stock && n != 3 && n != 4) c.kind = ChartKind::Line;
  if (n == 0 && c.kind == ChartKind::Line) c.kind = ChartKind::LineMarkers;
  if (n == 0 && c.kind == ChartKind::Scatter) c.kind = ChartKind::ScatterLines;
  return c;
}

// `back` is `first` written and read again. Combos regroup their series by kind, so for them
// everything but the grouping is compared.
inline void expect_written_as(const Chart& first, const Chart& back, const Theme& theme) {
  Chart a = as_written(first, theme);
  // A title linked to a cell is written with what the cell shows now: an empty cell of the
  // workbook written against shows nothing.
  const auto shown = [&](std::optional<std::string>& title, const std::optional<std::string>& link,
                         const std::optional<std::string>& title_back) {
    if (link && title_back && title_back->empty()) title = title_back;
  };
  shown(a.title, a.title_link, back.title);
  shown(a.x_title, a.x_title_link, back.x_title);
  shown(a.y_title, a.y_title_link, back.y_title);
  if (first.kind != ChartKind::Combo && back.kind != ChartKind::Combo) {
    EXPECT_EQ(a, back);
    return;
  }
  Chart b = back;
  for (Chart* c : {&a, &b}) {
    c->kind = ChartKind::Combo;
    for (Series& s : c->series) s.kind.reset(), s.secondary = false, s.bubble_sizes.reset(), s.smooth = false;
    std::sort(c->series.begin(), c->series.end(), [](const Series& x, const Series& y) { return x.values < y.values; });
  }
  EXPECT_EQ(a, b);
}

}  // namespace quorvane::test
