// Writing kept content back: part names, relationships, kept elements and note drawings.
#include <gtest/gtest.h>

#include <set>

#include "formats/package/xml.h"
#include "formats/xlsx/comments/kept_vml.h"
#include "formats/xlsx/kept/kept_sheet.h"
#include "formats/xlsx/sheets/kept_write.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "kept_fixture.h"
#include "model/kept_content/content.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace test::kept;

// Expected drawings are compared byte for byte, so the order of these declarations and the single
// spaces between them matter. The element is left open here, and each expectation closes it with
// its own "</xml>".
const std::string vml_ns =
    "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">";
// The shape type that the shapes from note_shape point to through "#_x0000_t202". A drawing with
// notes needs it once, however many notes follow, so the expectations place it apart from the
// shapes.
const std::string note_type =
    "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\">"
    "<v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>";

// Builds the exact markup expected for one note. Row and column count from zero, so B2 is 1, 1.
// The anchor is passed in as a literal, not computed, so that the test states the placement
// itself. Visibility shows in two places that must agree: the style's visibility word and the
// x:Visible element, which is there for a visible note and absent for a hidden one.
std::string note_shape(std::uint64_t id, int z, bool visible, const std::string& anchor, int row, int col) {
  return "<v:shape id=\"_x0000_s" + std::to_string(id) +
         "\" type=\"#_x0000_t202\" style=\"position:absolute;margin-left:59.25pt;margin-top:1.5pt;width:108pt;"
         "height:59.25pt;z-index:" + std::to_string(z) + ";visibility:" + (visible ? "visible" : "hidden") +
         "\" fillcolor=\"#ffffe1\" o:insetmode=\"auto\"><v:fill color2=\"#ffffe1\"/><v:shadow on=\"t\" color=\"black\" "
         "obscured=\"t\"/><v:path o:connecttype=\"none\"/><v:textbox style=\"mso-direction-alt:auto\"><div "
         "style=\"text-align:left\"></div></v:textbox><x:ClientData ObjectType=\"Note\"><x:MoveWithCells/>"
         "<x:SizeWithCells/><x:Anchor>" + anchor + "</x:Anchor><x:AutoFill>False</x:AutoFill><x:Row>" +
         std::to_string(row) + "</x:Row><x:Column>" + std::to_string(col) + "</x:Column>" +
         (visible ? "<x:Visible/>" : "") + "</x:ClientData></v:shape>";
}

Comment note(bool visible) {
  Comment c;
  c.author = "A";
  c.text = "t";
  c.visible = visible;
  return c;
}

// Starts from a workbook with no sheets, so the sheets passed in are the only ones and their order
// gives the numbers in the part names. Each sheet is moved into shared, const storage and can't be
// changed through the book afterwards.
Workbook book_of(std::vector<Sheet> sheets) {
  Workbook b = Workbook::without_sheets();
  for (auto& s : sheets) b.sheets.push_back(std::make_shared<const Sheet>(std::move(s)));
  return b;
}

// Writes the book and opens the resulting package for inspection. A failed write is recorded with
// EXPECT, because ASSERT can't be used in a function that returns a value; the caller then gets an
// empty package to look into.
Opened save(const Workbook& b) {
  auto bytes = write_xlsx(b, XlsxKind::Workbook);
  EXPECT_TRUE(bytes) << bytes.error().text();
  return bytes ? open(*bytes) : Opened{};
}

// Finds a relationship's id by its target, compared as plain text. The spelling therefore matters:
// the tests look up generated note drawings by a relative target ("../drawings/...") and kept
// parts by an absolute one ("/xl/..."). The result is empty when the markup doesn't parse, no
// target matches, or the match has no id.
std::string id_of(const std::string& rels_xml, const std::string& target) {
  auto root = xml::parse(rels_xml);
  if (!root) return {};
  for (const El& r : root->kids("Relationship"))
    if (r.attr("Target") == target) return std::string(r.attr("Id").value_or(""));
  return {};
}

std::shared_ptr<const KeptContent> kept_vml(const std::string& text, std::vector<KeptRel> rels = {}) {
  KeptContent p;
  p.vml = KeptPart{"xl/drawings/vmlDrawing1.vml", std::string(ct_vml), std::move(rels),
                        std::make_shared<const std::string>(text)};
  p.controls = {KeptText("<controls/>")};
  return std::make_shared<const KeptContent>(std::move(p));
}

// Shape numbers come in blocks of 1024, and a drawing's idmap lists the blocks it uses. The first
// sheet has block 1, so its notes are 1 * 1024 + 1 = 1025 and then 1026; the second sheet has
// block 2 and starts at 2 * 1024 + 1 = 2049.
TEST(NoteDrawing, NotesOnB2AndD5) {
  Sheet s("S");
  s.comments[CellRef{1, 1}] = note(false);
  s.comments[CellRef{4, 3}] = note(true);
  Sheet t("T");
  t.comments[CellRef{0, 0}] = note(false);
  const Opened o = save(book_of({std::move(s), std::move(t)}));
  ASSERT_TRUE(o.parts.contains("xl/drawings/vmlDrawing1.vml"));
  // The anchor holds a column, offset, row and offset for the top left corner, then the same for
  // the bottom right. For B2 (row 1, column 1) the box starts in column 2, just right of the cell,
  // and in row 1, and ends in column 4 and row 5.
  EXPECT_EQ(o.parts.at("xl/drawings/vmlDrawing1.vml"),
            vml_ns + "<o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"1\"/></o:shapelayout>" + note_type +
                note_shape(1025, 1, false, "2, 15, 1, 2, 4, 15, 5, 16", 1, 1) +
                note_shape(1026, 2, true, "4, 15, 4, 2, 6, 15, 8, 16", 4, 3) + "</xml>");
  EXPECT_NE(o.content_types.find("<Default Extension=\"vml\" ContentType=\"" + ct_vml + "\"/>"), std::string::npos);
  const std::string& rels1 = o.parts.at("xl/worksheets/_rels/sheet1.xml.rels");
  EXPECT_LT(rels1.find("../comments1.xml"), rels1.find("../drawings/vmlDrawing1.vml"));
  const std::string id = id_of(rels1, "../drawings/vmlDrawing1.vml");
  EXPECT_NE(o.parts.at("xl/worksheets/sheet1.xml").find("<legacyDrawing r:id=\"" + id + "\"/>"), std::string::npos);
  ASSERT_TRUE(o.parts.contains("xl/drawings/vmlDrawing2.vml"));
  EXPECT_NE(o.parts.at("xl/drawings/vmlDrawing2.vml").find("data=\"2\""), std::string::npos);
  EXPECT_NE(o.parts.at("xl/drawings/vmlDrawing2.vml").find("_x0000_s2049"), std::string::npos);
}

// The kept control already has number 1025 in block 1, so the notes take block 2 and become 2049
// and 2050. The kept text stays as it was except for the longer idmap and the added shapes.
TEST(NoteDrawing, MergedIntoKeptDrawingWithIdmapOneTwo) {
  const std::string control = "<v:shape id=\"_x0000_s1025\" type=\"#_x0000_t201\"><x:ClientData ObjectType=\"Button\"/></v:shape>";
  // Cut off right after the 1, before the closing quote, so that the expectation can put ",2"
  // exactly where the list of blocks must grow.
  const std::string head = vml_ns + "<o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"1";
  const std::string rest = "\"/></o:shapelayout>" + control;
  for (const bool has_type : {false, true}) {
    SCOPED_TRACE(has_type);
    const std::string body = rest + (has_type ? note_type : std::string());
    Sheet s("S");
    s.comments[CellRef{1, 1}] = note(false);
    s.comments[CellRef{4, 3}] = note(true);
    s.kept = kept_vml(head + body + "</xml>\n");
    const Opened o = save(book_of({std::move(s)}));
    ASSERT_TRUE(o.parts.contains("xl/drawings/vmlDrawing1.vml"));
    // The note shape type is added only when the kept drawing lacks it, since a second one would
    // repeat its id. The line break after "</xml>" must survive too, which shows that the shapes
    // go in before the closing tag and not at the end of the text.
    EXPECT_EQ(o.parts.at("xl/drawings/vmlDrawing1.vml"),
              head + ",2" + body + (has_type ? std::string() : note_type) +
                  note_shape(2049, 1, false, "2, 15, 1, 2, 4, 15, 5, 16", 1, 1) +
                  note_shape(2050, 2, true, "4, 15, 4, 2, 6, 15, 8, 16", 4, 3) + "</xml>\n");
  }
}

// With no notes on the sheet, the kept drawing is written unchanged under a new name. One counter
// numbers the renamed parts: the image is claimed first and becomes kept1, the drawing kept2.
TEST(NoteDrawing, LoneKeptDrawingGetsANewName) {
  KeptContent p;
  p.parts.push_back(KeptPart{"xl/media/image1.emf", "image/x-emf", {}, std::make_shared<const std::string>("EMF")});
  p.vml = KeptPart{"xl/drawings/vmlDrawing1.vml", std::string(ct_vml),
                        {KeptRel{"rId1", office + "image", "xl/media/image1.emf", false}},
                        std::make_shared<const std::string>("<xml>kept</xml>")};
  p.ole_objects = {KeptText("<oleObjects/>")};
  Sheet s("S");
  s.kept = std::make_shared<const KeptContent>(std::move(p));
  const Opened o = save(book_of({std::move(s)}));
  ASSERT_TRUE(o.parts.contains("xl/drawings/kept2.vml"));
  EXPECT_EQ(o.parts.at("xl/drawings/kept2.vml"), "<xml>kept</xml>");
  EXPECT_EQ(o.parts.at("xl/media/kept1.emf"), "EMF");
  EXPECT_NE(o.content_types.find("<Override PartName=\"/xl/drawings/kept2.vml\" ContentType=\"" + ct_vml + "\"/>"),
            std::string::npos);
  // The drawing's text isn't rewritten, so its own relationships must keep their ids; only the
  // target follows the image to its new name.
  EXPECT_EQ(id_of(o.parts.at("xl/drawings/_rels/kept2.vml.rels"), "/xl/media/kept1.emf"), "rId1");
  const std::string id = id_of(o.parts.at("xl/worksheets/_rels/sheet1.xml.rels"), "/xl/drawings/kept2.vml");
  ASSERT_FALSE(id.empty());
  const std::string& ws = o.parts.at("xl/worksheets/sheet1.xml");
  EXPECT_NE(ws.find("<legacyDrawing r:id=\"" + id + "\"/><oleObjects/>"), std::string::npos) << ws;
}

// Number 1024 itself isn't used, so block 1 holds 1023 notes, 1025 to 2047. The last of the 1024
// notes needs another block, and because the second sheet has block 2 it gets block 3: 3 * 1024 +
// 1 = 3073.
TEST(NoteDrawing, ManyNotesTakeBlocksNoOtherSheetUses) {
  Sheet s("S");
  for (std::uint32_t r = 0; r < 1024; ++r) s.comments[CellRef{r, 0}] = note(false);
  Sheet t("T");
  t.comments[CellRef{0, 0}] = note(false);
  const Opened o = save(book_of({std::move(s), std::move(t)}));
  const std::string& v1 = o.parts.at("xl/drawings/vmlDrawing1.vml");
  const std::string& v2 = o.parts.at("xl/drawings/vmlDrawing2.vml");
  EXPECT_NE(v1.find("data=\"1,3\""), std::string::npos);
  EXPECT_NE(v2.find("data=\"2\""), std::string::npos);
  const auto n1 = kept::shape_numbers(v1);
  const auto n2 = kept::shape_numbers(v2);
  ASSERT_EQ(n1.size(), 1024u);
  EXPECT_EQ(n1[1022], 2047u);
  EXPECT_EQ(n1[1023], 3073u);
  std::set<std::uint64_t> all(n1.begin(), n1.end());
  // The insert fails on a number already present, so this catches a number shared by the two
  // sheets.
  for (const auto n : n2) EXPECT_TRUE(all.insert(n).second) << n;
  for (const auto n : n1) EXPECT_TRUE(n / 1024 == 1 || n / 1024 == 3) << n;
}

// The order of calls matters, because the object remembers claimed names and draws both "kept"
// names and suffixes from one counter. A name granted as it stands uses no number, so the numbers
// run 1, 2, 3, 4, 5 over the renamed claims alone. Names that differ only in case collide, as the
// third claim shows.
TEST(KeptWrite, ClaimNames) {
  write::KeptOut k;
  EXPECT_EQ(k.claim("xl/embeddings/oleObject1.bin"), "xl/embeddings/oleObject1.bin");
  EXPECT_EQ(k.claim("xl/media/image1.png"), "xl/media/kept1.png");
  EXPECT_EQ(k.claim("XL/Embeddings/OLEobject1.bin"), "XL/Embeddings/OLEobject1_2.bin");
  EXPECT_EQ(k.claim("docProps/custom.xml"), "docProps/custom.xml");
  EXPECT_EQ(k.claim("xl/drawings/vmlDrawing1.vml"), "xl/drawings/kept3.vml");
  EXPECT_EQ(k.claim("noext"), "kept4");
  EXPECT_EQ(k.claim("customXml/item1"), "customXml/item1");
  EXPECT_EQ(k.claim("customXml/item1"), "customXml/item1_5");
}

TEST(KeptWrite, PrinterSettingsIdAndElementsInSchemaOrder) {
  KeptContent p;
  p.parts.push_back(KeptPart{"xl/printerSettings/p1.bin", "application/octet-stream", {},
                                  std::make_shared<const std::string>("P")});
  p.rels.push_back(KeptRel{"rId9", office + "hyperlink", "https://e.example", true});
  p.rels.push_back(KeptRel{"rId7", office + "printerSettings", "xl/printerSettings/p1.bin", false});
  p.rels.push_back(KeptRel{"rId8", office + "image", "xl/media/missing.png", false});  // never written
  p.controls = {KeptText("<controls xmlns:r=\"" + ns_r + "\"><control r:id=\"rId9\"/></controls>")};
  p.ole_objects = {KeptText("<oleObjects/>")};
  p.printer_settings = "rId7";
  Sheet s("S");
  s.kept_background = Kept<std::size_t, std::string>(0, "<picture xmlns:r=\"" + ns_r + "\" r:id=\"rId8\"/>");
  s.kept = std::make_shared<const KeptContent>(std::move(p));
  Workbook b = book_of({std::move(s)});
  BookOut out;
  write::Rels rels;
  // Takes rId1 beforehand, so the kept relationships can't simply retain their ids: rId9 becomes
  // rId2 and rId7 becomes rId3, and the markup that refers to them has to follow.
  rels.add("hyperlink", "x");
  write::SheetOut so{b, 0, b.sheet(0), out, rels};
  write::SheetKept k = write::SheetKept::write(so);
  EXPECT_EQ(k.page_setup_id(), "rId3");
  // The picture's relationship leads to a part that was never written, so the picture goes.
  EXPECT_EQ(k.elements(), "<oleObjects/><controls xmlns:r=\"" + ns_r + "\"><control r:id=\"rId2\"/></controls>");
  // The entry added above, the hyperlink and the printer settings; the image adds none.
  EXPECT_EQ(rels.entries().size(), 3u);
  EXPECT_FALSE(k.lone_vml(so));
}

TEST(KeptWrite, WorkbookWithoutKeptContentAddsNothing) {
  const Opened o = save(book_of({Sheet("S")}));
  const std::string& r = o.parts.at("_rels/.rels");
  std::size_t n = 0;
  // The space after the name keeps the enclosing Relationships element out of the count.
  for (std::size_t at = r.find("<Relationship "); at != std::string::npos; at = r.find("<Relationship ", at + 1)) ++n;
  EXPECT_EQ(n, 3u);
}

// Both sheets lead to the same object and drawing, yet each gets its own copy on saving. The
// shared counter explains the names: the first object keeps its name, its drawing takes 1, the
// second object 2 and its drawing 3.
TEST(KeptWrite, SameObjectOnTwoSheetsGetsTwoCopies) {
  auto sheet = [](const std::string& n) {
    return "<worksheet xmlns=\"" + std::string(test::ns_main) + "\" xmlns:r=\"" + ns_r +
           "\"><sheetData/><legacyDrawing r:id=\"rIdV\"/><oleObjects><oleObject progId=\"P\" shapeId=\"1025\" r:id=\"rIdO\"/>"
           "</oleObjects></worksheet><!--" + n + "-->";
  };
  const std::vector<R> rels{{"rIdV", "vmlDrawing", "../drawings/vmlDrawing1.vml"},
                            {"rIdO", "oleObject", "../embeddings/oleObject1.bin"}};
  Pkg p = workbook({{"A", sheet("a"), rels}, {"B", sheet("b"), rels}});
  p.defaults["bin"] = "application/vnd.openxmlformats-officedocument.oleObject";
  p.defaults["vml"] = ct_vml;
  p.add("xl/drawings/vmlDrawing1.vml", "<xml><v:shape id=\"_x0000_s1025\"></v:shape></xml>");
  p.add("xl/embeddings/oleObject1.bin", "OLE");
  auto r = read_xlsx(p.zip());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->second.warnings(),
            (std::vector<std::string>{
                "sheet \"A\": embedded objects and form controls are not shown; they are kept for saving",
                "sheet \"B\": embedded objects and form controls are not shown; they are kept for saving"}));
  const Opened o = save(r->first);
  EXPECT_EQ(o.parts.at("xl/embeddings/oleObject1.bin"), "OLE");
  EXPECT_EQ(o.parts.at("xl/embeddings/oleObject1_2.bin"), "OLE");
  EXPECT_EQ(o.parts.at("xl/drawings/kept1.vml"), o.parts.at("xl/drawings/kept3.vml"));
  const std::pair<std::string, std::string> each[] = {{"1", "/xl/embeddings/oleObject1.bin"}, {"2", "/xl/embeddings/oleObject1_2.bin"}};
  for (const auto& [n, target] : each) {
    SCOPED_TRACE(n);
    const std::string id = id_of(o.parts.at("xl/worksheets/_rels/sheet" + n + ".xml.rels"), target);
    ASSERT_FALSE(id.empty());
    // The shape number stays 1025 on both sheets, matching the copied drawings, while the
    // relationship id must be the one that leads to that sheet's own copy.
    EXPECT_NE(o.parts.at("xl/worksheets/sheet" + n + ".xml").find("shapeId=\"1025\" r:id=\"" + id + "\""), std::string::npos);
  }
}

}  // namespace
}  // namespace quorvane
