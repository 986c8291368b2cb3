// The workbook-level parts the sheets need before they are read: cell pictures, formats, the theme,
// the shared strings and the people behind threaded comments.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "formats/package/io_error.h"
#include "formats/xlsx/sheets/book_io.h"
#include "formats/xlsx/sheets/kept_read.h"
#include "model/workbook.h"

namespace quorvane::read {

// The workbook-level parts the sheets need before they are read: cell pictures, formats, the
// theme, the shared strings and the people behind threaded comments.
Result<void, IoError> read_book_parts(Import& imp, std::span<const Rel> rels, Workbook& book, KeptContent& settings,
                                      KeptReader::BookExtensions& extensions);

// One warning names the extension entries of a part that were dropped; each entry's group is
// recorded as told by it.
void tell_dropped_extensions(Ctx& ctx, std::string_view part, const std::vector<std::string>& dropped);

}  // namespace quorvane::read
