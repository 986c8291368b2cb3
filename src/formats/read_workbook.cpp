// read_workbook: one sniff, the route from the sniff and the extension to a file kind, and the
// table from file kind to reader.
#include "formats/read_workbook.h"

#include <algorithm>
#include <utility>

#include "core/block_pool.h"
#include "core/text.h"
#include "formats/crypto/decrypt.h"
#include "formats/csv/csv.h"
#include "formats/ods/ods_read.h"
#include "formats/package/read_budget.h"
#include "formats/sniff.h"
#include "formats/xls/xls_read.h"
#include "formats/xlsb/xlsb.h"
#include "formats/xlsx/xlsx_read.h"
#include "model/cell_texts.h"
#include "model/workbook_json.h"

namespace quorvane {
namespace {

using Read = Result<WorkbookRead, ReadError>;

std::string quoted(std::string_view before, std::string_view name, std::string_view after) {
  return std::string(before) + "'" + std::string(name) + "'" + std::string(after);
}

ReadError refused(ReadError::Kind kind, std::string text) { return ReadError{kind, std::move(text)}; }

// A package reader's refusal: "We can't open" for the native format, "We can't import" for the
// formats read for their data only.
Read package_read(Result<std::pair<Workbook, ReadReport>, IoError> r, FileKind kind, std::string_view name) {
  // A read its budget stopped says so in the budget's words, as a stopped calculation does.
  if (!r && r.error().kind == IoError::Stopped)
    return Err{ReadError{ReadError::Kind::Damaged, r.error().text(), IoError::Stopped}};
  if (!r) {
    const std::string_view verb = kind == FileKind::Xlsx ? "We can't open " : "We can't import ";
    return Err{ReadError{ReadError::Kind::Damaged, quoted(verb, name, ": " + r.error().text()), r.error().kind}};
  }
  return WorkbookRead{std::move(r->first), r->second.warnings(), kind, false, r->second.dropped()};
}

Read read_as_xlsx(std::string_view bytes, std::string_view name) {
  return package_read(read_xlsx(bytes), FileKind::Xlsx, name);
}
Read read_as_xls(std::string_view bytes, std::string_view name) {
  return package_read(read_xls(bytes), FileKind::Xls, name);
}
Read read_as_xlsb(std::string_view bytes, std::string_view name) {
  return package_read(read_xlsb(bytes), FileKind::Xlsb, name);
}
Read read_as_ods(std::string_view bytes, std::string_view name) {
  return package_read(read_ods(bytes), FileKind::Ods, name);
}

// Delimited text; a delimiter of 0 is detected and kept as the workbook's own.
Read read_delimited(std::string_view bytes, std::string_view name, std::uint8_t delimiter, FileKind kind) {
  CsvOptions options;
  options.delimiter = delimiter;
  auto r = read_csv(bytes, options);
  if (!r) return Err{ReadError{ReadError::Kind::Damaged, r.error().text(), r.error().kind}};
  Workbook wb = std::move(r->first);
  if (delimiter != 0) wb.csv_delimiter.reset();
  rename_first_sheet(wb, name);
  return WorkbookRead{std::move(wb), r->second.warnings(), kind};
}
Read read_as_csv(std::string_view bytes, std::string_view name) {
  return read_delimited(bytes, name, 0, FileKind::Csv);
}
Read read_as_tsv(std::string_view bytes, std::string_view name) {
  return read_delimited(bytes, name, '\t', FileKind::Tsv);
}

Read read_as_json(std::string_view bytes, std::string_view) {
  auto r = read_workbook_json(bytes);
  if (!r) return Err{refused(ReadError::Kind::Damaged, "not a Quorvane JSON workbook: " + r.error())};
  Workbook wb = std::move(*r);
  wb.styles.rebuild_index();
  if (wb.sheets.empty()) wb = Workbook();
  // Control characters leave sheet names here as in every other reader: no saved file keeps them.
  std::vector<std::string> warnings;
  for (std::size_t i = 0; i < wb.sheets.size(); ++i) {
    std::string sheet_name = wb.sheets[i]->name;
    if (!remove_sheet_name_controls(sheet_name)) continue;
    if (sheet_name.empty() || wb.sheet_index(sheet_name)) sheet_name = wb.next_sheet_name();
    wb.sheet_mut(i)->name = sheet_name;
    warnings.push_back(sheet_name_controls_warning(sheet_name));
  }
  return WorkbookRead{std::move(wb), std::move(warnings), FileKind::Json};
}

// The reader of each file kind; Html has none (HTML is written, never read).
struct Reader {
  FileKind kind;
  Read (*read)(std::string_view bytes, std::string_view name);
};

constexpr Reader readers[] = {
    {FileKind::Xlsx, read_as_xlsx}, {FileKind::Xls, read_as_xls}, {FileKind::Xlsb, read_as_xlsb},
    {FileKind::Ods, read_as_ods},   {FileKind::Csv, read_as_csv}, {FileKind::Tsv, read_as_tsv},
    {FileKind::Json, read_as_json},
};

// The kind to read the bytes as, from the sniff and the name's extension. Content decides first;
// for a damaged or unrecognised file the extension names the reader whose message explains it.
Result<FileKind, ReadError> route(Sniffed sniffed, std::optional<FileKind> named, std::string_view name) {
  switch (sniffed) {
    case Sniffed::Xlsb: return FileKind(FileKind::Xlsb);
    case Sniffed::Ods: return FileKind(FileKind::Ods);
    case Sniffed::Xls: return FileKind(FileKind::Xls);
    case Sniffed::OtherCompound:
      // A damaged legacy workbook: its reader names what is wrong with the container.
      if (named == FileKind::Xls) return FileKind(FileKind::Xls);
      return Err{refused(ReadError::Kind::NotAWorkbook,
                         quoted("", name,
                                " is a legacy binary file but not an Rediz workbook (no workbook stream). Quorvane "
                                "can't open it."))};
    default: break;
  }
  if (named == FileKind::Xlsb) return FileKind(FileKind::Xlsb);
  // A damaged package named .ods gets the ODS reader's own message; text goes on to the text reader.
  if (named == FileKind::Ods && sniffed != Sniffed::Text) return FileKind(FileKind::Ods);
  if (sniffed == Sniffed::Xlsx || named == FileKind::Xlsx) return FileKind(FileKind::Xlsx);
  if (named == FileKind::Tsv) return FileKind(FileKind::Tsv);
  if (named == FileKind::Json) return FileKind(FileKind::Json);
  return FileKind(FileKind::Csv);
}

Read read_plain(std::string_view bytes, Sniffed sniffed, std::string_view name) {
  auto kind = route(sniffed, FileKind::from_path(name), name);
  if (!kind) return Err{std::move(kind).error()};
  const auto* reader =
      std::find_if(std::begin(readers), std::end(readers), [&](const Reader& r) { return r.kind == *kind; });
  // The route never answers a kind without a reader; were it to, the bytes would read as text.
  if (reader == std::end(readers)) return read_as_csv(bytes, name);
  return reader->read(bytes, name);
}

ReadError decrypt_refusal(std::string_view name, const crypto::DecryptError& e) {
  switch (e.kind) {
    case crypto::DecryptError::WrongPassword:
      return refused(ReadError::Kind::WrongPassword,
                     "The password is incorrect. Check that Caps Lock is off and try again.");
    case crypto::DecryptError::Unsupported:
      return refused(ReadError::Kind::UnsupportedEncryption,
                     quoted("", name,
                            " uses " + e.detail +
                                " encryption, which Quorvane can't open yet. Remove the password in Rediz and try "
                                "again."));
    case crypto::DecryptError::Damaged: break;
  }
  return refused(ReadError::Kind::DamagedEncryption,
                 quoted("We can't open ", name, ": the encrypted file is damaged (" + e.detail + ")."));
}

Read read_encrypted(std::string_view bytes, std::string_view name, std::optional<std::string_view> password) {
  bool write_protected = false;
  auto plain = [&]() -> crypto::DResult<crypto::Decrypted> {
    if (password) return crypto::decrypt(bytes, *password);
    auto checked = crypto::check_encryption(bytes);
    if (!checked) return Err{checked.error()};
    // A workbook protected only against changes is encrypted with the format's own password and
    // opens without asking; any other needs its password.
    auto opened = crypto::decrypt(bytes, crypto::write_protection_password);
    write_protected = bool(opened);
    return opened;
  }();
  if (!plain && !password && plain.error().kind == crypto::DecryptError::WrongPassword)
    return Err{refused(ReadError::Kind::PasswordNeeded,
                       quoted("", name, " is password-protected. Enter its password to open it."))};
  if (!plain) return Err{decrypt_refusal(name, plain.error())};
  const Sniffed inner = sniff(plain->package);
  if (inner == Sniffed::Encrypted) {
    return Err{refused(ReadError::Kind::DamagedEncryption,
                       quoted("We can't open ", name, ": the encrypted file is damaged (it holds another encrypted file)."))};
  }
  auto read = read_plain(plain->package, inner, name);
  if (!read) return read;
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
  for (std::string& w : read->warnings) warnings.push_back(std::move(w));
  read->warnings = std::move(warnings);
  read->encrypted = true;
  return read;
}

// Cuts every cell text past the most a cell holds, with a warning per sheet naming the cells; a
// formatted text keeps its runs as far as the cut.
void cut_long_texts(WorkbookRead& read) {
  CutShared shared;
  for (std::size_t i = 0; i < read.wb.sheets.size(); ++i) {
    // Only a sheet with such a text is copied to be changed.
    bool any = false;
    read.wb.sheet(i).cells.for_each([&](CellRef, const Cell& c) {
      any = c.value.is_text() && cut_cell_text(c.value.as_text()).has_value();
      return !any;
    });
    if (!any) continue;
    Sheet* sheet = read.wb.sheet_mut(i);
    const CutTexts cut = cut_sheet_texts(*sheet, shared);
    if (!cut.empty()) read.warnings.push_back(cut.warning(sheet->name));
  }
  follow_cut_texts(read.wb, shared);
}

}  // namespace

Result<WorkbookRead, ReadError> read_workbook(std::string_view bytes, std::string_view name,
                                              std::optional<std::string_view> password) {
  // A budget that stops the read says it stopped reading.
  const work::Doing doing("reading");
  const Sniffed sniffed = sniff(bytes);
  auto read = sniffed == Sniffed::Encrypted ? read_encrypted(bytes, name, password) : read_plain(bytes, sniffed, name);
  // A reader that turned a stopped part into a warning went on with nothing more to read; what it
  // made is not the workbook, so the open fails with the budget's reason.
  if (work::stopped()) {
    const IoError e = budget_stop();
    read = Err{ReadError{ReadError::Kind::Damaged, e.text(), IoError::Stopped}};
  }
  // Whatever the reader, no cell keeps a text longer than a cell holds (the delimited-text reader
  // cuts its fields itself, as it reads them).
  if (read) cut_long_texts(*read);
  // A reader makes and drops blocks as it goes (rows of a sheet it reads twice, staging of
  // texts); the slabs left empty would otherwise stay beside the first calculation's tables.
  block_pool::trim();
  return read;
}

Result<std::string, ReadError> decrypted_package(std::string bytes, std::string_view name,
                                                 std::string_view password) {
  if (sniff(bytes) != Sniffed::Encrypted) return bytes;
  auto plain = crypto::decrypt(bytes, password);
  if (!plain) return Err{decrypt_refusal(name, plain.error())};
  return std::move(plain->package);
}

void rename_first_sheet(Workbook& wb, std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view stem = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (stem != "..") {
    const std::size_t dot = stem.rfind('.');
    if (dot != std::string_view::npos && dot != 0) stem = stem.substr(0, dot);
  }
  std::string base = stem.empty() || !utf8_valid(stem) ? std::string("Sheet1") : std::string(stem);
  std::string name;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < base.size() && chars < 31;) {
    const unsigned char lead = static_cast<unsigned char>(base[i]);
    const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string_view ch(base.data() + i, std::min(len, base.size() - i));
    i += ch.size();
    if (ch.size() == 1 && std::string_view("*/:?[\\]").find(ch[0]) != std::string_view::npos) continue;
    name += ch;
    ++chars;
  }
  std::size_t b = 0;
  std::size_t e = name.size();
  while (b < e && name[b] == '\'') ++b;
  while (e > b && name[e - 1] == '\'') --e;
  name = name.substr(b, e - b);
  if (name.empty() || wb.sheets.empty()) return;
  if (Sheet* first = wb.sheet_mut(0)) first->name = std::move(name);
}

}  // namespace quorvane
