// The roads every structural edit takes through the register of what names cells (register.h):
// a cells edit of one sheet, a sheet renamed, deleted or copied, a table renamed, a table column
// deleted, a table converted to a range. Each runs every row of the register for its kind.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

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

// After the cells of the sheet moved through the edit: the sheet's features move with them, and
// every formula text of the workbook follows. Kept markup that could not follow is told through
// `Ctx::told`.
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

// After a table was given its new name.
void table_renamed(edit::Ctx& c, std::string_view old_name, std::string_view new_name);

// After a table column was deleted with the sheet's cells: what named it follows through `map`
// (given the sheet a text stands on).
void table_column_deleted(edit::Ctx& c, std::string_view table, std::string_view column, const HostedMap& map);

// After a table became a plain range: every formula text that named it through the maps.
void table_converted(edit::Ctx& c, const CellMap& cells, const CellTest& touches, const HostedMap& features,
                     const NameMap& names);

}  // namespace quorvane::structure
