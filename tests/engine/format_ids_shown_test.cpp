// Cells on a built-in format that a file names by its id alone (the East Asian date and time
// formats): what the program itself shows of them.
#include <gtest/gtest.h>

#include <string>

#include "../formats/xlsx_fixture.h"
#include "engine/bus/session.h"
#include "engine/file/file_io.h"
#include "json/json.h"
#include "json/json_reader.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// A1 a day on format 57, B1 a time of day on format 33, neither with a code in the file.
std::string east_asian_dates() {
  test::Parts p = test::book("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                             {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "styles", "styles.xml"}});
  p.emplace_back("xl/worksheets/sheet1.xml",
                 test::sheet_xml("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>44315</v></c><c r=\"B1\" s=\"2\"><v>0.7505787037037037</v></c>"
                                 "</row>"));
  p.emplace_back("xl/styles.xml", std::string("<styleSheet xmlns=\"") + test::ns_main +
                                      "\"><fonts><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts><cellXfs>"
                                      "<xf/><xf numFmtId=\"57\"/><xf numFmtId=\"33\"/></cellXfs></styleSheet>");
  return test::zip_parts(p);
}

class FormatIdsShown : public ::testing::Test {
 protected:
  void SetUp() override {
    auto r = io::open_bytes("book.xlsx", east_asian_dates());
    ASSERT_TRUE(r) << r.error().text();
    s.add_document(DocState(std::move(r->wb), "book.xlsx", "book"));
  }
  Json run(std::string_view id, std::string_view params) {
    auto r = s.execute_headless(id, parse_json(params).value());
    EXPECT_TRUE(r) << id << ": " << (r ? "" : r.error().text());
    return r ? *r : Json();
  }
  const Workbook& wb() { return *(*s.doc())->wb; }
  Session s;
};

TEST_F(FormatIdsShown, AsADateOrATime) {
  struct Case {
    const char* cell;
    const char* text;
  } cases[] = {{"A1", "4/29/2021"}, {"B1", "18:00:50"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    const Json got = run("cell.get", std::string(R"({"cell":")") + c.cell + "\"}");
    EXPECT_EQ(*got.get("text"), Json(c.text));
  }
  auto csv = io::save_bytes(wb(), "book.csv");
  ASSERT_TRUE(csv) << csv.error().text();
  EXPECT_EQ(*csv, "4/29/2021,18:00:50\r\n");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
