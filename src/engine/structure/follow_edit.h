// Every formula and formula-like text of the workbook following a structural edit of one sheet.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "formula/table_adjust.h"
#include "engine/tables/table_columns.h"
#include "formula/adjust.h"

namespace quorvane::edit {
class Ctx;
}

namespace quorvane::structure {

// Every formula of the workbook and every chart series and sparkline source text follows the
// structural edit of the named sheet.
void rewrite(edit::Ctx& c, std::string_view edited_sheet, const Edit& edit);

// References to table columns an edit deleted become "#REF!" wherever they stand: cell formulas,
// defined names, table formulas, rule and validation formulas, chart series and sparkline
// sources; slicers of those columns go (tables::respell_lost_columns).
void follow_lost_columns(edit::Ctx& c, std::vector<TableColumnLoss> losses);
// The same for the columns of the sheet's tables that `before` saw and the edit deleted, once the
// edit moved the sheet's features (tables::settle_lost_columns).
void follow_lost_columns(edit::Ctx& c, std::size_t sheet, const tables::ColumnsBefore& before);

}  // namespace quorvane::structure
