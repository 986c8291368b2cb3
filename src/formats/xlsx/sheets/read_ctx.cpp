// Optional parts of an import: missing or damaged ones are warnings, not failures.
#include "formats/xlsx/sheets/read_ctx.h"

namespace quorvane::read {

Result<std::optional<El>, IoError> Ctx::optional_xml(std::string_view name) { return optional_xml(name, {}); }

Result<std::optional<El>, IoError> Ctx::optional_xml(std::string_view name, std::span<const std::string_view> skip) {
  auto tree = pkg.read_xml(name, skip);
  if (tree) {
    if (!*tree) warn("missing part " + std::string(name));
    return std::move(*tree);
  }
  if (tree.error().ends_import()) return Err{std::move(tree).error()};
  warn("skipped " + std::string(name) + ": " + tree.error().text());
  return std::optional<El>();
}

}  // namespace quorvane::read
