// A workbook's default format read from its file: what unstyled cells report, how rows fit,
// what the HTML page and the Normal style show.
#include <gtest/gtest.h>

#include <string>

#include "../formats/xlsx_fixture.h"
#include "engine/bus/session.h"
#include "engine/display/row_height.h"
#include "engine/file/file_io.h"
#include "engine/file/html.h"
#include "json/json.h"
#include "json/json_reader.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// One sheet "S" of the given rows, whose first cell format uses the given font; format 1 is that
// font bold at 14 points.
std::string book_with_default(const std::string& font, const std::string& rows) {
  test::Parts p = test::book("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                             {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "styles", "styles.xml"}});
  p.emplace_back("xl/worksheets/sheet1.xml", test::sheet_xml(rows));
  p.emplace_back("xl/styles.xml", std::string("<styleSheet xmlns=\"") + test::ns_main + "\"><fonts><font>" + font +
                                      "</font><font><b/><sz val=\"14\"/><name val=\"Arial\"/></font></fonts>"
                                      "<cellXfs><xf fontId=\"0\"/><xf fontId=\"1\"/></cellXfs></styleSheet>");
  return test::zip_parts(p);
}

Workbook opened_as(const std::string& name, const std::string& bytes) {
  auto r = io::open_bytes(name, bytes);
  EXPECT_TRUE(r) << (r ? "" : r.error().text());
  return r ? std::move(r->wb) : Workbook();
}

Workbook opened(const std::string& bytes) { return opened_as("book.xlsx", bytes); }

class DefaultStyle : public ::testing::Test {
 protected:
  void open(const std::string& bytes) { s.add_document(DocState(opened(bytes), "book.xlsx", "book")); }
  Json run(std::string_view id, std::string_view params) {
    auto r = s.execute_headless(id, parse_json(params).value());
    EXPECT_TRUE(r) << id << ": " << (r ? "" : r.error().text());
    return r ? *r : Json();
  }
  const Workbook& wb() { return *(*s.doc())->wb; }
  Session s;
};

TEST_F(DefaultStyle, CellGetReportsTheFilesDefaultAfterAnEdit) {
  open(book_with_default("<sz val=\"10\"/><name val=\"Arial\"/>", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
  run("cell.set", R"({"cell":"B2","input":"x"})");
  for (const char* at : {"A1", "B2", "C3"}) {
    SCOPED_TRACE(at);
    const Json got = run("cell.get", std::string(R"({"cell":")") + at + "\"}");
    const Json* font = got.get("style") ? got.get("style")->get("font") : nullptr;
    ASSERT_TRUE(font);
    EXPECT_EQ(*font->get("name"), Json("Arial"));
    EXPECT_EQ(*font->get("size"), Json(10.0));
  }
}

// The JSON workbook format holds the default as style 0; a cell pasted into a workbook of another
// default keeps the look it had.
TEST_F(DefaultStyle, TravelsThroughJsonAndPaste) {
  open(book_with_default("<sz val=\"10\"/><name val=\"Arial\"/>", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
  auto json = io::save_bytes(wb(), "book.json");
  ASSERT_TRUE(json) << json.error().text();
  EXPECT_EQ(opened_as("book.json", *json).styles.get(0), wb().styles.get(0));
  run("edit.copy", R"({"range":"A1"})");
  s.new_workbook();
  run("edit.pasteSpecial", R"({"at":"B2"})");
  const Cell* pasted = wb().sheet(0).cells.get(1, 1);
  ASSERT_TRUE(pasted);
  EXPECT_EQ(wb().styles.get(pasted->style).font.name, "Arial");
  EXPECT_EQ(wb().styles.get(0).font, Font{});
}

TEST_F(DefaultStyle, NormalStyleGivesBackTheDefault) {
  open(book_with_default("<sz val=\"10\"/><name val=\"Arial\"/>",
                         "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c></row>"));
  run("home.cellStyle", R"({"range":"A1","name":"Normal"})");
  EXPECT_EQ(wb().sheet(0).cells.get(0, 0)->style, 0u);
  // Other built-in styles keep the default's face and size where they set none.
  run("home.cellStyle", R"({"range":"A1","name":"Good"})");
  const Font& good = wb().styles.get(wb().sheet(0).cells.get(0, 0)->style).font;
  EXPECT_EQ(good.name, "Arial");
  EXPECT_EQ(good.size, 10.0f);
  EXPECT_EQ(good.color, Color::rgb(0x006100));
}

TEST(DefaultStyleRows, FitAgainstTheDefaultFontSize) {
  Workbook wb = opened(book_with_default(
      "<sz val=\"12\"/><name val=\"Aptos Narrow\"/>",
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\" s=\"1\"><v>1</v></c></row>"));
  Sheet* sheet = wb.sheet_mut(0);
  sheet->default_row_height = 24.0f;
  // Text in the default font fits the default height the file made for it.
  auto_row_height(wb, 0, 0);
  EXPECT_EQ(wb.sheet(0).rows.count(0), 0u);
  // Larger text grows the row in proportion to the default size.
  auto_row_height(wb, 0, 1);
  ASSERT_EQ(wb.sheet(0).rows.count(1), 1u);
  EXPECT_FLOAT_EQ(*wb.sheet(0).rows.at(1).size, 24.0f * 14.0f / 12.0f);
}

TEST(DefaultStyleHtml, PageAndClipboardUseTheDefaultFont) {
  const Workbook wb = opened(book_with_default("<sz val=\"10.5\"/><name val=\"MS P Gothic\"/>",
                                               "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
  const std::string css = "font-family:'MS P Gothic',sans-serif;font-size:10.5pt";
  EXPECT_NE(io::to_html(wb, 0).find("table{border-collapse:collapse;" + css + "}"), std::string::npos);
  const auto clip = io::range_html(wb, 0, RangeRef(0, 0, 0, 0), 1);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->rfind("<table style=\"border-collapse:collapse;" + css + "\">", 0), 0u) << *clip;
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
