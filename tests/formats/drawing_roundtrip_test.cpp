// Drawings through a whole save: part numbering, relationships, and pictures and shapes read back.
#include <gtest/gtest.h>

#include <string>

#include "formats/package/package.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"

namespace quorvane {
namespace {

// Each test builds a workbook in memory and saves it as xlsx. It then either looks for exact text
// in the parts of the resulting package or reads the bytes back and compares the model with what
// went in. The package tests go through one helper that writes and reopens the file, and they must
// assert that the package opened before reading a part from it. The two byte arrays are shared
// picture contents, compared only for equality after the save.
const std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3};
const std::vector<std::uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xE0, 9, 8};

Image picture(std::vector<std::uint8_t> bytes, std::string mime, Anchor anchor) {
  Image img;
  img.data = make_image_bytes(std::move(bytes));
  img.mime = std::move(mime);
  img.anchor = anchor;
  return img;
}

// The package stays empty when writing or opening failed, so a test checks it before calling
// text().
struct Saved {
  std::string bytes;
  std::optional<Package> pkg;
  // Reading has two layers, the call's result and the part it may hold. When either is empty a
  // marker string comes back, so a later search fails with a readable message instead of
  // dereferencing nothing.
  std::string text(const std::string& part) {
    auto r = pkg->read(part);
    return r && *r ? **r : std::string("(missing)");
  }
};

// Uses EXPECT rather than ASSERT because a fatal gtest assertion returns without a value, which a
// function returning Saved cannot do. The caller therefore has to stop on an empty pkg itself.
Saved save(const Workbook& book) {
  Saved out;
  auto bytes = write_xlsx(book, XlsxKind::Workbook);
  EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().text());
  if (!bytes) return out;
  out.bytes = std::move(*bytes);
  auto pkg = Package::open(out.bytes);
  EXPECT_TRUE(pkg);
  if (pkg) out.pkg.emplace(std::move(*pkg));
  return out;
}

// Drawing numbers run through the workbook, so the second sheet gets drawing2. Pictures and charts
// are counted apart from drawings, so that drawing's chart is still chart1.
TEST(DrawingSave, PartsAreNumberedAcrossSheets) {
  Workbook book;
  book.sheets.push_back(Workbook::share(Sheet("Sheet2")));
  book.sheet_mut(0)->images.push_back(picture(jpeg, "image/jpeg", Anchor{CellRef{1, 1}, 0, 0, 50, 40}));
  Chart chart;
  chart.anchor = Anchor{CellRef{2, 2}, 0, 0, 300, 200};
  book.sheet_mut(1)->charts.push_back(chart);
  Saved s = save(book);
  ASSERT_TRUE(s.pkg);
  EXPECT_TRUE(s.pkg->has("xl/drawings/drawing1.xml"));
  EXPECT_TRUE(s.pkg->has("xl/media/image1.jpeg"));
  EXPECT_TRUE(s.pkg->has("xl/drawings/drawing2.xml"));
  EXPECT_TRUE(s.pkg->has("xl/charts/chart1.xml"));
  EXPECT_EQ(s.text("xl/media/image1.jpeg"), std::string(jpeg.begin(), jpeg.end()));
  const std::string types = s.text("[Content_Types].xml");
  // Picture types are declared once by file extension, while drawing parts are each named in an
  // Override.
  EXPECT_NE(types.find("<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"), std::string::npos) << types;
  EXPECT_NE(types.find("<Override PartName=\"/xl/drawings/drawing2.xml\" "
                       "ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>"),
            std::string::npos);
  EXPECT_NE(s.text("xl/drawings/_rels/drawing1.xml.rels").find("Target=\"../media/image1.jpeg\""), std::string::npos);
  EXPECT_NE(s.text("xl/drawings/_rels/drawing2.xml.rels").find("Target=\"../charts/chart1.xml\""), std::string::npos);
  // Relationship ids are local to one sheet's part, so the second sheet starts again at rId1
  // although its drawing is number 2.
  EXPECT_NE(s.text("xl/worksheets/sheet2.xml").find("<drawing r:id=\"rId1\"/>"), std::string::npos);
}

TEST(DrawingSave, ExtendedChartsGetStyleAndColourParts) {
  Workbook book;
  Chart ordinary, waterfall;
  waterfall.kind = ChartKind::Waterfall;
  // List order decides the numbers: the ordinary chart takes 1 and the waterfall 2. Both kinds
  // share one count, hence chartEx2 with no chartEx1, and its style and colour parts carry the
  // same 2.
  book.sheet_mut(0)->charts = {ordinary, waterfall};
  Saved s = save(book);
  ASSERT_TRUE(s.pkg);
  for (const char* part : {"xl/charts/chart1.xml", "xl/charts/chartEx2.xml", "xl/charts/style2.xml",
                           "xl/charts/colors2.xml", "xl/charts/_rels/chartEx2.xml.rels"}) {
    EXPECT_TRUE(s.pkg->has(part)) << part;
  }
  // Only the extended chart brings a style part, so number 1 is left without one.
  EXPECT_FALSE(s.pkg->has("xl/charts/style1.xml"));
  const std::string rels = s.text("xl/charts/_rels/chartEx2.xml.rels");
  // Targets are relative to the part that owns them. The style lies in the same folder as the
  // chart and needs only its file name, while the drawing below has to climb out with
  // "../charts/".
  EXPECT_NE(rels.find("Id=\"rId1\" Type=\"http://schemas.microsoft.com/office/2011/relationships/chartStyle\" "
                      "Target=\"style2.xml\""),
            std::string::npos)
      << rels;
  EXPECT_NE(rels.find("Id=\"rId2\" Type=\"http://schemas.microsoft.com/office/2011/relationships/chartColorStyle\" "
                      "Target=\"colors2.xml\""),
            std::string::npos)
      << rels;
  const std::string drawing_rels = s.text("xl/drawings/_rels/drawing1.xml.rels");
  EXPECT_NE(drawing_rels.find("Id=\"rId2\" Type=\"http://schemas.microsoft.com/office/2014/relationships/chartEx\" "
                              "Target=\"../charts/chartEx2.xml\""),
            std::string::npos)
      << drawing_rels;
  const std::string types = s.text("[Content_Types].xml");
  EXPECT_NE(types.find("<Override PartName=\"/xl/charts/chartEx2.xml\" ContentType=\"application/vnd.ms-office.chartex+xml\"/>"),
            std::string::npos);
  EXPECT_NE(types.find("<Override PartName=\"/xl/charts/chart1.xml\" "
                       "ContentType=\"application/vnd.openxmlformats-officedocument.drawingml.chart+xml\"/>"),
            std::string::npos);
}

TEST(DrawingSave, PictureWithoutBytesStillWritesTheDrawing) {
  Workbook book;
  book.sheet_mut(0)->images.push_back(picture({}, "image/png", Anchor{}));
  Saved s = save(book);
  ASSERT_TRUE(s.pkg);
  const std::string drawing = s.text("xl/drawings/drawing1.xml");
  // The root closes straight after its last namespace declaration, which shows that no anchor was
  // written for the empty picture.
  EXPECT_TRUE(drawing.ends_with("xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"></xdr:wsDr>"))
      << drawing;
  EXPECT_FALSE(s.pkg->has("xl/drawings/_rels/drawing1.xml.rels"));
  // Goes through every entry, so a media part under any extension would be caught.
  for (const std::string& name : s.pkg->entry_names()) EXPECT_FALSE(name.starts_with("xl/media/")) << name;
  EXPECT_NE(s.text("xl/worksheets/sheet1.xml").find("<drawing r:id=\"rId1\"/>"), std::string::npos);
}

// Hyperlinks are numbered before the drawing in the sheet's relationships: the link gets rId1 and
// the drawing rId2.
TEST(DrawingSave, HyperlinkTakesTheFirstRelationshipId) {
  Workbook book;
  Sheet* sheet = book.sheet_mut(0);
  sheet->hyperlinks[CellRef{0, 0}] = Hyperlink{"https://example.com/", std::nullopt};
  Shape shape;
  shape.anchor = Anchor{CellRef{3, 3}, 0, 0, 10, 10};
  sheet->shapes.push_back(shape);
  Saved s = save(book);
  ASSERT_TRUE(s.pkg);
  const std::string rels = s.text("xl/worksheets/_rels/sheet1.xml.rels");
  EXPECT_NE(rels.find("Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                      "hyperlink\""),
            std::string::npos)
      << rels;
  EXPECT_NE(rels.find("Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                      "drawing\" Target=\"../drawings/drawing1.xml\""),
            std::string::npos)
      << rels;
  // A drawing of shapes alone has no relationships part.
  EXPECT_FALSE(s.pkg->has("xl/drawings/_rels/drawing1.xml.rels"));
}

TEST(DrawingSave, PicturesAndShapesReadBack) {
  Workbook book;
  Sheet* sheet = book.sheet_mut(0);
  // The first picture starts in column 1 and, 90 high from row 1, reaches row 4. Its end marker
  // thus depends on these sizes, and its width and height come back right only if saving and
  // reading use the same ones.
  sheet->cols[1].size = 100.0f;
  sheet->rows[4].size = 33.0f;
  Image a = picture(png, "image/png", Anchor{CellRef{1, 1}, 7, 3, 150, 90, AnchorMode::MoveOnly});
  // The ampersand and quotes have to be escaped in the attribute and restored on reading.
  a.alt = "Logo & \"mark\"";
  sheet->images.push_back(a);
  // The odd spelling of the type is deliberate: it is saved as a jpeg part and reads back as
  // "image/jpeg".
  sheet->images.push_back(picture(jpeg, "IMAGE/JPG", Anchor{CellRef{10, 0}, 0, 0, 64, 20, AnchorMode::Absolute}));
  Shape box;
  box.kind = ShapeKind::TextBox;
  box.anchor = Anchor{CellRef{5, 2}, 2, 2, 200, 120};
  box.fill = Color::rgb(0xFFFF00);
  box.line = Color::rgb(0x112233);
  // The empty middle line must survive as a paragraph of its own, and the angle brackets must be
  // escaped.
  box.text = "First line\n\nThird <line>";
  box.format.font_size = 14.0f;
  box.format.bold = true;
  box.format.font = "Georgia";
  box.format.text_color = Color::rgb(0x0000FF);
  box.format.text_outline = std::pair{Color::rgb(0xFF0000), 2.0f};
  box.format.align = ShapeTextAlign::Center;
  box.format.anchor = ShapeTextAnchor::Middle;
  sheet->shapes.push_back(box);
  Shape arrow;
  arrow.kind = ShapeKind::Arrow;
  // A flat arrow: the zero height has to come back as zero.
  arrow.anchor = Anchor{CellRef{0, 5}, 0, 0, 80, 0};
  sheet->shapes.push_back(arrow);
  Shape oval;
  oval.kind = ShapeKind::Ellipse;
  oval.anchor = Anchor{CellRef{20, 6}, 1, 1, 30, 30};
  oval.format.no_line = true;
  sheet->shapes.push_back(oval);

  auto bytes = write_xlsx(book, XlsxKind::Workbook);
  ASSERT_TRUE(bytes);
  auto back = read_xlsx(*bytes);
  ASSERT_TRUE(back) << back.error().text();
  const Sheet& got = back->first.sheet(0);
  // The counts are asserted because the lines below index into these lists.
  ASSERT_EQ(got.images.size(), 2u);
  EXPECT_EQ(got.images[0].anchor, a.anchor);
  EXPECT_EQ(got.images[0].alt, a.alt);
  EXPECT_EQ(got.images[0].mime, "image/png");
  EXPECT_EQ(std::vector<std::uint8_t>(got.images[0].bytes().begin(), got.images[0].bytes().end()), png);
  EXPECT_EQ(got.images[1].mime, "image/jpeg");
  EXPECT_EQ(got.images[1].anchor, sheet->images[1].anchor);
  ASSERT_EQ(got.shapes.size(), 3u);
  // Ids come from the import's sequence; everything else is what was saved.
  Shape want_box = box, want_arrow = arrow, want_oval = oval;
  want_box.id = got.shapes[0].id;
  want_arrow.id = got.shapes[1].id;
  want_oval.id = got.shapes[2].id;
  // An arrow is always saved with an outline; without a colour of its own it gets black.
  want_arrow.line = Color::rgb(0x000000);
  // The names the save gave them and their places in the drawing, after the two pictures, are read too.
  want_box.name = "Shape 3";
  want_arrow.name = "Shape 4";
  want_oval.name = "Shape 5";
  // Places count from 1 over the whole drawing. The pictures hold 1 and 2, so the three shapes
  // follow at 3, 4 and 5, the same numbers as in their names.
  want_box.stack = 3;
  want_arrow.stack = 4;
  want_oval.stack = 5;
  EXPECT_EQ(got.shapes[0], want_box);
  EXPECT_EQ(got.shapes[1], want_arrow);
  EXPECT_EQ(got.shapes[2], want_oval);
  EXPECT_EQ(got.images[0].id, 1u);
  EXPECT_EQ(got.images[1].id, 2u);
  EXPECT_EQ(got.shapes[2].id, 5u);
}

// The model gives tables, pictures, shapes and charts one id sequence; reading must not hand the
// same id to a table and a picture.
TEST(DrawingSave, TablesAndPicturesTakeDistinctIds) {
  Workbook book;
  book.sheets.push_back(std::make_shared<const Sheet>("Second"));
  for (std::size_t i = 0; i < 2; ++i) {
    Sheet* sheet = book.sheet_mut(i);
    // Placed at F2, clear of the table in A1:B3.
    sheet->images.push_back(picture(png, "image/png", Anchor{CellRef{1, 5}, 0, 0, 40, 40, AnchorMode::MoveOnly}));
    Table t;
    // Table names must be unique in a workbook, so each sheet's table gets its own.
    t.name = "T" + std::to_string(i + 1);
    t.range = *RangeRef::parse("A1:B3");
    for (const char* c : {"Name", "Amount"}) {
      TableColumn col;
      col.name = c;
      t.columns.push_back(std::move(col));
    }
    sheet->tables.push_back(std::move(t));
  }
  Saved s = save(book);
  ASSERT_TRUE(s.pkg);
  auto back = read_xlsx(s.bytes);
  ASSERT_TRUE(back) << back.error().text();
  std::vector<std::uint32_t> ids;
  for (const auto& sheet : back->first.sheets) {
    ASSERT_EQ(sheet->images.size(), 1u);
    ASSERT_EQ(sheet->tables.size(), 1u);
    ids.push_back(sheet->images[0].id);
    ids.push_back(sheet->tables[0].id);
  }
  // Collected as picture then table for each sheet, so this fixes the order as well: the first
  // sheet takes 1 and 2, and the second goes on with 3 and 4 instead of starting over.
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace quorvane
