// Conditional-format and validation formulas following a structural edit. A rule's formulas are
// written for the first cell of its first range, so when the edit moves that cell, or deletes it
// and another cell of the ranges becomes the first, the formulas are rewritten for the new first
// cell: each cell of the ranges keeps testing the cells it tested before. The register's rows for
// rules and validations (entries.h) are built on it, and so are a table's calculated columns.
#pragma once

#include <string_view>

#include "core/cell_ref.h"
#include "engine/structure/sheet_refs.h"
#include "formula/adjust.h"

namespace quorvane::structure {

// The map for formulas written for `old_base` on the named sheet that are written for `new_base`
// after the edit: each is moved to the old cell that became `new_base`, then follows the edit as
// a cell formula there would. The edit must outlive the map.
ExprMap rebased_map(std::string_view sheet, const CellRef& old_base, const CellRef& new_base, const Edit& edit);

}  // namespace quorvane::structure
