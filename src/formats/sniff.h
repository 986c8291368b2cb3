// Recognising an input file's kind by its bytes, and choosing the XLSX flavour to write.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvane {

// The numeric order is the kind's code (0 to 7).
enum class Sniffed : std::uint8_t { Xlsx, Xlsb, Ods, Text, Encrypted, Xls, OtherCompound, Unknown };

// Never fails; looks at no more than 4,096 bytes itself and hands the whole input to the format
// probes only when a ZIP or compound-file signature matched.
Sniffed sniff(std::string_view bytes);

class XlsxKind {
 public:
  enum Value : std::uint8_t { Workbook, MacroWorkbook, Template, MacroTemplate };
  constexpr XlsxKind(Value v = Workbook) : v_(v) {}
  constexpr operator Value() const { return v_; }

  // From the target file's extension ("xlsm", "xltx", "xltm"); anything else is a workbook.
  static XlsxKind from_path(std::string_view path);
  // The content type of "xl/workbook.xml" in this flavour.
  std::string_view main_content_type() const;
  bool macro_enabled() const { return v_ == MacroWorkbook || v_ == MacroTemplate; }

 private:
  Value v_;
};

// Probes of the other input formats: each takes the whole input and answers false on any
// failure to open or read it.
bool has_mimetype(std::string_view bytes);
bool is_xlsb(std::string_view bytes);
bool is_encrypted(std::string_view bytes);
bool is_xls(std::string_view bytes);

}  // namespace quorvane
