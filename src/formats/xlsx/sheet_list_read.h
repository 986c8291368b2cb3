// The sheets the workbook element lists: read in its order, each named uniquely, and where each went.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "formats/package/io_error.h"
#include "formats/xlsx/sheets/book_io.h"
#include "model/workbook.h"

namespace quorvane {

class KeptReader;

namespace read {

// Where the file's sheets went: by the file's sheet positions, the model sheet or the kept chart
// sheet each became; by model sheet, the worksheet part it was read from.
struct SheetPlaces {
  std::vector<std::optional<std::size_t>> positions;
  std::vector<std::optional<std::size_t>> chartsheet_positions;
  std::vector<std::string> sheet_parts;
  // By place in the list: the warning that skipped the sheet there (a sheet of another kind), or
  // empty; what names such a sheet (its own defined names) goes with it.
  std::vector<std::string> skipped;
  // The pivot caches the workbook lists that no PivotTable of its sheets used, as read.
  std::vector<std::pair<std::uint32_t, std::shared_ptr<const PivotParts>>> lone_caches;
};

// Worksheets that would take the package past its budget are refused before any is parsed.
Result<void, IoError> check_sheets_budget(Ctx& ctx, const El& wb, std::span<const Rel> rels);

// The sheets the workbook element lists, in its order: worksheets into the model, chart sheets
// kept as read, anything else skipped with a warning. A workbook without a worksheet gets an
// empty one.
Result<SheetPlaces, IoError> read_sheets(Import& imp, const El& wb, std::span<const Rel> rels, KeptReader& keeper,
                                         Workbook& book);

// The model sheet the file showed first; the first sheet when that one is no worksheet.
std::size_t shown_sheet(const El& wb, const SheetPlaces& places);

}  // namespace read
}  // namespace quorvane
