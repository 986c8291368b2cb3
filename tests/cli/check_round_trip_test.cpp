// The round trip's comparison of the workbook written with the workbook read back.
#include <gtest/gtest.h>

#include "check_fixture.h"
#include "cli/check.h"
#include "cli/check_diffs.h"

namespace quorvane::check {
namespace {

// Returns a reference into the caller's list, so that list must outlive the result. The tests
// therefore keep the list in a variable of their own.
const Category& category(const std::vector<Category>& cats, const std::string& name) {
  for (const Category& c : cats)
    if (c.name == name) return c;
  // Static because the function returns a reference, and a plain local would be gone by the time
  // the caller reads it.
  static const Category none{"?", 999, {}};
  return none;
}

// Each pair goes into A1 of two otherwise untouched workbooks, so the count for values can only be
// 0 or 1. The table fixes the rules: Spill and Calc may come back as the Value error, Circ may
// come back as 0, an array counts as its first element (5 of 5 and 6), and the sign of zero is
// ignored. The type of a value, the letter case of text and the other error kinds must match.
TEST(CheckRoundTrip, ValueComparisons) {
  struct Case {
    Value written;
    Value read;
    bool equal;
  } cases[] = {
      {Value::error(CellError::Spill), Value::error(CellError::Value), true},
      {Value::error(CellError::Calc), Value::error(CellError::Value), true},
      {Value::error(CellError::Circ), Value::number(0), true},
      {Value::error(CellError::Spill), Value::error(CellError::Spill), true},
      {Value::array(*Array::create(1, 2, {Value::number(5), Value::number(6)})), Value::number(5), true},
      {Value::number(0), Value::number(-0.0), true},
      {Value::number(1), Value::text("1"), false},
      {Value::error(CellError::NA), Value::error(CellError::Value), false},
      {Value::text("a"), Value::text("A"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(value_show(c.written) + " vs " + value_show(c.read));
    // New workbooks for each pair, so that no value from an earlier case is left to be counted.
    Workbook a, b;
    a.sheet_mut(0)->set_value(0, 0, c.written);
    b.sheet_mut(0)->set_value(0, 0, c.read);
    const auto cats = diff_workbooks(a, b, 20);
    // The comparison of two models gives 13 categories by itself; the list from round_trip is
    // longer, with 20. A category added to the model comparison changes both numbers.
    ASSERT_EQ(cats.size(), 13u);
    EXPECT_EQ(category(cats, "values").diffs, c.equal ? 0u : 1u);
  }
}

// Two models that differ in known ways, checked by the exact texts. A text shows the first model's
// side, an arrow, then the second's, and cell references carry the first model's sheet name.
TEST(CheckRoundTrip, DifferenceTexts) {
  Workbook a, b;
  // The space in the name makes the references quoted, as in 'My Sheet'!B2. The other name
  // differs, yet the cells of the two sheets are still compared with each other.
  a.sheet_mut(0)->name = "My Sheet";
  b.sheet_mut(0)->name = "Other";
  // Row and column count from zero, so (1, 1) is B2 and (2, 2) below is C3. Each cell is filled on
  // one side only, which gives one text with the blank on the right and one with it on the left.
  a.sheet_mut(0)->set_value(1, 1, Value::number(1));
  b.sheet_mut(0)->set_value(2, 2, Value::text("x\"y"));
  // The same range listed twice on one side and once on the other must count as no difference.
  a.sheet_mut(0)->merges = {*RangeRef::parse("A1:B2"), *RangeRef::parse("A1:B2")};
  b.sheet_mut(0)->merges = {*RangeRef::parse("A1:B2")};
  // The second field is the sheet a name belongs to: 0 is the first sheet, 7 is a sheet this
  // workbook does not have and is shown as '?', and an empty one means the whole workbook. Rate
  // has the same text on both sides but another scope, so it is reported as one name lost and one
  // gained.
  a.names.push_back(DefinedName{"Rate", 0, "0.5", "", false});
  a.names.push_back(DefinedName{"Gone", 7, "1", "", false});
  b.names.push_back(DefinedName{"Rate", std::nullopt, "0.5", "", false});
  const auto cats = diff_workbooks(a, b, 20);
  EXPECT_EQ(category(cats, "sheets").examples, std::vector<std::string>{"[\"My Sheet\"] → [\"Other\"]"});
  EXPECT_EQ(category(cats, "values").examples,
            (std::vector<std::string>{"'My Sheet'!B2: 1 → (blank)", "'My Sheet'!C3: (blank) → \"x\\\"y\""}));
  EXPECT_EQ(category(cats, "merges").diffs, 0u);
  // Lost names come before gained ones, and Gone comes before Rate although it was added after it.
  EXPECT_EQ(category(cats, "names").examples,
            (std::vector<std::string>{"workbook: lost '?'!Gone=1", "workbook: lost 'My Sheet'!Rate=0.5",
                                      "workbook: gained Rate=0.5"}));
  // With no room for texts the differences are still counted.
  const auto counted = diff_workbooks(a, b, 0);
  // Both cells, B2 and C3, are still in the count.
  EXPECT_EQ(category(counted, "values").diffs, 2u);
  EXPECT_TRUE(category(counted, "values").examples.empty());
}

TEST(CheckRoundTrip, PlainWorkbookSurvives) {
  Workbook wb;
  wb.sheet_mut(0)->set_value(0, 0, Value::number(1.5));
  wb.sheet_mut(0)->set_value(0, 1, Value::text("text"));
  const RoundTrip rt = round_trip(wb, 20);
  EXPECT_FALSE(rt.error);
  ASSERT_EQ(rt.categories.size(), 20u);
  EXPECT_EQ(rt.categories.back().name, "package");
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(rt.differing().empty()) << rt.differing().front();
}

// A legacy array block whose other cells the package leaves out reads back the same here (the
// next calculation fills them) but shows blanks to every reader that does not calculate.
// What opening dropped is written by no save, so the model compares equal; the counts of what
// each sheet shows beside its cells tell: here a table lost to a relationship id given twice, and
// a drawing whose one anchor the reader could not keep.
TEST(CheckRoundTrip, WhatOpeningDroppedIsADifference) {
  // A table of one column, whose name must be the text of the header cell at the top of its range:
  // "a" for A1:A2 and "b" for B1:B2.
  const auto table = [](const std::string& id, const std::string& name, const std::string& ref, const std::string& column) {
    return std::string("<table xmlns=\"") + test::ns_main + "\" id=\"" + id + "\" name=\"" + name + "\" displayName=\"" +
           name + "\" ref=\"" + ref + "\"><tableColumns count=\"1\"><tableColumn id=\"1\" name=\"" + column +
           "\"/></tableColumns></table>";
  };
  test::Parts p = test::book("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                             {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  p.insert(p.begin(), {"[Content_Types].xml", testing::content_types});
  p.emplace_back("xl/worksheets/sheet1.xml",
                 std::string("<worksheet xmlns=\"") + test::ns_main + "\" xmlns:r=\"" + test::rel_ns +
                     "\"><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c><c r=\"B1\" t=\"inlineStr\">"
                     "<is><t>b</t></is></c></row><row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>2</v></c></row></sheetData>"
                     "<drawing r:id=\"rId3\"/><tableParts count=\"2\"><tablePart r:id=\"rId1\"/><tablePart "
                     "r:id=\"rId2\"/></tableParts></worksheet>");
  // rId1 is given twice and rId2 not at all, while the sheet asks for both. That is how one of the
  // two tables gets lost.
  p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels",
                 test::rels_xml({{"rId1", "table", "../tables/table1.xml"},
                                 {"rId1", "table", "../tables/table2.xml"},
                                 {"rId3", "drawing", "../drawings/drawing1.xml"}}));
  p.emplace_back("xl/tables/table1.xml", table("1", "Sales", "A1:A2", "a"));
  p.emplace_back("xl/tables/table2.xml", table("2", "Costs", "B1:B2", "b"));
  // The anchor has its two corners and its client data but no shape, picture or chart between
  // them, so there is no object to keep.
  p.emplace_back("xl/drawings/drawing1.xml",
                 "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\">"
                 "<xdr:twoCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:row>1</xdr:row></xdr:from><xdr:to>"
                 "<xdr:col>2</xdr:col><xdr:row>2</xdr:row></xdr:to><xdr:clientData/></xdr:twoCellAnchor></xdr:wsDr>");
  const std::string bytes = test::zip_parts(p);
  const FileReport r = check_bytes("dropped.xlsx", bytes, 1e-9, 20);
  // Stops the test here on a failed open, since the round trip is dereferenced below.
  ASSERT_FALSE(r.error) << *r.error;
  ASSERT_TRUE(r.roundTrip);
  const Category& parts = category(r.roundTrip->categories, "sheetParts");
  EXPECT_EQ(parts.examples, (std::vector<std::string>{"S: tables 2 → 1", "S: drawing objects 1 → 0"}));
  // The lost table is missing from the model before the save as well as after it, so this category
  // has nothing to report.
  EXPECT_EQ(category(r.roundTrip->categories, "tables").diffs, 0u);
  // A package compared with itself differs in nothing.
  EXPECT_EQ(diff_dropped(bytes, bytes, 20).diffs, 0u);
}

// A sheet of two drawing elements is saved with one drawing holding the objects of both: what
// the sheet shows is the same, and the round trip finds no difference.
TEST(CheckRoundTrip, TwoDrawingElementsAreOneDrawingSaved) {
  // One rectangle in one anchor. Both drawings use shape id 2, so the objects differ only by their
  // name and row.
  const auto drawing = [](const std::string& name, int row) {
    return "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><xdr:oneCellAnchor><xdr:from><xdr:col>1"
           "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" + std::to_string(row) + "</xdr:row><xdr:rowOff>0</xdr:rowOff>"
           "</xdr:from><xdr:ext cx=\"952500\" cy=\"952500\"/><xdr:sp><xdr:nvSpPr><xdr:cNvPr id=\"2\" name=\"" + name +
           "\"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:sp>"
           "<xdr:clientData/></xdr:oneCellAnchor></xdr:wsDr>";
  };
  test::Parts p = test::book("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                             {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  p.insert(p.begin(), {"[Content_Types].xml", testing::content_types});
  p.emplace_back("xl/worksheets/sheet1.xml", std::string("<worksheet xmlns=\"") + test::ns_main + "\" xmlns:r=\"" +
                                                 test::rel_ns + "\"><sheetData/><drawing r:id=\"rId1\"/><drawing r:id=\"rId2\"/>"
                                                 "</worksheet>");
  p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels", test::rels_xml({{"rId1", "drawing", "../drawings/drawing1.xml"},
                                                                        {"rId2", "drawing", "../drawings/drawing2.xml"}}));
  p.emplace_back("xl/drawings/drawing1.xml", drawing("First", 1));
  p.emplace_back("xl/drawings/drawing2.xml", drawing("Second", 5));
  const FileReport r = check_bytes("two drawings.xlsx", test::zip_parts(p), 1e-9, 20);
  ASSERT_FALSE(r.error) << *r.error;
  ASSERT_TRUE(r.roundTrip);
  EXPECT_EQ(category(r.roundTrip->categories, "sheetParts").diffs, 0u);
}

// The model is filled by hand with what a calculation would leave, then compared with a package
// that stores less. A1 heads an array block over A1:B1, and B1 has a value but no cell of its own.
TEST(CheckRoundTrip, CachedValuesOfThePackage) {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  Formula legacy("TRANSPOSE(D1:D2)");
  legacy.array = RangeRef::parse("A1:B1");
  Cell corner = Cell::with_formula(legacy);
  corner.value = Value::number(1);
  s->cells.set(0, 0, corner);
  s->spill_ranges[CellRef{0, 0}] = *RangeRef::parse("A1:B1");
  // Keyed by the cell that shows the value, here B1, while the range above is keyed by the corner
  // A1.
  s->spilled_values[CellRef{0, 1}] = Value::number(2);
  s->set_value(1, 0, Value::error(CellError::Spill));
  // A1 agrees. B1 is left out although the model shows 2, and C2 holds a 7 the model lacks. A2
  // stores #VALUE! for the model's Spill error, which counts as equal, so two differences remain.
  const std::string corner_only = testing::workbook_package(
      "<row r=\"1\"><c r=\"A1\"><f t=\"array\" ref=\"A1:B1\">TRANSPOSE(D1:D2)</f><v>1</v></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"e\"><v>#VALUE!</v></c><c r=\"C2\"><v>7</v></c></row>");
  const Category c = diff_cached(wb, corner_only, 20);
  EXPECT_EQ(c.name, "cachedValues");
  EXPECT_EQ(c.examples, (std::vector<std::string>{"Sheet1!B1: 2 → (blank)", "Sheet1!C2: (blank) → 7"}));
  // Bytes that cannot be read as a package count as one difference, so a failed read does not look
  // like a match.
  EXPECT_EQ(diff_cached(wb, "not a zip", 20).diffs, 1u);
  // Worksheet parts are found by sheet name here, so a renamed sheet gives a single text for the
  // whole sheet and none for its cells.
  Workbook renamed = wb;
  renamed.sheet_mut(0)->name = "Other";
  EXPECT_EQ(diff_cached(renamed, corner_only, 20).examples, std::vector<std::string>{"Other: no worksheet part"});
  // The writer gives every cell of the block its value.
  const RoundTrip rt = round_trip(wb, 20);
  EXPECT_FALSE(rt.error);
  EXPECT_TRUE(rt.differing().empty()) << rt.differing().front();
}

}  // namespace
}  // namespace quorvane::check
