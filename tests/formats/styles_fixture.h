// One-sheet packages with a styles part, for the tests of what a save keeps of formats.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/cell_ref.h"
#include "formats/package/package.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "xlsx_fixture.h"

namespace quorvane::test::styles {

// One sheet "S" of the given worksheet body, with a styles part and optional shared strings and
// theme.
struct Book {
  std::string rows;
  std::string after_rows;   // worksheet elements after sheetData
  std::string styles;       // inside styleSheet
  std::string sst;          // inside sst; none when empty
  std::string theme;        // the whole theme part; none when empty
  std::string workbook_extra;
  std::string before_rows;  // worksheet elements before sheetData
  Parts extra_parts;                                // further parts, named by sheet_rels
  std::vector<std::vector<std::string>> sheet_rels;  // id, kind, target of the sheet's relationships

  std::string bytes() const {
    std::vector<std::vector<std::string>> rels = {{"rId1", "worksheet", "worksheets/sheet1.xml"},
                                                  {"rId2", "styles", "styles.xml"}};
    if (!sst.empty()) rels.push_back({"rId3", "sharedStrings", "sharedStrings.xml"});
    if (!theme.empty()) rels.push_back({"rId4", "theme", "theme/theme1.xml"});
    Parts p = book("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>" + workbook_extra, rels);
    p.emplace_back("xl/worksheets/sheet1.xml", std::string("<worksheet xmlns=\"") + ns_main + "\" xmlns:r=\"" + rel_ns +
                                                   "\">" + before_rows + "<sheetData>" + rows + "</sheetData>" +
                                                   after_rows + "</worksheet>");
    p.emplace_back("xl/styles.xml", std::string("<styleSheet xmlns=\"") + ns_main + "\">" + styles + "</styleSheet>");
    if (!sst.empty()) p.emplace_back("xl/sharedStrings.xml", std::string("<sst xmlns=\"") + ns_main + "\">" + sst + "</sst>");
    if (!theme.empty()) p.emplace_back("xl/theme/theme1.xml", theme);
    if (!sheet_rels.empty()) p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels", rels_xml(sheet_rels));
    for (const auto& x : extra_parts) p.push_back(x);
    return zip_parts(p);
  }
};

inline Workbook opened(const std::string& bytes) {
  auto r = read_xlsx(bytes);
  EXPECT_TRUE(r) << (r ? "" : r.error().text());
  return r ? std::move(r->first) : Workbook();
}

inline std::string saved(const Workbook& wb) {
  auto r = write_xlsx(wb, XlsxKind::Workbook);
  EXPECT_TRUE(r) << (r ? "" : r.error().text());
  return r ? *r : std::string();
}

inline std::string part(const std::string& bytes, const std::string& name) {
  auto pkg = Package::open(bytes);
  if (!pkg) return "(no package)";
  auto text = pkg->read(name);
  return text && *text ? **text : "(missing)";
}

// The text between the first `open` and the `close` after it, both included.
inline std::string between(const std::string& text, const std::string& open, const std::string& close) {
  const auto from = text.find(open);
  if (from == std::string::npos) return "(no " + open + ")";
  const auto to = text.find(close, from);
  return to == std::string::npos ? "(unclosed)" : text.substr(from, to + close.size() - from);
}

inline const Cell* cell_at(const Workbook& wb, const char* a1) {
  const auto at = CellRef::parse(a1);
  return at ? wb.sheet(0).cells.get(at->row, at->col) : nullptr;
}

inline const std::string fills = "<fills><fill><patternFill patternType=\"none\"/></fill>"
                                 "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
                                 "<borders><border/></borders>";

}  // namespace quorvane::test::styles
