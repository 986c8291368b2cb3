// Reading an XLSX package into a model workbook, with the import's warnings.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "formats/package/io_error.h"
#include "formats/package/package.h"
#include "formats/xlsx/cells/iso_datetime.h"
#include "formats/xlsx/cells/shared_strings.h"
#include "formats/xlsx/richdata/richdata.h"
#include "formats/xlsx/sheets/sheet_text.h"
#include "formats/xlsx/workbook/read_ctx.h"
#include "model/cell.h"
#include "model/workbook.h"

namespace quorvane {

namespace read {

// The workbook-level state of one import, beside the package context every part reader shares.
struct Import {
  // A small package must not make the reader build an unbounded model: these bounds lie far
  // beyond real workbooks (the largest sheet holds about 17 billion positions, but files that
  // open in practice hold a few million cells) and keep memory within a few gigabytes.
  static constexpr std::uint64_t max_cells = 50'000'000;
  static constexpr std::uint64_t max_shared_strings = 20'000'000;

  explicit Import(Ctx& c) : ctx(c) {}
  Ctx& ctx;
  std::uint64_t cell_limit = max_cells;
  std::uint64_t string_limit = max_shared_strings;
  std::vector<std::shared_ptr<const CellPicture>> pictures;  // by value-metadata index - 1
  std::vector<std::optional<richdata::RichError>> rich_errors;  // by value-metadata index - 1
  std::vector<StyleId> xf_styles;
  std::vector<Style> dxfs;
  std::vector<std::uint32_t> palette;
  std::map<std::uint32_t, std::string> num_fmts;
  StyleTable styles;
  // The twins of style 0 that blank cells showing the default format inside a row or column of
  // another format take (StyleTable::append_apart), made when the first such cell is read: one
  // for cells that name a format equal to the default, one for cells that name none.
  std::optional<StyleId> blank_default;
  std::optional<StyleId> blank_unformatted;
  std::vector<std::shared_ptr<const std::string>> shared_strings;
  TextRuns runs;  // the formatted texts of the string table and of inline strings
  std::map<std::string, std::string> persons;
  bool date1904 = false;
  // How the ISO dates of cells and caches count days (workbookPr's dateCompatibility).
  IsoDays iso_days = IsoDays::Compatible;
  // "[Content_Types].xml", read when a part kept as read needs the types of the parts it reaches.
  std::optional<ContentTypes> content_types;
  // Tables, pictures, shapes and charts in reading order: the model gives them one id sequence.
  std::uint32_t next_object_id = 1;
  std::uint64_t cells_stored = 0;  // over the whole package, against max_cells
};

// One worksheet part's cells and formulas into a new sheet of that name; `text` receives the
// elements kept as written, for the keeping of what the model does not hold.
Result<Sheet, IoError> read_sheet(Import& imp, std::string_view path, std::string_view name);
Result<Sheet, IoError> read_sheet(Import& imp, std::string_view path, std::string_view name, SheetText& text);

}  // namespace read

// The bounds on what one package may make the reader store; tests lower them.
struct ReadLimits {
  std::uint64_t cells = read::Import::max_cells;
  std::uint64_t shared_strings = read::Import::max_shared_strings;
};

Result<std::pair<Workbook, ReadReport>, IoError> read_xlsx(std::string_view bytes, ReadLimits limits = {});

// "the workbook holds more than 50,000,000 cells"
std::string over_limit_text(std::uint64_t limit, std::string_view what);

const Rel* find_rel(std::span<const Rel> rels, std::string_view kind);
std::string unique_name(std::span<const std::shared_ptr<const Sheet>> existing, std::string_view raw, std::size_t index);

// Built-in print names: the areas of a print-area text, in order (a sheet name in quotes may hold
// "," and doubled quotes), its first area, and the title rows and columns.
std::vector<RangeRef> parse_print_areas(std::string_view text);
std::optional<RangeRef> parse_print_area(std::string_view text);
std::pair<std::optional<std::pair<std::uint32_t, std::uint32_t>>, std::optional<std::pair<std::uint32_t, std::uint32_t>>>
parse_print_titles(std::string_view text);

// The workbook's definedNames into its names and the sheets' print settings. `positions` maps
// each file sheet position to the model sheet it produced.
void read_defined_names(const El& root, std::span<const std::optional<std::size_t>> positions, Workbook& book);

}  // namespace quorvane
