// The drawing part reader: anchors of the three kinds, pictures, shapes and chart frames.
#include <gtest/gtest.h>

#include <string>

#include "formats/xlsx/drawings/drawing_part.h"
#include "formats/xlsx/xlsx_read.h"
#include "xlsx_fixture.h"

namespace quorvane {
namespace {

using test::Parts;

// The path is tied to the literal rels path in read_one and in the tests that build their own
// parts, and to a warning text that quotes it, so they must change together.
constexpr const char* drawing_part = "xl/drawings/drawing1.xml";

// Declares only the xdr, a and r prefixes. A fragment that uses mc, c or dgm has to declare that
// prefix itself, as the alternative content, chart and diagram fragments below do.
std::string wsdr(const std::string& inner) {
  return "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
         inner + "</xdr:wsDr>";
}

// Cell indices count from zero and offsets are in EMU, where 9525 make one pixel: mark("from", 1,
// 9525, 2, 0) is one pixel into the second column, at the top of the third row.
std::string mark(const char* tag, int col, long long col_off, int row, long long row_off) {
  return std::string("<xdr:") + tag + "><xdr:col>" + std::to_string(col) + "</xdr:col><xdr:colOff>" +
         std::to_string(col_off) + "</xdr:colOff><xdr:row>" + std::to_string(row) + "</xdr:row><xdr:rowOff>" +
         std::to_string(row_off) + "</xdr:rowOff></xdr:" + tag + ">";
}

// Each copy carries the same cNvPr id of 2, which lets the anchor test show that model ids come
// from the import's counter and not from the file.
std::string rect_shape() {
  return "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"2\" name=\"S\"/><xdr:cNvSpPr/></xdr:nvSpPr>"
         "<xdr:spPr><a:prstGeom prst=\"rect\"/></xdr:spPr></xdr:sp>";
}

// What one import leaves behind, copied out so that it outlives the package and the import
// context. If the package does not open, ok stays false and next_id stays 0, a value the counter
// does not show after a real import, since it begins at 1.
struct Read {
  Sheet sheet;
  std::vector<std::string> warnings;
  bool ok = false;
  std::uint32_t next_id = 0;
};

// Reads the drawing part from a package of the given parts into a default sheet.
Read read_parts(const Parts& parts) {
  Read out;
  const std::string bytes = test::zip_parts(parts);  // the package reads from these bytes
  auto pkg = Package::open(bytes);
  EXPECT_TRUE(pkg);
  if (!pkg) return out;
  // The context takes over the package and the import works on the context, so both must stay
  // alive until the warnings and the counter have been copied out below.
  read::Ctx ctx(std::move(*pkg));
  read::Import imp(ctx);
  out.ok = static_cast<bool>(drawing::read_drawing(imp, drawing_part, out.sheet));
  out.warnings = ctx.report.warnings();
  out.next_id = imp.next_object_id;
  return out;
}

// With no rels given, the package has no relationships part at all, so whatever r:id or r:embed
// the fragment names cannot be resolved. Several tests below count on that.
Read read_one(const std::string& inner, const std::string& rels = "") {
  Parts parts{{drawing_part, wsdr(inner)}};
  if (!rels.empty()) parts.push_back({"xl/drawings/_rels/drawing1.xml.rels", rels});
  return read_parts(parts);
}

// Checks the marker parser alone, without a package: a bad value in one field must not spoil the
// others.
TEST(DrawingMarker, ClampsAndFallsBackToZero) {
  auto el = xml::parse("<from><col>20000</col><colOff>-9525</colOff><row>12.5</row><rowOff> 19050 </rowOff></from>");
  ASSERT_TRUE(el);
  const drawing::Marker m = drawing::marker(*el);
  // 16383 is the zero-based index of the last column of an xlsx sheet, so 20000 is pulled back to
  // it.
  EXPECT_EQ(m.col, 16383u);
  EXPECT_EQ(m.dx, 0.0f);
  // "12.5" is not a whole number, so the row falls back to 0 and is not cut to 12.
  EXPECT_EQ(m.row, 0u);
  // The spaces around 19050 are ignored, and 19050 / 9525 gives 2 pixels.
  EXPECT_EQ(m.dy, 2.0f);
  auto empty = xml::parse("<to/>");
  ASSERT_TRUE(empty);
  const drawing::Marker z = drawing::marker(*empty);
  EXPECT_EQ(z.col, 0u);
  EXPECT_EQ(z.row, 0u);
}

// Six anchors go in and five shapes come out, each anchor covering one way a placement can be
// complete, partial or contradictory. The expected sizes rest on the default sheet's columns of 64
// pixels and rows of 20.
TEST(DrawingRead, AnchorsOfTheThreeKinds) {
  const std::string two = "<xdr:twoCellAnchor editAs=\"oneCell\">" + mark("from", 1, 9525, 2, 0) +
                          mark("to", 3, 19050, 4, 9525) + rect_shape() + "<xdr:clientData/></xdr:twoCellAnchor>";
  const std::string no_to = "<xdr:twoCellAnchor>" + mark("from", 5, 0, 6, 0) + rect_shape() + "</xdr:twoCellAnchor>";
  const std::string backwards = "<xdr:twoCellAnchor editAs=\"absolute\">" + mark("from", 5, 0, 1, 0) +
                                mark("to", 2, 0, 3, 0) + rect_shape() + "</xdr:twoCellAnchor>";
  // A two-cell anchor without its start has no place on the sheet, so its shape is dropped. This
  // is the one that makes the count five, and the indexes into the result skip it.
  const std::string no_from = "<xdr:twoCellAnchor>" + mark("to", 2, 0, 3, 0) + rect_shape() + "</xdr:twoCellAnchor>";
  const std::string one = "<xdr:oneCellAnchor>" + mark("from", 0, 0, 0, 0) +
                          "<xdr:ext cx=\"952500\" cy=\"bad\"/>" + rect_shape() + "</xdr:oneCellAnchor>";
  // 100 px across (one column of 64 plus 36) and 50 px down (two rows of 20 plus 10).
  const std::string abs = "<xdr:absoluteAnchor><xdr:pos x=\"952500\" y=\"476250\"/><xdr:ext cx=\"95250\" cy=\"190500\"/>" +
                          rect_shape() + "</xdr:absoluteAnchor>";
  const Read r = read_one(two + no_to + backwards + no_from + one + abs);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.sheet.shapes.size(), 5u);
  const auto& a = r.sheet.shapes;
  // Width runs from 1 pixel into column 1 to 2 pixels into column 3: two columns of 64, plus 2,
  // less 1, is 129. Height is two rows of 20 plus 1, which is 41. The oneCell value of editAs
  // becomes MoveOnly.
  EXPECT_EQ(a[0].anchor, (Anchor{CellRef{2, 1}, 1, 0, 64 * 2 + 2 - 1, 40 + 1, AnchorMode::MoveOnly}));
  // With no end marker the shape keeps its start and gets zero size, and with no editAs the mode
  // is MoveAndSize.
  EXPECT_EQ(a[1].anchor, (Anchor{CellRef{6, 5}, 0, 0, 0, 0, AnchorMode::MoveAndSize}));
  // The end column lies left of the start, so the width stops at 0 and does not go negative, while
  // the rows, 1 to 3, still give 40.
  EXPECT_EQ(a[2].anchor, (Anchor{CellRef{1, 5}, 0, 0, 0, 40, AnchorMode::Absolute}));
  // An extent of 952500 is 100 pixels. The unreadable cy counts as 0 and the shape is still kept.
  EXPECT_EQ(a[3].anchor, (Anchor{CellRef{0, 0}, 0, 0, 100, 0, AnchorMode::MoveOnly}));
  EXPECT_EQ(a[4].anchor, (Anchor{CellRef{2, 1}, 36, 10, 10, 20, AnchorMode::Absolute}));
  // Ids follow document order from the import's counter.
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].id, i + 1);
  // Five shapes took ids 1 to 5, so the dropped anchor used none.
  EXPECT_EQ(r.next_id, 6u);
}

// The description goes into the XML unescaped, so a caller must pass it already escaped: "A &amp;
// B" here is read back as "A & B".
std::string pic(const std::string& rid, const std::string& descr = "") {
  return "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"3\" name=\"P\" descr=\"" + descr +
         "\"/></xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"" + rid + "\"/></xdr:blipFill></xdr:pic>";
}

// Places an object at the first cell with a size of one pixel each way, for tests that look at the
// object and not at its placement.
std::string anchored(const std::string& obj) {
  return "<xdr:oneCellAnchor>" + mark("from", 0, 0, 0, 0) + "<xdr:ext cx=\"9525\" cy=\"9525\"/>" + obj +
         "</xdr:oneCellAnchor>";
}

std::string drawing_rels(const std::string& inner) {
  return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + inner +
         "</Relationships>";
}

// Internal targets are relative to the drawing's own folder, so "../media/image1.png" leads to
// xl/media/image1.png. An external one is marked by TargetMode.
std::string rel(const std::string& id, const std::string& kind, const std::string& target, bool external = false) {
  return "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
         kind + "\" Target=\"" + target + "\"" + (external ? " TargetMode=\"External\"" : "") + "/>";
}

// Of six pictures three are kept. The linked one (rId4) and the one whose part is absent (rId5)
// each leave a warning, while rId9, which has no relationship at all, is passed over without one.
TEST(DrawingRead, PicturesWithTheirBytesAndTypes) {
  Parts parts{
      {drawing_part, wsdr(anchored(pic("rId1", "A &amp; B")) + anchored(pic("rId2")) + anchored(pic("rId3")) +
                          anchored(pic("rId4")) + anchored(pic("rId9")) + anchored(pic("rId5")))},
      {"xl/drawings/_rels/drawing1.xml.rels",
       drawing_rels(rel("rId1", "image", "../media/image1.png") + rel("rId2", "image", "../media/photo.JPG") +
                    rel("rId3", "image", "../media/blob") + rel("rId4", "image", "http://example.com/a.png", true) +
                    rel("rId5", "image", "../media/gone.png"))},
      {"xl/media/image1.png", std::string("\x89PNG\r\n\x1a\n", 8)},
      {"xl/media/photo.JPG", std::string("\xFF\xD8\xFF", 3)},
      {"xl/media/blob", "xyz"},
  };
  const Read r = read_parts(parts);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.sheet.images.size(), 3u);
  EXPECT_EQ(r.sheet.images[0].mime, "image/png");
  EXPECT_EQ(r.sheet.images[0].alt, "A & B");
  EXPECT_EQ(r.sheet.images[0].bytes().size(), 8u);
  EXPECT_EQ(r.sheet.images[1].mime, "image/jpeg");
  // Neither the name nor the bytes of this part point to an image type, yet the picture is kept,
  // under the generic type.
  EXPECT_EQ(r.sheet.images[2].mime, "application/octet-stream");
  EXPECT_EQ(r.sheet.images[2].anchor.width, 1.0f);
  EXPECT_EQ(r.warnings, (std::vector<std::string>{"a linked (not embedded) picture was skipped",
                                                  "missing picture xl/media/gone.png"}));
}

TEST(DrawingRead, ShapesWithKindFillOutlineAndText) {
  const std::string connector =
      "<xdr:cxnSp><xdr:spPr><a:prstGeom prst=\"straightConnector1\"/><a:ln><a:solidFill><a:srgbClr val=\"FF0000\"/>"
      "</a:solidFill><a:tailEnd type=\"triangle\"/></a:ln></xdr:spPr></xdr:cxnSp>";
  // An arrowhead at the head end alone does not make an Arrow: with the tail end set to none, this
  // stays a Line. The connector above becomes an Arrow through its tail end.
  const std::string tail_none =
      "<xdr:cxnSp><xdr:spPr><a:prstGeom prst=\"line\"/><a:ln><a:headEnd type=\"arrow\"/><a:tailEnd type=\"none\"/>"
      "</a:ln></xdr:spPr></xdr:cxnSp>";
  // Several rules in one shape: txBox wins over the ellipse geometry, the first run has no
  // properties so the format comes from the second, and the outline's colour stands before the
  // run's own fill, so a search that went into nested elements would take green for the text
  // colour.
  const std::string text_box =
      "<xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"4\" name=\"T\"/><xdr:cNvSpPr txBox=\"1\"/></xdr:nvSpPr><xdr:spPr>"
      "<a:prstGeom prst=\"ellipse\"/><a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill><a:ln><a:noFill/></a:ln>"
      "</xdr:spPr><xdr:txBody><a:bodyPr anchor=\"ctr\"/><a:p><a:pPr algn=\"r\"/><a:r><a:t>Hello</a:t></a:r>"
      "<a:r><a:rPr sz=\"1400\" b=\"1\" i=\"0\"><a:ln><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill></a:ln>"
      "<a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill><a:latin typeface=\"Arial\"/></a:rPr><a:t> there</a:t></a:r>"
      "</a:p><a:p><a:fld><a:t>x</a:t></a:fld></a:p><a:p><a:r><a:rPr sz=\"9999999\"/><a:t>end</a:t></a:r></a:p>"
      "</xdr:txBody></xdr:sp>";
  // Values that must leave a field unset: a size that is not a number, and a typeface starting
  // with "+", which refers to the theme and names no real font.
  const std::string theme_font =
      "<xdr:sp><xdr:spPr><a:prstGeom prst=\"roundRect\"/></xdr:spPr><xdr:txBody><a:bodyPr/><a:p><a:r>"
      "<a:rPr sz=\"x\"><a:latin typeface=\"+mn-lt\"/><a:ln w=\"25400\"><a:solidFill><a:srgbClr val=\"111111\"/>"
      "</a:solidFill></a:ln></a:rPr><a:t>t</a:t></a:r></a:p></xdr:txBody></xdr:sp>";
  const Read r = read_one(anchored(connector) + anchored(tail_none) + anchored(text_box) + anchored(theme_font));
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.sheet.shapes.size(), 4u);
  const Shape& arrow = r.sheet.shapes[0];
  EXPECT_EQ(arrow.kind, ShapeKind::Arrow);
  EXPECT_EQ(arrow.line, Color::rgb(0xFF0000));
  EXPECT_EQ(r.sheet.shapes[1].kind, ShapeKind::Line);
  const Shape& tb = r.sheet.shapes[2];
  EXPECT_EQ(tb.kind, ShapeKind::TextBox);
  EXPECT_EQ(tb.fill, Color::theme(4));
  EXPECT_TRUE(tb.format.no_line);
  // The runs of a paragraph are joined and paragraphs are parted by a newline. The middle
  // paragraph holds only a field, whose text is not taken, so it leaves an empty line.
  EXPECT_EQ(tb.text, "Hello there\n\nend");
  EXPECT_EQ(tb.format.anchor, ShapeTextAnchor::Middle);
  EXPECT_EQ(tb.format.align, ShapeTextAlign::Right);
  // Sizes are in hundredths of a point, so 1400 is 14. The 9999999 on the last run does not
  // replace it.
  EXPECT_EQ(tb.format.font_size, 14.0f);
  EXPECT_TRUE(tb.format.bold);
  EXPECT_FALSE(tb.format.italic);
  EXPECT_EQ(tb.format.font, "Arial");
  EXPECT_EQ(tb.format.text_color, Color::rgb(0x0000FF));
  ASSERT_TRUE(tb.format.text_outline);
  EXPECT_EQ(tb.format.text_outline->first, Color::rgb(0x00FF00));
  // The outline gives no width, so the default of 9525 EMU applies: at 12700 to the point, 0.75.
  // The other shape's 25400 gives 2.
  EXPECT_EQ(tb.format.text_outline->second, 0.75f);
  const Shape& rr = r.sheet.shapes[3];
  EXPECT_EQ(rr.kind, ShapeKind::RoundedRectangle);
  EXPECT_FALSE(rr.format.font);
  EXPECT_FALSE(rr.format.font_size);
  EXPECT_FALSE(rr.format.anchor);
  ASSERT_TRUE(rr.format.text_outline);
  EXPECT_EQ(rr.format.text_outline->second, 2.0f);
}

// Objects that do not become an ordinary shape, picture or chart: each is either kept as written
// or named in a warning, and the import as a whole still succeeds.
TEST(DrawingRead, FramesGroupsAndAlternatives) {
  const std::string diagram =
      "<xdr:graphicFrame><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\">"
      "<dgm:relIds xmlns:dgm=\"d\"/></a:graphicData></a:graphic></xdr:graphicFrame>";
  const std::string chartex_no_part =
      "<xdr:graphicFrame><a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/drawing/2014/chartex\">"
      "</a:graphicData></a:graphic></xdr:graphicFrame>";
  const std::string unknown_chart =
      "<xdr:graphicFrame><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
      "<c:chart xmlns:c=\"c\" r:id=\"rId7\"/></a:graphicData></a:graphic></xdr:graphicFrame>";
  const std::string group = "<xdr:grpSp>" + rect_shape() + "</xdr:grpSp>";
  // The first choice holds only a shape, so the fallback's picture-less shape is read.
  const std::string alt =
      "<mc:AlternateContent xmlns:mc=\"m\"><mc:Choice Requires=\"a14\">" + rect_shape() + rect_shape() +
      "</mc:Choice><mc:Fallback>" + rect_shape() + "</mc:Fallback></mc:AlternateContent>";
  const Read r = read_one(anchored(diagram) + anchored(chartex_no_part) + anchored(unknown_chart) + anchored(group) +
                          anchored(alt));
  ASSERT_TRUE(r.ok);
  // The one shape is the fallback's. The shape inside the group is not counted, because the group
  // is kept whole and not taken apart into the sheet's shapes.
  EXPECT_EQ(r.sheet.shapes.size(), 1u);
  EXPECT_TRUE(r.sheet.charts.empty());
  // The diagram is kept whole as written, so nothing says it was skipped.
  EXPECT_TRUE(std::any_of(r.sheet.kept_drawing.begin(), r.sheet.kept_drawing.end(), [](const KeptDrawingObject& k) {
    return k.element.xml.markup().find("<dgm:relIds") != std::string_view::npos;
  }));
  EXPECT_EQ(r.warnings, (std::vector<std::string>{
                            "a histogram, waterfall, treemap… chart without its chart part was skipped",
                            "a chart was skipped: its frame names the relationship \"rId7\", which "
                            "xl/drawings/drawing1.xml does not have",
                            "grouped shapes cannot be edited: 1 kept as written for saving and printing",
                        }));
}

// A diagram whose frame names a relationship the drawing lacks cannot go back whole: the import
// says it was skipped.
TEST(DrawingRead, ADiagramThatCannotBeKeptIsNamed) {
  // Unlike the diagram in the test above, this one has r: attributes, and read_one writes no
  // relationships here, so rId9 and rId10 lead nowhere.
  const std::string diagram =
      "<xdr:graphicFrame><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\">"
      "<dgm:relIds xmlns:dgm=\"d\" r:dm=\"rId9\" r:lo=\"rId10\"/></a:graphicData></a:graphic></xdr:graphicFrame>";
  const Read r = read_one(anchored(diagram));
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.sheet.kept_drawing.empty());
  EXPECT_EQ(r.warnings, (std::vector<std::string>{"an embedded object (SmartArt, OLE…) was skipped"}));
}

// Two ways a resolved chart relationship can still give no chart: the first part exists but has no
// plot in it, the second is not in the package. Each has its own warning.
TEST(DrawingRead, ChartFramesWithoutAChart) {
  auto frame = [](const std::string& rid) {
    return "<xdr:graphicFrame><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
           "<c:chart xmlns:c=\"c\" r:id=\"" + rid + "\"/></a:graphicData></a:graphic></xdr:graphicFrame>";
  };
  Parts parts{
      {drawing_part, wsdr(anchored(frame("rId1")) + anchored(frame("rId2")))},
      {"xl/drawings/_rels/drawing1.xml.rels",
       drawing_rels(rel("rId1", "chart", "../charts/chart1.xml") + rel("rId2", "chart", "../charts/chart9.xml"))},
      {"xl/charts/chart1.xml", "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"/>"},
  };
  const Read r = read_parts(parts);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.sheet.charts.empty());
  EXPECT_EQ(r.warnings, (std::vector<std::string>{"chart xl/charts/chart1.xml has no supported plot and was skipped",
                                                  "missing part xl/charts/chart9.xml"}));
  // The counter is still at its start, so a frame that yields no chart must not use up an id.
  EXPECT_EQ(r.next_id, 1u);
}

TEST(DrawingRead, MissingDrawingPartWarns) {
  // The package holds an unrelated part so that it still opens and the lookup of the drawing is
  // what fails.
  const Read missing = read_parts({{"xl/other.xml", "<x/>"}});
  // An absent drawing part is a warning and not an error, so the read reports success and the
  // sheet simply gets no objects.
  EXPECT_TRUE(missing.ok);
  EXPECT_EQ(missing.warnings, (std::vector<std::string>{"missing part xl/drawings/drawing1.xml"}));
}

}  // namespace
}  // namespace quorvane
