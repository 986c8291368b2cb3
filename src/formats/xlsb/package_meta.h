// The package side of an XLSB file: content types and relationships, read strictly.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "formats/package/io_error.h"
#include "formats/package/ooxml_names.h"
#include "formats/package/package.h"

namespace quorvane::xlsb {

// The registered content types of the parts the reader takes.
inline constexpr std::string_view ct_main = names::ct_binary_workbook;
inline constexpr std::string_view ct_shared_strings = "application/vnd.ms-excel.sharedStrings";
inline constexpr std::string_view ct_worksheet = "application/vnd.ms-excel.worksheet";

// One element directly under a metadata part's root: its local name and its unprefixed
// attributes with normalised values.
struct Entry {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attrs;

  const std::string* attr(std::string_view key) const;
};

enum class MetadataKind { ContentTypes, Relationships };

// The entries of a content-types or relationships part.
Result<std::vector<Entry>, IoError> metadata(std::string_view xml, MetadataKind kind);

// "[Content_Types].xml" of the package.
Result<std::vector<Entry>, IoError> content_types(Package& pkg);

// Fails with "wrong or missing content type for {}" unless the part's Override, else the Default
// of its extension, gives `expected` (ASCII letter case ignored, as for every media type).
Result<void, IoError> check_type(const std::vector<Entry>& types, std::string_view part, std::string_view expected);

// The relationships of a part ("" for the package's own), types reduced to their short names
// ("worksheet") or "unsupported:" and the whole type; internal targets resolved.
Result<std::vector<Rel>, IoError> relationships(Package& pkg, std::string_view part);

// The bytes of a part that must be there.
Result<std::string, IoError> required(Package& pkg, std::string_view part);

}  // namespace quorvane::xlsb
