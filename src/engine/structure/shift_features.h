// Carrying a sheet's features (line entries, ranges, tables, cell-keyed records, floating
// objects, sparklines, the print area) through whole rows or columns inserted or deleted.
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
};

// Where a pixel point lies: the cell under it and the offsets from that cell's top-left corner.
struct Corner {
  std::uint32_t col = 0;
  std::uint32_t row = 0;
  float dx = 0;
  float dy = 0;
};

// Moves every feature of the sheet with the lines. Called after the cells moved and before the
// formulas are rewritten; features the deletion removed are dropped, and so are those an
// insertion pushes off the grid.
// Kept elements that could not follow are named in `dropped` when given.
void shift_sheet_features(Sheet& sheet, const LineEdit& e, std::vector<std::string>* dropped = nullptr);

// Moves the cell-level features with a cell insertion or deletion (Edit::InsertCells,
// Edit::DeleteCells) or a block move (Edit::MoveBlock): what lies in the moved band or block goes
// with it, what the deletion removed is dropped. Line entries and floating objects stay; a block
// of whole lines takes the print titles lying in it and the page breaks before its lines.
void shift_cell_features(Sheet& sheet, const Edit& edit, std::vector<std::string>* dropped = nullptr);

// Keeps the table's column list in step with sheet columns inserted inside it or deleted from
// it; the table still holds its range from before the edit.
void shift_table_columns(Table& table, std::uint32_t at, std::uint32_t count, LineChange change);

}  // namespace quorvane::structure
