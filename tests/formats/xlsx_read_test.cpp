// The workbook reader on hand-written packages: fatal errors, warnings in order, names and cells.
#include "formats/xlsx/xlsx_read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "formats/xlsx/workbook/workbook_names.h"
#include "formats/xlsx/workbook/workbook_part.h"
#include "formats/xlsx/xlsx_write.h"

#include "xlsx_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using test::book;
using test::Parts;
using test::sheet_xml;
using test::zip_parts;

// A package that does not open is recorded as a non-fatal failure, and the empty list returned
// lets the caller's own comparison still run.
std::vector<std::string> warnings_of(const Parts& parts) {
  auto r = read_xlsx(zip_parts(parts));
  EXPECT_TRUE(r) << (r ? "" : r.error().text());
  return r ? r->second.warnings() : std::vector<std::string>{};
}

// Drops the warnings; tests that check them call warnings_of or read_xlsx instead. A failed read
// is recorded and gives a default workbook.
Workbook open(const Parts& parts) {
  auto r = read_xlsx(zip_parts(parts));
  EXPECT_TRUE(r) << (r ? "" : r.error().text());
  return r ? std::move(r->first) : Workbook();
}

// A one-sheet workbook "S" whose sheet holds the given sheetData content.
Parts one_sheet(const std::string& sheet_data, const std::string& extra_wb = "") {
  // book() supplies the parts at indexes 0 to 2: package relationships, workbook, workbook
  // relationships. Tests that need shared strings overwrite index 2, so this order must hold.
  Parts p = book("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>" + extra_wb,
                 {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "styles", "styles.xml"}});
  p.emplace_back("xl/worksheets/sheet1.xml", sheet_xml(sheet_data));
  p.emplace_back("xl/styles.xml", std::string("<styleSheet xmlns=\"") + test::ns_main + "\"/>");
  return p;
}

TEST(XlsxRead, WorkbookPartFaults) {
  Parts moved = book("<sheets/>", {});
  // The relationship names a part that is not in the package, yet the read succeeds and neither
  // warning mentions it. The two expected warnings come from the missing styles relationship and
  // the empty sheet list.
  moved[0].second = test::rels_xml({{"rId1", "officeDocument", "xl/elsewhere.xml"}});
  const auto w = warnings_of(moved);
  EXPECT_EQ(w, (std::vector<std::string>{"no styles part", "the workbook has no worksheets; added an empty sheet"}));

  // With no workbook part but with OpenDocument's own parts, the error names that format rather
  // than giving the general "no workbook part" below.
  const Parts ods = {{"content.xml", "<office:document-content/>"}, {"mimetype", "x"}};
  auto r = read_xlsx(zip_parts(ods));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), IoError::invalid("this is an OpenDocument file, not XLSX"));

  r = read_xlsx(zip_parts({{"other.xml", "<a/>"}}));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), IoError::invalid("no workbook part"));

  Parts wrong_root = book("", {});
  // Index 1 is xl/workbook.xml; its root is replaced while the relationships still lead to it.
  wrong_root[1].second = "<worksheet/>";
  r = read_xlsx(zip_parts(wrong_root));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), IoError::invalid("unexpected root element <worksheet> in workbook part"));
}

TEST(XlsxRead, SheetNamesAndSkippedSheets) {
  // localSheetId counts the entries of the file's sheet list, skipped ones included: 0 is Chart1,
  // 1 is Data, 2 is "data". After Chart1 is left out, these last two become sheets 0 and 1 of the
  // workbook, so scopes have to be mapped and not copied.
  Parts p = book(
      "<bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>"
      "<sheet name=\"Chart1\" sheetId=\"1\" r:id=\"rId9\"/><sheet name=\"Data\" sheetId=\"2\" r:id=\"rId1\"/>"
      "<sheet name=\"data\" sheetId=\"3\" r:id=\"rId2\" state=\"hidden\"/>"
      "<sheet name=\"DATA\" sheetId=\"4\" r:id=\"rId3\" state=\"VeryHidden\"/>"
      "<sheet name=\"Lost\" sheetId=\"5\" r:id=\"rId7\"/></sheets>"
      "<definedNames><definedName name=\"OnChart\" localSheetId=\"0\">1</definedName>"
      "<definedName name=\"OnData\" localSheetId=\"1\">=SUM(Data!A1:A3)</definedName>"
      "<definedName name=\"Wide\" localSheetId=\"x\">2</definedName>"
      "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"1\">Data!$A$1:$B$2</definedName>"
      "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"1\">Data!$A$1:$C$10,Data!$E$1:$F$2</definedName>"
      "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"2\">'data (2)'!$1:$2,'data (2)'!$A:$B</definedName>"
      "</definedNames><calcPr iterateCount=\"0\" iterateDelta=\"-0.01\" fullPrecision=\"0\" calcMode=\"Manual\"/>",
      {{"rId1", "worksheet", "worksheets/sheet1.xml"},
       {"rId2", "worksheet", "worksheets/sheet2.xml"},
       {"rId3", "worksheet", "worksheets/sheet3.xml"},
       {"rId9", "chartsheet", "chartsheets/sheet1.xml"},
       {"rId4", "styles", "styles.xml"}});
  // Parts exist for rId1 to rId3 only. "Lost" points at rId7, which has no relationship, so it is
  // skipped.
  for (int i = 1; i <= 3; ++i) p.emplace_back("xl/worksheets/sheet" + std::to_string(i) + ".xml", sheet_xml(""));
  p.emplace_back("xl/styles.xml", std::string("<styleSheet xmlns=\"") + test::ns_main + "\"/>");
  auto r = read_xlsx(zip_parts(p));
  ASSERT_TRUE(r);
  const Workbook& wb = r->first;
  // The list is compared whole, so order matters. Names clash without regard to case: "data" meets
  // "Data" and takes (2), then "DATA" finds that suffix used as well and takes (3).
  EXPECT_EQ(r->second.warnings(), (std::vector<std::string>{"sheet \"Chart1\" is a chartsheet and was skipped",
                                                            "sheet \"data\" was renamed \"data (2)\": another sheet has that name",
                                                            "sheet \"DATA\" was renamed \"DATA (3)\": another sheet has that name",
                                                            "sheet \"Lost\" has no part; skipped",
                                                            // Data has no AutoFilter to name again.
                                                            "sheet \"Data\": the hidden name of a filter range with "
                                                            "no AutoFilter (_FilterDatabase) is not kept"}));
  ASSERT_EQ(wb.sheets.size(), 3u);
  EXPECT_EQ(wb.sheet(0).name, "Data");
  EXPECT_EQ(wb.sheet(1).name, "data (2)");
  EXPECT_EQ(wb.sheet(2).name, "DATA (3)");
  EXPECT_EQ(wb.sheet(1).visibility, Visibility::Hidden);
  // The state "VeryHidden" is not recognised in this casing and leaves the sheet visible, while
  // "hidden" above is.
  EXPECT_EQ(wb.sheet(2).visibility, Visibility::Visible);
  // activeTab 0 pointed at the skipped chart sheet; the first sheet that was kept is active
  // instead.
  EXPECT_EQ(wb.active_sheet, 0u);
  // Two of the six defined names remain. OnChart goes with its skipped sheet, the filter name is
  // dropped with a warning, and the print area and print titles become settings of their sheets.
  ASSERT_EQ(wb.names.size(), 2u);
  EXPECT_EQ(wb.names[0].name, "OnData");
  EXPECT_EQ(wb.names[0].scope, std::optional<std::size_t>(0));
  // The leading equals sign in the file is not part of the stored formula.
  EXPECT_EQ(wb.names[0].formula, "SUM(Data!A1:A3)");
  EXPECT_EQ(wb.names[1].name, "Wide");
  // A localSheetId that is not a number leaves the name with workbook scope instead of dropping
  // it.
  EXPECT_EQ(wb.names[1].scope, std::nullopt);
  EXPECT_EQ(wb.sheet(0).print.print_areas, (std::vector{*RangeRef::parse("A1:C10"), *RangeRef::parse("E1:F2")}));
  // Title rows and columns are zero-based and include both ends: $1:$2 and $A:$B each give {0, 1}.
  EXPECT_EQ(wb.sheet(1).print.title_rows, (std::pair<std::uint32_t, std::uint32_t>{0, 1}));
  EXPECT_EQ(wb.sheet(1).print.title_cols, (std::pair<std::uint32_t, std::uint32_t>{0, 1}));
  // The count of 0 is raised to 1 and the change of -0.01 loses its sign. "Manual" with a capital
  // is not recognised, so the mode below stays automatic.
  EXPECT_EQ(wb.calc.max_iterations, 1u);
  EXPECT_EQ(wb.calc.max_change, 0.01);
  EXPECT_TRUE(wb.calc.precision_as_displayed);
  EXPECT_EQ(wb.calc.mode, CalcMode::Automatic);
}

// A print area keeps every area it lists, however many: each is read on its own, so a list too long
// to read as one formula (4,096 areas and more) is not cut to its first area; a save writes them all.
TEST(XlsxRead, PrintAreaKeepsEveryArea) {
  struct Case {
    std::size_t areas;
    std::string sheet;  // as the file quotes it
    bool parenthesised;
  };
  // The counts sit on both sides of 4,096 and well past it. The quoted sheet name holds a comma
  // and a doubled apostrophe, so splitting the list at every comma would break it, and one case
  // wraps the whole list in parentheses.
  const Case cases[] = {{2, "'a,b''c'", false}, {4'095, "S", false}, {4'096, "S", false}, {4'096, "'a,b''c'", true},
                        {20'000, "S", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.areas) + " areas of " + c.sheet);
    std::string text;
    std::vector<RangeRef> want;
    for (std::size_t i = 0; i < c.areas; ++i) {
      // Areas take every other row and their width cycles through two to six columns, so no two
      // are equal: i = 0 gives A1:B1, i = 1 gives A3:C3, i = 4 gives A9:F9. A lost, repeated or
      // reordered area therefore shows in the comparison.
      const std::uint32_t row = static_cast<std::uint32_t>(2 * i);
      want.push_back(RangeRef{CellRef{row, 0}, CellRef{row, 1 + static_cast<std::uint32_t>(i % 5)}});
      text += (i == 0 ? "" : ",") + c.sheet + "!" + abs_range(want.back());
    }
    if (c.parenthesised) text = "(" + text + ")";
    // The sheet's own name has no surrounding quotes and a single apostrophe, unlike its form in
    // the reference text.
    const std::string name = c.sheet == "S" ? "S" : "a,b'c";
    Parts p = book("<sheets><sheet name=\"" + xml::esc_attr(name) + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                   "<definedNames><definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">" + xml::esc(text) +
                       "</definedName></definedNames>",
                   {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "styles", "styles.xml"}});
    p.emplace_back("xl/worksheets/sheet1.xml", sheet_xml(""));
    p.emplace_back("xl/styles.xml", std::string("<styleSheet xmlns=\"") + test::ns_main + "\"/>");
    auto read = read_xlsx(zip_parts(p));
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->second.warnings(), std::vector<std::string>{});
    EXPECT_EQ(read->first.sheet(0).print.print_areas, want);
    // The saved package is read again, so the writer is held to the full list too.
    auto saved = write_xlsx(read->first, XlsxKind::Workbook);
    ASSERT_TRUE(saved);
    auto again = read_xlsx(*saved);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->first.sheet(0).print.print_areas, want);
  }
  // A text that is not a list of references still gives its first area.
  EXPECT_EQ(parse_print_areas("S!$A$1:$B$2,S!(C3)"), std::vector<RangeRef>{*RangeRef::parse("A1:B2")});
}

TEST(XlsxRead, UniqueNames) {
  std::vector<std::shared_ptr<const Sheet>> none;
  // Characters a sheet name may not hold are removed, not replaced.
  EXPECT_EQ(unique_name(none, "Q1/Q2*", 0), "Q1Q2");
  // A name of spaces alone falls back to "Sheet" and the position counted from one, so index 2
  // gives Sheet3.
  EXPECT_EQ(unique_name(none, "   ", 2), "Sheet3");
  const std::string forty(40, 'x');
  // Sheet names hold at most 31 characters, so the forty are cut.
  EXPECT_EQ(unique_name(none, forty, 0), std::string(31, 'x'));
  std::vector<std::shared_ptr<const Sheet>> one = {std::make_shared<const Sheet>(Sheet(std::string(31, 'x')))};
  // On a clash the base is cut to 25 characters before the suffix is added, so the result here is
  // 29 characters long, not 31.
  EXPECT_EQ(unique_name(one, forty, 1), std::string(25, 'x') + " (2)");
}

TEST(XlsxRead, IterationCountIsHeldInRange) {
  // The count of 100,000 is held to 32,767, and a change that is not a number gives 0.001.
  const Workbook wb = open(one_sheet("", "<calcPr iterate=\"true\" iterateCount=\"100000\" iterateDelta=\"NaN\"/>"));
  EXPECT_TRUE(wb.calc.iterative);
  EXPECT_EQ(wb.calc.max_iterations, 32'767u);
  EXPECT_EQ(wb.calc.max_change, 0.001);
}

TEST(XlsxRead, TruncatedSharedStringsKeepWhatCameBefore) {
  Parts p = one_sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\" t=\"s\"><v>5</v></c></row>");
  // Index 2 is the workbook's relationships, replaced to add the shared strings part to the two
  // that one_sheet lists.
  p[2].second = test::rels_xml({{"rId1", "worksheet", "worksheets/sheet1.xml"},
                                {"rId2", "styles", "styles.xml"},
                                {"rId3", "sharedStrings", "sharedStrings.xml"}});
  // The text stops inside an attribute of the third item, after two complete ones.
  const std::string sst = std::string("<sst xmlns=\"") + test::ns_main + "\"><si><t>a</t></si><si><t>b</t></si><si><t x=\"c";
  p.emplace_back("xl/sharedStrings.xml", sst);
  static constexpr std::string_view si[] = {"si"};
  // Parsing the same damaged text directly yields the parser's own error message, so the expected
  // warning follows its wording instead of repeating it here. The callback accepts each item and
  // does nothing.
  auto parsed = xml::parse_streaming(sst, si, [](El) -> Result<void, IoError> { return {}; });
  ASSERT_FALSE(parsed);
  auto r = read_xlsx(zip_parts(p));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->second.warnings(),
            (std::vector<std::string>{"shared strings are damaged (" + parsed.error().text() + "); kept 2 strings",
                                      "some cells refer to missing shared strings"}));
  // Index 1 was read before the damage and resolves to "b". Index 5 has no string, so B1 is not
  // stored at all, which the second warning covers.
  EXPECT_EQ(r->first.sheet(0).value(0, 0), Value::text("b"));
  EXPECT_EQ(r->first.sheet(0).cell(0, 1), nullptr);
}

TEST(XlsxRead, SharedFormulasMoveWithTheirCells) {
  // The formula is written for B2 and moves by each cell's distance from it. C5 is three rows down
  // and one column right, so A1 becomes B4. Cell A1 is one row up and one column left, which takes
  // the reference off the grid. Cell A1 also lies outside the declared range B2:C5 and still gets
  // the formula.
  const Workbook wb = open(one_sheet(
      "<row r=\"2\"><c r=\"B2\"><f t=\"shared\" si=\"0\" ref=\"B2:C5\">A1*2</f><v>0</v></c></row>"
      "<row r=\"5\"><c r=\"C5\"><f t=\"shared\" si=\"0\"/><v>0</v></c></row>"
      "<row r=\"1\"><c r=\"A1\"><f t=\"shared\" si=\"0\"/><v>0</v></c><c r=\"D1\"><f t=\"shared\" si=\"4\"/><v>7</v></c></row>"));
  const Sheet& s = wb.sheet(0);
  ASSERT_NE(s.cell(4, 2), nullptr);
  ASSERT_TRUE(s.cell(4, 2)->formula);
  EXPECT_EQ(s.cell(4, 2)->formula->text(), "B4*2");
  ASSERT_TRUE(s.cell(0, 0)->formula);
  EXPECT_EQ(s.cell(0, 0)->formula->text(), "#REF!*2");
  // Group 4 has no defining formula anywhere in the sheet, so D1 keeps only its saved value.
  EXPECT_FALSE(s.cell(0, 3)->formula);
  EXPECT_EQ(s.value(0, 3), Value::number(7));
}

TEST(XlsxRead, ArrayRangesBlankTheirOtherCells) {
  // B1 and A2 carry saved values but lie inside the block A1:B2, so they are expected to be absent
  // after the read. C1 is just outside it and keeps its 9.
  const auto parts = one_sheet(
      "<row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"A1:B2\">{1,2;3,4}</f><v>1</v></c><c r=\"B1\"><v>2</v></c>"
      "<c r=\"C1\"><v>9</v></c></row><row r=\"2\"><c r=\"A2\" s=\"0\"><v>3</v></c></row>");
  const Workbook wb = open(parts);
  const Sheet& s = wb.sheet(0);
  ASSERT_TRUE(s.cell(0, 0)->formula);
  EXPECT_EQ(s.cell(0, 0)->formula->array, RangeRef::parse("A1:B2"));
  EXPECT_EQ(s.cell(0, 1), nullptr);
  EXPECT_EQ(s.cell(1, 0), nullptr);
  EXPECT_EQ(s.value(0, 2), Value::number(9));
}

TEST(XlsxRead, ArrayBlocksOverlapAndRowsOutOfOrder) {
  // C3 anchors its own block but lies inside A1:D4's; row 2 comes after row 6 in the part.
  const Workbook wb = open(one_sheet(
      "<row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"A1:D4\">1</f><v>1</v></c></row>"
      "<row r=\"3\"><c r=\"C3\"><v>5</v></c><c r=\"E3\"><v>6</v></c></row>"
      "<row r=\"5\"><c r=\"A5\"><f t=\"array\" ref=\"A5:B6\">2</f><v>2</v></c><c r=\"C5\"><v>7</v></c></row>"
      "<row r=\"6\"><c r=\"B6\"><v>8</v></c></row>"
      "<row r=\"2\"><c r=\"B2\"><v>9</v></c><c r=\"E2\"><v>10</v></c></row>"
      "<row r=\"7\"><c r=\"B7\"><f t=\"array\" ref=\"B7:C8\">3</f><v>3</v></c><c r=\"C7\"><v>11</v></c></row>"));
  const Sheet& s = wb.sheet(0);
  EXPECT_EQ(s.cell(2, 2), nullptr);                 // C3
  // Column E is the first one outside A1:D4, so E3 shows that the block is not applied to the
  // whole row.
  EXPECT_EQ(s.value(2, 4), Value::number(6));       // E3
  EXPECT_EQ(s.value(4, 2), Value::number(7));       // C5
  EXPECT_EQ(s.cell(5, 1), nullptr);                 // B6
  // The block A1:D4 has to stay in force after rows below it were read, because rows may come in
  // any order. E2 in the same late row survives.
  EXPECT_EQ(s.cell(1, 1), nullptr);                 // B2, read after row 6
  EXPECT_EQ(s.value(1, 4), Value::number(10));      // E2
  EXPECT_EQ(s.cell(6, 2), nullptr);                 // C7
  // The anchor of a block is exempt from the clearing, otherwise the formula's own saved result
  // would be lost.
  EXPECT_EQ(s.value(6, 1), Value::number(3));       // B7 keeps its own result
}

TEST(XlsxRead, RowsAndCellsOffTheGridAreCounted) {
  // The three drops are row 0, counted once with its single cell, XFE3, one column past the last
  // column XFD, and the malformed reference A3x. The unreadable "zz" is not among them and has its
  // own warning.
  const auto w = warnings_of(one_sheet(
      "<row r=\"0\"><c><v>1</v></c></row><row r=\"3\"><c r=\"XFE3\"><v>1</v></c><c r=\"A3x\"><v>1</v></c>"
      "<c><v>4</v></c><c t=\"n\"><v>zz</v></c></row>"));
  EXPECT_EQ(w, (std::vector<std::string>{
                   "some numeric cells could not be read",
                   "sheet \"S\": 3 cells or rows outside the 1,048,576 \u00d7 16,384 grid were dropped"}));
  // A row or cell without a reference follows the one before it: the second row is row 2, and the
  // cell after C2 is D2, column index 3.
  const Workbook wb = open(one_sheet("<row><c><v>1</v></c><c><v>2</v></c></row><row><c r=\"C2\"><v>3</v></c><c><v>4</v></c></row>"));
  EXPECT_EQ(wb.sheet(0).value(0, 1), Value::number(2));
  EXPECT_EQ(wb.sheet(0).value(1, 3), Value::number(4));
}

TEST(XlsxRead, CellValueKinds) {
  // The kinds use loose spellings on purpose for the checks below: a boolean written as a word, an
  // error name in lower case, an escaped character and a negative zero.
  const Workbook wb = open(one_sheet(
      "<row r=\"1\"><c r=\"A1\" t=\"b\"><v>TRUE</v></c><c r=\"B1\" t=\"e\"><v>#div/0!</v></c>"
      "<c r=\"C1\" t=\"inlineStr\"><is><t>in</t></is></c><c r=\"D1\" t=\"str\"><v> x_x0041_</v></c>"
      "<c r=\"E1\" t=\"d\"><v>1900-01-02</v></c><c r=\"F1\"><v>-0</v></c><c r=\"G1\" t=\"e\"><v>#what</v></c></row>"));
  const Sheet& s = wb.sheet(0);
  EXPECT_EQ(s.value(0, 0), Value::boolean(true));
  EXPECT_EQ(s.value(0, 1), Value::error(CellError::Div0));
  EXPECT_EQ(s.value(0, 2), Value::text("in"));
  // The leading space is kept, and the escape _x0041_ becomes the letter A.
  EXPECT_EQ(s.value(0, 3), Value::text(" xA"));
  EXPECT_EQ(s.value(0, 4), Value::number(2));
  // The sign bit is tested because -0 and 0 compare equal, so a value comparison would pass either
  // way.
  EXPECT_FALSE(std::signbit(s.value(0, 5).as_number()));
  // An error name that is not known reads as #VALUE!.
  EXPECT_EQ(s.value(0, 6), Value::error(CellError::Value));
}

// A package in the strict namespaces stores dates as ISO 8601 text (t="d"), in plain cells and in
// formulas' saved values; it reads as the same day numbers as its transitional twin stores. A
// date text that is not ISO 8601 keeps its text, with a warning.
TEST(XlsxRead, StrictDateCellsReadAsTheirTransitionalTwin) {
  const std::string strict_main = "http://purl.oclc.org/ooxml/spreadsheetml/main";
  const std::string strict_rel = "http://purl.oclc.org/ooxml/officeDocument/relationships";
  // Does the work of the fixture's rels_xml with the relationship namespace as a parameter, since
  // the fixture always writes the transitional one.
  auto rels = [&](const std::string& ns, const std::vector<std::vector<std::string>>& list) {
    std::string s = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const auto& r : list)
      s += "<Relationship Id=\"" + r[0] + "\" Type=\"" + ns + "/" + r[1] + "\" Target=\"" + r[2] + "\"/>";
    return s + "</Relationships>";
  };
  // Both packages come from this one builder, so they differ only in their namespaces and in the
  // cells of row 1.
  auto package = [&](const std::string& main, const std::string& rel, const std::string& row) {
    return zip_parts({
        {"_rels/.rels", rels(rel, {{"rId1", "officeDocument", "xl/workbook.xml"}})},
        {"xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel +
                                "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", rels(rel, {{"rId1", "worksheet", "worksheets/sheet1.xml"}})},
        {"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + main + "\"><sheetData><row r=\"1\">" + row +
                                         "</row></sheetData></worksheet>"},
    });
  };
  // Midnight of 1899-12-31 is day 0 and 1900-01-01 is day 1. Hours become fractions: 06:00 is
  // 0.25, and noon on 2024-01-15 is 45306.5. F1 is not ISO 8601 and G1 is before 1900, so the twin
  // stores both as text.
  const std::string strict_row =
      "<c r=\"A1\" t=\"d\"><v>1899-12-31T00:00:00</v></c><c r=\"B1\" t=\"d\"><v>1900-01-01T00:00:00</v></c>"
      "<c r=\"C1\" t=\"d\"><v>2024-01-15T12:00:00</v></c><c r=\"D1\" t=\"d\"><v>1899-12-31T06:00:00</v></c>"
      "<c r=\"E1\" t=\"d\"><f>C1+1</f><v>2024-01-16T12:00:00</v></c><c r=\"F1\" t=\"d\"><v>13/01/1900</v></c>"
      "<c r=\"G1\" t=\"d\"><v>1582-10-15T00:00:00</v></c>";
  // A day before 1900 is never moved into the system's days (1582 is not 3482): it stays text.
  const std::string transitional_row =
      "<c r=\"A1\"><v>0</v></c><c r=\"B1\"><v>1</v></c><c r=\"C1\"><v>45306.5</v></c><c r=\"D1\"><v>0.25</v></c>"
      "<c r=\"E1\"><f>C1+1</f><v>45307.5</v></c><c r=\"F1\" t=\"str\"><v>13/01/1900</v></c>"
      "<c r=\"G1\" t=\"str\"><v>1582-10-15T00:00:00</v></c>";
  auto strict = read_xlsx(package(strict_main, strict_rel, strict_row));
  auto twin = read_xlsx(package(test::ns_main, test::rel_ns, transitional_row));
  ASSERT_TRUE(strict) << strict.error().text();
  ASSERT_TRUE(twin) << twin.error().text();
  const Sheet& a = strict->first.sheet(0);
  const Sheet& b = twin->first.sheet(0);
  // Fixes day 0 as the number zero on its own, since the loop below shows only that the two
  // packages agree.
  EXPECT_EQ(a.value(0, 0), Value::number(0));
  for (std::uint32_t col = 0; col < 7; ++col) {
    SCOPED_TRACE(col);
    EXPECT_EQ(a.value(0, col), b.value(0, col));
  }
  ASSERT_NE(a.cells.get(0, 4), nullptr);
  // A date result saved for a formula must not cost the cell its formula.
  EXPECT_NE(a.cells.get(0, 4)->formula, nullptr);
  const auto& said = strict->second.warnings();
  // The list is searched and not compared whole: this package has no styles part, which brings a
  // warning of its own.
  EXPECT_NE(std::find(said.begin(), said.end(),
                      "some date cells hold text that is not an ISO 8601 date or time; kept it as text"),
            said.end());
  EXPECT_NE(std::find(said.begin(), said.end(),
                      "some date cells hold dates before 1900 or after 9999, which the workbook's dates cannot hold; "
                      "kept them as text"),
            said.end());
}

// Texts written in the cells read back exactly whether their column repeats a few texts (shared,
// one string each), never repeats one (ids: no longer looked up once that is clear) or holds texts
// too long to share; a text seen in one column is found again from another, and a text written
// with an escape is the same shared text as one written plainly.
TEST(XlsxRead, InlineTextsReadBackExactlyAndRepeatsAreShared) {
  const std::string words[] = {"alpha", "beta", "gamma", "delta", "omega"};
  const std::string long_text(60, 'x');
  // Enough rows for the id column to show that its texts do not repeat, while the word columns go
  // through their five texts many times.
  constexpr int rows = 6000;
  std::string data;
  auto inline_cell = [](const std::string& ref, const std::string& text) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
  };
  for (int i = 0; i < rows; ++i) {
    const std::string n = std::to_string(i + 1);
    // Column A cycles through five words, B never repeats, C holds the same words two places on as
    // formula results, D has texts over sixty characters, and E alternates between "beta" plain
    // and escaped.
    data += "<row r=\"" + n + "\">" + inline_cell("A" + n, words[i % 5]) + inline_cell("B" + n, "id" + n) +
            "<c r=\"C" + n + "\" t=\"str\"><f>\"k\"</f><v>" + words[(i + 2) % 5] + "</v></c>" +
            inline_cell("D" + n, long_text + n) + inline_cell("E" + n, i % 2 ? "b_x0065_ta" : "beta") + "</row>";
  }
  const Workbook wb = open(one_sheet(data));
  const Sheet& s = wb.sheet(0);
  for (int i = 0; i < rows; ++i) {
    const auto r = static_cast<std::uint32_t>(i);
    // ASSERT stops at the first wrong row; a fault in the reader could otherwise print thousands
    // of failures.
    ASSERT_EQ(s.value(r, 0), Value::text(words[i % 5])) << i;
    ASSERT_EQ(s.value(r, 1), Value::text("id" + std::to_string(i + 1))) << i;
    ASSERT_EQ(s.value(r, 2), Value::text(words[(i + 2) % 5])) << i;
    ASSERT_EQ(s.value(r, 3), Value::text(long_text + std::to_string(i + 1))) << i;
    ASSERT_EQ(s.value(r, 4), Value::text("beta")) << i;
  }
  // Equal pointers mean one stored string, which comparing values cannot show. Row 0 wrote "beta"
  // plainly and row 1 wrote it with an escape.
  EXPECT_EQ(s.value(0, 4).text_ptr(), s.value(1, 4).text_ptr());
  // Index 1 of the words is "beta" in column A, and the last row of column E holds it escaped
  // because 5,999 is odd.
  EXPECT_EQ(s.value(1, 0).text_ptr(), s.value(rows - 1, 4).text_ptr());
  // Row index 5,995 is a multiple of five, so it holds "alpha" like row 0, almost the whole sheet
  // later.
  EXPECT_EQ(s.value(0, 0).text_ptr(), s.value(rows - 5, 0).text_ptr());
  EXPECT_EQ(s.value(0, 0).text_ptr(), s.value(3, 2).text_ptr());  // "alpha" in both columns
}

TEST(XlsxRead, StoredCellsAndStringsAreBounded) {
  // Checks the wording and digit grouping at the reader's own cell limit without building a
  // workbook of that size.
  EXPECT_EQ(over_limit_text(read::Import::max_cells, "cells"), "the workbook holds more than 50,000,000 cells");
  Parts p = one_sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c></row>"
                      "<row r=\"2\"><c r=\"A2\"><v>3</v></c><c r=\"B2\"><v>4</v></c></row>");
  // The limits are cells, then shared strings. Four cells against a limit of three are refused,
  // while the same package with a limit of exactly four opens.
  auto r = read_xlsx(zip_parts(p), ReadLimits{3, 10});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), IoError::too_large("the workbook holds more than 3 cells"));
  EXPECT_TRUE(read_xlsx(zip_parts(p), ReadLimits{4, 10}));

  // No cell uses the strings added here, so the limit applies to the table itself and not to
  // references to it.
  p[2].second = test::rels_xml({{"rId1", "worksheet", "worksheets/sheet1.xml"},
                                {"rId2", "styles", "styles.xml"},
                                {"rId3", "sharedStrings", "sharedStrings.xml"}});
  p.emplace_back("xl/sharedStrings.xml", std::string("<sst xmlns=\"") + test::ns_main +
                                             "\"><si><t>a</t></si><si><t>b</t></si><si><t>c</t></si></sst>");
  // The cell limit is raised to 10, so only the three strings against a limit of two can cause the
  // refusal.
  r = read_xlsx(zip_parts(p), ReadLimits{10, 2});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), IoError::too_large("the workbook holds more than 2 shared strings"));
}

TEST(XlsxRead, PrintTitles) {
  using P = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
  struct Case {
    const char* text;
    P rows, cols;
  };
  // A span that runs backwards, starts at row 0 or ends past the last column XFD gives nothing,
  // rather than being swapped or cut to fit. Good spans are zero-based with both ends included, so
  // $C:$D is {2, 3}, and the side that the text does not mention stays unset.
  const Case cases[] = {
      {"'My Sheet'!$1:$2,'My Sheet'!$A:$B", P({0, 1}), P({0, 1})},
      {"Sheet1!$3:$2", P(), P()},
      {"Sheet1!$0:$1", P(), P()},
      {"Sheet1!$A:$XFE", P(), P()},
      {"Sheet1!$C:$D", P(), P({2, 3})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto [rows, cols] = parse_print_titles(c.text);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(cols, c.cols);
  }
}

}  // namespace
}  // namespace quorvane
