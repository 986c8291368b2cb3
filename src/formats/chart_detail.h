// Pieces of the chart part codecs shared by the classic and extended chart files and their tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cell_ref.h"
#include "core/value.h"
#include "model/features/chart.h"
#include "model/workbook.h"
#include "formats/xml.h"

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

// ---- Classic chart reading (chart_read.cpp) ----

std::optional<std::string> data_ref(const El* el);
std::optional<std::string> rich_title(const El& title);
// The runs of a rich-text body, one line per paragraph; none when it holds no text.
std::optional<std::string> rich_text(const El& rich);
std::optional<Trendline> read_trendline(const El& el);
std::vector<std::string> axis_ids(const El& group);
std::optional<ChartKind> classify_group(const El& el);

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
};

using SeriesAt = std::pair<std::size_t, const Series*>;

std::string group_xml(const PlotGroup& group, const std::vector<SeriesAt>& series, bool data_labels,
                      std::uint32_t first_axis, std::uint32_t second_axis, const Workbook& book, std::size_t sheet);
std::string series_xml(std::size_t position, const Series& s, const PlotGroup& group, const Workbook& book,
                       std::size_t sheet);
std::string axis_xml(const AxisSpec& axis);
std::string title_xml(std::string_view text);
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

// Whether writing the model of this chart part gives back the plot a reader sees: a single plot
// group that is neither 3-D nor pie-of-pie, or groups a combo can hold (columns, lines, areas).
bool plot_expressible(const El& root);
// A chart part with the parts its relationships reach, read whole; none when one of them cannot
// be read, has no content type, or is a part a save makes itself from the model.
std::optional<std::pair<PreservedPart, std::vector<PreservedPart>>> keep_part(read::Import& imp, std::string_view name);
// Stores a kept chart part under `name`, the parts it reaches under names of this save, and its
// relationships with the ids it was read with.
void write_kept(BookOut& out, const ChartAsRead& read, const std::string& name, std::string_view content_type);

// ---- Extended charts (chartex.cpp) ----

std::string f_xml(const Workbook& book, std::size_t sheet, std::string_view text, std::vector<std::string>& names);
std::string fill_xml(std::string_view color, bool outline);
std::optional<std::string> formula(const El& el);
std::optional<std::string> text(const El& tx);

}  // namespace quorvane::chart
