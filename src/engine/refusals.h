// The protection refusals a user meets, each written once: the bus, the edit wrapper and the
// report writers all answer with these sentences.
#pragma once

#include <string_view>

namespace quorvane::refusal {

inline constexpr std::string_view protected_sheet = "The cell or chart you're trying to change is on a protected sheet.";
inline constexpr std::string_view protected_workbook = "The workbook is protected and cannot be changed.";
// A picture placed in a locked cell: the cell alone is meant, there is no chart.
inline constexpr std::string_view protected_cell = "The cell you're trying to change is on a protected sheet.";
// Edit ranges belong to the protection itself: only an unprotected sheet changes them.
inline constexpr std::string_view protected_edit_ranges = "Unprotect the sheet to change its edit ranges.";

}  // namespace quorvane::refusal
