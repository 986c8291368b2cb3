// IoError, the failure of the file readers and writers, and ReadReport, the warnings of one import.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

struct IoError {
  enum class Kind { Zip, Xml, Invalid, TooLarge, Encrypted, Stopped };
  // So callers can write IoError::TooLarge as the kinds are named everywhere else.
  static constexpr Kind Zip = Kind::Zip;
  static constexpr Kind Xml = Kind::Xml;
  static constexpr Kind Invalid = Kind::Invalid;
  static constexpr Kind TooLarge = Kind::TooLarge;
  static constexpr Kind Encrypted = Kind::Encrypted;
  static constexpr Kind Stopped = Kind::Stopped;

  Kind kind = Kind::Invalid;
  std::string detail;

  static IoError zip(std::string detail) { return {Kind::Zip, std::move(detail)}; }
  static IoError xml(std::string detail) { return {Kind::Xml, std::move(detail)}; }
  static IoError invalid(std::string detail) { return {Kind::Invalid, std::move(detail)}; }
  static IoError too_large(std::string detail) { return {Kind::TooLarge, std::move(detail)}; }
  // A file this reader recognises but cannot decrypt: refused as encrypted, not as damaged.
  static IoError encrypted(std::string detail) { return {Kind::Encrypted, std::move(detail)}; }
  // The budget of the work that reads (its time, its memory, a cancel) ended the read; the detail
  // is the budget's own message, shown without a prefix.
  static IoError stopped(std::string detail) { return {Kind::Stopped, std::move(detail)}; }

  // Whether the whole import fails rather than the one part: a part too large to read, or a read
  // its budget stopped.
  bool ends_import() const { return kind == Kind::TooLarge || kind == Kind::Stopped; }

  // The display text: the kind's fixed prefix followed by the detail.
  std::string text() const;
  bool operator==(const IoError&) const = default;
};

// The fixed prefix of a kind's display text ("the file is too large: ").
std::string_view io_error_prefix(IoError::Kind kind);

// A warning that tells of content dropped on purpose, with the kind of content it names: a
// comparison of the package read with the package saved then knows which losses the user was
// told of without reading warning texts. A kind is "rel:" and a relationship type's name after
// its last "/relationships/" ("rel:xlMacrosheet", "rel:digital-signature/origin"), "sheet:" or
// "book:" and the local name of a worksheet's or workbook's top-level element, "ext:" and an
// extension group's URI, or "cell:dataTable" for the formulas of what-if data tables.
struct Dropped {
  std::string kind;
  std::string warning;
  bool operator==(const Dropped&) const = default;
};

// The kind of content a relationship of type `type` reaches, as a `Dropped` names it: "rel:" and
// the type's words after its last "/relationships/" (so that "rel:digital-signature/origin" and
// "rel:metadata/thumbnail" keep their words), or its last segment. The Strict spelling of the
// application properties and a misspelling of the core properties that the application itself
// reads are the kinds of their usual names.
std::string dropped_rel_kind(std::string_view type);

// Warnings of one import, in order; duplicates are dropped and at most 1,000 are kept, so a
// damaged file cannot flood the front end.
class ReadReport {
 public:
  static constexpr std::size_t max_warnings = 1000;

  void warn(std::string text);
  void warn(std::string_view text) { warn(std::string(text)); }
  void warn(const char* text) { warn(std::string(text)); }
  // Warns `text` and records that it tells of dropped content of `kind`.
  void drop(std::string kind, std::string text);
  const std::vector<std::string>& warnings() const { return warnings_; }
  // The warnings that tell of dropped content, by kind, in the order given.
  const std::vector<Dropped>& dropped() const { return dropped_; }
  // Drops the warnings given after the first `n`, for work that is undone.
  void truncate(std::size_t n);

 private:
  std::vector<std::string> warnings_;
  std::vector<Dropped> dropped_;
};

}  // namespace quorvane
