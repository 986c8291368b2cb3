// An XML map's single cells a file kept as read, through `run`: each cell follows its cell through
// every edit; one whose cell goes is dropped alone and named, the part and its relationship go with
// the last of them, and undo brings them back.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../formats/test_files.h"
#include "../formats/xlsx_fixture.h"
#include "program_parts.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::parts_of;
using cli::testing::run_commands;

// Builds both the fixture's markup and the expected markup, so a match is exact down to attribute
// order. The id also goes into uniqueName and xpath: single_cell(2, "B5") carries "u2" and
// "/r/f2". An edit should change only r, which is why the cases pass the old id with a new
// address.
std::string single_cell(int id, const std::string& r) {
  const std::string n = std::to_string(id);
  return "<singleXmlCell id=\"" + n + "\" r=\"" + r + "\" connectionId=\"0\"><xmlCellPr id=\"1\" uniqueName=\"u" + n +
         "\"><xmlPr mapId=\"1\" xpath=\"/r/f" + n + "\" xmlDataType=\"string\"/></xmlCellPr></singleXmlCell>";
}

// Sheet S: numbers in A1:C10, mapped cells A2, B5 and C8 (their part written with a declaration,
// as saved files have it). Sheet T: a number in A1.
test::Parts single_cells_book() {
  // Common start of the content types below; each override completes it, for example with
  // "worksheet+xml".
  const std::string ct = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
  test::Parts p = test::book("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"T\" sheetId=\"2\" "
                             "r:id=\"rId2\"/></sheets>",
                             {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "worksheet", "worksheets/sheet2.xml"}});
  // The xml default says only application/xml, so the workbook, both sheets and the mapped cells'
  // part each need an override giving their real type.
  p.insert(p.begin(), {"[Content_Types].xml",
                       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
                       "Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" "
                       "ContentType=\"" + ct + "sheet.main+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" "
                       "ContentType=\"" + ct + "worksheet+xml\"/><Override PartName=\"/xl/worksheets/sheet2.xml\" "
                       "ContentType=\"" + ct + "worksheet+xml\"/><Override PartName=\"/xl/tables/tableSingleCells1.xml\" "
                       "ContentType=\"" + ct + "tableSingleCells+xml\"/></Types>"});
  // Rows 1 to 10 reach past the last mapped cell, C8, so deleting rows 2:8 still leaves rows 1, 9
  // and 10 on the sheet.
  std::string s;
  for (int r = 1; r <= 10; ++r) {
    const std::string n = std::to_string(r);
    s += "<row r=\"" + n + "\">";
    for (const char* col : {"A", "B", "C"}) s += "<c r=\"" + std::string(col) + n + "\"><v>" + n + "</v></c>";
    s += "</row>";
  }
  p.emplace_back("xl/worksheets/sheet1.xml",
                 std::string("<worksheet xmlns=\"") + test::ns_main + "\"><sheetData>" + s + "</sheetData></worksheet>");
  // This relationship is what ties the mapped cells to sheet S. Its target is relative to
  // xl/worksheets, hence the "../".
  p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels",
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                 "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                 "tableSingleCells\" Target=\"../tables/tableSingleCells1.xml\"/></Relationships>");
  // Sheet T has no mapped cells: edits to it, or its deletion, must leave the addresses on S
  // alone.
  p.emplace_back("xl/worksheets/sheet2.xml", std::string("<worksheet xmlns=\"") + test::ns_main +
                                                 "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>");
  p.emplace_back("xl/tables/tableSingleCells1.xml",
                 std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<singleXmlCells xmlns=\"") +
                     test::ns_main + "\">" + single_cell(1, "A2") + single_cell(2, "B5") + single_cell(3, "C8") +
                     "</singleXmlCells>");
  return p;
}

// Where a text is looked for: the mapped cells' part (whatever the save names it), or any part.
enum class In { Cells, Rels, Any };

// An empty list checks nothing, so a case states only what matters to it; lacks and told may be
// left out of the initialiser.
struct Case {
  const char* label;
  std::vector<std::string> cmds;
  std::vector<std::pair<In, std::string>> holds;  // each held once
  std::vector<std::pair<In, std::string>> lacks = {};
  std::vector<std::string> told = {};  // warnings the run prints
};

// The tail of a warning, with its leading space; a case puts the sheet's name and the cell's
// address in front.
const std::string dropped = " named cells the edit deleted and was dropped";

// The three elements are joined into one string, so they must be saved in this order with nothing
// between them. Used wherever the edits, or an edit and its undo, should leave the mapping as it
// was.
const std::vector<std::pair<In, std::string>> as_read = {
    {In::Cells, single_cell(1, "A2") + single_cell(2, "B5") + single_cell(3, "C8")}, {In::Rels, "tableSingleCells"}};

TEST(KeptSingleCellsProgram, EachCellFollowsItsCellAndGoesAloneWithIt) {
  test::TempDir dir;
  const std::string in = dir.file("cells.xlsx");
  test::write_file(in, test::zip_parts(single_cells_book()));
  // Warnings name a cell by its address before the deletion, under the sheet's current name.
  // Deleting row 2 drops A2 and moves B5 to B4 and C8 to C7; deleting column B drops B5 and moves
  // C8 to B8. Where the expected text runs from the root's closing "> to its end tag, it also
  // proves that no other element is left.
  const Case cases[] = {
      {"plain save", {}, as_read},
      {"a row inserted above them",
       {R"(home.insertRows={"sheet":"S","rows":"1:1"})"},
       {{In::Cells, single_cell(1, "A3") + single_cell(2, "B6") + single_cell(3, "C9")}}},
      {"a column inserted before them",
       {R"(home.insertColumns={"sheet":"S","cols":"A:A"})"},
       {{In::Cells, single_cell(1, "B2") + single_cell(2, "C5") + single_cell(3, "D8")}}},
      {"rows inserted on the other sheet",
       {R"(home.insertRows={"sheet":"T","rows":"1:3"})"},
       {{In::Cells, single_cell(1, "A2") + single_cell(2, "B5") + single_cell(3, "C8")}}},
      {"a cell deleted",
       {R"(home.deleteRows={"sheet":"S","rows":"2:2"})"},
       {{In::Cells, "\">" + single_cell(2, "B4") + single_cell(3, "C7") + "</singleXmlCells>"}, {In::Rels, "tableSingleCells"}},
       {{In::Cells, "uniqueName=\"u1\""}},
       {"sheet 'S': the XML-mapped cell A2" + dropped}},
      {"the middle cell's column deleted",
       {R"(home.deleteColumns={"sheet":"S","cols":"B:B"})"},
       {{In::Cells, "\">" + single_cell(1, "A2") + single_cell(3, "B8") + "</singleXmlCells>"}},
       {{In::Cells, "uniqueName=\"u2\""}},
       {"sheet 'S': the XML-mapped cell B5" + dropped}},
      {"every cell deleted",
       {R"(home.deleteRows={"sheet":"S","rows":"2:8"})"},
       {},
       {{In::Any, "singleXmlCell"}, {In::Rels, "tableSingleCells"}},
       {"sheet 'S': the XML-mapped cell A2" + dropped, "sheet 'S': the XML-mapped cell B5" + dropped,
        "sheet 'S': the XML-mapped cell C8" + dropped}},
      {"the sheet renamed",
       {R"(sheet.rename={"sheet":"S","name":"Map"})"},
       as_read},
      {"the sheet renamed, then a cell deleted",
       {R"(sheet.rename={"sheet":"S","name":"Map"})", R"(home.deleteRows={"sheet":"Map","rows":"5:5"})"},
       {{In::Cells, single_cell(1, "A2") + single_cell(3, "C7")}},
       {{In::Cells, "uniqueName=\"u2\""}},
       {"sheet 'Map': the XML-mapped cell B5" + dropped}},
      {"the other sheet deleted", {R"(home.deleteSheet={"sheet":"T"})"}, as_read},
      {"every cell deleted, then undone",
       {R"(home.deleteRows={"sheet":"S","rows":"2:8"})", "edit.undo={}"},
       as_read},
      {"a cell deleted, then undone", {R"(home.deleteRows={"sheet":"S","rows":"5:5"})", "edit.undo={}"}, as_read},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Every case reads the same input and writes to this one path. A failed run ends the whole
    // test at the status check, so output left by an earlier case is never examined.
    const std::string out = dir.file("out.xlsx");
    const auto o = run_commands(in, c.cmds, out);
    ASSERT_EQ(o.status, 0) << o.err;
    for (const std::string& w : c.told) EXPECT_NE(o.err.find(w), std::string::npos) << w << "\n" << o.err;
    const auto parts = parts_of(test::read_file(out));
    // Returns pointers into parts, which must outlive them. The mapped cells' part is known by its
    // root element, since its saved name may differ, but the relationships are looked up by name,
    // so S has to stay sheet1.xml in the saved file.
    const auto texts_in = [&](In where) {
      std::vector<const std::string*> out;
      for (const auto& [name, text] : parts)
        if (where == In::Any || (where == In::Rels && name == "xl/worksheets/_rels/sheet1.xml.rels") ||
            (where == In::Cells && text.find("<singleXmlCells") != std::string::npos))
          out.push_back(&text);
      return out;
    };
    // Exactly one part must match before texts[0] is read. For the relationships the text must
    // also occur once: "tableSingleCells" ends the relationship type, so the saved target may not
    // repeat that word.
    for (const auto& [where, text] : c.holds) {
      const auto texts = texts_in(where);
      ASSERT_EQ(texts.size(), 1u) << text;
      // The second search starts one character after the first hit, so even an overlapping repeat
      // would be found.
      const std::size_t at = texts[0]->find(text);
      EXPECT_NE(at, std::string::npos) << text << "\n" << *texts[0];
      if (at != std::string::npos) EXPECT_EQ(texts[0]->find(text, at + 1), std::string::npos) << "twice " << text;
    }
    // No part count is required here: if the relationships part is gone altogether, the check
    // holds. Searching any part for "singleXmlCell" also catches the root singleXmlCells, so a
    // part left behind empty would fail.
    for (const auto& [where, text] : c.lacks)
      for (const std::string* t : texts_in(where)) EXPECT_EQ(t->find(text), std::string::npos) << text;
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
