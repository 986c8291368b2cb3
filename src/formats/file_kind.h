// FileKind: a workbook file's kind as its name's extension tells it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvane {

class FileKind {
 public:
  enum Value : std::uint8_t { Xlsx, Xls, Xlsb, Ods, Csv, Tsv, Json, Html };
  constexpr FileKind(Value v) : v_(v) {}
  constexpr operator Value() const { return v_; }

  // By the text after the last "." of the last component ("/" and "\" both separate), compared
  // after ASCII lower-casing; a component whose only "." leads it, and "..", have no extension.
  static std::optional<FileKind> from_path(std::string_view path);

 private:
  Value v_;
};

// The extension as from_path reads it (letter case kept); empty when there is none.
std::string_view path_extension(std::string_view path);

}  // namespace quorvane
