// A changed chart written over its part as read: the pieces the chart merge shares between its
// chart-level and plot-level halves.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/package/xml.h"
#include "formats/package/xml_splice.h"
#include "formats/xlsx/charts/chart_detail.h"
#include "model/features/chart.h"
#include "model/workbook.h"

namespace quorvane::chart::merge {

using Id = xml::Spans::Id;

// One chart being merged: the chart now and as read, the part as read taken apart twice (spans
// for where things lie, elements for what they mean), and the changes made so far.
struct Ctx {
  const Workbook& book;
  std::size_t sheet;
  const Chart& now;
  const Chart& then;
  const xml::Spans& t;
  std::vector<const El*> el;  // by span id
  xml::Splice& splice;
  Id chart = 0;
  Id plot = 0;

  std::optional<Id> span_of(const El* e) const;
};

// Child orders of the elements a merge inserts into.
extern const std::vector<std::string_view> space_order;
extern const std::vector<std::string_view> chart_order;
extern const std::vector<std::string_view> title_order;
extern const std::vector<std::string_view> legend_order;
extern const std::vector<std::string_view> group_order;
extern const std::vector<std::string_view> ser_order;
extern const std::vector<std::string_view> axis_order;
extern const std::vector<std::string_view> labels_order;
extern const std::vector<std::string_view> shape_order;
extern const std::vector<std::string_view> line_order;
extern const std::vector<std::string_view> marker_order;

std::string val_tag(std::string_view name, std::string_view v);

// A text's changes made on its own: the text taken apart, changed, and put together again.
struct Piece {
  Piece(const Piece&) = delete;
  Piece& operator=(const Piece&) = delete;
  explicit Piece(std::string_view text) : spans(xml::Spans::parse(text)) {
    if (spans) splice.emplace(*spans);
  }
  bool ok() const { return spans.has_value(); }
  std::optional<std::string> text() const;

  std::optional<xml::Spans> spans;
  std::optional<xml::Splice> splice;
};

// A title element (of the chart or an axis) showing `text`, in the formatting of the one read.
std::string titled(std::string_view title_source, std::string_view text);
// A title element showing `text`, or linked to the cell `link` names (its text cached), in the
// formatting of the one read (`title_source`, empty: none was).
std::string retitled(const Ctx& x, std::string_view title_source, std::string_view text,
                     const std::optional<std::string>& link);
// A dLbls element that shows values or not, keeping the rest of the one read.
std::string labels_showing(std::string_view source, bool on);

// Axis titles and gridlines of the axes as read, where the chart changed them.
void patch_axes(Ctx& x, const El* x_axis, const El* y_axis);

// The plot area: series and groups brought to the chart, the axes following.
bool merge_plot(Ctx& x);

}  // namespace quorvane::chart::merge
