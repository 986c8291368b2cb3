// Table columns through structural edits: the columns an edit deleted (and the formulas that
// named them), and the calculated columns filled into rows an edit added to a table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/engine_error.h"
#include "formula/table_adjust.h"
#include "model/workbook.h"

namespace quorvane::edit {
class Ctx;
}

namespace quorvane::tables {

// The columns of a sheet's tables as they stand before an edit, to tell afterwards which of them
// the edit deleted. Cheap: a sheet holds few tables.
class ColumnsBefore {
 public:
  ColumnsBefore() = default;
  explicit ColumnsBefore(const Sheet& sheet);

  struct Entry {
    std::uint32_t id = 0;
    std::string name;
    std::vector<TableColumn> columns;
  };
  const std::vector<Entry>& tables() const { return tables_; }

 private:
  std::vector<Entry> tables_;
};

// The columns of `before` that the sheet's tables no longer have, per table (tables told apart by
// id); a table no longer on the sheet lost every column. A column whose name a header cell of
// another column of its table now shows was moved there, not deleted (moving columns, or inserting
// cut columns, runs as an insertion, a move of the cells and a deletion): that column takes the
// deleted one's record (name, totals, formula) and nothing is lost.
std::vector<TableColumnLoss> settle_lost_columns(Sheet& sheet, const ColumnsBefore& before);

// Every column of every table of the sheet, lost with the sheet.
std::vector<TableColumnLoss> tables_lost_with(const Sheet& sheet);

// The references to the lost columns become "#REF!" in the workbook's cell formulas, defined
// names and table formulas (calculated columns and custom totals); slicers of a lost column go
// with it. Cells whose formula changed are recorded as changed. Marks each gone table's
// `bare_name`, for the caller's own texts: rule, validation, chart and sparkline texts are the
// caller's (structure::follow_lost_columns does all of it).
void respell_lost_columns(edit::Ctx& c, std::vector<TableColumnLoss>& losses);

// The calculated columns of every table whose data rows take in rows of `added` (cells the edit
// inserted, or rows a table grew over), where `added` spans every column of the table: each
// cell there that holds nothing gets its column's formula, written for its row. The filled cells
// are recorded as changed. A column's formula is written for the table's first data row, as files
// hold it. Fails only when the edit's budget stops the writing.
Result<void, EngineError> fill_calculated_columns(edit::Ctx& c, std::size_t sheet, const RangeRef& added);

}  // namespace quorvane::tables
