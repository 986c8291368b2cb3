// read::Ctx, the context one XLSX import passes to every part reader.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/result.h"
#include "formats/package/io_error.h"
#include "formats/package/package.h"
#include "formats/package/xml.h"

namespace quorvane::read {

// The package side of the context; the workbook-level state of an import sits beside it.
struct Ctx {
  explicit Ctx(Package package) : pkg(std::move(package)) {}

  ReadReport report;
  Package pkg;

  void warn(std::string text) { report.warn(std::move(text)); }
  void warn(std::string_view text) { report.warn(text); }
  void warn(const char* text) { report.warn(text); }
  // A missing or unreadable part becomes a warning and none; only a too-large part fails.
  Result<std::optional<El>, IoError> optional_xml(std::string_view name);
  // The same, passing over the elements named in `skip` (Package::read_xml).
  Result<std::optional<El>, IoError> optional_xml(std::string_view name, std::span<const std::string_view> skip);
  // The part's relationships; an unreadable relationship part is reported, never silent.
  Result<std::vector<Rel>, IoError> rels(std::string_view name) { return pkg.rels(name, report); }
};

}  // namespace quorvane::read
