// Pieces of the chart part codecs shared by the classic and extended chart files and their tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <array>
#include <span>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cell_ref.h"
#include "core/value.h"
#include "formats/package/xml.h"
#include "formats/xlsx/charts/chart_part.h"
#include "model/features/chart.h"
#include "model/workbook.h"

namespace quorvane {
struct BookOut;
namespace read {
struct Import;
}
}  // namespace quorvane

namespace quorvane::chart {

// ---- References and colours (chart_refs.cpp) ----

// Largest rectangle whose values go into a cache.
inline constexpr std::uint64_t max_cache_cells = 100'000;

// The sheet index and covered rectangle of a text that is one single reference; references
// without a sheet name point into `sheet`.
std::optional<std::pair<std::size_t, RangeRef>> ref_range(const Workbook& book, std::size_t sheet,
                                                         std::string_view text);
// The sheet and rectangle of a reference whose values go into a cache: cut to the sheet's used
// range; none for anything but one reference, an unknown sheet or a rectangle over the cache limit.
std::optional<std::pair<std::size_t, RangeRef>> cache_cells(const Workbook& book, std::size_t sheet,
                                                           std::string_view text);
// The current values under a reference, row by row, over the rectangle of cache_cells.
std::optional<std::vector<Value>> ref_values(const Workbook& book, std::size_t sheet, std::string_view text);
// "<a:srgbClr val="RRGGBB"/>" for an RGB or theme colour; none for an absent or automatic one.
std::optional<std::string> color_text(const Workbook& book, const std::optional<Color>& color);
// True when the text parses as a single reference of any shape, with or without a sheet.
bool is_single_ref(std::string_view text);
// A cell's value as the cell shows it: a number in the cell's format, anything else as its text.
std::string shown_text(const Workbook& book, const Sheet& sh, std::uint32_t row, std::uint32_t col, const Value& v);

// ---- Caches of parts kept as read (chart_caches.cpp) ----

// The part's text with every cache that no longer shows the cells under its reference made again
// from them (a cache of labels in levels is left out instead, but for a PivotChart's, whose levels
// are its PivotTable's fields and stay); none when every cache still shows them, or the text
// cannot be taken apart.
std::optional<std::string> refreshed_caches(const Workbook& book, std::size_t sheet, std::string_view part);

// ---- Classic chart reading (chart_read.cpp) ----

std::optional<std::string> data_ref(const El* el);
std::optional<std::string> rich_title(const El& title);
// The reference a title is linked to (`tx/strRef/f`); none for a title of its own text.
std::optional<std::string> title_link(const El& title);
// The runs of a rich-text body, one line per paragraph; none when it holds no text.
std::optional<std::string> rich_text(const El& rich);
std::optional<Trendline> read_trendline(const El& el);
std::vector<std::string> axis_ids(const El& group);
std::optional<ChartKind> classify_group(const El& el);
// The plot groups of a plot area the reader takes series from, with their kinds, in order; with
// `stand_ins`, surfaces count as lines when no other group is known.
std::vector<std::pair<const El*, ChartKind>> plot_groups(const El& plot, bool stand_ins);
// The axes whose titles are the chart's X and Y titles, given the kind of its first plot group.
std::pair<const El*, const El*> title_axes(const El& plot, ChartKind first);

// ---- Classic chart writing (chart_write.cpp) ----

enum class GroupFamily : std::uint8_t { Bar, Line, Pie, Doughnut, Area, Scatter, Bubble, Radar, Stock };

struct PlotGroup {
  GroupFamily family = GroupFamily::Bar;
  bool flag = false;     // Bar: horizontal; Line, Area: stacked; Scatter: lines drawn
  bool markers = false;  // Line: series keep their default markers
  std::string_view grouping = "clustered";  // Bar: "clustered", "stacked" or "percentStacked"
};

struct AxisSpec {
  std::optional<std::string> title;
  std::string_view position = "b";
  std::uint32_t id = 0;
  std::uint32_t cross_id = 0;
  bool category = false;
  bool deleted = false;
  bool gridlines = false;
  bool crosses_max = false;
  std::string format = "General";  // the labels' number format, linked to the source's
  // The title's markup when it is linked to a cell (its reference with the cell's text cached);
  // empty: the title's own text.
  std::string title_markup;
};

using SeriesAt = std::pair<std::size_t, const Series*>;

// One plot group as a chart is laid out: its shape, its series with their places in the chart's
// list, and the ids of its two axes.
struct GroupOut {
  PlotGroup shape;
  std::vector<SeriesAt> series;
  std::uint32_t first_axis = 1;
  std::uint32_t second_axis = 2;
};
// A chart's plot area as written: its groups, then its axes.
struct PlotOut {
  std::vector<GroupOut> groups;
  std::vector<AxisSpec> axes;
};
PlotOut plot_layout(const Workbook& book, std::size_t sheet, const Chart& c);

std::string group_xml(const PlotGroup& group, const std::vector<SeriesAt>& series, bool data_labels,
                      std::uint32_t first_axis, std::uint32_t second_axis, const Workbook& book, std::size_t sheet);
std::string series_xml(std::size_t position, const Series& s, const PlotGroup& group, const Workbook& book,
                       std::size_t sheet);
std::string axis_xml(const AxisSpec& axis);
// A series name: a reference with its cached text, or the literal text without enclosing quotes.
std::string name_xml(std::string_view name, const Workbook& book, std::size_t sheet);
// A plot group's data labels, showing values or not.
std::string labels_xml(bool on);
std::string title_xml(std::string_view text);
// A title linked to a cell: its reference, with the text the cell shows now as its cache (`text`,
// the text last shown, when the workbook cannot read the cells); the `tx` element alone, or the
// whole title.
std::string linked_title_tx(std::string_view link, std::string_view text, const Workbook& book, std::size_t sheet);
std::string linked_title_xml(std::string_view link, std::string_view text, const Workbook& book, std::size_t sheet);
// The title's markup: linked when it has a link, else its own text.
std::string chart_title_xml(std::string_view text, const std::optional<std::string>& link, const Workbook& book,
                            std::size_t sheet);
std::string trendline_xml(const Trendline& t, const Workbook& book);
std::string num_data(std::string_view tag, std::string_view text, const Workbook& book, std::size_t sheet);
std::string str_data(std::string_view tag, std::string_view text, const Workbook& book, std::size_t sheet);
// Categories as other readers should label an axis with them: dates as numbers with their date
// format, anything else as the texts its cells show.
std::string category_data(std::string_view tag, std::string_view text, const Workbook& book, std::size_t sheet);
// The date format categories are shown with: the format of the first number under the reference
// when every value there is a number and that format shows dates; none otherwise.
std::optional<std::string> category_date_format(std::string_view text, const Workbook& book, std::size_t sheet);
// The colour this program draws series `n` in when it has none of its own: the theme's accents in
// turn, lighter and darker in later rounds.
Color automatic_color(std::size_t n);

// ---- Chart parts kept as read (chart_kept.cpp) ----

// The kinds of part a chart part reaches that belong to it alone, though a save makes parts of
// those kinds for charts it writes from the model.
inline constexpr std::array<std::string_view, 3> chart_own_parts = {"chartStyle", "chartColorStyle", "chartUserShapes"};
// A part with the parts its relationships reach, read whole; none when one of them cannot be
// read, has no content type, or is a part a save makes itself from the model (but of the kinds
// `regenerated` names).
std::optional<std::pair<KeptPart, std::vector<KeptPart>>> keep_part(
    read::Import& imp, std::string_view name, std::span<const std::string_view> regenerated = chart_own_parts);
// The parts the relationships of the part `from` reach, read whole, as keep_part reads them.
std::optional<std::vector<KeptPart>> keep_reached(read::Import& imp, std::string_view from,
                                                       const std::vector<KeptRel>& rels,
                                                       std::span<const std::string_view> regenerated);
// A chart sheet with its drawing and chart, kept as read; none when it cannot be kept (an
// extended chart on it, whose data lives in workbook names, included).
std::optional<KeptChartsheet> keep_chartsheet(read::Import& imp, std::string_view name);
// A chart sheet with every formula of its charts mapped; null when none changes.
std::shared_ptr<const KeptChartsheet> remap_chartsheet(const KeptChartsheet& sheet, const FormulaMap& map);
// The style and colour parts beside a classic chart part that could not be kept whole, as read
// (`ChartAsRead::looks`), so that the chart written from the model keeps its look.
void keep_looks(read::Import& imp, std::string_view chart, ChartAsRead& read);
// Writes those parts, related from the chart part `name` written from the model, ids as read.
void write_looks(BookOut& out, const ChartAsRead& read, const std::string& name);
// What to write for a chart whose part was kept: the part as read, its caches brought to the
// cells, while the chart equals its copy as read (`as_read`, the kept item holds); else the chart
// merged over the part; none when the part cannot be taken apart (null), and the chart is then
// written from the model alone.
std::shared_ptr<const std::string> kept_text(const Workbook& book, std::size_t sheet, const Chart& chart,
                                             const ChartAsRead& read, bool as_read);
// The text of a changed chart over its part as read (chart_merge.cpp): what the chart holds is
// written where it changed, the rest stays as written; none when the part cannot be merged.
std::optional<std::string> merged_chart(const Workbook& book, std::size_t sheet, const Chart& now,
                                        const ChartAsRead& read);
// An extended chart's part as read, for a chart still as read, each name it refers to its data by
// given again as the next of this save's names (`names` receives the formulas); null when its
// part names data it has no formula for.
std::shared_ptr<const std::string> kept_chartex(const ChartAsRead& read, std::vector<std::string>& names);
// A part's text with the formula of every "f" element mapped; none when none changes.
std::optional<std::string> remapped_formulas(std::string_view text, const FormulaMap& map);
// Stores `text` under `name` as a kept chart part, the parts it reaches under names of this save,
// and its relationships with the ids it was read with.
void write_kept(BookOut& out, const ChartAsRead& read, const std::string& name, std::string_view content_type,
                std::shared_ptr<const std::string> text);

// ---- Extended charts (chartex.cpp) ----

std::string f_xml(const Workbook& book, std::size_t sheet, std::string_view text, std::vector<std::string>& names);
std::string fill_xml(std::string_view color, bool outline);
std::optional<std::string> formula(const El& el);
std::optional<std::string> text(const El& tx);

}  // namespace quorvane::chart
