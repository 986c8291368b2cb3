// sniff and XlsxKind: signatures first, then the probes, then the text test.
#include "formats/sniff.h"

#include <algorithm>
#include <string>

#include "core/text.h"
#include "formats/package/ooxml_names.h"
#include "formats/package/utf8.h"

namespace quorvane {

// Signatures are tested before text, and each length check stands first in its condition because
// b() indexes without a bounds check.
Sniffed sniff(std::string_view bytes) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const std::size_t n = bytes.size();
  if (n >= 4 && b(0) == 'P' && b(1) == 'K' &&
      ((b(2) == 3 && b(3) == 4) || (b(2) == 5 && b(3) == 6) || (b(2) == 7 && b(3) == 8))) {
    if (has_mimetype(bytes)) return Sniffed::Ods;
    if (is_xlsb(bytes)) return Sniffed::Xlsb;
    // Any other ZIP lands here, workbook or not, so this answer doesn't prove the package is XLSX.
    return Sniffed::Xlsx;
  }
  static constexpr unsigned char cfb[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (n >= 8 && std::equal(cfb, cfb + 8, bytes.begin(), [](unsigned char a, char c) { return a == static_cast<unsigned char>(c); })) {
    if (is_encrypted(bytes)) return Sniffed::Encrypted;
    if (is_xls(bytes)) return Sniffed::Xls;
    return Sniffed::OtherCompound;
  }
  // Without this an empty input would pass the control count below and be called text.
  if (n == 0) return Sniffed::Unknown;
  // A UTF-16 byte order mark must be settled before the scan, since ASCII characters in UTF-16
  // carry zero bytes.
  if (n >= 2 && ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF))) return Sniffed::Text;
  if (n >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) return Sniffed::Text;
  const std::size_t m = std::min<std::size_t>(n, 4096);
  std::size_t control = 0;
  bool zero = false;
  for (std::size_t i = 0; i < m; ++i) {
    const unsigned char c = b(i);
    // Tab to carriage return (9 to 13) and bytes from 128 up are not counted, so UTF-8 passes.
    if (c <= 8 || (c >= 14 && c <= 31) || c == 127) ++control;
    if (c == 0) zero = true;
  }
  // One zero byte is enough to reject; other controls may reach 5%: of 4096 bytes, 204 pass (4080)
  // and 205 do not (4100).
  if (control * 20 > m || zero) return Sniffed::Unknown;
  return Sniffed::Text;
}

XlsxKind XlsxKind::from_path(std::string_view path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  const std::size_t sep = path.find_last_of("/\\");
  const std::string_view file = sep == std::string_view::npos ? path : path.substr(sep + 1);
  if (file.empty() || file == "..") return Workbook;
  const std::size_t dot = file.rfind('.');
  // A leading dot starts a name, not an extension: ".xlsm" gives Workbook, "a.b.XLTX" gives
  // Template.
  if (dot == std::string_view::npos || dot == 0) return Workbook;
  const std::string_view ext = file.substr(dot + 1);
  if (xlsx_detail::utf8_first_fault(ext)) return Workbook;
  const std::string lower = ascii_lower(ext);
  if (lower == "xlsm") return MacroWorkbook;
  if (lower == "xltx") return Template;
  if (lower == "xltm") return MacroTemplate;
  return Workbook;
}

std::string_view XlsxKind::main_content_type() const {
  switch (v_) {
    case MacroWorkbook: return names::ct_macro_workbook;
    case Template: return names::ct_template;
    case MacroTemplate: return names::ct_macro_template;
    case Workbook: break;
  }
  // Reached by the plain workbook, which breaks out of the switch.
  return names::ct_workbook;
}

}  // namespace quorvane
