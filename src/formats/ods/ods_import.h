// Import: the state of one OpenDocument spreadsheet import while content.xml streams past.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "formats/ods/ods_xml.h"
#include "formats/package/io_error.h"
#include "formats/package/xml_reader.h"
#include "model/cell.h"
#include "model/cell_texts.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace quorvane::ods {

// What an element is to this reader, decided once from its namespace and local name.
enum class Tag : std::uint8_t {
  Root,         // office:document-content
  Body,         // office:body
  Spreadsheet,  // office:spreadsheet
  Table,        // table:table
  RowGroup,     // row containers, transparent
  Row,          // table:table-row
  Cell,         // table:table-cell
  Covered,      // table:covered-table-cell
  Para,         // text:p, text:h
  Inline,       // span-like text elements, transparent
  Space,        // text:s
  Tab,          // text:tab
  LineBreak,    // text:line-break
  Other,        // ignored with everything inside it
};

// Classifies an element once, by its namespace and local name.
Tag tag(Ns ns, std::string_view local);

// The import limits over one file.
inline constexpr std::size_t max_depth = 256;
inline constexpr std::size_t max_sheets = 1'024;
inline constexpr std::uint64_t max_cells = 1'000'000;
inline constexpr std::uint64_t max_merges = 100'000;
inline constexpr std::uint64_t max_text_total = 67'108'864;  // 64 MiB
inline constexpr std::size_t max_cell_text = 1'048'576;      // 1 MiB

inline constexpr std::string_view data_only_warning =
    "ODS data-only import: formulas become their saved results and will not recalculate. Source formatting, "
    "charts, images and other features are not imported. Save a new .xlsx file; ODS saving is not supported.";
inline constexpr std::string_view fallback_warning =
    "Some ODS values or formula caches were unsupported or missing; their displayed text (or raw value) was "
    "kept as text. A formula without either is marked [Unavailable ODS formula result].";
inline constexpr std::string_view renamed_warning =
    "Some ODS sheet names were shortened or renamed to valid, unique XLSX sheet names.";

class Import {
 public:
  // A workbook without sheets and a report that starts with the data-only warning.
  Import();

  // Streams content.xml once. The first failure ends the import.
  Result<void, IoError> parse(std::string_view content);

  Workbook& workbook() { return workbook_; }
  ReadReport& report() { return report_; }

 private:
  // Where an open element sits: what its children may be to this reader.
  enum class Ctx : std::uint8_t { None, Root, Body, Spreadsheet, Table, Row, Cell, Para };
  struct Frame {
    Tag tag;
    Ctx inner;              // the context of the element's children
    std::string_view name;  // qualified name as written, for matching the end tag
  };

  struct RepeatedCell {
    Cell cell;
    std::uint32_t col = 0;
    std::uint32_t cols_repeated = 1;
    std::uint32_t cols_spanned = 1;
    std::uint32_t rows_spanned = 1;
    std::uint64_t text_bytes = 0;  // of its text as collected, before a cut
  };

  struct RowDraft {
    std::vector<RepeatedCell> cells;  // kept between rows so its room is reused
    std::uint32_t rows_repeated = 1;
    std::uint32_t next_col = 0;
    std::uint64_t text_bytes = 0;  // of the texts among `cells`, each counted once
  };

  // The current cell; its strings keep their room from cell to cell.
  struct CellDraft {
    bool in_para = false;
    std::string text;
    std::uint64_t units_past = 0;  // of the text past what is collected (max_cell_text), passed over
    std::string value_type;
    bool has_value_type = false;
    std::string value;
    bool has_value = false;
    std::uint32_t paragraphs = 0;
    std::uint32_t cols_repeated = 1;
    std::uint32_t cols_spanned = 1;
    std::uint32_t rows_spanned = 1;
    bool covered = false;
    bool has_formula = false;
    bool text_seen = false;
    bool pending_space = false;
  };

  enum class Format : std::uint8_t { Percent, Date, DateTime, Duration };

  Result<void, IoError> start(const xml::Event& ev);
  Result<void, IoError> end();
  Result<void, IoError> append(std::string_view text);

  Result<void, IoError> open_table();
  Result<void, IoError> open_row();
  Result<void, IoError> open_cell(bool covered);
  Result<void, IoError> open_paragraph();
  Result<void, IoError> special_text(Tag code);
  Result<void, IoError> push_text(std::string_view text);
  Result<void, IoError> push_repeated(char c, std::uint64_t count);

  Result<void, IoError> end_cell();
  Result<void, IoError> end_row();
  void end_table();
  Cell cell_value();
  Cell fallback();
  StyleId format_style(Format f);
  Result<void, IoError> write_row();

  Workbook workbook_;
  ReadReport report_;
  TagReader tags_;
  std::vector<Frame> stack_;
  bool root_seen_ = false;
  bool spreadsheet_seen_ = false;
  std::optional<Sheet> sheet_;
  std::uint32_t next_row_ = 0;
  RowDraft row_;
  CellDraft cell_;
  std::array<std::optional<StyleId>, 4> formats_;
  std::string scratch_;  // attribute values read and dropped
  std::uint64_t cells_total_ = 0;
  std::uint64_t merges_total_ = 0;
  std::uint64_t text_total_ = 0;
  // The sheet's cell texts cut to what a cell holds, with their whole lengths: told when it ends.
  CutTexts cut_;
};

}  // namespace quorvane::ods
