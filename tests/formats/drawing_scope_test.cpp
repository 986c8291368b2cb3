// Drawing markup kept as read keeps the namespaces it was read in: a shape inside an anchor that
// binds its own prefix for the drawing namespace, and alternative content whose choice the model
// cannot hold (an equation beside its picture), which goes back whole. Every saved part is read
// by a namespace-aware check, itself tested first.
#include <gtest/gtest.h>

#include <string>

#include "chart_package.h"
#include "ns_well_formed.h"
#include "rules_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

const std::string sd_ns = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";

TEST(DrawingScope, TheCheckFindsWhatANamespaceAwareReaderRefuses) {
  struct Case {
    const char* label;
    const char* text;
    bool sound;
  };
  const Case cases[] = {
      {"prefixes declared where used", "<a:r xmlns:a=\"urn:a\"><b:k xmlns:b=\"urn:b\" b:x=\"1\"/><a:k/></a:r>", true},
      {"a prefix declared on a sibling only", "<r><a:k xmlns:a=\"urn:a\"/><a:k/></r>", false},
      {"an attribute's prefix undeclared", "<r><k q:x=\"1\"/></r>", false},
      {"one attribute twice by its namespace", "<r xmlns:a=\"urn:a\" xmlns:b=\"urn:a\"><k a:x=\"1\" b:x=\"2\"/></r>", false},
      {"a prefix declared twice on one tag", "<r xmlns:a=\"urn:a\" xmlns:a=\"urn:b\"/>", false},
      {"an end tag of another name", "<r><k></r></k>", false},
      {"two roots", "<r/><r/>", false},
      {"the default namespace and xml:space", "<r xmlns=\"urn:d\"><k xml:space=\"preserve\"/></r>", true},
  };
  for (const Case& c : cases) EXPECT_EQ(!test::ns_fault(c.text).has_value(), c.sound) << c.label;
}

// A box whose anchor binds "q" to the drawing namespace itself, beside an ordinary one.
std::string prefixed_anchor_book() {
  const std::string own =
      "<q:twoCellAnchor xmlns:q=\"" + sd_ns + "\"><q:from><q:col>1</q:col><q:colOff>0</q:colOff><q:row>1</q:row>"
      "<q:rowOff>0</q:rowOff></q:from><q:to><q:col>3</q:col><q:colOff>0</q:colOff><q:row>4</q:row><q:rowOff>0</q:rowOff>"
      "</q:to><q:sp macro=\"\" textlink=\"\"><q:nvSpPr><q:cNvPr id=\"2\" name=\"Box\"/><q:cNvSpPr/></q:nvSpPr><q:spPr>"
      "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></q:spPr></q:sp><q:clientData/></q:twoCellAnchor>";
  return test::drawing_package(own, {}, {});
}

TEST(DrawingScope, AShapeUnderAnAnchorsOwnPrefixGoesBackDeclared) {
  const Workbook wb = test::open_book(prefixed_anchor_book());
  ASSERT_EQ(wb.sheet(0).shapes.size(), 1u);
  const std::string saved = test::save_book(wb);
  EXPECT_EQ(test::ns_faults(saved), (std::map<std::string, std::string>{}));
  const std::string drawing = test::part_of(saved, "xl/drawings/drawing1.xml");
  // The shape's element as read, its prefix bound to the namespace the anchor gave it.
  EXPECT_NE(drawing.find("<q:sp macro=\"\" textlink=\"\"><q:nvSpPr><q:cNvPr id=\"2\" name=\"Box\"/>"), std::string::npos)
      << drawing;
  EXPECT_NE(drawing.find("xmlns:q=\"" + sd_ns + "\""), std::string::npos) << drawing;
  // Read again: the same shape, and the same drawing from a second save.
  const Workbook back = test::open_book(saved);
  ASSERT_EQ(back.sheet(0).shapes.size(), 1u);
  EXPECT_EQ(back.sheet(0).shapes[0].name, "Box");
  EXPECT_EQ(test::part_of(test::save_book(back), "xl/drawings/drawing1.xml"), drawing);
}

const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "fallback bytes";

// An equation, which the model cannot hold, with the picture a reader without it shows.
const std::string equation_group =
    "<mc:AlternateContent><mc:Choice Requires=\"a14\"><xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"2\" "
    "name=\"TextBox 1\"/><xdr:cNvSpPr txBox=\"1\"/></xdr:nvSpPr><xdr:spPr><a:prstGeom prst=\"rect\"><a:avLst/>"
    "</a:prstGeom></xdr:spPr><xdr:txBody><a:bodyPr/><a:lstStyle/><a:p><a14:m><m:oMathPara xmlns:m=\"http://"
    "schemas.openxmlformats.org/officeDocument/2006/math\"><m:oMath><m:r><m:t>x=1</m:t></m:r></m:oMath></m:oMathPara>"
    "</a14:m></a:p></xdr:txBody></xdr:sp></mc:Choice><mc:Fallback><xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" "
    "name=\"TextBox 1\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"rId1\"/><a:stretch><a:fillRect/>"
    "</a:stretch></xdr:blipFill><xdr:spPr><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>"
    "</mc:Fallback></mc:AlternateContent>";

TEST(DrawingScope, AnEquationGoesBackWholeBesideItsFallback) {
  const std::string book = test::drawing_package(test::drawing_anchor(1, 1, equation_group),
                                                 {{"rId1", "image", "../media/image1.png"}},
                                                 {{"xl/media/image1.png", png}});
  const Workbook wb = test::open_book(book);
  // Nothing of it is the model's: the picture is the equation's stand-in, not a picture of the sheet.
  EXPECT_TRUE(wb.sheet(0).images.empty());
  ASSERT_EQ(wb.sheet(0).kept_drawing.size(), 1u);
  const std::string saved = test::save_book(wb);
  EXPECT_EQ(test::ns_faults(saved), (std::map<std::string, std::string>{}));
  const std::string drawing = test::part_of(saved, "xl/drawings/drawing1.xml");
  EXPECT_NE(drawing.find("<a14:m><m:oMathPara"), std::string::npos) << drawing;
  EXPECT_NE(drawing.find("<mc:Fallback><xdr:pic>"), std::string::npos) << drawing;
  // The fallback still names its picture's bytes.
  const std::size_t embed = drawing.find("r:embed=\"");
  ASSERT_NE(embed, std::string::npos);
  const std::string rid = drawing.substr(embed + 9, drawing.find('"', embed + 9) - embed - 9);
  const std::string rels = test::part_of(saved, "xl/drawings/_rels/drawing1.xml.rels");
  const std::size_t rel = rels.find("Id=\"" + rid + "\"");
  ASSERT_NE(rel, std::string::npos) << rels;
  const std::size_t target = rels.find("Target=\"", rel) + 8;
  const std::string part = rels.substr(target, rels.find('"', target) - target);
  EXPECT_EQ(test::part_of(saved, part.starts_with("/") ? part.substr(1) : "xl/drawings/" + part), png) << rels;
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
