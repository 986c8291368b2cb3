// A drawing's objects the model cannot hold (a group, a linked picture, a control's shape) go
// back as they were read, with what their relationships reach; a shape nothing changed goes back
// as its element was written; a chart frame keeps its alternative text.
#include <gtest/gtest.h>

#include <algorithm>

#include "chart_package.h"
#include "rules_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "picture bytes";

const std::string group = test::drawing_anchor(
    4, 1,
    "<xdr:grpSp><xdr:nvGrpSpPr><xdr:cNvPr id=\"7\" name=\"Group 6\"/><xdr:cNvGrpSpPr/></xdr:nvGrpSpPr><xdr:grpSpPr/>"
    "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"8\" name=\"Picture 7\" descr=\"logo\"/><xdr:cNvPicPr/></xdr:nvPicPr>"
    "<xdr:blipFill><a:blip r:embed=\"rId2\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:prstGeom "
    "prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic></xdr:grpSp>",
    "absolute");
const std::string linked = test::drawing_anchor(
    10, 1,
    "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"9\" name=\"Picture 8\" descr=\"a.png\"/><xdr:cNvPicPr/></xdr:nvPicPr>"
    "<xdr:blipFill><a:blip r:link=\"rId3\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:prstGeom "
    "prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic>",
    "oneCell");
// The shape a control is drawn with, found by its id; the a14 prefix is declared on the root only.
const std::string control =
    "<mc:AlternateContent><mc:Choice Requires=\"a14\">" +
    test::drawing_anchor(1, 5,
                         "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"1025\" name=\"Check Box 1\" "
                         "hidden=\"1\"><a:extLst><a:ext uri=\"{63B3BB69-23CF-44E3-9099-C40C66FF867C}\"><a14:compatExt "
                         "spid=\"_x0000_s1025\"/></a:ext></a:extLst></xdr:cNvPr><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr>"
                         "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:sp>",
                         "oneCell") +
    "</mc:Choice></mc:AlternateContent>";
const std::string styled_element =
    "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"3\" name=\"TextBox 2\" descr=\"note\"/><xdr:cNvSpPr "
    "txBox=\"1\"/></xdr:nvSpPr><xdr:spPr><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:effectLst><a:outerShdw "
    "blurRad=\"40000\"/></a:effectLst></xdr:spPr><xdr:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr b=\"1\"/><a:t>my "
    "</a:t></a:r><a:r><a:rPr i=\"1\"/><a:t>styled</a:t></a:r></a:p></xdr:txBody></xdr:sp>";
const std::string chart_frame = test::drawing_anchor(
    20, 1,
    "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"4\" name=\"Sales chart\" descr=\"Sales by "
    "region\" title=\"Sales\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm/><a:graphic><a:graphicData "
    "uri=\"" + test::chart_ns_c + "\"><c:chart xmlns:c=\"" + test::chart_ns_c +
    "\" r:id=\"rId4\"/></a:graphicData></a:graphic></xdr:graphicFrame>");

std::string package() {
  return test::drawing_package(group + linked + control + test::drawing_anchor(15, 1, styled_element) + chart_frame,
                               {{"rId2", "image", "../media/image1.png"},
                                {"rId3", "image", "https://example.com/a.png", "external"},
                                {"rId4", "chart", "../charts/chart1.xml"}},
                               {{"xl/media/image1.png", png}, {"xl/charts/chart1.xml", test::formatted_chart}},
                               test::chart_sheet_data);
}

// The target of a relationship of the saved drawing.
std::string target_of(const std::string& rels, const std::string& id) {
  const std::size_t at = rels.find("Id=\"" + id + "\"");
  if (at == std::string::npos) return "(none)";
  const std::size_t t = rels.find("Target=\"", at) + 8;
  return rels.substr(t, rels.find('"', t) - t);
}

// The value of the first `attr` attribute after `after` in `text`.
std::string attr_after(const std::string& text, const std::string& after, const std::string& attr) {
  const std::size_t at = text.find(after);
  if (at == std::string::npos) return "(none)";
  const std::size_t v = text.find(attr + "=\"", at) + attr.size() + 2;
  return text.substr(v, text.find('"', v) - v);
}

TEST(DrawingKept, ObjectsTheModelCannotHoldComeBackAsRead) {
  const Workbook wb = test::open_book(package());
  ASSERT_EQ(wb.sheet(0).kept_drawing.size(), 3u);
  ASSERT_EQ(wb.sheet(0).shapes.size(), 1u);
  ASSERT_EQ(wb.sheet(0).charts.size(), 1u);
  const std::string saved = test::save_book(wb);
  const std::string drawing = test::part_of(saved, "xl/drawings/drawing1.xml");
  const std::string rels = test::part_of(saved, "xl/drawings/_rels/drawing1.xml.rels");
  // The group's picture names its own copy of the image; the linked picture its address.
  const std::string embed = attr_after(drawing, "name=\"Picture 7\"", "r:embed");
  const std::string image = target_of(rels, embed);
  ASSERT_TRUE(image.starts_with("/xl/media/")) << rels;
  EXPECT_EQ(test::part_of(saved, image.substr(1)), png);
  EXPECT_EQ(target_of(rels, attr_after(drawing, "name=\"Picture 8\"", "r:link")), "https://example.com/a.png") << rels;
  // The control's shape keeps its id, which no other object takes, and its prefix stays declared.
  EXPECT_NE(drawing.find(control), std::string::npos) << drawing;
  EXPECT_NE(drawing.find("xmlns:a14=\"" + test::drawing_ns_a14 + "\""), std::string::npos);
  EXPECT_EQ(drawing.find("id=\"1025\""), drawing.rfind("id=\"1025\""));
  // The shape's runs, effect and alternative text; the frame's name, alternative text and title.
  EXPECT_NE(drawing.find("<a:rPr i=\"1\"/><a:t>styled</a:t>"), std::string::npos) << drawing;
  EXPECT_NE(drawing.find("descr=\"note\""), std::string::npos);
  EXPECT_NE(drawing.find("<a:outerShdw blurRad=\"40000\"/>"), std::string::npos);
  EXPECT_NE(drawing.find("name=\"Sales chart\" descr=\"Sales by region\" title=\"Sales\""), std::string::npos) << drawing;
  // Read again, the same; a second save gives the same drawing.
  const Workbook back = test::open_book(saved);
  EXPECT_EQ(back.sheet(0).kept_drawing.size(), 3u);
  EXPECT_EQ(test::part_of(test::save_book(back), "xl/drawings/drawing1.xml"), drawing);
}

// Kept as written, an anchor would carry references to the entities its part declares, without
// the declaration: a drawing that declares any keeps nothing as written, and says so.
TEST(DrawingKept, ADrawingDeclaringEntitiesKeepsNothingAsWritten) {
  const std::string bytes_read = package();  // a package borrows its bytes
  auto pkg = Package::open(bytes_read);
  ASSERT_TRUE(pkg);
  test::Parts parts;
  for (const std::string& name : pkg->entry_names()) {
    auto bytes = pkg->read(name);
    ASSERT_TRUE(bytes && *bytes) << name;
    std::string text = std::move(**bytes);
    if (name == "xl/drawings/drawing1.xml") {
      text.insert(0, "<!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>");
      text.replace(text.find("name=\"Group 6\""), 14, "name=\"Group &x;\"");
    }
    parts.emplace_back(name, std::move(text));
  }
  std::vector<std::string> warnings;
  const std::string saved = test::save_book(test::open_book(test::zip_parts(parts), &warnings));
  EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                      "drawing xl/drawings/drawing1.xml is saved as read into the model, not as it came: "
                      "xl/drawings/drawing1.xml declares XML entities or an outside definition in a <!DOCTYPE>"),
            warnings.end())
      << ::testing::PrintToString(warnings);
  auto out = Package::open(saved);
  ASSERT_TRUE(out);
  for (const std::string& name : out->entry_names()) {
    auto text = out->read(name);
    if (text && *text) EXPECT_EQ((*text)->find("&x;"), std::string::npos) << name;
  }
}

TEST(DrawingKept, AChangedShapeIsWrittenFromTheModel) {
  Workbook wb = test::open_book(package());
  wb.sheet_mut(0)->shapes[0].text = "plain";
  const std::string drawing = test::part_of(test::save_book(wb), "xl/drawings/drawing1.xml");
  EXPECT_EQ(drawing.find("styled"), std::string::npos);
  EXPECT_NE(drawing.find("<a:t>plain</a:t>"), std::string::npos) << drawing;
  EXPECT_NE(drawing.find(control), std::string::npos);
}

// A named, cropped picture with a title, a description, a hidden flag, an effect and a layer of its
// own, drawn over a chart and under a text box: the order no list of one kind gives.
const std::string cropped_picture =
    "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"5\" name=\"Picture 2\" descr=\"logo\" title=\"Brand\" hidden=\"1\"/>"
    "<xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr><xdr:blipFill><a:blip "
    "r:embed=\"rId5\"><a:extLst><a:ext uri=\"{BEBA8EAE-BF5A-486C-A8C5-ECC9F3942E4B}\"><a14:imgProps><a14:imgLayer "
    "r:embed=\"rId6\"/></a14:imgProps></a:ext></a:extLst></a:blip><a:srcRect l=\"10000\" t=\"5000\" r=\"20000\"/>"
    "<a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext "
    "cx=\"1219200\" cy=\"381000\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:effectLst>"
    "<a:softEdge rad=\"31750\"/></a:effectLst></xdr:spPr></xdr:pic>";
const std::string layer_png = std::string("\x89PNG\r\n\x1a\n", 8) + "layer bytes";

std::string stacked_package() {
  return test::drawing_package(chart_frame + test::drawing_anchor(18, 1, cropped_picture, "oneCell") +
                                   test::drawing_anchor(19, 2, styled_element),
                               {{"rId4", "chart", "../charts/chart1.xml"},
                                {"rId5", "image", "../media/image1.png"},
                                {"rId6", "image", "../media/image2.png"}},
                               {{"xl/media/image1.png", png},
                                {"xl/media/image2.png", layer_png},
                                {"xl/charts/chart1.xml", test::formatted_chart}},
                               test::chart_sheet_data);
}

TEST(DrawingKept, APictureComesBackAsReadInItsPlace) {
  const Workbook wb = test::open_book(stacked_package());
  ASSERT_EQ(wb.sheet(0).images.size(), 1u);
  EXPECT_EQ(wb.sheet(0).images[0].alt, "logo");
  const std::string saved = test::save_book(wb);
  const std::string drawing = test::part_of(saved, "xl/drawings/drawing1.xml");
  const std::string rels = test::part_of(saved, "xl/drawings/_rels/drawing1.xml.rels");
  // Its element as written, under its own id; its bytes and its layer under this save's names.
  for (const std::string& want :
       {std::string("<xdr:cNvPr id=\"5\" name=\"Picture 2\" descr=\"logo\" title=\"Brand\" hidden=\"1\"/>"),
        std::string("<a:srcRect l=\"10000\" t=\"5000\" r=\"20000\"/>"), std::string("<a:softEdge rad=\"31750\"/>")})
    EXPECT_NE(drawing.find(want), std::string::npos) << want << "\n" << drawing;
  const std::string picture = target_of(rels, attr_after(drawing, "name=\"Picture 2\"", "r:embed"));
  const std::string layer = target_of(rels, attr_after(drawing, "<a14:imgLayer", "r:embed"));
  ASSERT_TRUE(picture.starts_with("../media/")) << rels;
  ASSERT_TRUE(layer.starts_with("/xl/media/")) << rels;
  EXPECT_EQ(test::part_of(saved, "xl/" + picture.substr(3)), png);
  EXPECT_EQ(test::part_of(saved, layer.substr(1)), layer_png);
  // Chart, picture, text box: the order read.
  const std::size_t chart = drawing.find("name=\"Sales chart\"");
  const std::size_t pic = drawing.find("name=\"Picture 2\"");
  const std::size_t box = drawing.find("name=\"TextBox 2\"");
  EXPECT_LT(chart, pic);
  EXPECT_LT(pic, box);
  // Read again, the same; a second save gives the same drawing.
  EXPECT_EQ(test::part_of(test::save_book(test::open_book(saved)), "xl/drawings/drawing1.xml"), drawing);

  // Moved, resized and described anew (as the object and accessibility commands do), it keeps its
  // name, crop and effects, and its frame takes the new size.
  Workbook moved = wb;
  Image& img = moved.sheet_mut(0)->images[0];
  img.anchor.cell = CellRef{2, 4};
  img.anchor.width = 200;
  img.alt = "new logo";
  const std::string after = test::part_of(test::save_book(moved), "xl/drawings/drawing1.xml");
  EXPECT_NE(after.find("<xdr:cNvPr id=\"5\" name=\"Picture 2\" descr=\"new logo\" title=\"Brand\" hidden=\"1\"/>"),
            std::string::npos)
      << after;
  EXPECT_NE(after.find("<a:srcRect l=\"10000\" t=\"5000\" r=\"20000\"/>"), std::string::npos);
  EXPECT_NE(after.find("<a:ext cx=\"1905000\" cy=\"381000\"/>"), std::string::npos) << after;
  EXPECT_NE(after.find("<xdr:from><xdr:col>4</xdr:col>"), std::string::npos);
  EXPECT_LT(after.find("name=\"Sales chart\""), after.find("name=\"Picture 2\""));
  EXPECT_LT(after.find("name=\"Picture 2\""), after.find("name=\"TextBox 2\""));
}

}  // namespace
}  // namespace quorvane
