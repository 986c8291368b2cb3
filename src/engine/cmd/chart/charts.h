// Charts made from a block of cells, the chart types suggested for a block, chart editing, and the
// chart bound to a pivot table's report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/bus/command.h"
#include "engine/engine_error.h"
#include "json/json.h"
#include "model/features/chart.h"
#include "model/sheet.h"

namespace quorvane {
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::chart {

// Blocks above this many cells are refused before any series is cut from them.
inline constexpr std::uint64_t max_chart_cells = 1'000'000;

// The chart types and subtypes callers name; Auto asks for the first recommendation. Unlisted, a
// type text none of the words spell, is a clustered column chart whatever the subtype; Plain,
// which callers cannot name either, is no subtype at all.
enum class ChartType : std::uint8_t {
  Column, Bar, Line, Area, Scatter, Pie, Doughnut, Bubble, Radar, Histogram, Waterfall, Funnel, Treemap, Sunburst,
  BoxWhisker, Stock, Combo, Auto, Unlisted,
};
enum class ChartSubtype : std::uint8_t { Plain, Clustered, Stacked, Stacked100, Markers, Lines };

// The kind named by a type and a subtype. A subtype the type has no kind for gives the family's
// plain kind; Auto (which only Insert Chart resolves) gives ColumnClustered.
ChartKind chart_kind(ChartType type, ChartSubtype subtype);

// The series of a block: one per data column (one per data row when by_rows), with a header row
// and a header column found from the cells. Never empty.
// References name the sheet by its own name.
std::vector<Series> series_from_range(const Sheet& sheet, const RangeRef& block, bool by_rows);

// For scatter kinds with two or more series, the first series (when it has no categories) is
// taken out and its values become the X values of the others.
void scatter_x_from_first(ChartKind kind, std::vector<Series>& series);

// Rows run as series when the block is wider than it is tall by more than one.
inline bool rows_are_series(const RangeRef& block) {
  return std::uint64_t{block.end.col} - block.start.col > std::uint64_t{block.end.row} - block.start.row + 1;
}

// An anchor length in pixels: none when missing or not a number; a number past the largest
// 32-bit float fails with invalid parameters.
Result<std::optional<float>, EngineError> anchor_length_param(const Params& p, std::string_view key);

// The chart that Insert Chart would add, with its target sheet; reads the document only. A type
// given here stands in for the parameters' own ("auto": the first recommendation).
Result<std::pair<std::size_t, Chart>, EngineError> build_chart(const Session& s, const Params& p,
                                                               std::optional<ChartType> type = std::nullopt);

// One suggested chart type: as "insert.chart" takes it, and a label for people.
struct Recommendation {
  ChartType type;
  ChartSubtype subtype;
  std::string_view label;
};

// The chart types that suit the block, best first; never empty. A block without a number in
// its series fails with "Select data for the chart first.".
Result<std::vector<Recommendation>, EngineError> recommend_charts(const Session& s, const Params& p);

// A chart of the active sheet: by its id when `chart` is a non-negative whole number (saturating
// at 4,294,967,295), else the sheet's last chart. No match: `missing` for `chart` (the chart
// property commands say "no such chart", the Chart Design commands no_chart_here).
struct ChartAt {
  std::size_t sheet = 0;
  std::size_t index = 0;  // in the sheet's chart list
};
Result<ChartAt, EngineError> find_chart(const Session& s, const Params& p,
                                        std::string_view missing = "no such chart");

// The block the series were cut from, with their orientation: all references must name one and
// the same sheet. Its text is the sheet as first written, "!" and the covering block's A1 text.
struct SeriesBlock {
  std::string text;
  bool by_rows = false;
};
std::optional<SeriesBlock> series_block(const std::vector<Series>& series);

// Adds the chart build_chart makes: {"chart": id}.
Reply add_chart(Session& s, const Params& p, std::optional<ChartType> type);

// Handlers.
Reply insert_chart(Session& s, const Params& p);
Reply recommended_charts(Session& s, const Params& p);
Reply chart_recommendations(Session& s, const Params& p);
// Any other type is a column chart, any other subtype the type's plain form.
inline constexpr auto chart_types = choices<ChartType>({
    {ChartType::Column, "column"},     {ChartType::Bar, "bar"},           {ChartType::Line, "line"},
    {ChartType::Area, "area"},         {ChartType::Scatter, "scatter"},   {ChartType::Pie, "pie"},
    {ChartType::Doughnut, "doughnut"}, {ChartType::Bubble, "bubble"},     {ChartType::Radar, "radar"},
    {ChartType::Histogram, "histogram"}, {ChartType::Waterfall, "waterfall"}, {ChartType::Funnel, "funnel"},
    {ChartType::Treemap, "treemap"},   {ChartType::Sunburst, "sunburst"}, {ChartType::BoxWhisker, "boxWhisker"},
    {ChartType::Stock, "stock"},       {ChartType::Combo, "combo"},       {ChartType::Auto, "auto"},
});
inline constexpr auto chart_subtypes = choices<ChartSubtype>({
    {ChartSubtype::Clustered, "clustered"},
    {ChartSubtype::Stacked, "stacked"},
    {ChartSubtype::Stacked100, "stacked100"},
    {ChartSubtype::Markers, "markers"},
    {ChartSubtype::Lines, "lines"},
});
inline constexpr auto legend_places = choices<LegendPos>({
    {LegendPos::Bottom, "bottom"},
    {LegendPos::Top, "top"},
    {LegendPos::Left, "left"},
    {LegendPos::Right, "right"},
    {LegendPos::None, "none"},
});
// The type's and subtype's words of a recommendation, as callers pass them back.
inline std::string_view subtype_word(ChartSubtype subtype) {
  return subtype == ChartSubtype::Plain ? std::string_view() : chart_subtypes[subtype];
}
// What an unknown type or subtype makes, as the warning naming it says.
inline constexpr std::string_view unlisted_type = "made a clustered column chart";
inline constexpr std::string_view plain_subtype = "used the type's plain kind";
// The chart property command's parameters, which the Chart Design tab's type change passes on.
// A `title` written as anything but a text removes the title, null included.
inline constexpr Param chart_set_args[] = {param::whole("chart"),
                                           param::word("type", chart_types).unknown_ignored(ChartType::Unlisted).telling(unlisted_type),
                                           param::word("subtype", chart_subtypes).unknown_as_default().telling(plain_subtype),
                                           param::text("title"),     param::text("xTitle"),   param::text("yTitle"),
                                           param::word("legend", legend_places).unknown_as(LegendPos::Bottom),
                                           param::flag("dataLabels"), param::flag("gridlines"),
                                           param::whole("style"),   param::cell("at"),      param::number("width"),
                                           param::number("height"), param::number("dx"),    param::number("dy")};
Reply chart_set(Session& s, const Params& p);
Reply chart_switch(Session& s, const Params& p);
Reply chart_delete(Session& s, const Params& p);
// pivot_chart.cpp: a chart bound to a pivot table's report.
Reply insert_pivot_chart(Session& s, const Params& p);

}  // namespace quorvane::cmd::chart
