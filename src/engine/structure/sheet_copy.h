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
// settings, with the relationships and parts those name). Form controls and embedded objects go
// along with their legacy drawing through the register's row for them (`copies_controls`). What
// belongs to objects of the workbook or cannot be copied (slicers and timelines, header and footer
// pictures, controls or objects without their drawing) is named in `told`. Null when nothing is
// kept.
std::shared_ptr<const KeptContent> kept_for_copy(const Sheet& source, std::string_view copy, std::vector<std::string>& told);

// Whether a copy of a sheet holding `kept` takes its form controls and embedded objects along:
// they need the legacy drawing that shows them (kept_controls.cpp).
bool copies_controls(const KeptContent& kept);

}  // namespace quorvane::structure
