// The roads every structural edit takes through the register of what names cells (register.h):
// a cells edit of one sheet, a sheet renamed, deleted or copied, a table renamed, table columns
// deleted, a table converted to a range. Each runs every row of the register for its kind.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "engine/engine_error.h"
#include "engine/structure/register.h"
#include "formula/adjust.h"

namespace quorvane::edit {
class Ctx;
}

namespace quorvane::structure {

// Refuses a cells edit of the sheet that a feature cannot follow (a table shifted in part, a
// PivotTable report cut through), before anything moves.
Result<void, EngineError> refuse_cells_edit(const Workbook& wb, std::size_t sheet, const Edit& edit);

// After the cells of the sheet moved through the edit: the sheet's features move with them, the
// table columns the edit deleted are told apart from those it moved (a column moved inside its
// table is not deleted: tables::settle_lost_columns), and then every formula text of the workbook
// follows the edit and those losses in one walk of the register. Kept markup that could not
// follow is told through `Ctx::told`.
void cells_moved(edit::Ctx& c, std::size_t sheet, const Edit& edit);

// Only the formula texts of the workbook follow the edit of the named sheet, for a paste that
// moved a cut block (the paste carries what stands on the cells it moves).
void texts_follow_move(edit::Ctx& c, std::string_view sheet, const Edit& edit);

// After the sheet at `sheet` was given its new name: every formula text, and what names the
// sheet by name (a PivotChart's link), names the new one.
void sheet_renamed(edit::Ctx& c, std::size_t sheet, std::string_view old_name);

// After the sheet was taken out of the list: what named it names no sheet (`order`: the sheets'
// names before, the deleted one among them).
void sheet_deleted(edit::Ctx& c, std::string_view deleted, std::span<const std::string> order);

// After a copy of the sheet at `source` went in at `copy` (indexes after the insertion).
void sheet_copied(edit::Ctx& c, std::size_t source, std::size_t copy);

// After a sheet was added at `pos`, or the sheet at `from` moved to `to` (`to` an index of the list
// after the move): what names a sheet by its place follows the sheets.
void sheet_inserted(edit::Ctx& c, std::size_t pos);
void sheet_moved(edit::Ctx& c, std::size_t from, std::size_t to);

// After a table was given its new name.
void table_renamed(edit::Ctx& c, std::string_view old_name, std::string_view new_name);

// After table columns were deleted by resizing a table, or with a whole table or its sheet (those
// deleted with the sheet's cells follow in `cells_moved`'s own walk): every reference to them becomes "#REF!", a reference without a table name
// belonging to the table that holds its cell, and slicers of them go. A bare name of a gone table
// is lost where no defined name takes it. Respelled cells are recorded as changed, and as
// respelled for the protection check.
void table_columns_deleted(edit::Ctx& c, std::vector<TableColumnLoss> losses);

// After table columns were renamed (their header cells typed over): every reference to them, in
// every feature that names cells, takes the new name, a reference without a table name belonging
// to the table that holds its cell; slicers of them follow. Respelled cells are recorded as
// changed, and as respelled for the protection check.
void table_columns_renamed(edit::Ctx& c, std::vector<TableColumnRename> renames);

// After a table became a plain range: every formula text that named it through the maps.
void table_converted(edit::Ctx& c, const CellMap& cells, const CellTest& touches, const HostedMap& features,
                     const NameMap& names);

}  // namespace quorvane::structure
