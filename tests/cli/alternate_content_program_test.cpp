// A drawing object offered as alternatives (mc:Choice for readers that know its features,
// mc:Fallback for the others) is carried whole: an edit that moves the anchor of the choice moves
// the fallback's anchor the same way, so every reader finds the object where it now stands.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../formats/test_files.h"
#include "../formats/xlsx_fixture.h"
#include "program.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::run_program;

constexpr const char* xdr_ns = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
constexpr const char* a_ns = "http://schemas.openxmlformats.org/drawingml/2006/main";

// An anchor from (col 1, row) to (col 3, row + 2) holding a group, which the model does not hold.
std::string anchor(int row) {
  const auto marker = [](const char* name, int col, int r) {
    return "<xdr:" + std::string(name) + "><xdr:col>" + std::to_string(col) + "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" +
           std::to_string(r) + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:" + name + ">";
  };
  return "<xdr:twoCellAnchor editAs=\"oneCell\">" + marker("from", 1, row) + marker("to", 3, row + 2) +
         "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"2\" name=\"Group 2\"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr><xdr:grpSpPr>"
         "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"9\" cy=\"9\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"9\" cy=\"9\"/></a:xfrm>"
         "</xdr:grpSpPr><xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"3\" name=\"Box 3\"/><xdr:cNvSpPr/>"
         "</xdr:nvSpPr><xdr:spPr><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:sp></xdr:grpSp>"
         "<xdr:clientData/></xdr:twoCellAnchor>";
}

std::string workbook(int choice_row, int fallback_row) {
  test::Parts parts = test::book("<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                                 {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  parts.emplace_back("xl/worksheets/sheet1.xml", std::string("<worksheet xmlns=\"") + test::ns_main + "\" xmlns:r=\"" +
                                                     test::rel_ns + "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                                                     "</row></sheetData><drawing r:id=\"rId1\"/></worksheet>");
  parts.emplace_back("xl/worksheets/_rels/sheet1.xml.rels", test::rels_xml({{"rId1", "drawing", "../drawings/drawing1.xml"}}));
  parts.emplace_back("xl/drawings/drawing1.xml",
                     std::string("<xdr:wsDr xmlns:xdr=\"") + xdr_ns + "\" xmlns:a=\"" + a_ns + "\"><mc:AlternateContent "
                     "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><mc:Choice "
                     "xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\" Requires=\"a14\">" +
                         anchor(choice_row) + "</mc:Choice><mc:Fallback>" + anchor(fallback_row) +
                         "</mc:Fallback></mc:AlternateContent></xdr:wsDr>");
  return test::zip_parts(parts);
}

// The markers of the saved drawing's anchors, in order: "col,row col,row | col,row col,row".
std::string markers(const std::string& path) {
  const std::string text = test::run("unzip -p " + path + " xl/drawings/drawing1.xml").out;
  std::string out;
  for (std::size_t at = text.find("<xdr:col>"); at != std::string::npos; at = text.find("<xdr:col>", at + 1)) {
    const std::size_t c = at + 9;
    const std::size_t r = text.find("<xdr:row>", c) + 9;
    if (!out.empty()) out += " ";
    out += text.substr(c, text.find('<', c) - c) + "," + text.substr(r, text.find('<', r) - r);
  }
  return out;
}

TEST(AlternateContentProgram, FallbackAnchorsMoveWithTheirChoice) {
  test::TempDir dir;
  struct Case {
    const char* label;
    int choice, fallback;  // the rows the anchors start in, from 0
    const char* cmd;
    const char* markers;  // choice from, choice to, fallback from, fallback to
  };
  const Case cases[] = {
      {"twins, a row inserted above", 4, 4, R"(home.insertRows={"rows":"1:1"})", "1,5 3,7 1,5 3,7"},
      {"twins, a row deleted above", 4, 4, R"(home.deleteRows={"rows":"1:1"})", "1,3 3,5 1,3 3,5"},
      {"twins, a column inserted before", 4, 4, R"(home.insertColumns={"cols":"A:A"})", "2,4 4,6 2,4 4,6"},
      {"a fallback elsewhere, moved as far", 4, 10, R"(home.insertRows={"rows":"1:2"})", "1,6 3,8 1,12 3,14"},
      // Nothing above the choice moves: nor does its fallback.
      {"rows inserted below the choice", 4, 10, R"(home.insertRows={"rows":"9:9"})", "1,4 3,6 1,10 3,12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string in = dir.file("in.xlsx");
    test::write_file(in, workbook(c.choice, c.fallback));
    const std::string out = dir.file("out.xlsx");
    const auto o = run_program({"run", "--quiet", "--in", in, "--cmd", c.cmd, "--out", out});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(markers(out), c.markers);
  }
  // A plain save keeps both where they were.
  test::write_file(dir.file("in.xlsx"), workbook(4, 10));
  const auto o = run_program({"convert", dir.file("in.xlsx"), dir.file("out.xlsx")});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(markers(dir.file("out.xlsx")), "1,4 3,6 1,10 3,12");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
