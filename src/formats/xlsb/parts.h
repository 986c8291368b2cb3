// The record parts of an XLSB package: workbook, shared strings and worksheets.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "formats/package/io_error.h"
#include "formats/xlsb/records.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace quorvane::xlsb {

// One entry of the workbook's sheet list.
struct SheetInfo {
  std::string name;
  std::optional<std::string> rel_id;  // none for a module sheet
  Visibility visibility = Visibility::Visible;
};

using SharedStrings = std::vector<std::shared_ptr<const std::string>>;

// Sets the workbook's date system and gives its sheet list.
Result<std::vector<SheetInfo>, IoError> workbook(std::string_view part, Workbook& wb, ReadReport& report);

Result<SharedStrings, IoError> shared_strings(std::string_view part, Budget& budget, ReadReport& report);

// One worksheet with its values and merged ranges; every cell has style 0 and no formula.
Result<Sheet, IoError> worksheet(std::string_view part, std::string_view name, const SharedStrings& strings,
                                 Budget& budget, ReadReport& report);

}  // namespace quorvane::xlsb
