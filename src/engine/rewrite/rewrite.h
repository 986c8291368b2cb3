// Structural edits carried through a workbook: every formula rewritten, stored ranges mapped.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/cell_ref.h"
#include "formula/adjust.h"
#include "model/workbook.h"

namespace quorvane {

namespace edit {
class Ctx;
}

// The stored rectangle moved through the edit by the rules a relative reference on the edited
// sheet follows; whole rows or whole columns keep their full extent. None when the edit deletes
// the whole range or pushes it off the grid.
std::optional<RangeRef> map_range(const RangeRef& range, const Edit& edit);

// Passes the formula of every formula cell of every sheet, and every defined name's formula,
// through the reference adjustment for `edit` made on the sheet named `edited_sheet` (ASCII case
// ignored). Array ranges on the edited sheet follow line and cell edits through map_range. Cells
// whose formula text and array range come out the same are not touched, and sheets without a
// change are not copied. Records no changed cells: the caller decides how to recalculate.
void rewrite_all_formulas(Workbook& wb, std::string_view edited_sheet, const Edit& edit);
// The cell formulas alone, on an edit context, writing its sheets through Ctx::sheet_mut.
void rewrite_cell_formulas(edit::Ctx& ctx, std::string_view edited_sheet, const Edit& edit);
// The defined names' formulas alone: they have no cell, so only references naming the edited
// sheet follow.
void rewrite_name_formulas(std::vector<DefinedName>& names, std::string_view edited_sheet, const Edit& edit);

}  // namespace quorvane
