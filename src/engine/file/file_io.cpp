// Reader and writer dispatch for workbook files.
#include "engine/file/file_io.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "calc/evaluate.h"
#include "core/text.h"
#include "core/work_budget.h"
#include "engine/display/display.h"
#include "engine/file/fs.h"
#include "engine/file/html.h"
#include "formats/csv/csv.h"
#include "formats/file_kind.h"
#include "formats/read_workbook.h"
#include "formats/sniff.h"
#include "formats/xlsx/xlsx_write.h"
#include "model/workbook_json.h"

namespace quorvane::io {
namespace {

// What save_csv writes: the sheet and the text of its cells as they show.
struct CsvSource {
  const Sheet* sheet = nullptr;  // none when the workbook has no active sheet
  CsvFieldFn text;
};

// Pairs the active sheet with a function that appends one cell's shown text to a field. The
// function holds references to the workbook and the sheet, so both must outlive the result. With
// no valid active sheet the result is empty, and callers must test the sheet pointer first.
CsvSource csv_source(const Workbook& wb) {
  if (wb.active_sheet >= wb.sheets.size()) return {};
  const Sheet& sheet = *wb.sheets[wb.active_sheet];
  // Each style's format is parsed once rather than looked up for every cell.
  auto formats = std::make_shared<std::vector<std::optional<NumberFormat>>>(wb.styles.size());
  // Fields come row by row, left to right: the row's stored cells are found once and walked along.
  struct RowCursor {
    // The starting row differs from the first one asked for, which forces that row to be loaded.
    std::uint32_t row = UINT32_MAX, col = 0;
    std::span<const CellEntry> cells;
    // Index of the first stored cell at or after the column last asked for; it only moves forward
    // within a row.
    std::size_t at = 0;
  };
  auto cursor = std::make_shared<RowCursor>();
  return {&sheet, [&wb, &sheet, formats, cursor](std::string& field, std::uint32_t row, std::uint32_t col) {
            RowCursor& rc = *cursor;
            // A step back to the left also reloads the row, because the index cannot move
            // backwards. With cells stored in columns 0 and 2, asking for column 1 stops at the
            // cell of column 2 without a match, and asking for column 2 then finds it at once.
            if (row != rc.row || col < rc.col) {
              rc.row = row;
              rc.cells = sheet.cells.row(row, 0, CellRef::max_col);
              rc.at = 0;
            }
            rc.col = col;
            while (rc.at < rc.cells.size() && rc.cells[rc.at].col < col) ++rc.at;
            // A stored cell with a value gives both; the rest ask the sheet.
            const Cell* c = rc.at < rc.cells.size() && rc.cells[rc.at].col == col ? &rc.cells[rc.at].cell : nullptr;
            // A cell stored without a value, for instance only for its style, counts as not stored
            // here, so both value and style come from the sheet.
            const bool stored = c != nullptr && !c->value.is_empty();
            const Value* v = stored ? &c->value : sheet.value_ref(row, col);
            if (v == nullptr || v->is_empty()) return;  // shows nothing under any format
            const StyleId id = stored ? c->style : sheet.style_id(row, col);
            // The cache was sized from the style table when the source was made; an id beyond it
            // cannot index the cache and is formatted the slower way.
            if (id >= formats->size()) {
              field += display::value_text(wb, sheet, row, col);
              return;
            }
            auto& fmt = (*formats)[id];
            // Filled on first use, so a style that no written value has is never parsed.
            if (!fmt) fmt = display::parsed(wb.styles.get(id).num_fmt.text());
            display::append_value_text(field, wb, *v, *fmt);
          }};
}

// Delimited text holds one sheet; when the workbook has others, the save says which one it wrote.
void note_sheet_written(const Workbook& wb, std::vector<std::string>* warnings) {
  // The index test also protects the name lookup below; a workbook with one sheet needs no notice.
  if (!warnings || wb.sheets.size() < 2 || wb.active_sheet >= wb.sheets.size()) return;
  warnings->push_back("the workbook has " + std::to_string(wb.sheets.size()) + " sheets; only the active sheet, `" +
                      wb.sheets[wb.active_sheet]->name + "`, was written");
}

Result<std::string, EngineError> save_csv(const Workbook& wb, std::uint8_t delimiter) {
  const CsvSource source = csv_source(wb);
  // No active sheet is a success with empty text, not an error.
  if (!source.sheet) return std::string();
  auto r = write_csv(*source.sheet, delimiter, source.text);
  if (!r) return Err{EngineError::message(r.error().text())};
  return std::move(*r);
}

// Cells calling functions nobody here defines keep their saved values through every
// recalculation; the open says so once, naming the functions.
void note_unknown_functions(Opened& opened) {
  // Keyed by the tree's address, so formulas sharing one tree are searched once: a thousand cells
  // with the same tree cost one search and a thousand lookups. An empty list is kept too, which
  // spares repeating searches that found nothing.
  std::unordered_map<const Expr*, std::vector<std::string>> by_tree;
  std::vector<std::string> names;
  std::uint64_t cells = 0;
  for (const auto& sheet : opened.wb.sheets) {
    sheet->cells.for_each([&](CellRef, const Cell& c) {
      if (!c.formula || !c.formula->has_tree()) return;
      const Expr* tree = c.formula->shape_tree.get();
      auto it = by_tree.find(tree);
      if (it == by_tree.end()) it = by_tree.emplace(tree, calc::unknown_functions(*tree, opened.wb)).first;
      if (it->second.empty()) return;
      // Counts cells, not calls: a cell calling two unknown functions adds one here and up to two
      // names below.
      ++cells;
      for (const std::string& n : it->second)
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    });
  }
  if (cells == 0) return;
  std::string list;
  // Names stand in the order they were first met, at most five of them; seven names give five and
  // an ellipsis.
  for (std::size_t i = 0; i < names.size() && i < 5; ++i) list += (i ? ", " : "") + names[i];
  if (names.size() > 5) list += ", …";
  opened.warnings.push_back(std::to_string(cells) + (cells == 1 ? " cell calls" : " cells call") +
                            " functions quorvane-cli does not compute (" + list +
                            "); they keep their saved values.");
}

}  // namespace

Result<Opened, EngineError> open_bytes(std::string_view path, std::string_view bytes) {
  return open_bytes_with_password(path, bytes, std::nullopt);
}

Result<Opened, EngineError> open_bytes_with_password(std::string_view path, std::string_view bytes,
                                                     std::optional<std::string_view> password) {
  auto read = read_workbook(bytes, path, password);
  if (!read) {
    EngineError e = EngineError::message(read.error().text);
    // The cause travels beside the text so that a front end can recognise a missing password
    // without comparing messages.
    if (read.error().kind == ReadError::Kind::PasswordNeeded) e.cause = EngineError::Cause::PasswordNeeded;
    return Err{std::move(e)};
  }
  Opened opened{std::move(read->wb), std::move(read->warnings), read->format, read->encrypted,
                std::move(read->dropped)};
  // Delimited text holds values only: its cells need no walk for formulas.
  if (opened.format != FileKind::Csv && opened.format != FileKind::Tsv) note_unknown_functions(opened);
  return opened;
}

// Builds the whole file in memory, choosing the writer by the path alone. The kinds that can only
// be imported are refused with a message.
Result<std::string, EngineError> save_bytes(const Workbook& wb, std::string_view path,
                                            std::vector<std::string>* warnings) {
  const auto kind = FileKind::from_path(path);
  // A path whose kind is not recognised is written as a workbook archive too, not refused.
  if (!kind || *kind == FileKind::Xlsx) {
    auto r = write_xlsx(wb, XlsxKind::from_path(path), warnings);
    if (!r) return Err{EngineError::message(r.error().text())};
    return std::move(*r);
  }
  switch (*kind) {
    case FileKind::Xls:
      return Err{EngineError::message(
          "Rediz 97-2003 (.xls) is supported for import only. Save as .xlsx or another supported export format.")};
    case FileKind::Xlsb:
      return Err{EngineError::message(
          "XLSB is supported for data import only. Save as .xlsx or another supported export format.")};
    case FileKind::Ods:
      return Err{EngineError::message(
          "ODS is supported for data import only. Save as .xlsx or another supported export format.")};
    case FileKind::Json:
      return write_workbook_json(wb);
    case FileKind::Csv:
      note_sheet_written(wb, warnings);
      return save_csv(wb, wb.csv_delimiter.value_or(','));
    case FileKind::Tsv:
      note_sheet_written(wb, warnings);
      return save_csv(wb, '\t');
    case FileKind::Html: {
      std::string page = to_html(wb, wb.active_sheet);
      // A stopped budget may have cut the page short, so it is dropped instead of returned.
      if (work::stopped()) return Err{EngineError::message(work::current->stop_message())};
      return page;
    }
    case FileKind::Xlsx:
      break;
  }
  return Err{EngineError::message("saving this kind of file is not supported yet")};
}

namespace {

// The archive's bytes into the temporary file, created with the first of them, so that a workbook
// refused before anything is written leaves no file behind and answers as save_bytes would.
class FileSink : public ZipSink {
 public:
  // Only a view of the path is kept, so the caller's text must outlive the sink.
  explicit FileSink(std::string_view path) : path_(path) {}

  Result<void, IoError> write(std::string_view bytes) override {
    // Even an empty write creates the file, which save_file relies on for a sheet that yields no
    // bytes.
    if (!file_) {
      auto made = AtomicFile::create(path_);
      if (!made) return fault(std::move(made).error());
      file_.emplace(std::move(*made));
    }
    if (auto r = file_->write(bytes); !r) return fault(std::move(r).error());
    return {};
  }
  bool can_rewrite() const override { return true; }
  Result<void, IoError> rewrite(std::uint64_t offset, std::string_view bytes) override {
    // This error does not pass through fault, so os_error stays empty and the caller reports the
    // writer's own error.
    if (!file_) return Err{IoError::zip("i/o error: nothing written yet")};
    if (auto r = file_->write_at(offset, bytes); !r) return fault(std::move(r).error());
    return {};
  }

  std::optional<AtomicFile>& file() { return file_; }
  std::optional<EngineError>& os_error() { return os_error_; }

 private:
  // The sink interface can only return an IoError, so the original EngineError is kept aside for
  // save_file, which prefers it. The text is taken before the move empties the error.
  Result<void, IoError> fault(EngineError e) {
    IoError io = IoError::zip(e.text());
    os_error_ = std::move(e);
    return Err{std::move(io)};
  }
  std::string_view path_;
  std::optional<AtomicFile> file_;
  std::optional<EngineError> os_error_;
};

Result<void, EngineError> commit(AtomicFile& file, std::string_view path, std::vector<std::string>* warnings) {
  // A save the budget stopped is not whole: its copy goes and the target stays as it was.
  if (work::stopped()) return Err{EngineError::message(work::current->stop_message())};
  // The link warning comes after this, so a failed commit adds none.
  if (auto r = file.commit(); !r) return r;
  if (warnings && file.other_links() > 0) warnings->push_back(hard_link_warning(path, file.other_links()));
  return {};
}

}  // namespace

// Streams archives and delimited text through a FileSink, whose file must be committed before
// success is reported; the other kinds are built in memory by save_bytes and then written in one
// go.
Result<std::uint64_t, EngineError> save_file(const Workbook& wb, std::string_view path,
                                             std::vector<std::string>* warnings) {
  // The named object lasts until the function returns; an unnamed one would end on this line.
  const work::Doing doing("saving");
  const auto kind = FileKind::from_path(path);
  if (!kind || *kind == FileKind::Xlsx) {
    FileSink sink(path);
    auto size = write_xlsx(wb, XlsxKind::from_path(path), sink, warnings);
    if (!size) {
      // A file system failure is reported as it happened, ahead of the writer's version of it.
      if (sink.os_error()) return Err{std::move(*sink.os_error())};
      return Err{EngineError::message(size.error().text())};
    }
    if (!sink.file()) return Err{EngineError::message("nothing was written")};  // an archive always has bytes
    if (auto r = commit(*sink.file(), path, warnings); !r) return Err{std::move(r).error()};
    return *size;
  }
  if (*kind == FileKind::Csv || *kind == FileKind::Tsv) {
    const CsvSource source = csv_source(wb);
    // Without an active sheet control falls through to save_bytes, which gives empty text, and
    // write_file stores that.
    if (source.sheet) {
      note_sheet_written(wb, warnings);
      const std::uint8_t delimiter = *kind == FileKind::Tsv ? '\t' : wb.csv_delimiter.value_or(',');
      FileSink sink(path);
      auto size = write_csv(*source.sheet, delimiter, source.text,
                            [&sink](std::string_view piece) { return sink.write(piece); });
      if (!size) {
        if (sink.os_error()) return Err{std::move(*sink.os_error())};
        return Err{EngineError::message(size.error().text())};
      }
      // A sheet without a used range gives an empty file.
      if (!sink.file()) {
        // Both ways write can fail set os_error, so it holds a value here.
        if (auto r = sink.write({}); !r) return Err{std::move(*sink.os_error())};
      }
      if (auto r = commit(*sink.file(), path, warnings); !r) return Err{std::move(r).error()};
      return *size;
    }
  }
  auto bytes = save_bytes(wb, path, warnings);
  if (!bytes) return Err{std::move(bytes).error()};
  // Tested before the target is touched, because not every branch of save_bytes checks the budget.
  if (work::stopped()) return Err{EngineError::message(work::current->stop_message())};
  if (auto r = write_file(path, *bytes, warnings); !r) return Err{std::move(r).error()};
  return static_cast<std::uint64_t>(bytes->size());
}

}  // namespace quorvane::io
