// What a plain save keeps of how a file wrote things the model holds: table references without
// the table's name, a dynamic-array formula's form and its calculation flags, and the objects of a
// drawing the sheet reaches through its relationships alone or whose picture names a missing part.
#include <gtest/gtest.h>

#include <string>

#include "formats/package/package.h"
#include "picture_book.h"
#include "rules_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using test::Parts;

// A package of one sheet "S" holding `rows` and `after_rows` after its sheetData, with the sheet's
// relationships and further parts.
std::string one_sheet(const std::string& rows, const std::string& after_rows = "",
                      const std::vector<std::vector<std::string>>& rels = {}, Parts extra = {}) {
  Parts p = test::book("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                       {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  p.emplace_back("xl/worksheets/sheet1.xml", std::string("<worksheet xmlns=\"") + test::ns_main + "\" xmlns:r=\"" +
                                                 test::rel_ns + "\"><sheetData>" + rows + "</sheetData>" + after_rows +
                                                 "</worksheet>");
  if (!rels.empty()) p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels", test::rels_xml(rels));
  for (auto& e : extra) p.push_back(std::move(e));
  return test::zip_parts(p);
}

// The "f" element of a cell in a saved sheet, with the cell's own start tag before it.
std::string cell_formula(const std::string& sheet, const std::string& at) {
  const std::size_t start = sheet.find("<c r=\"" + at + "\"");
  if (start == std::string::npos) return "(no cell " + at + ")";
  const std::size_t end = sheet.find("</f>", start);
  if (end == std::string::npos || end > sheet.find("</c>", start)) return "(no formula in " + at + ")";
  return sheet.substr(start, end + 4 - start);
}

// The package's parts with `edit` applied to each text (part name, text) and zipped again.
template <class F>
std::string edited(const std::string& bytes, F&& edit) {
  auto pkg = Package::open(bytes);
  if (!pkg) return {};
  Parts parts;
  for (const std::string& name : pkg->entry_names()) {
    auto text = pkg->read(name);
    parts.emplace_back(name, text && *text ? edit(name, **text) : std::string());
  }
  return test::zip_parts(parts);
}

std::size_t count(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// A table's cells, calculated column and totals row keep references without the table's name as
// the file wrote them, while the table stays as read and once it is written from the model; a
// formula typed into the table is saved with the table's name.
TEST(AsWritten, TableReferencesKeepTheFormTheFileGaveThem) {
  const std::string rows =
      "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Item</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>Qty</t>"
      "</is></c><c r=\"C1\" t=\"inlineStr\"><is><t>Twice</t></is></c><c r=\"E1\"><f>SUM(Sales[Qty])</f></c></row>"
      "<row r=\"2\"><c r=\"B2\"><v>1</v></c><c r=\"C2\"><f>[Qty]*2</f><v>2</v></c></row>"
      "<row r=\"3\"><c r=\"B3\"><v>2</v></c><c r=\"C3\"><f>Sales[[#This Row],[Qty]]*2</f><v>4</v></c></row>"
      "<row r=\"4\"><c r=\"C4\"><f>SUM([Twice])</f><v>6</v></c></row>";
  const std::string table =
      std::string("<table xmlns=\"") + test::ns_main +
      "\" id=\"1\" name=\"Sales\" displayName=\"Sales\" ref=\"A1:C4\" totalsRowCount=\"1\"><tableColumns count=\"3\">"
      "<tableColumn id=\"1\" name=\"Item\"/><tableColumn id=\"2\" name=\"Qty\"/><tableColumn id=\"3\" name=\"Twice\" "
      "totalsRowFunction=\"custom\"><calculatedColumnFormula>[Qty]*2</calculatedColumnFormula><totalsRowFormula>"
      "SUM([Twice])</totalsRowFormula></tableColumn></tableColumns><tableStyleInfo name=\"TableStyleMedium2\" "
      "showRowStripes=\"1\"/></table>";
  const Workbook wb = test::open_book(one_sheet(rows, "<tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>",
                                                {{"rId1", "table", "../tables/table1.xml"}},
                                                {{"xl/tables/table1.xml", table}}));
  const auto expect_as_read = [](const std::string& bytes) {
    const std::string sheet = test::part_of(bytes, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(cell_formula(sheet, "C2"), "<c r=\"C2\"><f>[Qty]*2</f>");
    EXPECT_EQ(cell_formula(sheet, "C3"), "<c r=\"C3\"><f>Sales[[#This Row],[Qty]]*2</f>");
    EXPECT_EQ(cell_formula(sheet, "C4"), "<c r=\"C4\"><f>SUM([Twice])</f>");
    EXPECT_EQ(cell_formula(sheet, "E1"), "<c r=\"E1\"><f>SUM(Sales[Qty])</f>");
    const std::string part = test::part_of(bytes, "xl/tables/table1.xml");
    EXPECT_NE(part.find("<calculatedColumnFormula>[Qty]*2</calculatedColumnFormula><totalsRowFormula>SUM([Twice])"
                        "</totalsRowFormula>"),
              std::string::npos)
        << part;
  };
  {
    SCOPED_TRACE("a plain save, and the save of what it saved");
    const std::string bytes = test::save_book(wb);
    expect_as_read(bytes);
    expect_as_read(test::save_book(test::open_book(bytes)));
  }
  {
    SCOPED_TRACE("the table written from the model");
    Workbook changed = wb;
    Sheet& s = *changed.sheet_mut(0);
    s.tables[0].style = "TableStyleLight1";
    expect_as_read(test::save_book(changed));
    // A formula typed into the table names it, as files of the desktop application do.
    Cell typed = Cell::with_formula(Formula("[@Qty]*3"));
    s.cells.set(2, 2, typed);
    const std::string sheet = test::part_of(test::save_book(changed), "xl/worksheets/sheet1.xml");
    EXPECT_EQ(cell_formula(sheet, "C3"), "<c r=\"C3\"><f>Sales[[#This Row],[Qty]]*3</f>");
    EXPECT_EQ(cell_formula(sheet, "C2"), "<c r=\"C2\"><f>[Qty]*2</f>");
  }
}

// A formula keeps its array form, "aca" and "ca" as the file wrote them whatever it calls: one the
// program does not compute, a volatile one, a flag on a formula that calls nothing volatile, a
// shared formula whose cells differ in their flags. A formula typed over one is written as new.
TEST(AsWritten, ArrayFormsAndFlagsComeBackAsRead) {
  const std::string rows =
      "<row r=\"1\"><c r=\"A1\" t=\"str\" cm=\"1\"><f t=\"array\" aca=\"1\" ref=\"A1\" ca=\"1\">IFERROR(XYZ(1),\"caught\")"
      "</f><v>caught</v></c></row>"
      "<row r=\"2\"><c r=\"A2\" cm=\"1\"><f t=\"array\" ref=\"A2\">CELL(\"row\",B1)</f><v>1</v></c></row>"
      "<row r=\"3\"><c r=\"A3\"><f>NOW()</f><v>1</v></c></row>"
      "<row r=\"4\"><c r=\"A4\"><f ca=\"1\">1+1</f><v>2</v></c></row>"
      "<row r=\"5\"><c r=\"A5\"><f t=\"shared\" ref=\"A5:A7\" si=\"0\" ca=\"1\">B5+1</f><v>1</v></c></row>"
      "<row r=\"6\"><c r=\"A6\"><f t=\"shared\" si=\"0\"/><v>1</v></c></row>"
      "<row r=\"7\"><c r=\"A7\"><f t=\"shared\" si=\"0\" ca=\"1\"/><v>1</v></c></row>";
  const Workbook wb = test::open_book(one_sheet(rows));
  const std::string sheet = test::part_of(test::save_book(wb), "xl/worksheets/sheet1.xml");
  const struct {
    const char* at;
    const char* written;
  } cases[] = {
      {"A1", "<c r=\"A1\" cm=\"1\" t=\"str\"><f t=\"array\" aca=\"1\" ref=\"A1\" ca=\"1\">IFERROR(XYZ(1),\"caught\")</f>"},
      {"A2", "<c r=\"A2\" cm=\"1\"><f t=\"array\" ref=\"A2\">CELL(\"row\",B1)</f>"},
      {"A3", "<c r=\"A3\"><f>NOW()</f>"},
      {"A4", "<c r=\"A4\"><f ca=\"1\">1+1</f>"},
      {"A5", "<c r=\"A5\"><f ca=\"1\">B5+1</f>"},
      {"A6", "<c r=\"A6\"><f>B6+1</f>"},
      {"A7", "<c r=\"A7\"><f ca=\"1\">B7+1</f>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    EXPECT_EQ(cell_formula(sheet, c.at), c.written);
  }
  // Formulas a command writes are written as what they call asks.
  Workbook typed = wb;
  Sheet& s = *typed.sheet_mut(0);
  s.cells.set(0, 0, Cell::with_formula(Formula("IFERROR(XYZ(2),\"caught\")")));
  s.cells.set(2, 0, Cell::with_formula(Formula("NOW()")));
  s.cells.set(3, 0, Cell::with_formula(Formula("1+2")));
  const std::string again = test::part_of(test::save_book(typed), "xl/worksheets/sheet1.xml");
  EXPECT_EQ(cell_formula(again, "A1"), "<c r=\"A1\"><f>IFERROR(XYZ(2),\"caught\")</f>");
  EXPECT_EQ(cell_formula(again, "A3"), "<c r=\"A3\"><f ca=\"1\">NOW()</f>");
  EXPECT_EQ(cell_formula(again, "A4"), "<c r=\"A4\"><f>1+2</f>");
  EXPECT_EQ(cell_formula(again, "A2"), "<c r=\"A2\" cm=\"1\"><f t=\"array\" ref=\"A2\">CELL(\"row\",B1)</f>");
}

const std::string red = std::string("\x89PNG\r\n\x1a\n", 8) + "red";
const std::string blue = std::string("\x89PNG\r\n\x1a\n", 8) + "blue";

// The anchors of the saved sheet's drawing.
std::size_t saved_anchors(const std::string& bytes) {
  const std::string sheet = test::part_of(bytes, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<drawing r:id=\""), std::string::npos) << sheet;
  return count(test::part_of(bytes, "xl/drawings/drawing1.xml"), "<xdr:twoCellAnchor");
}

// A drawing reached through the sheet's relationships alone shows its objects, and a save names it
// by an element; a picture whose relationship leads to a part the package lacks is told and kept
// without its image, and the drawing's other objects stay.
TEST(AsWritten, DrawingsKeepTheirObjects) {
  const std::string book = test::picture_book(red, blue);
  {
    SCOPED_TRACE("no drawing element");
    const std::string bytes = edited(book, [](const std::string& name, std::string text) {
      if (name == "xl/worksheets/sheet1.xml") text.erase(text.find("<drawing r:id=\"rId1\"/>"), 22);
      return text;
    });
    std::vector<std::string> warnings;
    const Workbook wb = test::open_book(bytes, &warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(wb.sheet(0).images.size(), 2u);
    EXPECT_EQ(wb.sheet(0).shapes.size(), 1u);
    EXPECT_EQ(saved_anchors(test::save_book(wb)), 3u);
  }
  {
    SCOPED_TRACE("a picture of a missing part");
    const std::string bytes = edited(book, [](const std::string& name, std::string text) {
      if (name == "xl/drawings/_rels/drawing1.xml.rels") text.replace(text.find("../media/image2.png"), 19, "NULL");
      return text;
    });
    std::vector<std::string> warnings;
    const Workbook wb = test::open_book(bytes, &warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{"missing picture xl/drawings/NULL"});
    EXPECT_EQ(wb.sheet(0).images.size(), 1u);
    EXPECT_EQ(wb.sheet(0).shapes.size(), 1u);
    EXPECT_EQ(wb.sheet(0).kept_drawing.size(), 1u);
    const std::string saved = test::save_book(wb);
    EXPECT_EQ(saved_anchors(saved), 3u);
    const std::string drawing = test::part_of(saved, "xl/drawings/drawing1.xml");
    // The picture keeps its name, description and crop, and names no image.
    EXPECT_NE(drawing.find("name=\"Blue Logo\" descr=\"blue\" title=\"Blue\" hidden=\"1\"/>"), std::string::npos)
        << drawing;
    EXPECT_NE(drawing.find("<a:blip/><a:srcRect l=\"10000\" r=\"20000\"/>"), std::string::npos) << drawing;
    EXPECT_EQ(test::part_of(saved, "xl/drawings/_rels/drawing1.xml.rels").find("NULL"), std::string::npos);
    // Read again, it is the same drawing.
    EXPECT_EQ(saved_anchors(test::save_book(test::open_book(saved))), 3u);
  }
}

}  // namespace
}  // namespace quorvane
