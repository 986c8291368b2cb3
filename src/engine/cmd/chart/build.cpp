// Building a chart from a block of cells: its kind, its series, its place and its title, and
// "insert.chart" itself.
#include "engine/cmd/chart/charts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "calc/evaluate.h"
#include "engine/cmd/insert/objects.h"
#include "engine/cmd/insert/tables.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"
#include "formula/printer.h"

namespace quorvane::cmd::chart {
namespace {

// Pixels, each applied on its own when its parameter is missing: a caller giving only `width`
// still gets this height, with no aspect ratio kept.
constexpr float default_width = 480;
constexpr float default_height = 288;

// One entry of the table that chart_kind searches from the top, where the first matching row wins.
struct KindRow {
  ChartType type;
  ChartSubtype subtype;  // Plain: the family's kind for any other subtype
  ChartKind kind;
};

// A family's variants come before its fallback row, which ends the family.
constexpr KindRow kind_rows[] = {
    {ChartType::Column,     ChartSubtype::Stacked,    ChartKind::ColumnStacked},
    {ChartType::Column,     ChartSubtype::Stacked100, ChartKind::ColumnStacked100},
    {ChartType::Column,     ChartSubtype::Plain,      ChartKind::ColumnClustered},
    {ChartType::Bar,        ChartSubtype::Stacked,    ChartKind::BarStacked},
    {ChartType::Bar,        ChartSubtype::Stacked100, ChartKind::BarStacked100},
    {ChartType::Bar,        ChartSubtype::Plain,      ChartKind::BarClustered},
    {ChartType::Line,       ChartSubtype::Markers,    ChartKind::LineMarkers},
    {ChartType::Line,       ChartSubtype::Stacked,    ChartKind::LineStacked},
    {ChartType::Line,       ChartSubtype::Plain,      ChartKind::Line},
    {ChartType::Area,       ChartSubtype::Stacked,    ChartKind::AreaStacked},
    {ChartType::Area,       ChartSubtype::Plain,      ChartKind::Area},
    {ChartType::Scatter,    ChartSubtype::Lines,      ChartKind::ScatterLines},
    {ChartType::Scatter,    ChartSubtype::Plain,      ChartKind::Scatter},
    {ChartType::Pie,        ChartSubtype::Plain,      ChartKind::Pie},
    {ChartType::Doughnut,   ChartSubtype::Plain,      ChartKind::Doughnut},
    {ChartType::Bubble,     ChartSubtype::Plain,      ChartKind::Bubble},
    {ChartType::Radar,      ChartSubtype::Plain,      ChartKind::Radar},
    {ChartType::Histogram,  ChartSubtype::Plain,      ChartKind::Histogram},
    {ChartType::Waterfall,  ChartSubtype::Plain,      ChartKind::Waterfall},
    {ChartType::Funnel,     ChartSubtype::Plain,      ChartKind::Funnel},
    {ChartType::Treemap,    ChartSubtype::Plain,      ChartKind::Treemap},
    {ChartType::Sunburst,   ChartSubtype::Plain,      ChartKind::Sunburst},
    {ChartType::BoxWhisker, ChartSubtype::Plain,      ChartKind::BoxWhisker},
    {ChartType::Stock,      ChartSubtype::Plain,      ChartKind::Stock},
    {ChartType::Combo,      ChartSubtype::Plain,      ChartKind::Combo},
};

// Sheet1!$B$2:$B$7, always with both corners.
std::string range_text(const std::string& prefix, std::uint32_t r0, std::uint32_t c0, std::uint32_t r1,
                       std::uint32_t c1) {
  // Rows and columns count from 0 here and the prefix already ends in "!", so rows 1 to 6 of
  // column 1 give $B$2:$B$7. A single cell still comes out as a range, $B$2:$B$2.
  std::string out = prefix;
  out += '$' + col_to_letters(c0) + '$' + std::to_string(r0 + 1) + ":$" + col_to_letters(c1) + '$' +
         std::to_string(r1 + 1);
  return out;
}

std::string cell_text(const std::string& prefix, std::uint32_t row, std::uint32_t col) {
  return prefix + '$' + col_to_letters(col) + '$' + std::to_string(row + 1);
}

// The test for a cell that may stand in a header: a missing or empty cell passes, while a number
// fails.
bool text_or_empty(const Sheet& sh, std::uint32_t row, std::uint32_t col) {
  const Value* v = sh.value_ref(row, col);
  return !v || v->is_empty() || v->is_text();
}

// Stricter than text_or_empty: blanks fail too, which keeps a wholly blank row from counting as a
// header.
bool is_text(const Sheet& sh, std::uint32_t row, std::uint32_t col) {
  const Value* v = sh.value_ref(row, col);
  return v && v->is_text();
}

// The default title: the one series' name cell as it shows now, else none; "Chart Title" when
// there are several series.
std::optional<std::string> default_title(const Workbook& wb, std::size_t sheet, CellRef at,
                                         const std::vector<Series>& series) {
  if (series.size() != 1) return std::string("Chart Title");
  if (!series.front().name) return std::nullopt;
  // The name is a reference such as Sheet1!$B$1, so it is evaluated as a formula placed at the
  // chart's own cell.
  const Value v = calc::evaluate(wb, sheet, at.row, at.col, *series.front().name);
  if (v.is_error()) return v.display();
  auto text = v.to_text();
  // A value that has no text form gives an empty title, not a missing one.
  return text ? std::move(*text) : std::string();
}

}  // namespace

// A float cannot hold magnitudes past its largest finite value, and a file has no way to carry an
// infinite length, so those are refused rather than stored.
Result<std::optional<float>, EngineError> anchor_length_param(const Params& p, std::string_view key) {
  const auto x = p.number(key);
  if (!x) return std::optional<float>{};
  // Written as a negated <= so that NaN, which fails every comparison, is refused as well. The
  // check must come before the cast, because converting a double beyond float's range is
  // undefined. Negative lengths pass.
  if (!(std::fabs(*x) <= std::numeric_limits<float>::max())) return Err{p.bad("number out of range")};
  return std::optional<float>{static_cast<float>(*x)};
}

// Column with Markers passes the two stacked rows and stops at the Plain row, giving
// ColumnClustered. Clustered has no row of its own and reaches the plain kind the same way.
ChartKind chart_kind(ChartType type, ChartSubtype subtype) {
  for (const KindRow& row : kind_rows)
    if (row.type == type && (row.subtype == ChartSubtype::Plain || row.subtype == subtype)) return row.kind;
  // Reached only by types without a row, Auto and Unlisted.
  return ChartKind::ColumnClustered;
}

// Headers are settled first, then the remaining cells are cut into series. For A1:C4 with A1
// empty, text in B1:C1 and numbers below, cutting by columns gives values B2:B4 and C2:C4, names
// B1 and C1, and categories A2:A4 for both.
std::vector<Series> series_from_range(const Sheet& sh, const RangeRef& block, bool by_rows) {
  const std::uint32_t r0 = block.start.row, r1 = block.end.row, c0 = block.start.col, c1 = block.end.col;
  const std::string prefix = quote_sheet(sh.name) + '!';

  // A block of one row is all data; taking it as a header would leave no values.
  bool header_row = r1 > r0;
  if (header_row) {
    bool any_text = false;
    for (std::uint32_t col = c0; col <= c1 && header_row; ++col) {
      // The corner may supply the text but is not held to the blank-or-text rule, so a number
      // there does not rule out a header row.
      any_text = any_text || is_text(sh, r0, col);
      if (col > c0) header_row = text_or_empty(sh, r0, col);
    }
    header_row = header_row && any_text;
  }
  bool header_col = false;
  if (c1 > c0) {
    const Value* corner = sh.value_ref(r0, c0);
    // An empty corner beside a header row settles it without looking further down, so numeric
    // labels such as years still become categories.
    header_col = header_row && (!corner || corner->is_empty());
    if (!header_col) {
      header_col = true;
      // Without an empty corner, every cell below the header row must be text or blank; one number
      // makes the column data. A wholly blank column passes.
      for (std::uint32_t row = header_row ? r0 + 1 : r0; row <= r1 && header_col; ++row)
        header_col = text_or_empty(sh, row, c0);
    }
  }
  // A header is only found when a second row or column exists, so the data start never passes the
  // block's end and at least one series results.
  const std::uint32_t dr0 = header_row ? r0 + 1 : r0;
  const std::uint32_t dc0 = header_col ? c0 + 1 : c0;

  std::vector<Series> out;
  if (!by_rows) {
    out.reserve(c1 >= dc0 ? c1 - dc0 + 1 : 1);
    for (std::uint32_t col = dc0; col <= c1; ++col) {
      Series s;
      s.values = range_text(prefix, dr0, col, r1, col);
      if (header_row) s.name = cell_text(prefix, r0, col);
      if (header_col) s.categories = range_text(prefix, dr0, c0, r1, c0);
      out.push_back(std::move(s));
    }
  } else {
    out.reserve(r1 >= dr0 ? r1 - dr0 + 1 : 1);
    // The mirror of the column case: the same A1:C4 gives a first series with values B2:C2, name
    // A2 and categories B1:C1.
    for (std::uint32_t row = dr0; row <= r1; ++row) {
      Series s;
      s.values = range_text(prefix, row, dc0, row, c1);
      if (header_col) s.name = cell_text(prefix, row, c0);
      if (header_row) s.categories = range_text(prefix, r0, dc0, r0, c1);
      out.push_back(std::move(s));
    }
  }
  return out;
}

void scatter_x_from_first(ChartKind kind, std::vector<Series>& series) {
  if (kind != ChartKind::Scatter && kind != ChartKind::ScatterLines) return;
  // Categories already present serve as the X values, and a lone series must stay or nothing would
  // be plotted.
  if (series.size() < 2 || series.front().categories) return;
  // Taken out before the erase, which destroys the first series along with its name.
  std::string x = std::move(series.front().values);
  series.erase(series.begin());
  for (Series& s : series) s.categories = x;
}

// Nothing is stored here: all parameters are checked and the chart is returned whole, so a failure
// at any step leaves the document as it was.
Result<std::pair<std::size_t, Chart>, EngineError> build_chart(const Session& s, const Params& p,
                                                               std::optional<ChartType> type_given) {
  auto area = insert::block(s, p);
  if (!area) return Err{std::move(area).error()};
  const RangeRef blk = *area;
  if (blk.cell_count() > max_chart_cells) return Err{p.bad("range too large for a chart")};

  ChartType type = type_given ? *type_given : p.choice<ChartType>("type").value_or(ChartType::Column);
  ChartSubtype subtype = p.choice<ChartSubtype>("subtype").value_or(ChartSubtype::Plain);
  // The recommendation replaces the caller's subtype too, since the two are chosen as a pair. The
  // list is never empty, so front() is valid.
  if (type == ChartType::Auto) {
    auto list = recommend_charts(s, p);
    if (!list) return Err{std::move(list).error()};
    type = list->front().type;
    subtype = list->front().subtype;
  }
  const std::size_t index = p.sheet();
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& wb = *(*d)->wb;
  const Sheet& sh = wb.sheet(index);

  Chart chart;
  // Three rows by four columns run as columns (3 > 3 fails); three by five run as rows (4 > 3).
  chart.by_rows = rows_are_series(blk);
  chart.kind = chart_kind(type, subtype);
  chart.series = series_from_range(sh, blk, chart.by_rows);
  // Must precede the title: an X and a Y column shrink to one series here, and the default title
  // is then that series' name instead of "Chart Title".
  scatter_x_from_first(chart.kind, chart.series);

  const auto id = wb.next_object_id();
  if (!id) return Err{EngineError::message("The workbook holds too many objects to add a chart.")};
  chart.id = *id;
  // One empty column between the data and the chart; at the grid's edge the last column.
  chart.anchor.cell = p.cell("at").value_or(CellRef{blk.start.row, std::min(blk.end.col + 2, CellRef::max_col)});

  // Comes after the anchor and the series are set, because the default title is evaluated from
  // both.
  if (auto title = p.text("title"))
    chart.title = std::string(*title);
  else
    chart.title = default_title(wb, index, chart.anchor.cell, chart.series);

  auto width = anchor_length_param(p, "width");
  if (!width) return Err{std::move(width).error()};
  auto height = anchor_length_param(p, "height");
  if (!height) return Err{std::move(height).error()};
  chart.anchor.width = width->value_or(default_width);
  chart.anchor.height = height->value_or(default_height);
  chart.anchor.mode = p.choice<AnchorMode>("mode").value_or(AnchorMode::MoveAndSize);

  // Pie and doughnut get the legend at the side; these and the other kinds listed below start
  // without gridlines.
  const bool round = chart.kind == ChartKind::Pie || chart.kind == ChartKind::Doughnut;
  chart.legend = round ? LegendPos::Right : LegendPos::Bottom;
  chart.gridlines = !(round || chart.kind == ChartKind::Funnel || chart.kind == ChartKind::Treemap ||
                      chart.kind == ChartKind::Sunburst);
  chart.data_labels = false;
  chart.style = 1;
  // The whole block, headers and any scatter X column included, unlike the narrower references in
  // the series.
  chart.source = quote_sheet(sh.name) + '!' + blk.a1();
  return std::pair<std::size_t, Chart>{index, std::move(chart)};
}

Reply insert_chart(Session& s, const Params& p) { return add_chart(s, p, std::nullopt); }

// The chart is built before the edit begins, so refused parameters never open a change.
Reply add_chart(Session& s, const Params& p, std::optional<ChartType> type) {
  auto built = build_chart(s, p, type);
  if (!built) return Err{std::move(built).error()};
  auto& [sheet, chart] = *built;
  // Copied now because the edit moves the chart away before the reply is written.
  const std::uint32_t id = chart.id;
  // The init captures give the structured bindings names of their own, as older language rules do
  // not let a lambda capture them directly.
  auto done = edit(s, [&, &sheet = sheet, &chart = chart](Ctx& c) -> Result<void, EngineError> {
    auto target = c.sheet_mut(sheet);
    if (!target) return Err{std::move(target).error()};
    (*target)->charts.push_back(std::move(chart));
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  JsonObject result;
  result.set("chart", Json(id));
  return Json(std::move(result));
}

}  // namespace quorvane::cmd::chart
