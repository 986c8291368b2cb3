// Worksheet cells through a package: damaged sheet parts, and texts whose line ends must survive a save.
#include <gtest/gtest.h>

#include "xlsx/xlsx_read.h"
#include "xlsx/xlsx_write.h"
#include "xlsx_fixture.h"

namespace quorvane {
namespace {

using test::Parts;

// Builds a package in memory around one given sheet part, with an empty style sheet beside it, and
// reads it through the public reader. The first test cuts the sheet off at different places and
// expects the finished rows plus one exact warning, not an error. The second saves a workbook and
// reads it back to see that carriage returns are kept in both plain text and a formula's result.
Parts one_sheet_part(const std::string& sheet_xml) {
  Parts p = test::book("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                       {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "styles", "styles.xml"}});
  p.emplace_back("xl/worksheets/sheet1.xml", sheet_xml);
  p.emplace_back("xl/styles.xml", std::string("<styleSheet xmlns=\"") + test::ns_main + "\"/>");
  return p;
}

TEST(SheetCells, SheetCutShortKeepsItsWholeRowsAndWarns) {
  const std::string head = std::string("<worksheet xmlns=\"") + test::ns_main + "\"><sheetData>";
  const std::string rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>";
  // Each fault is reported at the end of the part, where the reader stopped.
  struct Case {
    const char* what;
    std::string tail;
    std::string fault;
  } cases[] = {
      {"inside a value", "<row r=\"3\"><c r=\"A3\"><v>12", "unexpected end of input inside \"v\""},
      {"after a row", "", "unexpected end of input inside \"sheetData\""},
      {"inside a tag", "<row r=\"3\"><c r=\"A", "unclosed start tag"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = read_xlsx(test::zip_parts(one_sheet_part(head + rows + c.tail)));
    ASSERT_TRUE(r) << r.error().text();
    // The whole list is compared, so a second warning would fail too. The offset is the part's
    // full length because each cut is noticed only when the input runs out.
    EXPECT_EQ(r->second.warnings(), (std::vector<std::string>{"sheet \"S\" is damaged (the file contains invalid XML: " +
                                                              c.fault + " at byte " +
                                                              std::to_string(head.size() + rows.size() + c.tail.size()) +
                                                              "); kept 2 rows"}));
    const Sheet& s = r->first.sheet(0);
    EXPECT_EQ(s.value(0, 0), Value::number(1));
    EXPECT_EQ(s.value(1, 0), Value::number(2));
    // The third row never closed, so none of it is kept, not even the 12 already read in the first
    // case.
    EXPECT_EQ(s.cell(2, 0), nullptr);
  }
}

TEST(SheetCells, CarriageReturnsSurviveASave) {
  // XML parsers turn a raw CR or CR LF into a single LF, so the writer has to escape the CR for
  // this text to return unchanged.
  const std::string text = "a\r\nb\rc\n";
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  s->cells.set(0, 0, Cell(Value::text(text)));
  Cell f = Cell::with_formula(Formula("\"x\"&CHAR(13)"));
  // The result is set by hand, as nothing is calculated here; it tests the text stored beside a
  // formula.
  f.value = Value::text("x\r");
  s->cells.set(0, 1, f);
  auto bytes = write_xlsx(wb, XlsxKind::Workbook);
  ASSERT_TRUE(bytes);
  auto r = read_xlsx(*bytes);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->first.sheet(0).value(0, 0), Value::text(text));
  EXPECT_EQ(r->first.sheet(0).value(0, 1), Value::text("x\r"));
}

}  // namespace
}  // namespace quorvane
