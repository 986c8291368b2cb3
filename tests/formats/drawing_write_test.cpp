// The drawing part writer: anchors, object ids and names, shapes with text, and picture types.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "formats/xlsx/drawings/drawing_part.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using drawing::Obj;

// Tests the drawing writer directly on model objects, with no package around it, by comparing or
// searching the XML it returns. Small helpers build anchors, spell out the expected cell markers
// and write a drawing holding a single shape. Lengths in the model are multiplied by 9525 to give
// the file's units, which explains most of the large numbers below. The order in which objects are
// stacked and the choice of a picture's extension and content type are tested here too, apart from
// the XML.
bool has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
std::size_t count(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// Takes the row before the column, the reverse of markers() below. The default mode is the one
// written without an editAs attribute.
Anchor at(std::uint32_t row, std::uint32_t col, float dx, float dy, float w, float h,
          AnchorMode mode = AnchorMode::MoveAndSize) {
  return Anchor{CellRef{row, col}, dx, dy, w, h, mode};
}

// Spells the start and end of an anchor, column before row, counted from zero. Offsets are given
// in file units already, so an offset of 10 is passed as 95250.
std::string markers(int c0, long long co0, int r0, long long ro0, int c1, long long co1, int r1, long long ro1) {
  auto m = [](const char* t, int c, long long co, int r, long long ro) {
    return std::string("<xdr:") + t + "><xdr:col>" + std::to_string(c) + "</xdr:col><xdr:colOff>" +
           std::to_string(co) + "</xdr:colOff><xdr:row>" + std::to_string(r) + "</xdr:row><xdr:rowOff>" +
           std::to_string(ro) + "</xdr:rowOff></xdr:" + t + ">";
  };
  return m("from", c0, co0, r0, ro0) + m("to", c1, co1, r1, ro1);
}

TEST(DrawingWrite, AnchorOpen) {
  Sheet sheet;
  struct Case {
    const char* what;
    Anchor anchor;
    std::string want;
  };
  // Default columns are 64 wide and rows 20 high. In the first case the right edge is 10 + 100 =
  // 110, which is 46 into column 2 (46 * 9525 = 438150), and the bottom is 5 + 30 = 35, which is
  // 15 into row 2 (142875). A negative size counts as zero, so both markers are equal, and a
  // negative offset is raised to zero.
  const Case cases[] = {
      {"within the grid", at(1, 1, 10, 5, 100, 30),
       "<xdr:twoCellAnchor>" + markers(1, 95250, 1, 47625, 2, 438150, 2, 142875)},
      {"negative size ends at the start", at(2, 3, 4, 6, -50, -1, AnchorMode::MoveOnly),
       "<xdr:twoCellAnchor editAs=\"oneCell\">" + markers(3, 38100, 2, 57150, 3, 38100, 2, 57150)},
      {"absolute, negative offset", at(0, 0, -3, 0, 0, 0, AnchorMode::Absolute),
       "<xdr:twoCellAnchor editAs=\"absolute\">" + markers(0, 0, 0, 0, 0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [open, close] = drawing::anchor_open(sheet, c.anchor);
    EXPECT_EQ(open, c.want);
    EXPECT_EQ(close, "</xdr:twoCellAnchor>");
  }
  // An end past the last line stays in the last column and row, the rest going into the offsets.
  const auto [far, close] = drawing::anchor_open(sheet, at(0, 0, 0, 0, 1e12f, 1e12f));
  // The last column and row counted from zero, of 16384 and 1048576. Only the start of the offset
  // is matched, since its value is just what was left over.
  EXPECT_TRUE(has(far, "<xdr:to><xdr:col>16383</xdr:col><xdr:colOff>")) << far;
  EXPECT_TRUE(has(far, "<xdr:row>1048575</xdr:row><xdr:rowOff>")) << far;
  // Not a number counts as nothing.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The height of 20 fills row 0 exactly, so the end lies at the top of row 1 and not at the
  // bottom of row 0.
  EXPECT_EQ(drawing::anchor_open(sheet, at(0, 0, nan, 0, nan, 20)).first,
            "<xdr:twoCellAnchor>" + markers(0, 0, 0, 0, 0, 0, 1, 0));
}

TEST(DrawingWrite, ShapeOnlyDrawing) {
  Sheet sheet;
  Theme theme;
  Shape s;
  // Exactly one default cell, so the end marker is column 1, row 1 with no offsets, and the extent
  // is 64 * 9525 = 609600 by 20 * 9525 = 190500.
  s.anchor = at(0, 0, 0, 0, 64, 20);
  // The object holds a pointer to the shape, which has to stay alive until the drawing is written.
  const Obj objs[] = {{Obj::ShapeItem{&s}}};
  const std::string xml = drawing::write_drawing(sheet, theme, objs);
  EXPECT_EQ(xml,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
            "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
            "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
            "<xdr:twoCellAnchor>" +
                markers(0, 0, 0, 0, 1, 0, 1, 0) +
                "<xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"2\" name=\"Shape 1\"/><xdr:cNvSpPr/>"
                "</xdr:nvSpPr><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"609600\" cy=\"190500\"/></a:xfrm>"
                "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:sp><xdr:clientData/>"
                "</xdr:twoCellAnchor></xdr:wsDr>");
  // With no objects the result is still a complete document, just the root element.
  const std::string empty = drawing::write_drawing(sheet, theme, {});
  EXPECT_TRUE(empty.ends_with("xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"></xdr:wsDr>"));
}

// One count runs over all kinds of object. The name carries the object's position and the id is
// one more, so the first chart, third in the list, is "Chart 3" with id 4.
TEST(DrawingWrite, IdsNamesAndChartFrames) {
  Sheet sheet;
  Theme theme;
  Image p1, p2;
  p1.alt = "a \"quoted\" <alt>";
  p2.anchor = at(0, 0, 0, 0, -5, 10);
  Chart c1, funnel, waterfall;
  funnel.kind = ChartKind::Funnel;
  waterfall.kind = ChartKind::Waterfall;
  const Obj objs[] = {{Obj::Picture{&p1, "rId1"}},     {Obj::Picture{&p2, "rId2"}},
                      {Obj::ChartFrame{&c1, "rId3"}},  {Obj::ChartFrame{&funnel, "rId4"}},
                      {Obj::ChartFrame{&waterfall, "rId5"}}};
  const std::string xml = drawing::write_drawing(sheet, theme, objs);
  EXPECT_TRUE(has(xml, "<xdr:cNvPr id=\"2\" name=\"Picture 1\" descr=\"a &quot;quoted&quot; &lt;alt&gt;\"/>"));
  EXPECT_TRUE(has(xml, "<xdr:cNvPr id=\"3\" name=\"Picture 2\" descr=\"\"/>"));
  EXPECT_TRUE(has(xml, "<a:blip r:embed=\"rId2\"/>"));
  // The second picture's width of -5 is written as 0, while its height of 10 becomes 95250.
  EXPECT_TRUE(has(xml, "<a:ext cx=\"0\" cy=\"95250\"/>"));
  // An ordinary chart's frame holds zeros, as its place and size are given by the anchor around
  // it.
  EXPECT_TRUE(has(xml, "<xdr:cNvPr id=\"4\" name=\"Chart 3\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr>"
                       "<xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic>"
                       "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
                       "<c:chart r:id=\"rId3\"/>"));
  // Extended charts are wrapped in alternative content, and the required namespace depends on the
  // kind: cx2 for the funnel here, cx1 for the waterfall below.
  EXPECT_TRUE(has(xml, "<mc:Choice xmlns:cx2=\"http://schemas.microsoft.com/office/drawing/2015/10/21/chartex\" "
                       "Requires=\"cx2\"><xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"5\" "
                       "name=\"Chart 4\"/>"));
  EXPECT_TRUE(has(xml, "<mc:Choice xmlns:cx1=\"http://schemas.microsoft.com/office/drawing/2015/9/8/chartex\" "
                       "Requires=\"cx1\"><xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"6\" "
                       "name=\"Chart 5\"/>"));
  EXPECT_TRUE(has(xml, "<cx:chart xmlns:cx=\"http://schemas.microsoft.com/office/drawing/2014/chartex\" "
                       "r:id=\"rId5\"/>"));
  // One fallback text for each of the two extended charts and none for the ordinary one.
  EXPECT_EQ(count(xml, "This chart type can't be shown by this application."), 2u);
  EXPECT_EQ(count(xml, "<xdr:clientData/></xdr:twoCellAnchor>"), 5u);
}

// Writes a drawing with this one shape on a default sheet. The default theme is a temporary that
// lives until the call is over, long enough because the result is a string of its own.
std::string shape_xml(const Shape& s, const Theme& theme = Theme{}) {
  Sheet sheet;
  const Obj objs[] = {{Obj::ShapeItem{&s}}};
  return drawing::write_drawing(sheet, theme, objs);
}

TEST(DrawingWrite, ShapeOutlinesAndFills) {
  Shape arrow;
  arrow.kind = ShapeKind::Arrow;
  // The arrowhead is part of the outline element, so an arrow without a colour still gets an
  // outline, in black. A plain line without a colour, tested next, gets none.
  EXPECT_TRUE(has(shape_xml(arrow), "<a:prstGeom prst=\"line\"><a:avLst/></a:prstGeom><a:ln w=\"9525\"><a:solidFill>"
                                    "<a:srgbClr val=\"000000\"/></a:solidFill><a:tailEnd type=\"triangle\"/></a:ln>"
                                    "</xdr:spPr>"));
  Shape line;
  line.kind = ShapeKind::Line;
  EXPECT_FALSE(has(shape_xml(line), "<a:ln"));
  Shape filled;
  filled.kind = ShapeKind::Ellipse;
  filled.fill = Color::rgb(0x1f4e79);
  filled.line = Color::theme(20);  // past the theme's colours: black
  EXPECT_TRUE(has(shape_xml(filled), "<a:prstGeom prst=\"ellipse\"><a:avLst/></a:prstGeom><a:solidFill>"
                                     "<a:srgbClr val=\"1F4E79\"/></a:solidFill><a:ln w=\"9525\"><a:solidFill>"
                                     "<a:srgbClr val=\"000000\"/></a:solidFill></a:ln>"));
  // The line colour set above is still there, but no_line wins and the outline is written as
  // having no fill.
  filled.format.no_line = true;
  EXPECT_TRUE(has(shape_xml(filled), "</a:solidFill><a:ln><a:noFill/></a:ln></xdr:spPr>"));
  Theme theme;
  // An automatic colour has no fixed value to write, so nothing comes back and the caller can
  // leave the element out.
  EXPECT_EQ(drawing::srgb(Color::auto_(), theme), std::nullopt);
  EXPECT_EQ(drawing::srgb(Color::rgb(0xABCDEF), theme), "<a:srgbClr val=\"ABCDEF\"/>");
}

TEST(DrawingWrite, ShapeText) {
  Shape tb;
  tb.kind = ShapeKind::TextBox;
  // Every line break starts a paragraph, so this gives four: "a", an empty one, "b" and another
  // empty one after the final break. Empty paragraphs carry only their end properties.
  tb.text = "a\n\nb\n";
  const std::string xml = shape_xml(tb);
  EXPECT_TRUE(has(xml, "<xdr:cNvSpPr txBox=\"1\"/>"));
  EXPECT_TRUE(has(xml, "<xdr:txBody><a:bodyPr wrap=\"square\" rtlCol=\"0\" anchor=\"t\"/><a:lstStyle/>"
                       "<a:p><a:r><a:rPr lang=\"en-US\"/><a:t>a</a:t></a:r></a:p>"
                       "<a:p><a:endParaRPr lang=\"en-US\"/></a:p>"
                       "<a:p><a:r><a:rPr lang=\"en-US\"/><a:t>b</a:t></a:r></a:p>"
                       "<a:p><a:endParaRPr lang=\"en-US\"/></a:p></xdr:txBody></xdr:sp>"));
  Shape rect;
  rect.text = "x < y";
  // A plain shape leaves the vertical anchor out unless one is set, whereas the text box above
  // writes "t".
  EXPECT_TRUE(has(shape_xml(rect), "<a:bodyPr wrap=\"square\" rtlCol=\"0\"/>"));
  EXPECT_TRUE(has(shape_xml(rect), "<a:t>x &lt; y</a:t>"));
  Shape rich;
  rich.text = "T\n";
  // Far above the limit: sizes are written in hundredths of a point and stop at 400000, which is
  // 4000 points.
  rich.format.font_size = 99999.0f;
  rich.format.bold = true;
  rich.format.italic = true;
  rich.format.font = "A&B";
  rich.format.text_color = Color::rgb(0x0000FF);
  // The width is limited as well: at 12700 units to the point, the 1270000 expected below is 100
  // points, not 200.
  rich.format.text_outline = std::pair{Color::rgb(0xFF0000), 200.0f};
  rich.format.align = ShapeTextAlign::Center;
  rich.format.anchor = ShapeTextAnchor::Bottom;
  // The outline, fill and font must stand in this order, which the schema prescribes. Alignment is
  // repeated on each paragraph, and the empty last one keeps size, bold and italic but drops
  // outline, colour and font.
  EXPECT_TRUE(has(shape_xml(rich),
                  "<a:bodyPr wrap=\"square\" rtlCol=\"0\" anchor=\"b\"/><a:lstStyle/><a:p><a:pPr algn=\"ctr\"/><a:r>"
                  "<a:rPr lang=\"en-US\" sz=\"400000\" b=\"1\" i=\"1\"><a:ln w=\"1270000\"><a:solidFill>"
                  "<a:srgbClr val=\"FF0000\"/></a:solidFill></a:ln><a:solidFill><a:srgbClr val=\"0000FF\"/>"
                  "</a:solidFill><a:latin typeface=\"A&amp;B\"/></a:rPr><a:t>T</a:t></a:r></a:p><a:p>"
                  "<a:pPr algn=\"ctr\"/><a:endParaRPr lang=\"en-US\" sz=\"400000\" b=\"1\" i=\"1\"/></a:p>"));
  Shape nan_size;
  nan_size.text = "n";
  // A size that is not a number leaves the attribute out, and an outline in the automatic colour
  // is dropped, so only the language remains.
  nan_size.format.font_size = std::numeric_limits<float>::quiet_NaN();
  nan_size.format.text_outline = std::pair{Color::auto_(), 1.0f};
  EXPECT_TRUE(has(shape_xml(nan_size), "<a:rPr lang=\"en-US\"/><a:t>n</a:t>"));
}

// Lists of places read (0: no file placed the object), pictures, charts, shapes and kept objects,
// to the order written as (list, index) pairs.
TEST(DrawingWrite, DrawingOrderFollowsThePlacesRead) {
  using Order = std::vector<std::pair<std::size_t, std::size_t>>;
  struct Case {
    const char* what;
    std::vector<std::vector<std::uint32_t>> lists;
    Order want;
  };
  // In "as read" the places 1 to 5 belong to the first shape, the picture, the kept object, the
  // chart and the second shape, which is the order wanted. In "reordered" the shapes hold places 3
  // and 1: the list's own order wins, so its first shape takes place 1 and its second takes 3.
  const Case cases[] = {
      {"nothing placed: pictures, charts, shapes", {{0, 0}, {0}, {0}, {}}, {{0, 0}, {0, 1}, {1, 0}, {2, 0}}},
      {"as read", {{2}, {4}, {1, 5}, {3}}, {{2, 0}, {0, 0}, {3, 0}, {1, 0}, {2, 1}}},
      // A shape sent to the back swaps places with the shape that was there; the picture stays between.
      {"reordered within a list", {{2}, {}, {3, 1}, {}}, {{2, 0}, {0, 0}, {2, 1}}},
      // New objects go on top, unless a placed object of their list follows them: then they lie
      // just above the placed one before them, or at the back.
      {"new objects", {{0, 2}, {0}, {1, 0, 3}, {}}, {{0, 0}, {2, 0}, {2, 1}, {0, 1}, {2, 2}, {1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Order got;
    for (const Stacked& o : stacking_order(c.lists)) got.emplace_back(o.list, o.index);
    EXPECT_EQ(got, c.want);
  }
}

TEST(DrawingWrite, PictureExtensionsAndContentTypes) {
  struct Case {
    const char* mime;
    std::vector<std::uint8_t> bytes;
    const char* ext;
    const char* type;
  };
  // A known type decides by itself, whatever its case. Otherwise the first bytes are examined, as
  // with the GIF sent as a general binary type, and when these say nothing either the result is
  // png.
  const Case cases[] = {
      {"IMAGE/JPG", {}, "jpeg", "image/jpeg"},
      {"image/png", {}, "png", "image/png"},
      {"image/svg+xml", {}, "svg", "image/svg+xml"},
      {"image/x-emf", {}, "emf", "image/x-emf"},
      {"application/octet-stream", {'G', 'I', 'F', '8', '9', 'a'}, "gif", "image/gif"},
      {"", {0x89, 0x50, 0x4E, 0x47}, "png", "image/png"},
      {"", {0xFF, 0xD8, 0xFF}, "jpeg", "image/jpeg"},
      {"image/heic", {0x00}, "png", "image/png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mime);
    // The content type is looked up from the chosen extension and not from the type given, so the
    // two agree in the file.
    const std::string ext = drawing::image_ext(c.mime, c.bytes);
    EXPECT_EQ(ext, c.ext);
    EXPECT_EQ(drawing::image_content_type(ext), c.type);
  }
  EXPECT_EQ(drawing::image_content_type("tiff"), "image/tiff");
  // An unknown extension falls back to the png type, matching the fallback of image_ext.
  EXPECT_EQ(drawing::image_content_type("whatever"), "image/png");
}

}  // namespace
}  // namespace quorvane
