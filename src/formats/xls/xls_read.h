// read_xls: a legacy BIFF8 workbook (.xls) into a workbook with the import's warnings.
#pragma once

#include <string_view>
#include <utility>

#include "core/result.h"
#include "formats/package/io_error.h"
#include "model/workbook.h"

namespace quorvane {

// Refuses encrypted, BIFF5 and damaged files with an IoError whose detail starts with "XLS: ".
Result<std::pair<Workbook, ReadReport>, IoError> read_xls(std::string_view bytes);

}  // namespace quorvane
