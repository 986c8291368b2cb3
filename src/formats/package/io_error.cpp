// Display texts of IoError and the de-duplicating warning list.
#include "formats/package/io_error.h"

#include <algorithm>

namespace quorvane {

std::string_view io_error_prefix(IoError::Kind kind) {
  switch (kind) {
    case IoError::Kind::Zip: return "the file is not a valid zip package: ";
    case IoError::Kind::Xml: return "the file contains invalid XML: ";
    case IoError::Kind::Invalid: return "the file is not a valid spreadsheet: ";
    case IoError::Kind::TooLarge: return "the file is too large: ";
    case IoError::Kind::Encrypted: return "the file is encrypted: ";
    case IoError::Kind::Stopped: return "";
  }
  return "the file is not a valid spreadsheet: ";
}

std::string IoError::text() const {
  std::string out(io_error_prefix(kind));
  out += detail;
  return out;
}

std::string dropped_rel_kind(std::string_view type) {
  constexpr std::string_view marker = "/relationships/";
  std::string_view kind = type.substr(type.rfind('/') + 1);
  if (const std::size_t at = type.rfind(marker); at != std::string_view::npos) kind = type.substr(at + marker.size());
  if (kind == "extendedProperties") kind = "extended-properties";
  if (kind == "meatadata/core-properties") kind = "metadata/core-properties";
  return "rel:" + std::string(kind);
}

void ReadReport::warn(std::string text) {
  if (warnings_.size() >= max_warnings) return;
  // Linear search is fine: the list never holds more than 1,000 entries.
  if (std::find(warnings_.begin(), warnings_.end(), text) != warnings_.end()) return;
  warnings_.push_back(std::move(text));
}

void ReadReport::drop(std::string kind, std::string text) {
  warn(text);
  // A drop is told only by a warning the report holds: past the cap it goes unrecorded too.
  if (std::find(warnings_.begin(), warnings_.end(), text) == warnings_.end()) return;
  Dropped d{std::move(kind), std::move(text)};
  if (std::find(dropped_.begin(), dropped_.end(), d) == dropped_.end()) dropped_.push_back(std::move(d));
}

void ReadReport::truncate(std::size_t n) {
  if (n >= warnings_.size()) return;
  warnings_.resize(n);
  std::erase_if(dropped_, [&](const Dropped& d) {
    return std::find(warnings_.begin(), warnings_.end(), d.warning) == warnings_.end();
  });
}

}  // namespace quorvane
