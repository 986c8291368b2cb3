// The places a sheet's features hold on its own cells (line entries, ranges, tables, cell-keyed
// records, floating objects, sparklines, the print settings), and the line edit they move by.
#pragma once

#include <cstdint>

#include "core/cell_ref.h"
#include "formula/adjust.h"
#include "model/features/anchor.h"
#include "model/features/table.h"
#include "model/sheet.h"

namespace quorvane::structure {

enum class LineChange : std::uint8_t { Insert, Delete };

// `count` lines inserted before line `at`, or lines at .. at+count-1 deleted, on one axis.
struct LineEdit {
  Axis axis = Axis::Row;
  std::uint32_t at = 0;
  std::uint32_t count = 0;
  LineChange change = LineChange::Insert;

  bool cols() const { return axis == Axis::Column; }
  bool inserting() const { return change == LineChange::Insert; }
  // The same change as the formula rewriter and map_range see it.
  Edit edit() const;
  // The line edit of a cells edit, when it inserts or deletes whole lines.
  static std::optional<LineEdit> of(const Edit& edit);
};

// Where a pixel point lies: the cell under it and the offsets from that cell's top-left corner.
struct Corner {
  std::uint32_t col = 0;
  std::uint32_t row = 0;
  float dx = 0;
  float dy = 0;
};

// Keeps the table's column list in step with sheet columns inserted inside it or deleted from
// it; the table still holds its range from before the edit.
void shift_table_columns(Table& table, std::uint32_t at, std::uint32_t count, LineChange change);

}  // namespace quorvane::structure
