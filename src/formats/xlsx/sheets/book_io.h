// The state of one import and of one save, which every part reader and writer shares: the
// workbook-level tables of the import (formats, strings, pictures, limits) and the collector of a
// save's parts with what the worksheets leave for the workbook-level parts.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "formats/package/media_parts.h"
#include "formats/package/package.h"
#include "formats/package/write_out.h"
#include "formats/package/zip.h"
#include "formats/xlsx/cells/iso_datetime.h"
#include "formats/xlsx/cells/shared_strings.h"
#include "formats/xlsx/richdata/richdata.h"
#include "formats/xlsx/sheets/kept_write.h"
#include "formats/xlsx/sheets/read_ctx.h"
#include "formats/xlsx/sheets/slicer_plan.h"
#include "formula/parser.h"
#include "model/cell.h"
#include "model/workbook.h"

namespace quorvane {

// The tables an import renames because no formula can use their names.
struct TableRenaming {
  // Its name reads as a cell, no formula can write it, another table bore it first, a defined
  // name bears it.
  enum class Why : std::uint8_t { Cell, Invalid, Taken, Defined };
  struct Part {
    std::string name;  // the new name
    Why why;
  };
  // For the formulas read: the new name by the old one, its ASCII letters lower-cased; a name
  // borne twice is not here, as formulas name its first bearer.
  TableRenames formulas;
  // Per table part (its name in the package): its new name.
  std::map<std::string, Part, std::less<>> parts;
};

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
  // The rich values of the errors the cells of the sheet being read hold, taken into its kept content.
  std::vector<KeptRichError> sheet_rich_errors;
  // The kinds of the workbook's rich-value and cell-metadata parts ("rel:rdRichValue", ...): what a
  // cell's value metadata leads to that a save does not write goes with them, and is told by them.
  std::vector<std::string> rich_kinds;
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
  // Tables whose names no formula can use, renamed as the import reads them (table_part::
  // unusable_tables), and how many of them the reader has told of so far.
  TableRenaming table_renames;
  std::size_t tables_renamed = 0;
  std::uint64_t cells_stored = 0;  // over the whole package, against max_cells
};

}  // namespace read

// "the workbook holds more than 50,000,000 cells"
std::string over_limit_text(std::uint64_t limit, std::string_view what);

// The output collector of one save: the parts, and what the worksheets leave for the
// workbook-level parts.
struct BookOut : write::Out {
  Sst sst;
  std::vector<Style> dxfs;
  std::vector<std::string> chartex_names;
  std::vector<std::string> persons;
  std::set<std::string> thread_ids;  // the threaded comments' ids written so far, each once
  // Every id a thread was read with or a kept document task names, found at the first sheet with
  // comments: no new id takes one.
  std::optional<std::set<std::string>> kept_thread_ids;
  PicturesOut pictures;
  bool dynamic_array = false;  // some cell refers to the dynamic-array metadata record
  bool full_calc = false;      // some formula has no cached value
  // Numbers of the side parts, raised by one before use, so the first one handed out is 1.
  std::uint32_t drawings = 0;
  std::uint32_t media = 0;
  write::MediaParts media_parts;  // every image written, by its bytes: one part for equal pictures
  std::uint32_t charts = 0;
  std::uint32_t comments = 0;
  std::uint32_t table_parts = 0;
  std::uint32_t table_ids = 0;
  std::uint32_t query_tables = 0;
  write::KeptOut kept;  // kept package content: claimed names, pending package relationships
  slicer_kept::Plan slicers;                 // the slicers and timelines kept from a file that stay
  std::set<std::string> dropped_names;       // lower-cased: defined names of slicer caches that went
  // Parts compressed as they were written, by name; their entry in `parts` holds no bytes.
  std::map<std::string, ZipDeflate> deflated;
};

// The id of the threaded comments' person at that position of the people part.
std::string person_guid(std::uint64_t position);

}  // namespace quorvane
