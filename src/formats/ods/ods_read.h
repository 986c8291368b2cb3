// Importing OpenDocument spreadsheets (.ods): the values and saved results of every table.
#pragma once

#include <string_view>
#include <utility>

#include "core/result.h"
#include "formats/package/io_error.h"
#include "model/workbook.h"

namespace quorvane {

// Reads the package's tables as sheets: values, saved formula results (formulas are dropped),
// number formats for dates, times and percentages, and spans as merged ranges. The report
// starts with the data-only warning. Encrypted packages, malformed XML and documents that would
// expand past the import limits are refused; nothing of a refused import is kept.
Result<std::pair<Workbook, ReadReport>, IoError> read_ods(std::string_view bytes);

}  // namespace quorvane
