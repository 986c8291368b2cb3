// Reader and writer dispatch for workbook files.
#include "engine/file_io.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "calc/evaluate.h"
#include "core/text.h"
#include "engine/display.h"
#include "engine/file_kind.h"
#include "engine/fs.h"
#include "engine/html.h"
#include "xlsx/crypto/decrypt.h"
#include "xlsx/csv.h"
#include "model/workbook_json.h"
#include "xlsx/ods/ods_read.h"
#include "xlsx/sniff.h"
#include "xlsx/xls/xls_read.h"
#include "xlsx/xlsb/xlsb.h"
#include "xlsx/xlsx_read.h"
#include "xlsx/xlsx_write.h"

namespace quorvane::io {
namespace {

// Callers whose sentence starts with the path pass an empty `before`.
EngineError quoted(std::string_view before, std::string_view path, std::string_view after) {
  return EngineError::message(std::string(before) + "'" + std::string(path) + "'" + std::string(after));
}

Result<Opened, EngineError> open_json(std::string_view bytes) {
  auto r = read_workbook_json(bytes);
  if (!r) return Err{EngineError::message("not a Quorvane JSON workbook: " + r.error())};
  Workbook wb = std::move(*r);
  wb.styles.rebuild_index();
  // A file without sheets is replaced whole by a default workbook, so whatever else was read from
  // it, styles included, is dropped too.
  if (wb.sheets.empty()) wb = Workbook();
  // Control characters leave sheet names here as in every other reader: no saved file keeps them.
  std::vector<std::string> warnings;
  for (std::size_t i = 0; i < wb.sheets.size(); ++i) {
    std::string name = wb.sheets[i]->name;
    if (!remove_sheet_name_controls(name)) continue;
    // The sheet still carries its old name during the lookup, so a match means another sheet. If
    // one sheet's name cleans to "A" and another is already "A", the cleaned one gets a generated
    // name.
    if (name.empty() || wb.sheet_index(name)) name = wb.next_sheet_name();
    wb.sheet_mut(i)->name = name;
    warnings.push_back(sheet_name_controls_warning(name));
  }
  return Opened{std::move(wb), std::move(warnings)};
}

Result<Opened, EngineError> open_ods(std::string_view path, std::string_view bytes) {
  auto r = read_ods(bytes);
  if (!r) return Err{quoted("We can't import ", path, ": " + r.error().text())};
  // Like the other readers here, this one returns a pair: the workbook, and a report that is
  // turned into the warnings shown to the user.
  return Opened{std::move(r->first), r->second.warnings()};
}

Result<Opened, EngineError> open_xlsx(std::string_view path, std::string_view bytes) {
  auto r = read_xlsx(bytes);
  if (!r) return Err{quoted("We can't open ", path, ": " + r.error().text())};
  return Opened{std::move(r->first), r->second.warnings()};
}

Result<Opened, EngineError> open_xls(std::string_view path, std::string_view bytes) {
  auto r = read_xls(bytes);
  if (!r) return Err{quoted("We can't import ", path, ": " + r.error().text())};
  return Opened{std::move(r->first), r->second.warnings()};
}

// Delimited text; a delimiter of 0 is detected and kept as the workbook's own.
Result<Opened, EngineError> open_csv(std::string_view path, std::string_view bytes, std::uint8_t delimiter) {
  CsvOptions options;
  options.delimiter = delimiter;
  auto r = read_csv(bytes, options);
  if (!r) return Err{EngineError::message(r.error().text())};
  Workbook wb = std::move(r->first);
  // A delimiter fixed by the caller is not remembered. A .tsv opened here and later saved as .csv
  // therefore gets commas, the fallback of both save paths, instead of tabs.
  if (delimiter != 0) wb.csv_delimiter.reset();
  // Delimited text carries no sheet name, so the file's own name supplies it.
  rename_first_sheet(wb, path);
  return Opened{std::move(wb), r->second.warnings()};
}

// What save_csv writes: the sheet and the text of its cells as they show.
struct CsvSource {
  const Sheet* sheet = nullptr;  // none when the workbook has no active sheet
  // Appends the shown text of one cell to the field it is given, and leaves the field alone for an
  // empty cell.
  CsvFieldFn text;
};

// Builds the field function that both save_csv and save_file hand to write_csv. It refers to the
// workbook and sheet without owning them, so it must not outlive them. Its copies share one format
// table and one cursor, so they cannot be called from several threads at once.
CsvSource csv_source(const Workbook& wb) {
  if (wb.active_sheet >= wb.sheets.size()) return {};
  const Sheet& sheet = *wb.sheets[wb.active_sheet];
  // Each style's format is parsed once rather than looked up for every cell.
  auto formats = std::make_shared<std::vector<std::optional<NumberFormat>>>(wb.styles.size());
  // Fields come row by row, left to right: the row's stored cells are found once and walked along.
  struct RowCursor {
    // No real row has this number, so the first field asked for always loads its row.
    std::uint32_t row = UINT32_MAX, col = 0;
    std::span<const CellEntry> cells;
    std::size_t at = 0;
  };
  auto cursor = std::make_shared<RowCursor>();
  return {&sheet, [&wb, &sheet, formats, cursor](std::string& field, std::uint32_t row, std::uint32_t col) {
            RowCursor& rc = *cursor;
            // The cursor only moves forward within a row, so a step back to the left has to reload
            // it as well. With cells stored at columns 0 and 3, asking for columns 0 to 3 moves
            // `at` from 0 to 1 at column 1, where it waits until column 3 matches.
            if (row != rc.row || col < rc.col) {
              rc.row = row;
              rc.cells = sheet.cells.row(row, 0, CellRef::max_col);
              rc.at = 0;
            }
            rc.col = col;
            while (rc.at < rc.cells.size() && rc.cells[rc.at].col < col) ++rc.at;
            // A stored cell with a value gives both; the rest ask the sheet.
            const Cell* c = rc.at < rc.cells.size() && rc.cells[rc.at].col == col ? &rc.cells[rc.at].cell : nullptr;
            // A stored cell may hold a style but no value. It then counts as not stored, and both
            // its value and its style are asked of the sheet.
            const bool stored = c != nullptr && !c->value.is_empty();
            const Value* v = stored ? &c->value : sheet.value_ref(row, col);
            if (v == nullptr || v->is_empty()) return;  // shows nothing under any format
            const StyleId id = stored ? c->style : sheet.style_id(row, col);
            // The table was sized from the style count when the source was made. An id past its
            // end cannot index it, so that cell is formatted without the cache.
            if (id >= formats->size()) {
              field += display::value_text(wb, sheet, row, col);
              return;
            }
            auto& fmt = (*formats)[id];
            if (!fmt) fmt = display::parsed(wb.styles.get(id).num_fmt.text());
            display::append_value_text(field, wb, *v, *fmt);
          }};
}

// Delimited text holds one sheet; when the workbook has others, the save says which one it wrote.
void note_sheet_written(const Workbook& wb, std::vector<std::string>* warnings) {
  // Without a valid active sheet nothing is written, so there is no sheet to name.
  if (!warnings || wb.sheets.size() < 2 || wb.active_sheet >= wb.sheets.size()) return;
  warnings->push_back("the workbook has " + std::to_string(wb.sheets.size()) + " sheets; only the active sheet, `" +
                      wb.sheets[wb.active_sheet]->name + "`, was written");
}

Result<std::string, EngineError> save_csv(const Workbook& wb, std::uint8_t delimiter) {
  const CsvSource source = csv_source(wb);
  // A missing active sheet is not an error: the save succeeds with empty text.
  if (!source.sheet) return std::string();
  auto r = write_csv(*source.sheet, delimiter, source.text);
  if (!r) return Err{EngineError::message(r.error().text())};
  return std::move(*r);
}

}  // namespace

// Names the first sheet after the file: the folder and last extension go, then characters a sheet
// name may not hold, then apostrophes at the ends. "data/q1.2024.csv" gives "q1.2024", and
// "'[a]'.csv" gives "a".
void rename_first_sheet(Workbook& wb, std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view stem = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (stem != "..") {
    // Only the last dot starts an extension, and a leading dot does not, so ".csv" stays whole.
    // The name ".." is kept out of this, since cutting at its second dot would leave ".".
    const std::size_t dot = stem.rfind('.');
    if (dot != std::string_view::npos && dot != 0) stem = stem.substr(0, dot);
  }
  // A path ending in a slash has an empty stem. Invalid UTF-8 is refused here because the loop
  // below trusts each lead byte for the length of its character.
  std::string base = stem.empty() || !utf8_valid(stem) ? std::string("Sheet1") : std::string(stem);
  std::string name;
  std::size_t chars = 0;
  // Counts the characters kept, not bytes: a two-byte letter counts once and a dropped character
  // not at all. A stem of 40 plain letters keeps its first 31.
  for (std::size_t i = 0; i < base.size() && chars < 31;) {
    const unsigned char lead = static_cast<unsigned char>(base[i]);
    const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string_view ch(base.data() + i, std::min(len, base.size() - i));
    i += ch.size();
    if (ch.size() == 1 && std::string_view("*/:?[\\]").find(ch[0]) != std::string_view::npos) continue;
    name += ch;
    ++chars;
  }
  // Trimmed after the cut to 31 characters, so an apostrophe that the cut leaves at the end goes
  // too.
  std::size_t b = 0;
  std::size_t e = name.size();
  while (b < e && name[b] == '\'') ++b;
  while (e > b && name[e - 1] == '\'') --e;
  name = name.substr(b, e - b);
  // A stem made only of dropped characters, such as "***", leaves the sheet with the name the
  // reader gave it.
  if (name.empty() || wb.sheets.empty()) return;
  if (Sheet* first = wb.sheet_mut(0)) first->name = std::move(name);
}

EngineError decrypt_failure(std::string_view path, const crypto::DecryptError& e) {
  switch (e.kind) {
    case crypto::DecryptError::WrongPassword:
      return EngineError::message("The password is incorrect. Check that Caps Lock is off and try again.");
    case crypto::DecryptError::Unsupported:
      return quoted("", path,
                    " uses " + e.detail +
                        " encryption, which Quorvane can't open yet. Remove the password in Rediz and try again.");
    case crypto::DecryptError::Damaged: break;
  }
  return quoted("We can't open ", path, ": the encrypted file is damaged (" + e.detail + ").");
}

// Decrypts the container and hands the package inside to open_bytes, which in turn sends encrypted
// bytes here without a password. The two cannot call each other endlessly, because a package that
// is itself encrypted is refused before the call back.
Result<Opened, EngineError> open_bytes_with_password(std::string_view path, std::string_view bytes,
                                                     std::optional<std::string_view> password) {
  // A password given for a file that is not encrypted is ignored.
  if (sniff(bytes) != Sniffed::Encrypted) return open_bytes(path, bytes);
  bool write_protected = false;
  auto plain = [&]() -> crypto::DResult<crypto::Decrypted> {
    if (password) return crypto::decrypt(bytes, *password);
    // Checked before any password is tried, so that a problem with the container is reported as
    // itself and not as a missing password.
    auto checked = crypto::check_encryption(bytes);
    if (!checked) return Err{checked.error()};
    // A workbook protected only against changes is encrypted with the format's own password and
    // opens without asking; any other needs its password.
    auto opened = crypto::decrypt(bytes, crypto::write_protection_password);
    // Set only when no password was given; a caller who supplies one gets no notice about the
    // default password.
    write_protected = bool(opened);
    return opened;
  }();
  // Here the wrong password was the default one tried on the user's behalf, so the message asks
  // for a password instead of calling one incorrect.
  if (!plain && !password && plain.error().kind == crypto::DecryptError::WrongPassword)
    return Err{quoted("", path, " is password-protected. Enter its password to open it.")};
  if (!plain) return Err{decrypt_failure(path, plain.error())};
  if (sniff(plain->package) == Sniffed::Encrypted) {
    return Err{quoted("We can't open ", path, ": the encrypted file is damaged (it holds another encrypted file).")};
  }
  // The path still matters after decryption, since open_plain falls back on its extension when the
  // content does not settle the format.
  auto opened = open_bytes(path, plain->package);
  if (!opened) return opened;
  std::vector<std::string> warnings;
  if (write_protected)
    warnings.emplace_back(
        "This workbook is protected against changes only: it opened with the default password of such files, "
        "without asking for one.");
  warnings.emplace_back("This workbook was password-protected. Quorvane saves it without the password.");
  if (plain->integrity_failed) {
    warnings.emplace_back(
        "The encrypted file failed its integrity check: its contents may have been altered since it was saved.");
  }
  // The notes on encryption come first, followed by those open_bytes collected, including the one
  // on unknown functions.
  for (std::string& w : opened->warnings) warnings.push_back(std::move(w));
  opened->warnings = std::move(warnings);
  return opened;
}

namespace {

Result<Opened, EngineError> open_plain(std::string_view path, std::string_view bytes);

// Cells calling functions nobody here defines keep their saved values through every
// recalculation; the open says so once, naming the functions.
void note_unknown_functions(Opened& opened) {
  // Formula trees already examined, by address. Cells pointing at the same tree cost one search,
  // yet each still adds to the count. The addresses stay valid because the workbook is not changed
  // during the walk.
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
      ++cells;
      // Names are listed in the order they are first met, each once.
      for (const std::string& n : it->second)
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    });
  }
  if (cells == 0) return;
  std::string list;
  // Seven names give the first five and an ellipsis, which keeps the warning short.
  for (std::size_t i = 0; i < names.size() && i < 5; ++i) list += (i ? ", " : "") + names[i];
  if (names.size() > 5) list += ", …";
  opened.warnings.push_back(std::to_string(cells) + (cells == 1 ? " cell calls" : " cells call") +
                            " functions quorvane-cli does not compute (" + list +
                            "); they keep their saved values.");
}

}  // namespace

Result<Opened, EngineError> open_bytes(std::string_view path, std::string_view bytes) {
  // The decrypted package comes back through this function, so the note on unknown functions is
  // added on that inner pass and not a second time here.
  if (sniff(bytes) == Sniffed::Encrypted) return open_bytes_with_password(path, bytes, std::nullopt);
  auto opened = open_plain(path, bytes);
  if (opened) note_unknown_functions(*opened);
  return opened;
}

namespace {

Result<Opened, EngineError> open_plain(std::string_view path, std::string_view bytes) {
  const Sniffed code = sniff(bytes);
  const auto kind = FileKind::from_path(path);
  // Shared by two routes: content recognised as XLSB, and an .xlsb extension on content that none
  // of the cases below claims.
  const auto xlsb = [&]() -> Result<Opened, EngineError> {
    auto r = read_xlsb(bytes);
    if (!r) return Err{quoted("We can't import ", path, ": " + r.error().text())};
    return Opened{std::move(r->first), r->second.warnings()};
  };
  // Content decides first, so that a workbook under a misleading extension still goes to its reader.
  switch (code) {
    case Sniffed::Xlsb: return xlsb();
    case Sniffed::Ods: return open_ods(path, bytes);
    case Sniffed::Xls: return open_xls(path, bytes);
    case Sniffed::OtherCompound:
      // A damaged legacy workbook: its reader names what is wrong with the container.
      if (kind == FileKind::Xls) return open_xls(path, bytes);
      return Err{quoted("", path,
                        " is a legacy binary file but not an Rediz workbook (no workbook stream). Quorvane can't "
                        "open it.")};
    default: break;
  }
  if (kind == FileKind::Xlsb) return xlsb();
  // A damaged package named .ods gets the ODS reader's own message; text goes on to the text reader.
  if (kind == FileKind::Ods && code != Sniffed::Text) return open_ods(path, bytes);
  // Recognised content wins over the name, so a workbook package called .csv opens as a workbook.
  // Unrecognised content called .xlsx still goes to this reader, whose error is more useful than a
  // page of garbled text.
  if (code == Sniffed::Xlsx || kind == FileKind::Xlsx) return open_xlsx(path, bytes);
  if (kind == FileKind::Tsv) return open_csv(path, bytes, '\t');
  if (kind == FileKind::Json) return open_json(bytes);
  // Everything left is read as text with a detected delimiter, including paths with an unknown
  // extension or none.
  return open_csv(path, bytes, 0);
}

}  // namespace

Result<std::string, EngineError> save_bytes(const Workbook& wb, std::string_view path,
                                            std::vector<std::string>* warnings) {
  const auto kind = FileKind::from_path(path);
  // An extension that names no known kind is saved as a workbook package. The test also guards the
  // dereferences of `kind` below.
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
      // A file opened with detected semicolons is saved with semicolons again; a workbook that
      // remembers no delimiter gets commas.
      return save_csv(wb, wb.csv_delimiter.value_or(','));
    case FileKind::Tsv:
      note_sheet_written(wb, warnings);
      return save_csv(wb, '\t');
    case FileKind::Html:
      return to_html(wb, wb.active_sheet);
    // Already returned above the switch.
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
  explicit FileSink(std::string_view path) : path_(path) {}

  Result<void, IoError> write(std::string_view bytes) override {
    if (!file_) {
      auto made = AtomicFile::create(path_);
      if (!made) return fault(std::move(made).error());
      file_.emplace(std::move(*made));
    }
    if (auto r = file_->write(bytes); !r) return fault(std::move(r).error());
    return {};
  }

  // Empty until the first write has created the file.
  std::optional<AtomicFile>& file() { return file_; }
  std::optional<EngineError>& os_error() { return os_error_; }

 private:
  // The writers can only pass on an IoError, so the original error is kept aside for save_file to
  // return unchanged. Its text is taken before the move empties it.
  Result<void, IoError> fault(EngineError e) {
    IoError io = IoError::zip(e.text());
    os_error_ = std::move(e);
    return Err{std::move(io)};
  }
  // Only a view: the caller's path must outlive the sink.
  std::string_view path_;
  std::optional<AtomicFile> file_;
  std::optional<EngineError> os_error_;
};

Result<void, EngineError> commit(AtomicFile& file, std::string_view path, std::vector<std::string>* warnings) {
  // The warning follows a successful commit, so a failed save does not report links.
  if (auto r = file.commit(); !r) return r;
  if (warnings && file.other_links() > 0) warnings->push_back(hard_link_warning(path, file.other_links()));
  return {};
}

}  // namespace

// Writes packages and delimited text piece by piece through a FileSink, and other kinds from one
// block in memory. Returns the number of bytes written. The sink's file is committed only after
// its writer has succeeded.
Result<std::uint64_t, EngineError> save_file(const Workbook& wb, std::string_view path,
                                             std::vector<std::string>* warnings) {
  const auto kind = FileKind::from_path(path);
  if (!kind || *kind == FileKind::Xlsx) {
    FileSink sink(path);
    auto size = write_xlsx(wb, XlsxKind::from_path(path), sink, warnings);
    if (!size) {
      // The file system's own error takes precedence, since the writer's error is then just a copy
      // of its text.
      if (sink.os_error()) return Err{std::move(*sink.os_error())};
      return Err{EngineError::message(size.error().text())};
    }
    if (!sink.file()) return Err{EngineError::message("nothing was written")};  // an archive always has bytes
    if (auto r = commit(*sink.file(), path, warnings); !r) return Err{std::move(r).error()};
    return *size;
  }
  if (*kind == FileKind::Csv || *kind == FileKind::Tsv) {
    const CsvSource source = csv_source(wb);
    // Without an active sheet control falls through to save_bytes, which yields empty text, so an
    // empty file is written.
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
        // An empty piece is enough to make the sink create its file, giving the commit something
        // to put in place.
        if (auto r = sink.write({}); !r) return Err{std::move(*sink.os_error())};
      }
      if (auto r = commit(*sink.file(), path, warnings); !r) return Err{std::move(r).error()};
      return *size;
    }
  }
  // Kinds that can only be imported fail here, before write_file is called for the path.
  auto bytes = save_bytes(wb, path, warnings);
  if (!bytes) return Err{std::move(bytes).error()};
  if (auto r = write_file(path, *bytes, warnings); !r) return Err{std::move(r).error()};
  return static_cast<std::uint64_t>(bytes->size());
}

}  // namespace quorvane::io
