// Chart: a chart floating over a sheet with its series, legend, titles, source block and pivot link.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/json.h"
#include "model/features/anchor.h"
#include "model/features/chart_kind.h"
#include "model/color.h"
#include "model/features/series.h"
#include "model/kept_content/content.h"

namespace quorvane {

struct ChartAsRead;
struct ChartInPart;

struct Chart {
  std::uint32_t id = 0;  // from the workbook's one object sequence
  ChartKind kind = ChartKind::ColumnClustered;
  Anchor anchor;
  std::optional<std::string> title;
  std::vector<Series> series;
  LegendPos legend = LegendPos::Right;
  bool data_labels = false;
  bool gridlines = true;
  std::uint32_t style = 2;  // preset style number from 1; files carry 1 to 48
  std::optional<std::string> x_title;
  std::optional<std::string> y_title;
  std::optional<std::string> source;  // Sheet1!A1:C7 when made from one block
  bool by_rows = false;
  std::optional<std::string> pivot;  // 'Sheet'!PivotTable1 for a pivot chart
  // Of the frame the chart stands in: its name (empty: shown as "Chart {id}"), whether it is
  // hidden, its place in the sheet's stacking order.
  std::string name;
  bool hidden = false;
  std::uint32_t stack = 0;
  // Titles linked to a cell: the formula text naming it ('Data'!$A$1), which edits carry as they
  // carry a series; the title text beside it is what the cell showed when last read or written.
  // Setting a title's text ends its link.
  std::optional<std::string> title_link;
  std::optional<std::string> x_title_link;
  std::optional<std::string> y_title_link;
  // The chart part it was read from, if any, beside the chart read from it (model/kept/kept.h): while
  // the chart stays equal to it in all the part holds, the part is saved as read; a changed chart
  // is written over it.
  Kept<ChartInPart, std::shared_ptr<const ChartAsRead>> kept;

  bool operator==(const Chart&) const = default;
  // Equal in all a chart part holds: the id, the anchor and the frame live elsewhere.
  bool same_part(const Chart& other) const;
};

// What a chart part holds of a chart: all of it but its id, anchor and frame.
struct ChartInPart {
  Chart chart;
  bool operator==(const Chart& now) const { return chart.same_part(now); }
  bool operator==(const ChartInPart& o) const { return chart.same_part(o.chart); }
};

// What a chart part says of the chart's look beyond the model, read so that the chart is drawn as
// the file's readers draw it: a title left out on purpose (no automatic title from the one
// series' name), and colours the part gives single points of a series (a pie's slices).
struct ChartLook {
  bool auto_title_deleted = false;
  // Per series, in the order of the chart's series: (point index, colour), ascending by index.
  std::vector<std::vector<std::pair<std::uint32_t, Color>>> point_colors;
};

// A chart as read from its part, with the part itself and the parts it reaches (none when the
// part could not be kept). While the chart stays as it was read the part
// is saved as read; a changed chart is written over it, so that what the model does not hold
// (formatting, layouts, hidden axes, plots it cannot express) stays.
struct ChartAsRead {
  Chart chart;  // as read, without its kept item: what the part says, to merge a changed chart over it
  std::optional<KeptPart> part;
  std::vector<KeptPart> reached;
  // A classic chart whose part could not be kept whole: its style and colour parts as read, with
  // the part's relationships to them, written beside the part the model makes of it.
  std::vector<KeptPart> looks;
  std::vector<KeptRel> look_rels;
  // The attributes of the frame the drawing showed it in, but its id: its name, alternative text
  // and title, whether it is hidden. They are the frame's, so they stay whatever the chart becomes.
  std::vector<std::pair<std::string, std::string>> frame;
  // An extended chart's part names its data by workbook names: those it uses, with their formulas.
  std::vector<std::pair<std::string, std::string>> names;
  ChartLook look;
};

// The fourteen keys to "pivot" are written; an array may leave off "pivot" and what follows.
// "name", "hidden", "stack" and the titles' links are written only when set.
JsonStatus read_json(JsonReader& r, Chart& out);
void write_json(JsonWriter& w, const Chart& c);
Json to_json(const Chart& c);

}  // namespace quorvane
