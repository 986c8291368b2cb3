// Every formula and formula-like text of the workbook following a structural edit of one sheet.
#pragma once

#include <string_view>

#include "formula/adjust.h"

namespace quorvane::edit {
class Ctx;
}

namespace quorvane::structure {

// Every formula of the workbook and every chart series and sparkline source text follows the
// structural edit of the named sheet.
void rewrite(edit::Ctx& c, std::string_view edited_sheet, const Edit& edit);

}  // namespace quorvane::structure
