// Conditional-format and validation formulas following a structural edit. A rule's formulas are
// written for the first cell of its first range, so when the edit moves that cell, or deletes it
// and another cell of the ranges becomes the first, the formulas are rewritten for the new first
// cell: each cell of the ranges keeps testing the cells it tested before.
#pragma once

#include <string_view>

#include "formula/adjust.h"
#include "model/sheet.h"

namespace quorvane::edit {
class Ctx;
}

namespace quorvane::structure {

// Maps the ranges of the sheet's conditional formats and validations through the edit of this
// sheet and rewrites their formulas for the new first cells; rules left with no range are
// removed. Called where the sheet's other features move.
void carry_rules(Sheet& sheet, const Edit& edit);

// The rule and validation formulas of every other sheet that refer to the edited sheet follow
// the edit (their own ranges stay).
void follow_rules_elsewhere(edit::Ctx& c, std::string_view edited_sheet, const Edit& edit);

}  // namespace quorvane::structure
