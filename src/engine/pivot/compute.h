// compute: a pivot definition and its workbook turned into the finished report grid, with what
// the sheet writer and pivot charts need of it. Pure: reads the workbook, changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "engine/pivot/grid.h"
#include "model/features/pivot_table.h"
#include "model/workbook.h"

namespace quorvane::pivot {

// At most this many row and column fields together, and value fields.
inline constexpr std::size_t max_axis_fields = 32;
inline constexpr std::size_t max_value_fields = 256;
// At most this many distinct (row prefix, column prefix) keys.
inline constexpr std::size_t max_keys = 5'000'000;
// At most this many accumulators over all keys (one per value field and needed column of a key),
// which bounds the memory a report takes however many value fields it has.
inline constexpr std::size_t max_accumulators = 10'000'000;
// At most this many data columns.
inline constexpr std::size_t max_data_columns = 16'384;

struct Output {
  Grid grid{0};
  std::vector<std::uint32_t> data_rows;  // grid rows of record lines: pivot chart categories
  std::vector<std::pair<std::uint32_t, std::string>> captions;  // (grid column, series name)
  std::optional<std::uint32_t> label_col;  // the innermost row labels' column
  std::uint32_t header_row = 0;            // rows taken by page filters above the header block
  std::uint32_t width = 0;
};

// The report of the pivot table held by sheet `sheet` (its source is read relative to that
// sheet). Refusals are whole sentences for the user; nothing is changed either way.
Result<Output, std::string> compute(const Workbook& wb, const PivotTable& pivot, std::size_t sheet);

}  // namespace quorvane::pivot
