// A worksheet part whose document type declaration has an internal subset of any well-formed
// shape (a comment or processing instruction holding "]>", quotes and "]>" in entity values) is
// read whole through the program: its rows are there, nothing calls it damaged, and the entity it
// declares is never expanded.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../formats/test_files.h"
#include "../formats/xlsx_fixture.h"
#include "program.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::run_program;

std::string book_with_sheet(const std::string& sheet) {
  test::Parts parts = test::book("<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                                 {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  parts.emplace_back("xl/worksheets/sheet1.xml", sheet);
  return test::zip_parts(parts);
}

TEST(DoctypeSubsetProgram, EveryWellFormedSubsetIsPassedOver) {
  test::TempDir dir;
  const std::string body = std::string("<worksheet xmlns=\"") + test::ns_main +
                           "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>x&z;y</t></is></c>"
                           "<c r=\"B1\"><v>7</v></c></row><row r=\"2\"><c r=\"B2\"><f>B1*2</f><v>14</v></c></row>"
                           "</sheetData></worksheet>";
  const std::vector<std::string> doctypes = {
      "<!DOCTYPE worksheet [<!-- ]> --><!ENTITY z \"q\">]>",
      "<!DOCTYPE worksheet [<?note ]> ?><!ENTITY z \"]>\">]>",
      "<!DOCTYPE worksheet [<!-- it's ]]> --><!ENTITY z '\"]>'>\n]\n>",
  };
  for (const std::string& doctype : doctypes) {
    SCOPED_TRACE(doctype);
    const std::string in = dir.file("in.xlsx");
    test::write_file(in, book_with_sheet("<?xml version=\"1.0\"?>" + doctype + body));
    const auto o = run_program({"run", "--in", in, "--cmd", R"(cell.set={"cell":"B1","input":"8"})", "--print", "A1:B2"});
    ASSERT_EQ(o.status, 0) << o.err;
    // The rows are read, the formula recalculates, the reference stays the text it was written as.
    EXPECT_NE(o.out.find("x&z;y   8\n       16"), std::string::npos) << o.out;
    EXPECT_EQ(o.err.find("invalid markup"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("damaged"), std::string::npos) << o.err;
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
