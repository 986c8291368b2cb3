// Recognising a workbook file's kind by its extension.
#include "formats/file_kind.h"
#include "core/text.h"

#include <string>

namespace quorvane {

std::string_view path_extension(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (last == "..") return {};
  const std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return last.substr(dot + 1);
}

std::optional<FileKind> FileKind::from_path(std::string_view path) {
  const std::string ext = ascii_lower(path_extension(path));
  // Only ASCII extensions can match, so text that is not valid UTF-8 never gets a kind.
  if (ext == "xlsx" || ext == "xlsm" || ext == "xltx" || ext == "xltm") return FileKind(Xlsx);
  if (ext == "xls" || ext == "xlt") return FileKind(Xls);
  if (ext == "xlsb") return FileKind(Xlsb);
  if (ext == "ods") return FileKind(Ods);
  if (ext == "csv") return FileKind(Csv);
  if (ext == "tsv" || ext == "tab" || ext == "txt") return FileKind(Tsv);
  if (ext == "json" || ext == "zqjson") return FileKind(Json);
  if (ext == "html" || ext == "htm") return FileKind(Html);
  return std::nullopt;
}

}  // namespace quorvane
