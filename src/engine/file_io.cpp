// Reader and writer dispatch for workbook files.
#include "engine/file_io.h"

#include <algorithm>

#include "core/text.h"
#include "engine/display.h"
#include "engine/file_kind.h"
#include "engine/html.h"
#include "xlsx/csv.h"
#include "model/workbook_json.h"
#include "xlsx/sniff.h"
#include "xlsx/xlsb/xlsb.h"
#include "xlsx/xlsx_read.h"
#include "xlsx/xlsx_write.h"

namespace quorvane::io {
namespace {

EngineError quoted(std::string_view before, std::string_view path, std::string_view after) {
  return EngineError::message(std::string(before) + "'" + std::string(path) + "'" + std::string(after));
}

Result<Opened, EngineError> open_json(std::string_view bytes) {
  auto r = read_workbook_json(bytes);
  if (!r) return Err{EngineError::message("not a Quorvane JSON workbook: " + r.error())};
  Workbook wb = std::move(*r);
  wb.styles.rebuild_index();
  if (wb.sheets.empty()) wb = Workbook();
  return Opened{std::move(wb), {}};
}

Result<Opened, EngineError> open_xlsx(std::string_view path, std::string_view bytes) {
  auto r = read_xlsx(bytes);
  if (!r) return Err{quoted("We can't open ", path, ": " + r.error().text())};
  return Opened{std::move(r->first), r->second.warnings()};
}

// Delimited text; a delimiter of 0 is detected and kept as the workbook's own.
Result<Opened, EngineError> open_csv(std::string_view path, std::string_view bytes, std::uint8_t delimiter) {
  CsvOptions options;
  options.delimiter = delimiter;
  auto r = read_csv(bytes, options);
  if (!r) return Err{EngineError::message(r.error().text())};
  Workbook wb = std::move(r->first);
  if (delimiter != 0) wb.csv_delimiter.reset();
  rename_first_sheet(wb, path);
  return Opened{std::move(wb), r->second.warnings()};
}

Result<std::string, EngineError> save_csv(const Workbook& wb, std::uint8_t delimiter) {
  if (wb.active_sheet >= wb.sheets.size()) return std::string();
  const Sheet& sheet = *wb.sheets[wb.active_sheet];
  auto r = write_csv(sheet, delimiter, [&](std::uint32_t row, std::uint32_t col) {
    return display::value_text(wb, sheet, row, col);
  });
  if (!r) return Err{EngineError::message(r.error().text())};
  return std::move(*r);
}

}  // namespace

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

Result<Opened, EngineError> open_bytes(std::string_view path, std::string_view bytes) {
  const Sniffed code = sniff(bytes);
  const auto kind = FileKind::from_path(path);
  if (code == Sniffed::Encrypted) {
    return Err{quoted("", path, " is password-protected. Opening encrypted workbooks is not supported yet.")};
  }
  const auto xlsb = [&]() -> Result<Opened, EngineError> {
    auto r = read_xlsb(bytes);
    if (!r) return Err{quoted("We can't import ", path, ": " + r.error().text())};
    return Opened{std::move(r->first), r->second.warnings()};
  };
  const auto ods = [&] { return Err{quoted("We can't import ", path, ": reading ODS workbooks is not supported yet")}; };
  // Content decides first, so that a workbook under a misleading extension still goes to its reader.
  switch (code) {
    case Sniffed::Xlsb: return xlsb();
    case Sniffed::Ods: return ods();
    case Sniffed::Xls:
      return Err{quoted("We can't open ", path, ": reading Rediz 97-2003 (.xls) workbooks is not supported yet")};
    case Sniffed::OtherCompound:
      return Err{quoted("", path,
                        " is a legacy binary file but not an Rediz workbook (no workbook stream). Quorvane can't "
                        "open it.")};
    default: break;
  }
  if (kind == FileKind::Xlsb) return xlsb();
  if (kind == FileKind::Ods) return ods();
  if (code == Sniffed::Xlsx || kind == FileKind::Xlsx) return open_xlsx(path, bytes);
  if (kind == FileKind::Tsv) return open_csv(path, bytes, '\t');
  if (kind == FileKind::Json) return open_json(bytes);
  return open_csv(path, bytes, 0);
}

Result<std::string, EngineError> save_bytes(const Workbook& wb, std::string_view path) {
  const auto kind = FileKind::from_path(path);
  if (!kind || *kind == FileKind::Xlsx) {
    auto r = write_xlsx(wb, XlsxKind::from_path(path));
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
      return save_csv(wb, wb.csv_delimiter.value_or(','));
    case FileKind::Tsv:
      return save_csv(wb, '\t');
    case FileKind::Html:
      return to_html(wb, wb.active_sheet);
    case FileKind::Xlsx:
      break;
  }
  return Err{EngineError::message("saving this kind of file is not supported yet")};
}

}  // namespace quorvane::io
