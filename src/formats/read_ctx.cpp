// Optional parts of an import: missing or damaged ones are warnings, not failures.
#include "formats/read_ctx.h"

namespace quorvane::read {

Result<std::optional<El>, IoError> Ctx::optional_xml(std::string_view name) {
  auto tree = pkg.read_xml(name);
  if (tree) {
    if (!*tree) warn("missing part " + std::string(name));
    return std::move(*tree);
  }
  if (tree.error().kind == IoError::TooLarge) return Err{std::move(tree).error()};
  warn("skipped " + std::string(name) + ": " + tree.error().text());
  return std::optional<El>();
}

}  // namespace quorvane::read
