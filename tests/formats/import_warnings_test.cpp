// Changes the reader makes to what a file holds are never silent: each is a warning in the
// import report, and what the file held is kept wherever the model can hold it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/xls/xls_read.h"
#include "formats/xlsb/xlsb.h"
#include "formats/package/package.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "ods_fixture.h"
#include "xls_fixture.h"
#include "xlsb_fixture.h"
#include "xlsx_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using test::book;
using test::Parts;
using test::sheet_xml;
using test::zip_parts;

// Sheets with the given raw names (XML-escaped already), each with the given sheetData.
Parts sheets_named(const std::vector<std::string>& names, const std::string& sheet_data = "") {
  std::string list = "<sheets>";
  // The styles part takes rId99 because the sheets take rId1 upwards in the loop below; more than
  // 98 names would make the two collide.
  std::vector<std::vector<std::string>> rels = {{"rId99", "styles", "styles.xml"}};
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The position, counted from 1, ties three things together: the first name gets sheetId 1,
    // relationship rId1 and the part worksheets/sheet1.xml, which the second loop then adds under
    // the same number.
    const std::string n = std::to_string(i + 1);
    list += "<sheet name=\"" + names[i] + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels.push_back({"rId" + n, "worksheet", "worksheets/sheet" + n + ".xml"});
  }
  Parts p = book(list + "</sheets>", rels);
  for (std::size_t i = 0; i < names.size(); ++i)
    p.emplace_back("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", sheet_xml(sheet_data));
  // There are two cell formats, so a cell may refer to index 0 (plain) or 1 (number format 10); an
  // index of 2 or more names a format that does not exist.
  p.emplace_back("xl/styles.xml", std::string("<styleSheet xmlns=\"") + test::ns_main +
                                      "\"><cellXfs count=\"2\"><xf/><xf numFmtId=\"10\"/></cellXfs></styleSheet>");
  return p;
}

// What a test looks at after a read: the workbook and the texts of its warnings, without the
// result wrapper around them.
struct Read {
  Workbook wb;
  std::vector<std::string> warnings;
};

// Zips the parts and reads them as xlsx. A failed read is recorded as a test failure with the
// error's text, but the caller still goes on with an empty workbook, so a test should assert the
// number of sheets before it indexes them.
Read read(const Parts& parts) {
  auto r = read_xlsx(zip_parts(parts));
  EXPECT_TRUE(r) << (r ? "" : r.error().text());
  if (!r) return {};
  return {std::move(r->first), r->second.warnings()};
}

// Compares whole warnings, not parts of them, so a changed word or count in a message makes this
// false.
bool has(const std::vector<std::string>& warnings, std::string_view text) {
  return std::find(warnings.begin(), warnings.end(), text) != warnings.end();
}

TEST(ImportWarnings, SheetNamesChangedOnReadingAreReported) {
  // Six names, one for each rule: a clash that differs only in case, forbidden characters, control
  // characters, blanks alone, and too great a length, with "Data" as the name that stays. The tab
  // and newline are written as character references because XML turns literal ones in an attribute
  // into spaces.
  const auto r = read(sheets_named({"Data", "data", "Q1/Q2*", "a&#9;b&#10;c", "   ", std::string(40, 'x')}));
  ASSERT_EQ(r.wb.sheets.size(), 6u);
  EXPECT_EQ(r.wb.sheet(1).name, "data (2)");
  EXPECT_EQ(r.wb.sheet(2).name, "Q1Q2");
  EXPECT_EQ(r.wb.sheet(3).name, "abc");
  // A blank name is replaced by one made from the sheet's position: it is the fifth sheet, so it
  // becomes "Sheet5".
  EXPECT_EQ(r.wb.sheet(4).name, "Sheet5");
  EXPECT_EQ(r.wb.sheet(5).name, std::string(31, 'x'));
  // The whole list is compared, so this also fixes the order of the warnings, one for each changed
  // sheet, and shows that "Data" causes none. Where a name was cleaned or cut, the message quotes
  // the name as it is after the change.
  EXPECT_EQ(r.warnings, (std::vector<std::string>{
                            "sheet \"data\" was renamed \"data (2)\": another sheet has that name",
                            "sheet \"Q1Q2\": the characters * / : ? [ \\ ] were removed from its name",
                            "sheet \"abc\": control characters were removed from its name",
                            "a sheet with a blank name was named \"Sheet5\"",
                            "sheet \"" + std::string(31, 'x') + "\": its name was cut to 31 characters",
                        }));
}

TEST(ImportWarnings, ControlCharactersOnlyNameBecomesANumberedSheet) {
  // Removing the tab and the newline leaves nothing, so two rules meet here: the characters are
  // taken out, then the empty name is replaced by a numbered one. The warning tells of the first
  // and quotes the final name.
  const auto r = read(sheets_named({"&#9;&#10;"}));
  ASSERT_EQ(r.wb.sheets.size(), 1u);
  EXPECT_EQ(r.wb.sheet(0).name, "Sheet1");
  EXPECT_TRUE(has(r.warnings, "sheet \"Sheet1\": control characters were removed from its name"));
}

TEST(ImportWarnings, MissingCellFormatFallsBackToTheDefaultStyle) {
  // A1 asks for format 4294967295, the largest 32-bit unsigned number, and row 2 for 99; both lie
  // past the two formats there are. B1 and C1 use the valid indexes 1 and 0, so a fallback applied
  // too widely would show in B1.
  const auto r = read(sheets_named({"S"}, "<row r=\"1\"><c r=\"A1\" s=\"4294967295\"><v>5</v></c>"
                                          "<c r=\"B1\" s=\"1\"><v>6</v></c><c r=\"C1\" s=\"0\"><v>7</v></c></row>"
                                          "<row r=\"2\" s=\"99\" customFormat=\"1\"/>"));
  const Sheet& s = r.wb.sheet(0);
  // The lines below dereference this cell, so a missing one has to end the test here.
  ASSERT_NE(s.cell(0, 0), nullptr);
  EXPECT_EQ(s.cell(0, 0)->style, 0u);
  EXPECT_EQ(s.value(0, 0), Value::number(5));
  EXPECT_NE(s.cell(0, 1)->style, 0u);
  // The bad cell and the bad row share one warning; a message for each would make the list longer
  // and fail the comparison.
  EXPECT_EQ(r.warnings, (std::vector<std::string>{
                            "some cells or rows refer to a cell format that does not exist; they have the default style"}));
}

// What the reader drops, it says, once for each kind: a part whose relationship id another
// relationship holds already, extension entries nothing here reads or keeps, and a rule drawn by
// an element that is missing.
TEST(ImportWarnings, WhatTheReaderDropsItSays) {
  const std::string table = std::string("<table xmlns=\"") + test::ns_main +
                            "\" id=\"ID\" name=\"NAME\" displayName=\"NAME\" ref=\"REF\"><tableColumns count=\"1\">"
                            "<tableColumn id=\"1\" name=\"a\"/></tableColumns></table>";
  // Fills the capital placeholders of the template. NAME stands there twice, for name and
  // displayName, so it is replaced until none is left; the search starts from the beginning each
  // time, so a name that itself contained "NAME" would never let the loop end.
  const auto table_part = [&](const std::string& id, const std::string& name, const std::string& ref) {
    std::string t = table;
    t.replace(t.find("ID"), 2, id);
    for (std::size_t at = t.find("NAME"); at != std::string::npos; at = t.find("NAME")) t.replace(at, 4, name);
    t.replace(t.find("REF"), 3, ref);
    return t;
  };
  const std::string uri = "{ABCDEF01-2345-6789-ABCD-EF0123456789}";
  Parts p = book("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                 {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  // The sheet holds one case for each warning below: an icon set rule without its iconSet element,
  // two table references, and an extension entry with a made-up uri.
  p.emplace_back("xl/worksheets/sheet1.xml",
                 std::string("<worksheet xmlns=\"") + test::ns_main + "\" xmlns:r=\"" + test::rel_ns +
                     "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row></sheetData>"
                     "<conditionalFormatting sqref=\"A1:A2\"><cfRule type=\"iconSet\" priority=\"1\"/>"
                     "</conditionalFormatting><tableParts count=\"2\"><tablePart r:id=\"rId1\"/><tablePart "
                     "r:id=\"rId2\"/></tableParts><extLst><ext uri=\"" + uri + "\" xmlns:y=\"urn:y\"><y:data "
                     "v=\"1\"/></ext></extLst></worksheet>");
  // Both relationships carry rId1 on purpose. The first wins, so the sheet's rId1 leads to
  // table1.xml, while its rId2 matches no relationship at all.
  p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels",
                 test::rels_xml({{"rId1", "table", "../tables/table1.xml"}, {"rId1", "table", "../tables/table2.xml"}}));
  p.emplace_back("[Content_Types].xml",
                 "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
                 "Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default "
                 "Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
  p.emplace_back("xl/tables/table1.xml", table_part("1", "T1", "A1:A2"));
  p.emplace_back("xl/tables/table2.xml", table_part("2", "T2", "B1:B2"));
  const auto r = read(p);
  ASSERT_EQ(r.wb.sheets.size(), 1u);
  // Only T1 is left: the second relationship was dropped, and table2.xml can be reached by no
  // other.
  EXPECT_EQ(r.wb.sheet(0).tables.size(), 1u);
  // Each text must be among the warnings, but others may stand beside them; on failure the full
  // list is printed to show what was said instead.
  for (const std::string_view w : {
           "xl/worksheets/_rels/sheet1.xml.rels gives the relationship id rId1 to more than one part; only the first "
           "was read, and what the others lead to was dropped",
           "sheet \"S\": 1 extension entry this program does not know was dropped ({ABCDEF01-2345-6789-ABCD-EF0123456789})",
           "conditional format rules of type \"iconSet\" without their icon set were dropped",
       })
    EXPECT_TRUE(has(r.warnings, w)) << w << "\n" << testing::PrintToString(r.warnings);
}

// What used to go without a word: a cell given twice (the last stands), cells inside an element
// the reader does not know, a rule naming no cells, a validation of a type nobody here checks,
// and a link whose relationship the sheet lacks.
TEST(ImportWarnings, CellsRulesAndLinksDroppedAreTold) {
  Parts p = book("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                 {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  // The counts expected below come from this sheet. Cells inside unknown elements are C1 in the
  // box and A5 and A6 in the group, three in all, reported under the first element's name without
  // its prefix. Cells given twice are A1, within one row, and A2, by a row 2 that itself appears
  // twice, which makes two.
  p.emplace_back("xl/worksheets/sheet1.xml",
                 std::string("<worksheet xmlns=\"") + test::ns_main + "\" xmlns:r=\"" + test::rel_ns +
                     "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c>"
                     "<c r=\"A1\"><v>3</v></c><w:box xmlns:w=\"urn:w\"><c r=\"C1\"><v>4</v></c></w:box></row>"
                     "<row r=\"2\"><c r=\"A2\"><v>5</v></c></row><row r=\"2\"><c r=\"A2\"><v>6</v></c></row>"
                     "<group><c r=\"A5\"><v>7</v></c><c r=\"A6\"><v>8</v></c></group></sheetData>"
                     "<conditionalFormatting><cfRule type=\"expression\" priority=\"1\"><formula>A1&gt;1</formula>"
                     "</cfRule></conditionalFormatting>"
                     "<dataValidations count=\"2\"><dataValidation type=\"colour\" sqref=\"B1:B4\"/>"
                     "<dataValidation type=\"whole\" operator=\"greaterThan\" sqref=\"C1\"><formula1>0</formula1>"
                     "</dataValidation></dataValidations>"
                     "<hyperlinks><hyperlink ref=\"D1\" r:id=\"rId9\"/><hyperlink ref=\"D2\" r:id=\"rId8\" "
                     "location=\"S!A1\"/></hyperlinks></worksheet>");
  const auto r = read(p);
  ASSERT_EQ(r.wb.sheets.size(), 1u);
  const Sheet& s = r.wb.sheet(0);
  // The later of the values 1 and 3 stands for A1, and likewise 6 over 5 for A2, although there
  // the repeat comes from a second row element.
  EXPECT_EQ(s.value(0, 0), Value::number(3));
  EXPECT_EQ(s.value(1, 0), Value::number(6));
  EXPECT_EQ(s.cell(0, 2), nullptr);
  EXPECT_TRUE(s.cond_formats.empty());
  // The validation of unknown type comes first in the file, so this also shows that dropping it
  // does not stop the reader from taking the valid one after it.
  ASSERT_EQ(s.validations.size(), 1u);
  EXPECT_EQ(s.validations[0].kind, ValidationKind::Whole);
  // Both links name a missing relationship and both are counted in the warning, but D2 also gives
  // a location inside the workbook, so it still has a target; D1 has nothing left to point to.
  EXPECT_EQ(s.hyperlinks.size(), 1u);
  for (const std::string_view w : {
           "sheet \"S\": 3 cells inside an element this program does not know (box) were dropped",
           "sheet \"S\": 2 cells are given more than once (the first at A1); the last of each was kept",
           "sheet \"S\": a conditional format that names no cells (no sqref) was dropped",
           "sheet \"S\": a validation of the unknown type \"colour\" over B1:B4 was dropped",
           "sheet \"S\": 2 links name a relationship the sheet does not have (the first at D1); the address was "
           "dropped",
       })
    EXPECT_TRUE(has(r.warnings, w)) << w << "\n" << testing::PrintToString(r.warnings);
}

// The extension entries of the workbook and styles parts go back as written when they stand on
// their own (the workbook's settings, slicer styles); one that nothing here knows, or that names
// parts it cannot keep (this package lists no content types), is dropped and told.
TEST(ImportWarnings, WorkbookAndStylesExtensionsAreKeptOrTold) {
  const std::string x15 = "http://schemas.microsoft.com/office/spreadsheetml/2010/11/main";
  const std::string x14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
  const std::string pr = "<ext uri=\"{140A7094-0E35-4892-8432-C4D2E57EDEB5}\" xmlns:x15=\"" + x15 +
                         "\"><x15:workbookPr chartTrackingRefBase=\"1\"/></ext>";
  const std::string model = "<ext uri=\"{FCE2AD5D-F65C-4FA6-A056-5C36A1767C68}\" xmlns:x15=\"" + x15 +
                            "\"><x15:dataModel><x15:modelTables/></x15:dataModel></ext>";
  const std::string linked = "<ext uri=\"{876F7934-8845-4945-9796-88D515C7AA90}\" xmlns:x15=\"" + x15 +
                             "\"><x15:pivotCaches><pivotCache cacheId=\"1\" r:id=\"rId7\"/></x15:pivotCaches></ext>";
  const std::string slicer_styles = "<ext uri=\"{EB79DEF2-80B8-43e5-95BD-54CBDDF9020C}\" xmlns:x14=\"" + x14 +
                                    "\"><x14:slicerStyles defaultSlicerStyle=\"SlicerStyleLight1\"/></ext>";
  // The three entries stand side by side in one list, so the reader has to decide on each by
  // itself: the first is kept, the second is unknown, and the third refers to another part by
  // r:id.
  Parts p = book("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets><extLst>" + pr + model + linked +
                     "</extLst>",
                 {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "styles", "styles.xml"}});
  p.emplace_back("xl/worksheets/sheet1.xml", sheet_xml(""));
  // The styles part mixes an entry that is kept with one that is not, to show that dropping the
  // second leaves the first whole.
  p.emplace_back("xl/styles.xml", std::string("<styleSheet xmlns=\"") + test::ns_main +
                                      "\"><cellXfs count=\"1\"><xf/></cellXfs><extLst>" + slicer_styles +
                                      "<ext uri=\"{00000000-1111-2222-3333-444444444444}\"><v:x xmlns:v=\"urn:v\"/></ext>"
                                      "</extLst></styleSheet>");
  const auto r = read(p);
  for (const std::string_view w : {
           "the workbook: 1 extension entry this program does not know was dropped "
           "({FCE2AD5D-F65C-4FA6-A056-5C36A1767C68})",
           "the workbook: an extension entry naming other parts was dropped "
           "({876F7934-8845-4945-9796-88D515C7AA90}): other parts are not kept from this package",
           "the styles: 1 extension entry this program does not know was dropped ({00000000-1111-2222-3333-444444444444})",
       })
    EXPECT_TRUE(has(r.warnings, w)) << w << "\n" << testing::PrintToString(r.warnings);
  // The kept entries are checked in the saved file's own text, since that is where a loss between
  // reading and writing would show.
  auto saved = write_xlsx_as(r.wb, XlsxKind::Workbook);
  ASSERT_TRUE(saved);
  auto pkg = Package::open(*saved);
  ASSERT_TRUE(pkg);
  // The first dereference opens the result of the read and the second the entry inside it; a
  // missing part would break this. The text is copied because the result is a temporary that ends
  // with the statement.
  const std::string wb = **pkg->read("xl/workbook.xml");
  const std::string styles = **pkg->read("xl/styles.xml");
  EXPECT_NE(wb.find("<x15:workbookPr chartTrackingRefBase=\"1\"/>"), std::string::npos) << wb;
  EXPECT_EQ(wb.find("dataModel"), std::string::npos) << wb;
  EXPECT_EQ(wb.find("x15:pivotCaches"), std::string::npos) << wb;
  // Searching for the closing tags as well proves two things: the slicer entry is the only one
  // left in the list, and the list is the last child of the style sheet.
  EXPECT_NE(styles.find("<extLst>" + slicer_styles + "</extLst></styleSheet>"), std::string::npos) << styles;
  // Saved again, they come back the same.
  const auto again = read_xlsx(*saved);
  ASSERT_TRUE(again);
  // Whatever was dropped on the first read is no longer in the saved file, so a second read has
  // nothing to report.
  EXPECT_TRUE(again->second.warnings().empty()) << testing::PrintToString(again->second.warnings());
}

// Alternate content nothing here keeps is told (but for the folder the workbook was last saved in,
// which a save elsewhere makes wrong); a boolean cell of another value than 0 or 1 is told; a
// value naming an entity no reader here knows keeps its other references decoded.
TEST(ImportWarnings, AlternateContentBooleansAndEntitiesAreToldOrRead) {
  const std::string mc = "http://schemas.openxmlformats.org/markup-compatibility/2006";
  // Wraps the given markup as the choice of an alternate content block, with an empty fallback if
  // asked for, so that both shapes of block can be tested.
  const auto alternate = [&](const std::string& choice, bool fallback) {
    return "<mc:AlternateContent xmlns:mc=\"" + mc + "\"><mc:Choice Requires=\"x15\">" + choice + "</mc:Choice>" +
           (fallback ? "<mc:Fallback/>" : "") + "</mc:AlternateContent>";
  };
  const std::string abs_path = alternate(
      "<x15ac:absPath xmlns:x15ac=\"http://schemas.microsoft.com/office/spreadsheetml/2010/11/ac\" url=\"C:\\\"/>",
      false);
  // The workbook gets two blocks, the saved folder and an unknown one, but only the unknown one
  // may be reported.
  Parts p = book("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>" + abs_path +
                     alternate("<q:future xmlns:q=\"urn:q\"/>", false),
                 {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "styles", "styles.xml"}});
  // Both blocks in this sheet count as dropped, whether or not they have a fallback. The booleans
  // are the two valid values, so they must cause no warning, and C1 and D1 use the two number
  // formats of the styles part.
  p.emplace_back("xl/worksheets/sheet1.xml",
                 std::string("<worksheet xmlns=\"") + test::ns_main +
                     "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"b\"><v>1</v></c><c r=\"B1\" t=\"b\"><v>0</v></c>"
                     "<c r=\"C1\" s=\"1\"><v>5</v></c><c r=\"D1\" s=\"2\"><v>5</v></c></row></sheetData>" +
                     alternate("<q:later xmlns:q=\"urn:q\"/>", false) + alternate("<q:other xmlns:q=\"urn:q\"/>", true) +
                     "</worksheet>");
  // The document type declares an entity one format names beside the usual references.
  p.emplace_back("xl/styles.xml", std::string("<!DOCTYPE styleSheet [<!ENTITY e \"x\">]><styleSheet xmlns=\"") +
                                      test::ns_main +
                                      "\"><numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"0.0&quot;x&quot;\"/>"
                                      "<numFmt numFmtId=\"165\" formatCode=\"0.0&quot;y&quot;&e;\"/></numFmts>"
                                      "<cellXfs count=\"3\"><xf/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/></cellXfs>"
                                      "</styleSheet>");
  const auto r = read(p);
  ASSERT_EQ(r.wb.sheets.size(), 1u);
  for (const std::string_view w : {
           "the workbook: alternate content this program does not know was dropped (q:future)",
           "sheet \"S\": 2 blocks of alternate content this program does not know were dropped (q:later, q:other)",
       })
    EXPECT_TRUE(has(r.warnings, w)) << w << "\n" << testing::PrintToString(r.warnings);
  // Looks for the element's name anywhere in each warning, so that no wording can mention the
  // folder unnoticed.
  for (const std::string& w : r.warnings) EXPECT_EQ(w.find("absPath"), std::string::npos) << w;
  // An exact text that must be absent would also pass if the message were reworded; the loop at
  // the end of this test requires the same text to be present, which guards against that.
  EXPECT_FALSE(has(r.warnings, "some boolean cells hold another value than 0 or 1; read them as FALSE"));
  EXPECT_EQ(r.wb.styles.get(r.wb.sheet(0).cell(0, 2)->style).num_fmt.text(), "0.0\"x\"");
  // The format code holds two quote references and the entity e. The quotes are decoded and &e;
  // stays as it was written, although the document type declares it as x.
  EXPECT_EQ(r.wb.styles.get(r.wb.sheet(0).cell(0, 3)->style).num_fmt.text(), "0.0\"y\"&e;");

  // A boolean cell of another value reads as FALSE, and says so.
  for (const char* v : {"7", "yes", ""}) {
    SCOPED_TRACE(v);
    // A number other than 0 or 1, a word and an empty value all go the same way; the trace names
    // the value that failed.
    Parts b = sheets_named({"S"}, std::string("<row r=\"1\"><c r=\"A1\" t=\"b\"><v>") + v + "</v></c></row>");
    const auto told = read(b);
    EXPECT_EQ(told.wb.sheet(0).value(0, 0), Value::boolean(false));
    EXPECT_TRUE(has(told.warnings, "some boolean cells hold another value than 0 or 1; read them as FALSE"))
        << testing::PrintToString(told.warnings);
  }
}

TEST(ImportWarnings, FormulaPastTheParserLimitsKeepsItsTextAndCachedValue) {
  // Four ways to pass a limit: 300 nested brackets, a chain of 5,001 ones joined by plus signs, a
  // call of just over a million characters, and 100,000 nested brackets. The chain's cached value
  // 5001 is its true sum.
  const std::string nested = std::string(300, '(') + "1" + std::string(300, ')');
  std::string chain = "1";
  for (int i = 0; i < 5000; ++i) chain += "+1";
  std::string large = "SUM(1";
  while (large.size() < 1'000'000) large += ",1";
  large += ")";
  const std::string parens = std::string(100'000, '(') + "2" + std::string(100'000, ')');
  // C1 has a cached text instead of a number, so both kinds of last value are covered. E1 is a
  // formula that breaks off after its operator, to be told apart from the four others.
  const auto r = read(sheets_named({"S"}, "<row r=\"1\"><c r=\"A1\"><f>" + nested + "</f><v>1</v></c>"
                                          "<c r=\"B1\"><f>" + chain + "</f><v>5001</v></c>"
                                          "<c r=\"C1\" t=\"str\"><f>" + large + "</f><v>big</v></c>"
                                          "<c r=\"D1\"><f>" + parens + "</f><v>2</v></c>"
                                          "<c r=\"E1\"><f>1+</f><v>3</v></c></row>"));
  const Sheet& s = r.wb.sheet(0);
  // The text member is a reference, which avoids copying strings of up to a million characters;
  // the strings are locals of this test and outlive the array.
  const struct {
    std::uint32_t col;
    const std::string& text;
    Value value;
  } kept[] = {{0, nested, Value::number(1)}, {1, chain, Value::number(5001)}, {2, large, Value::text("big")},
              {3, parens, Value::number(2)}};
  for (const auto& k : kept) {
    SCOPED_TRACE(k.col);
    const Cell* c = s.cell(0, k.col);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->formula);
    EXPECT_EQ(c->formula->text(), k.text);
    // The cell still has a formula, but only as text: without this check, a formula that had been
    // parsed after all could pass unnoticed.
    EXPECT_FALSE(c->formula->has_tree());
    EXPECT_EQ(c->value, k.value);
  }
  for (const char* cell : {"A1", "B1", "C1", "D1"}) {
    EXPECT_TRUE(has(r.warnings, "sheet \"S\", cell " + std::string(cell) +
                                    ": the formula is too long or nested too deeply to be read; kept its text and "
                                    "last value"))
        << cell;
  }
  // A formula that is simply wrong is no limit case.
  EXPECT_EQ(r.warnings.size(), 4u);
}

// One rule in every reader: control characters leave a sheet name as it is read, with a warning,
// so the name does not change again when the workbook is saved.
TEST(ImportWarnings, ControlCharactersLeaveSheetNamesInEveryReader) {
  namespace biff = test::biff;
  // The name is stored in binary form here, so the tab goes in as it is, with no escaping; the
  // second sheet has an ordinary name.
  auto xls = read_xls(biff::file(biff::stream(biff::default_xfs(), {{"a\tb", ""}, {"c", ""}})));
  ASSERT_TRUE(xls) << xls.error().text();
  EXPECT_EQ(xls->first.sheet(0).name, "ab");
  EXPECT_TRUE(has(xls->second.warnings(), "sheet \"ab\": control characters were removed from its name"));

  // The length 4 is needed: built from the literal alone, the string would end at the zero byte
  // and the test would cover only the newline. Both have to go, which leaves "xy".
  auto xlsb = read_xlsb(xlsb_test::book({.sheets = {{.name = std::string("x\ny\0", 4), .part = xlsb_test::sheet_part("")}}}));
  ASSERT_TRUE(xlsb) << xlsb.error().text();
  EXPECT_EQ(xlsb->first.sheet(0).name, "xy");
  EXPECT_TRUE(has(xlsb->second.warnings(), "sheet \"xy\": control characters were removed from its name"));

  auto ods = read_ods(test::ods_package(test::ods_content(test::ods_table("", "p&#9;q"))));
  ASSERT_TRUE(ods) << ods.error().text();
  EXPECT_EQ(ods->first.sheet(0).name, "pq");
  // Only the presence of some warning is checked for this format, not its wording.
  EXPECT_FALSE(ods->second.warnings().empty());
}

}  // namespace
}  // namespace quorvane
