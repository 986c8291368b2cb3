// Building the forecast sheet inside the edit.
#include "engine/cmd/forecast/layout.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "core/text.h"
#include "engine/structure/carry.h"
#include "engine/style/label.h"
#include "formula/printer.h"

namespace quorvane::cmd::forecast {
namespace {

// One width for each possible header. column_headers returns three or five names, so the width
// loop in build_sheet stays inside the array; a further column needs a width here.
constexpr float widths[] = {90, 90, 130, 230, 230};  // pixels, columns A to E
// The order is fixed by FORECAST.ETS.STAT: the entry at index i labels the statistic with code i +
// 1, so Alpha is 1 and RMSE is 7.
constexpr std::string_view statistic_names[] = {"Alpha", "Beta", "Gamma", "MASE", "SMAPE", "MAE", "RMSE"};

// The shortest decimal that reads back as the same number.
std::string shortest(double x) {
  // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
  // the error code needs no check. to_chars ignores the locale, which keeps a decimal comma out of
  // the formula text.
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

// "$B$2:$B$13": a column of the history.
std::string history_column(std::uint32_t col, std::size_t last_row) {
  // `last_row` counts from 1, as in a formula. Row 1 holds the header, so the data starts at row
  // 2. The reference is absolute, so copying a formula down keeps the same history.
  const std::string letters = col_to_letters(col);
  return "$" + letters + "$2:$" + letters + "$" + std::to_string(last_row);
}

// The cell is given a formula and a style but no result; build_sheet asks for a full recalculation
// to fill it in.
Cell formula_cell(const std::string& text, StyleId style) {
  Cell cell = Cell::with_formula(Formula(text));
  cell.style = style;
  return cell;
}

Chart make_chart(const SheetPlan& plan, std::size_t k, std::size_t last_row) {
  const std::string q = quote_sheet(plan.sheet_name);
  const std::string rows = std::to_string(last_row);
  Chart chart;
  chart.id = plan.chart_id;
  chart.kind = plan.options.column_chart ? ChartKind::ColumnClustered : ChartKind::Line;
  // One blank column after the table, or after the statistics.
  const auto col = static_cast<std::uint32_t>(plan.options.statistics ? k + 4 : k + 1);
  // Columns count from 0. With five headers the table fills 0 to 4 and the statistics 6 and 7, so
  // the chart starts at 9; without statistics it starts at 6.
  chart.anchor = Anchor{CellRef{1, col}, 0, 0, 480, 288, AnchorMode::MoveAndSize};
  chart.legend = LegendPos::Bottom;
  chart.style = 1;
  // Column 0 is the timeline, which serves as the categories of each series and is not drawn
  // itself. The ranges run over history and forecast alike, so the series share one axis.
  for (std::uint32_t c = 1; c < k; ++c) {
    const std::string letters = col_to_letters(c);
    Series series;
    series.name = q + "!$" + letters + "$1";
    series.categories = q + "!$A$2:$A$" + rows;
    series.values = q + "!$" + letters + "$2:$" + letters + "$" + rows;
    // The bounds stay lines over the columns of a column chart.
    if (plan.options.column_chart && c >= 3) series.kind = ChartKind::Line;
    chart.series.push_back(std::move(series));
  }
  return chart;
}

}  // namespace

// Table columns need distinct names. Each header is compared with those already accepted, so
// labels "Date" and "date" become "Date" and "date2". The forecast and bound headers are built
// from the label before numbering, here "Forecast(date)".
std::vector<std::string> column_headers(const History& h, bool interval) {
  std::vector<std::string> wanted = {h.timeline_label, h.values_label, "Forecast(" + h.values_label + ")"};
  if (interval) {
    wanted.push_back("Lower Confidence Bound(" + h.values_label + ")");
    wanted.push_back("Upper Confidence Bound(" + h.values_label + ")");
  }
  std::vector<std::string> out;
  out.reserve(wanted.size());
  auto taken = [&](std::string_view name) {
    return std::any_of(out.begin(), out.end(), [&](const std::string& o) { return iequals_ascii(o, name); });
  };
  for (std::string& name : wanted) {
    std::string unique = name;
    for (int i = 2; taken(unique); ++i) unique = name + std::to_string(i);
    out.push_back(std::move(unique));
  }
  return out;
}

// The sheet is filled as a local value and inserted only once complete. After that, whatever
// refers to sheets by index is brought in line with the new position.
std::size_t build_sheet(cmd::Ctx& c, const SheetPlan& plan) {
  const History& h = *plan.history;
  const ForecastOptions& o = plan.options;
  // The new sheet takes the active sheet's index and pushes that sheet one to the right.
  const std::size_t pos = std::min(c.wb.active_sheet, c.wb.sheets.size());
  StyleTable& styles = c.wb.styles;
  const StyleId bold = bold_label_style(styles);
  // The copied dates and values, and the forecasts that continue them, show in the number formats
  // read_history took from the first data row.
  const StyleId time_style = styles.derive(0, [&](Style& st) { st.num_fmt = h.timeline_format; });
  const StyleId value_style = styles.derive(0, [&](Style& st) { st.num_fmt = h.values_format; });

  const std::vector<std::string> headers = column_headers(h, o.interval);
  const std::size_t k = headers.size();
  const std::size_t n = h.points.size();
  const std::size_t s = plan.future.size();
  // set_cell counts rows from 0 while formula text counts from 1. With 12 points and 4 steps, the
  // history is in rows 2 to 13, the forecasts are in 14 to 17, and last_row is 17.
  const std::size_t last_history = n + 1;  // 1-based rows
  const std::string v = history_column(1, last_history);
  const std::string t = history_column(0, last_history);
  const std::string opts = o.text();
  const std::string level = shortest(o.confidence);

  Sheet sheet(plan.sheet_name);
  auto at = [](std::size_t row) { return static_cast<std::uint32_t>(row); };
  for (std::size_t col = 0; col < k; ++col) sheet.set_cell(0, at(col), Cell(Value::text(headers[col])));
  for (std::size_t i = 0; i < n; ++i) {
    const Point& pt = h.points[i];
    sheet.set_cell(at(i + 1), 0, Cell(Value::number(pt.x), time_style));
    // A point without a value leaves its cell blank, so the completion code in the formulas
    // decides how the gap is treated.
    if (pt.value) sheet.set_cell(at(i + 1), 1, Cell(Value::number(*pt.value), value_style));
  }
  // The forecast lines start from the last known value, so the chart draws them joined.
  const std::string join = std::to_string(last_history);
  sheet.set_cell(at(n), 2, formula_cell("=B" + join, value_style));
  if (o.interval) {
    // Both bounds start on the forecast itself, so the band opens from zero width at the join.
    sheet.set_cell(at(n), 3, formula_cell("=C" + join, value_style));
    sheet.set_cell(at(n), 4, formula_cell("=C" + join, value_style));
  }
  for (std::size_t j = 0; j < s; ++j) {
    const std::size_t row = n + 1 + j;
    const std::string r = std::to_string(row + 1);
    sheet.set_cell(at(row), 0, Cell(Value::number(plan.future[j]), time_style));
    // With 12 points and default options the first step, in row 14, reads
    // =FORECAST.ETS(A14,$B$2:$B$13,$A$2:$A$13,1,1). The values come before the timeline in these
    // functions.
    sheet.set_cell(at(row), 2, formula_cell("=FORECAST.ETS(A" + r + "," + v + "," + t + "," + opts + ")", value_style));
    if (!o.interval) continue;
    // FORECAST.ETS.CONFINT returns half the width of the interval, so the same text is subtracted
    // for the lower bound and added for the upper.
    const std::string bound = "FORECAST.ETS.CONFINT(A" + r + "," + v + "," + t + "," + level + "," + opts + ")";
    sheet.set_cell(at(row), 3, formula_cell("=C" + r + "-" + bound, value_style));
    sheet.set_cell(at(row), 4, formula_cell("=C" + r + "+" + bound, value_style));
  }
  if (o.statistics) {
    // k is the first column past the table; starting at k + 1 leaves a blank one between.
    const auto col = static_cast<std::uint32_t>(k + 1);
    sheet.set_cell(0, col, Cell(Value::text("Statistic"), bold));
    sheet.set_cell(0, col + 1, Cell(Value::text("Value"), bold));
    for (std::size_t i = 0; i < std::size(statistic_names); ++i) {
      sheet.set_cell(at(i + 1), col, Cell(Value::text(statistic_names[i])));
      sheet.set_cell(at(i + 1), col + 1,
                     formula_cell("=FORECAST.ETS.STAT(" + v + "," + t + "," + std::to_string(i + 1) + "," + opts + ")", 0));
    }
  }
  for (std::size_t col = 0; col < k; ++col) {
    LineInfo& line = sheet.cols[at(col)];
    line.size = widths[col];
    line.custom = true;
  }

  const std::size_t last_row = n + s + 1;  // 1-based
  Table table;
  table.id = plan.chart_id + 1;
  table.name = plan.table_name;
  // The corners count from 0 and are inclusive, hence the minus ones: the range covers the header,
  // the history and the forecast rows.
  table.range = RangeRef(CellRef{0, 0}, CellRef{at(last_row - 1), at(k - 1)});
  // The column names come from the same list as the header cells, so the two cannot differ.
  for (const std::string& name : headers) table.columns.push_back(TableColumn{name, TotalsFn::None, {}, {}});
  table.style = "TableStyleMedium2";
  sheet.tables.push_back(std::move(table));
  sheet.charts.push_back(make_chart(plan, k, last_row));

  c.wb.insert_sheet(pos, Workbook::share(std::move(sheet)));
  // A name scoped to a sheet holds that sheet's index. With an insert at 1, scope 1 becomes 2 and
  // scope 0 stays; otherwise the name would attach to the wrong sheet.
  for (DefinedName& name : c.wb.names)
    if (name.scope && *name.scope >= pos) ++*name.scope;
  structure::sheet_inserted(c, pos);
  c.wb.active_sheet = pos;
  c.sel = Selection::default_();
  // The formula cells were built without results, so they have to be calculated after the insert.
  c.full_recalc = true;
  return pos;
}

}  // namespace quorvane::cmd::forecast
