// Table columns through structural edits: the columns an edit deleted, and the calculated
// columns filled into rows an edit added to a table. What named a deleted column follows through
// the register's road for it (structure::table_columns_deleted).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/engine_error.h"
#include "formula/adjust.h"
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
// deleted one's record (name, totals, formula) and nothing is lost. `edit`, when cells moved: the
// deletion, through which the record's formulas follow as the moved column's cells did.
std::vector<TableColumnLoss> settle_lost_columns(Sheet& sheet, const ColumnsBefore& before, const Edit* edit = nullptr);

// Every column of every table of the sheet, lost with the sheet.
std::vector<TableColumnLoss> tables_lost_with(const Sheet& sheet);

// Marks each gone table's `bare_name`: a bare name of the table stands for it where no defined
// name of the workbook takes that name.
void mark_bare_names(const Workbook& wb, std::vector<TableColumnLoss>& losses);

// Whether the table's column (ASCII letter case ignored) is among the lost ones; `losses` sorted
// (sort_table_losses).
bool column_lost(std::span<const TableColumnLoss> losses, std::string_view table, std::string_view column);

// The table of the sheet holding the cell, or none.
const Table* table_holding(const Sheet& sheet, CellRef at);

// A formula leaving the table that holds its cell (a resize leaving it out, its cells moved or
// pasted elsewhere) keeps reading that table: its references without a table name ("[@Qty]")
// take the table's name, as files always hold them. None when it holds no such reference (or
// does not parse).
FormulaHandle with_table_named(const FormulaView& f, std::string_view table);

// The calculated columns of every table whose data rows take in rows of `added` (cells the edit
// inserted, or rows a table grew over), where `added` spans every column of the table: each
// cell there that holds nothing gets its column's formula, written for its row. The filled cells
// are recorded as changed. A column's formula is written for the table's first data row, as files
// hold it. Fails only when the edit's budget stops the writing.
Result<void, EngineError> fill_calculated_columns(edit::Ctx& c, std::size_t sheet, const RangeRef& added);

}  // namespace quorvane::tables
