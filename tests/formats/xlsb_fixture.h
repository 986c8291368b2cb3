// Small XLSB packages built in memory: records (xlsb_records.h), cells and whole workbooks.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/package/zip.h"
#include "formats/xlsb/package_meta.h"
#include "xlsb_records.h"

namespace quorvane::xlsb_test {

// Column first, then a zero word for default style and no flags. A cell record carries no row
// number, so its position depends on the row() record written before it.
inline Fields cell_at(std::uint32_t col) { return Fields().u32(col).u32(0); }

// The nine zeros fill the style, height and flag fields; the final zero is the count of column
// spans, so none follow.
inline std::string row(std::uint32_t r) { return rec(0, Fields().u32(r).zeros(9).u32(0)); }
// The caller passes v already encoded as RK: the low two bits are flags, so the integer 5 is 5 <<
// 2 | 2 = 22.
inline std::string rk(std::uint32_t col, std::uint32_t v) { return rec(2, cell_at(col).u32(v)); }
inline std::string real(std::uint32_t col, double x) { return rec(5, cell_at(col).f64(x)); }
inline std::string blank(std::uint32_t col) { return rec(1, cell_at(col)); }
inline std::string text(std::uint32_t col, std::string_view s) { return rec(6, cell_at(col).str(s)); }
// i counts from zero in the items given to sst_part.
inline std::string shared(std::uint32_t col, std::uint32_t i) { return rec(7, cell_at(col).u32(i)); }
// A formula tail of one token byte and no extra bytes.
inline Fields& formula_tail(Fields& f) { return f.u16(0).u32(1).u8(0x1E).u32(0); }
inline std::string formula_number(std::uint32_t col, double x) {
  // The cached result must come before the formula, so the tail is appended to f last.
  Fields f = cell_at(col).f64(x);
  return rec(9, formula_tail(f));
}
// Both rows come before both columns, zero-based and inclusive: A1:B3 is merge(0, 2, 0, 1).
inline std::string merge(std::uint32_t r1, std::uint32_t r2, std::uint32_t c1, std::uint32_t c2) {
  return rec(176, Fields().u32(r1).u32(r2).u32(c1).u32(c2));
}
// A future-record block around the records.
inline std::string future_block(const std::string& inner) { return rec(35, Fields().u32(0)) + inner + rec(36); }

// A worksheet part: its records between the sheet-data begin and end, then `after`.
inline std::string sheet_part(const std::string& data, const std::string& after = {}) {
  return rec(129) + rec(145) + data + rec(146) + after + rec(130);
}

// unique fills both the total and the unique count and is not checked against items, so a test can
// state a count that disagrees with the strings present.
inline std::string sst_part(std::uint32_t unique, const std::vector<std::string>& items) {
  std::string out = rec(159, Fields().u32(unique).u32(unique));
  for (const auto& s : items) out += rec(19, Fields().u8(0).str(s));
  return out + rec(160);
}

struct SheetSpec {
  std::string name = {};
  std::uint32_t visibility = 0;
  std::string part = {};             // the worksheet's records
  std::string kind = "worksheet";    // relationship type; "module" gives no relationship id
};

struct BookSpec {
  std::vector<SheetSpec> sheets = {};
  // Left unset, book() writes no part, relationship or content type for it; an empty string still
  // adds an empty part.
  std::optional<std::string> sst = {};  // the shared-strings part's records
  std::uint32_t wb_flags = 0;
  std::string main_type = std::string(xlsb::ct_main);
};

// Relationship ids come from a sheet's position, counted from one, and must match the ones book()
// writes. A module uses up a number too: with a module second of three, the others are rId1 and
// rId3.
inline std::string workbook_part(const BookSpec& b) {
  std::string out = rec(131) + rec(153, Fields().u32(b.wb_flags).u32(0).str("")) + rec(143);
  std::uint32_t id = 0;
  for (const auto& s : b.sheets) {
    ++id;
    Fields f;
    f.u32(s.visibility).u32(id);
    if (s.kind == "module") {
      // An all-ones length marks a null string, which differs from an empty one of length zero.
      f.u32(0xFFFFFFFF);
    } else {
      f.str("rId" + std::to_string(id));
    }
    f.str(s.name);
    out += rec(156, f);
  }
  return out + rec(144) + rec(132);
}

inline std::string book(const BookSpec& b) {
  constexpr std::string_view office = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // The workbook part gets no Override, so main_type reaches it through this default for "bin";
  // sheets and shared strings override it.
  std::string types = "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                      "<Default Extension=\"bin\" ContentType=\"" + b.main_type + "\"/>"
                      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>";
  std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  ZipOut z;
  std::uint32_t id = 0;
  for (const auto& s : b.sheets) {
    ++id;
    // Skipped only after id has advanced, which keeps later sheets in step with workbook_part.
    if (s.kind == "module") continue;
    const std::string target = "worksheets/sheet" + std::to_string(id) + ".bin";
    rels += "<Relationship Id=\"rId" + std::to_string(id) + "\" Type=\"" + std::string(office) + s.kind +
            "\" Target=\"" + target + "\"/>";
    types += "<Override PartName=\"/xl/" + target + "\" ContentType=\"" + std::string(xlsb::ct_worksheet) + "\"/>";
    EXPECT_TRUE(z.add("xl/" + target, s.part));
  }
  if (b.sst) {
    rels += "<Relationship Id=\"rIdS\" Type=\"" + std::string(office) + "sharedStrings\" Target=\"sharedStrings.bin\"/>";
    types += "<Override PartName=\"/xl/sharedStrings.bin\" ContentType=\"" + std::string(xlsb::ct_shared_strings) + "\"/>";
    EXPECT_TRUE(z.add("xl/sharedStrings.bin", *b.sst));
  }
  EXPECT_TRUE(z.add("[Content_Types].xml", types + "</Types>"));
  EXPECT_TRUE(z.add("_rels/.rels",
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId1\" Type=\"" + std::string(office) +
                        "officeDocument\" Target=\"xl/workbook.bin\"/></Relationships>"));
  EXPECT_TRUE(z.add("xl/workbook.bin", workbook_part(b)));
  EXPECT_TRUE(z.add("xl/_rels/workbook.bin.rels", rels + "</Relationships>"));
  auto out = z.finish();
  // A failed finish gives an empty string, so the caller's read fails instead of the helper
  // stopping the test.
  return out ? *out : std::string();
}

// A one-sheet workbook whose sheet holds `data` inside its sheet data.
inline std::string one_sheet(const std::string& data, const std::string& after = {}) {
  // No shared-strings part is included, so shared() cells here have no table to point into.
  return book({.sheets = {{.name = "Data", .part = sheet_part(data, after)}}});
}

}  // namespace quorvane::xlsb_test
