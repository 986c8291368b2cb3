// The built program keeps drawing markup in the namespaces it was read in, through a plain save, a
// row insert and a sheet copy: a shape under an anchor that binds its own prefix for the drawing
// namespace, and an equation kept whole beside its picture fallback. Every part of every saved
// file passes a namespace-aware check.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/chart_package.h"
#include "formats/ns_well_formed.h"
#include "formats/rules_fixture.h"
#include "formats/test_files.h"
#include "program.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::run_program;

const std::string sd_ns = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";

std::string own_prefix_box() {
  return "<q:twoCellAnchor xmlns:q=\"" + sd_ns + "\"><q:from><q:col>1</q:col><q:colOff>0</q:colOff><q:row>1</q:row>"
         "<q:rowOff>0</q:rowOff></q:from><q:to><q:col>3</q:col><q:colOff>0</q:colOff><q:row>4</q:row><q:rowOff>0"
         "</q:rowOff></q:to><q:sp macro=\"\" textlink=\"\"><q:nvSpPr><q:cNvPr id=\"2\" name=\"Box\"/><q:cNvSpPr/>"
         "</q:nvSpPr><q:spPr><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></q:spPr></q:sp><q:clientData/>"
         "</q:twoCellAnchor>";
}

std::string equation_at_row_6() {
  return test::drawing_anchor(
      6, 1,
      "<mc:AlternateContent><mc:Choice Requires=\"a14\"><xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"3\" "
      "name=\"Equation\"/><xdr:cNvSpPr txBox=\"1\"/></xdr:nvSpPr><xdr:spPr><a:prstGeom prst=\"rect\"><a:avLst/>"
      "</a:prstGeom></xdr:spPr><xdr:txBody><a:bodyPr/><a:lstStyle/><a:p><a14:m><m:oMathPara xmlns:m=\"http://"
      "schemas.openxmlformats.org/officeDocument/2006/math\"><m:oMath><m:r><m:t>x=1</m:t></m:r></m:oMath>"
      "</m:oMathPara></a14:m></a:p></xdr:txBody></xdr:sp></mc:Choice><mc:Fallback><xdr:pic><xdr:nvPicPr><xdr:cNvPr "
      "id=\"3\" name=\"Equation\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"rId1\"/><a:stretch>"
      "<a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr>"
      "</xdr:pic></mc:Fallback></mc:AlternateContent>");
}

TEST(DrawingScopeProgram, KeptDrawingMarkupStaysDeclaredThroughEveryRoad) {
  test::TempDir dir;
  const std::string in = dir.file("in.xlsx");
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "fallback";
  test::write_file(in, test::drawing_package(own_prefix_box() + equation_at_row_6(),
                                             {{"rId1", "image", "../media/image1.png"}}, {{"xl/media/image1.png", png}},
                                             "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
  struct Road {
    const char* label;
    std::vector<std::string> args;  // before the input and output paths are added
    const char* drawing;            // the drawing part to look at
    const char* box_row;            // where the box and the equation start, as written
    const char* equation_row;
  };
  const Road roads[] = {
      {"plain save", {"convert"}, "xl/drawings/drawing1.xml", "1", "6"},
      {"row insert", {"run", "--quiet", "--cmd", R"(home.insertRows={"rows":"1:1"})"}, "xl/drawings/drawing1.xml", "2", "7"},
      {"sheet copy", {"run", "--quiet", "--cmd", R"(sheet.move={"to":1,"copy":true})"}, "xl/drawings/drawing2.xml", "1", "6"},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.label);
    const std::string out = dir.file(std::string(road.label) + ".xlsx");
    std::vector<std::string> args = road.args;
    if (args[0] == "convert") args.insert(args.end(), {in, out});
    else args.insert(args.begin() + 1, {"--in", in, "--out", out});
    const auto o = run_program(args);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string saved = test::read_file(out);
    EXPECT_EQ(test::ns_faults(saved), (std::map<std::string, std::string>{}));
    const std::string drawing = test::part_of(saved, road.drawing);
    // The box as read, under the prefix its anchor gave it, which the part now declares.
    EXPECT_NE(drawing.find("<q:sp macro=\"\" textlink=\"\"><q:nvSpPr><q:cNvPr id=\"2\" name=\"Box\"/>"), std::string::npos)
        << drawing;
    EXPECT_NE(drawing.find("<xdr:from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" + std::string(road.box_row) +
                           "</xdr:row>"),
              std::string::npos)
        << drawing;
    // The equation with its fallback, moved as its anchor moved.
    const std::size_t eq = drawing.find("<mc:AlternateContent>");
    ASSERT_NE(eq, std::string::npos) << drawing;
    EXPECT_NE(drawing.find("<a14:m><m:oMathPara"), std::string::npos) << drawing;
    EXPECT_NE(drawing.find("<mc:Fallback><xdr:pic>"), std::string::npos) << drawing;
    const std::size_t anchor = drawing.rfind("<xdr:twoCellAnchor", eq);
    ASSERT_NE(anchor, std::string::npos);
    EXPECT_EQ(drawing.substr(anchor, eq - anchor).find("<xdr:row>" + std::string(road.equation_row) + "</xdr:row>") !=
                  std::string::npos,
              true)
        << drawing.substr(anchor, eq - anchor);
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
