// Reader and writer dispatch for workbook files.
#include "engine/file_io.h"

#include "engine/file_kind.h"
#include "model/workbook_json.h"
#include "xlsx/sniff.h"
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

}  // namespace

Result<Opened, EngineError> open_bytes(std::string_view path, std::string_view bytes) {
  const Sniffed code = sniff(bytes);
  const auto kind = FileKind::from_path(path);
  if (code == Sniffed::Encrypted) {
    return Err{quoted("", path, " is password-protected. Opening encrypted workbooks is not supported yet.")};
  }
  const auto xlsb = [&] { return Err{quoted("We can't import ", path, ": reading XLSB workbooks is not supported yet")}; };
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
  if (kind == FileKind::Json) return open_json(bytes);
  return Err{quoted("We can't open ", path, ": reading CSV and text files is not supported yet")};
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
    case FileKind::Tsv:
      return Err{EngineError::message("saving CSV and text files is not supported yet")};
    case FileKind::Html:
      return Err{EngineError::message("saving web pages is not supported yet")};
    case FileKind::Xlsx:
      break;
  }
  return Err{EngineError::message("saving this kind of file is not supported yet")};
}

}  // namespace quorvane::io
