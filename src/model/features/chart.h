// Chart: a chart floating over a sheet with its series, legend, titles, source block and pivot link.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "model/features/anchor.h"
#include "model/features/chart_kind.h"
#include "model/features/series.h"

namespace quorvane {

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

  bool operator==(const Chart&) const = default;
};

// All fourteen keys are written; an array may leave off the last, "pivot".
JsonStatus read_json(JsonReader& r, Chart& out);
void write_json(JsonWriter& w, const Chart& c);
Json to_json(const Chart& c);

}  // namespace quorvane
