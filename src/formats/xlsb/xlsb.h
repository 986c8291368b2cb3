// Reading binary workbooks (.xlsb) for their values: sheets, saved results, shared strings and
// merged ranges. Detection is `is_xlsb` in xlsx/sniff.h.
#pragma once

#include <string_view>
#include <utility>

#include "core/result.h"
#include "formats/package/io_error.h"
#include "model/workbook.h"

namespace quorvane {

// The workbook and the import's warnings (the data-only warning always first), or the one error
// that refused the file; nothing partial is ever returned.
Result<std::pair<Workbook, ReadReport>, IoError> read_xlsb(std::string_view bytes);

}  // namespace quorvane
