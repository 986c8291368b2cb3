// Hand-written packages for the reader tests: parts zipped in the given order.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "formats/package/zip.h"

namespace quorvane::test {

using Parts = std::vector<std::pair<std::string, std::string>>;

inline std::string zip_parts(const Parts& parts) {
  ZipOut zip;
  for (const auto& [name, bytes] : parts) (void)zip.add(name, bytes);
  auto done = zip.finish();
  return done ? *done : std::string();
}

inline const char* const ns_main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const char* const rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

inline std::string rels_xml(const std::vector<std::vector<std::string>>& rels) {
  std::string s = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const auto& r : rels)
    s += "<Relationship Id=\"" + r[0] + "\" Type=\"" + std::string(rel_ns) + "/" + r[1] + "\" Target=\"" + r[2] + "\"/>";
  return s + "</Relationships>";
}

inline std::string sheet_xml(const std::string& sheet_data) {
  return std::string("<worksheet xmlns=\"") + ns_main + "\"><sheetData>" + sheet_data + "</sheetData></worksheet>";
}

// A workbook part with the given inner text, related to the given workbook relationships.
inline Parts book(const std::string& workbook_inner, const std::vector<std::vector<std::string>>& wb_rels) {
  return {
      {"_rels/.rels", rels_xml({{"rId1", "officeDocument", "xl/workbook.xml"}})},
      {"xl/workbook.xml", std::string("<workbook xmlns=\"") + ns_main + "\" xmlns:r=\"" + rel_ns + "\">" +
                              workbook_inner + "</workbook>"},
      {"xl/_rels/workbook.xml.rels", rels_xml(wb_rels)},
  };
}

// More than 64 KB of what may stand before a document type declaration: a comment, spaces and a
// processing instruction, about 70 KB in all.
inline std::string long_prolog() {
  return "<!--" + std::string(30'000, 'c') + "-->" + std::string(20'000, ' ') + "<?pad " + std::string(20'000, 'p') + "?>";
}

}  // namespace quorvane::test
