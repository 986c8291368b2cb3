// The state one worksheet part shares between its element readers, and between its element writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "formats/package/package.h"
#include "formats/package/zip.h"
#include "formats/xlsx/sheets/book_io.h"
#include "formats/xlsx/sheets/sheet_text.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace quorvane {

namespace read {

// One worksheet part being read: its rows are converted during the parse, its other top-level
// elements afterwards, in document order.
// Consecutive rows `first` to `last` of one stated height in pixels.
struct RowsAtSize {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  float size = 0;
};

struct SheetIn {
  Import& imp;
  Sheet& sheet;
  std::string_view path;      // the worksheet part's name
  std::span<const Rel> rels;  // the worksheet part's relationships
  bool fit_to_page = false;   // from sheetPr, for the page setup
  // Set when a side part (table, comments) is over the size limit: the import must fail with it.
  std::optional<IoError> fatal;
  // Elements of the part as written, when the reader kept them.
  SheetText* text = nullptr;
  // Rows whose stated height equalled the default size the rows were read against, before
  // sheetFormatPr, which follows them in the reading order, gave the sheet's own.
  std::span<const RowsAtSize> rows_at_default;
  // The sheetViews elements applied so far.
  std::size_t sheet_views_seen = 0;
};

// One worksheet part's cells and formulas into a new sheet of that name; `text` receives the
// elements kept as written, for the keeping of what the model does not hold.
Result<Sheet, IoError> read_sheet(Import& imp, std::string_view path, std::string_view name);
Result<Sheet, IoError> read_sheet(Import& imp, std::string_view path, std::string_view name, SheetText& text);

// The sheet's top-level elements other than sheetData, then its comments; `root` is the element
// tree left after the rows were streamed.
void apply_sheet_elements(SheetIn& in, const El& root);

}  // namespace read

namespace write {

// One worksheet being written.
struct SheetOut {
  const Workbook& book;
  std::size_t index;
  const Sheet& sheet;
  BookOut& out;
  Rels& rels;  // the worksheet part's relationships, ids in the order they are added
  bool is_active_tab = false;
  // The conditional formats' entry of the worksheet's extension list, once they are written.
  std::string cf_extension;
  // Drawing anchors kept as read (the shapes of slicers and timelines), added to the drawing.
  std::string kept_anchors;
};

// The sheetData element: rows, cells, formulas and cached values. `header_names` are the cells
// that carry table column names. With `stream`, the text is handed to it as it grows, so that
// `s` stays small.
Result<void, IoError> sheet_data_xml(SheetOut& so, const std::map<CellRef, std::string>& header_names,
                                     std::string& s, ZipDeflate* stream = nullptr);

}  // namespace write

}  // namespace quorvane
