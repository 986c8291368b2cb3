// One-sheet packages for the layout, view, protection and page-setup tests.
#pragma once

#include <string>
#include <utility>

#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "xlsx_fixture.h"

namespace quorvane::test {

// A one-sheet workbook "S" whose worksheet element holds `before` ahead of an empty sheetData and
// `after` behind it; `sheet_rels` is the inner text of the worksheet's relationship part.
inline Parts layout_package(const std::string& before, const std::string& after = "",
                            const std::string& sheet_rels = "", const std::string& workbook_extra = "") {
  Parts p = book("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>" + workbook_extra,
                 {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "styles", "styles.xml"}});
  p.emplace_back("xl/worksheets/sheet1.xml", std::string("<worksheet xmlns=\"") + ns_main + "\" xmlns:r=\"" + rel_ns +
                                                 "\">" + before + "<sheetData/>" + after + "</worksheet>");
  p.emplace_back("xl/styles.xml", std::string("<styleSheet xmlns=\"") + ns_main + "\"/>");
  if (!sheet_rels.empty())
    p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels",
                   "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                       sheet_rels + "</Relationships>");
  return p;
}

// An external hyperlink relationship.
inline std::string link_rel(const std::string& id, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + std::string(rel_ns) + "/hyperlink\" Target=\"" + target +
         "\" TargetMode=\"External\"/>";
}

inline Workbook open_book(const Parts& parts) {
  auto r = read_xlsx(zip_parts(parts));
  return r ? std::move(r->first) : Workbook();
}

inline Sheet open_sheet(const std::string& before, const std::string& after = "", const std::string& sheet_rels = "") {
  const Workbook wb = open_book(layout_package(before, after, sheet_rels));
  return wb.sheets.empty() ? Sheet("(none)") : wb.sheet(0);
}

// The worksheet text of sheet `index` and its relationships, as write_sheet gives them.
inline std::pair<std::string, std::string> sheet_text(const Workbook& wb, std::size_t index = 0,
                                                      bool active = false) {
  BookOut out;
  auto [text, rels] = write_sheet(wb, index, active, out);
  return {text, rels.empty() ? std::string() : rels.xml()};
}

}  // namespace quorvane::test
