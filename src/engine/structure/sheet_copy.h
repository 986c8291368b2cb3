// What a copy of a sheet takes along of the content its source kept from the file.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/sheet.h"

namespace quorvane::structure {

// The kept content a copy of `source` (named `copy`) takes: what names only the sheet's own cells
// and settings (ignored-error marks, extension-list entries, rules and validations kept as
// written, where summary lines stand, rows hidden by default, the background picture, the printer
// settings, with the relationships and parts those name). What belongs to objects of the workbook
// or of the source sheet's own drawings (slicers and timelines, embedded objects, form controls,
// header and footer pictures, the legacy drawing) cannot be copied: each is named in `told`.
// Null when nothing is kept.
std::shared_ptr<const KeptContent> kept_for_copy(const Sheet& source, std::string_view copy, std::vector<std::string>& told);

}  // namespace quorvane::structure
