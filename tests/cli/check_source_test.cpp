// The round trip's comparisons of the package read with the package written: PivotTable parts,
// the function names (with their file prefixes) of stored formula texts, and the saved values of
// formulas nothing here computes. A writer fault is simulated by a changed copy of the package
// or by a model that no longer holds what was read.
#include <gtest/gtest.h>

#include "calc/calc_state.h"
#include "check_fixture.h"
#include "cli/check.h"
#include "engine/file/file_io.h"

namespace quorvane::check {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using test::Parts;

const Category& category(const std::vector<Category>& cats, const std::string& name) {
  for (const Category& c : cats)
    if (c.name == name) return c;
  static const Category none{"?", 999, {}};
  return none;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

Workbook opened(const std::string& bytes) {
  auto r = io::open_bytes("book.xlsx", bytes);
  EXPECT_TRUE(r) << (r ? "" : r.error().text());
  return r ? std::move(r->wb) : Workbook();
}

// --- PivotTables ---------------------------------------------------------------------------------

// A layout another reader follows: items in the file's order, row items, drop zones, the
// version marks, a cache id and a custom number format id that a save renumbers.
const std::string definition =
    std::string("<pivotTableDefinition xmlns=\"") + test::ns_main +
    "\" name=\"Report\" cacheId=\"7\" dataCaption=\"Values\" updatedVersion=\"4\" createdVersion=\"4\" "
    "gridDropZones=\"1\" outline=\"1\" outlineData=\"1\"><location ref=\"A1:B4\" firstHeaderRow=\"1\" "
    "firstDataRow=\"1\" firstDataCol=\"1\"/><pivotFields count=\"2\"><pivotField axis=\"axisRow\" showAll=\"0\">"
    "<items count=\"3\"><item x=\"1\"/><item x=\"0\"/><item t=\"default\"/></items></pivotField><pivotField "
    "dataField=\"1\" showAll=\"0\"/></pivotFields><rowFields count=\"1\"><field x=\"0\"/></rowFields><rowItems "
    "count=\"3\"><i><x/></i><i><x v=\"1\"/></i><i t=\"grand\"><x/></i></rowItems><colItems count=\"1\"><i/></colItems>"
    "<dataFields count=\"1\"><dataField name=\"Sum of Sales\" fld=\"1\" baseField=\"0\" baseItem=\"0\" "
    "numFmtId=\"170\"/></dataFields></pivotTableDefinition>";

const std::string cache = std::string("<pivotCacheDefinition xmlns=\"") + test::ns_main + "\" xmlns:r=\"" +
                          test::rel_ns +
                          "\" r:id=\"rId9\" refreshedVersion=\"4\" recordCount=\"2\"><cacheSource type=\"worksheet\">"
                          "<worksheetSource ref=\"A1:B3\" sheet=\"Data\"/></cacheSource><cacheFields count=\"2\">"
                          "<cacheField name=\"Region\" numFmtId=\"0\"><sharedItems count=\"2\"><s v=\"East\"/><s "
                          "v=\"West\"/></sharedItems></cacheField><cacheField name=\"Sales\" numFmtId=\"170\">"
                          "<sharedItems containsSemiMixedTypes=\"0\" containsString=\"0\" containsNumber=\"1\" "
                          "containsInteger=\"1\" minValue=\"1\" maxValue=\"2\"/></cacheField></cacheFields>"
                          "</pivotCacheDefinition>";

std::string pivot_package(const std::string& table, const std::string& cache_definition, bool with_table = true,
                          const std::string& num_fmts = "<numFmt numFmtId=\"170\" formatCode=\"0.0\"/>",
                          const std::string& dxfs = "") {
  Parts p = test::book(
      "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Data\" sheetId=\"2\" r:id=\"rId2\"/></sheets>"
      "<pivotCaches><pivotCache cacheId=\"7\" r:id=\"rId4\"/></pivotCaches>",
      {{"rId1", "worksheet", "worksheets/sheet1.xml"},
       {"rId2", "worksheet", "worksheets/sheet2.xml"},
       {"rId3", "styles", "styles.xml"},
       {"rId4", "pivotCacheDefinition", "pivotCache/pivotCacheDefinition1.xml"}});
  p.insert(p.begin(), {"[Content_Types].xml", testing::content_types});
  p.emplace_back("xl/worksheets/sheet1.xml", test::sheet_xml(""));
  if (with_table)
    p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels",
                   test::rels_xml({{"rId1", "pivotTable", "../pivotTables/pivotTable1.xml"}}));
  p.emplace_back("xl/worksheets/sheet2.xml",
                 test::sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Region</t></is></c><c r=\"B1\" "
                                 "t=\"inlineStr\"><is><t>Sales</t></is></c></row><row r=\"2\"><c r=\"A2\" t=\"inlineStr\">"
                                 "<is><t>East</t></is></c><c r=\"B2\"><v>1</v></c></row><row r=\"3\"><c r=\"A3\" "
                                 "t=\"inlineStr\"><is><t>West</t></is></c><c r=\"B3\"><v>2</v></c></row>"));
  p.emplace_back("xl/styles.xml",
                 std::string("<styleSheet xmlns=\"") + test::ns_main + "\"><numFmts>" + num_fmts + "</numFmts>" + dxfs +
                     "</styleSheet>");
  p.emplace_back("xl/pivotTables/pivotTable1.xml", table);
  p.emplace_back("xl/pivotTables/_rels/pivotTable1.xml.rels",
                 test::rels_xml({{"rId1", "pivotCacheDefinition", "../pivotCache/pivotCacheDefinition1.xml"}}));
  p.emplace_back("xl/pivotCache/pivotCacheDefinition1.xml", cache_definition);
  p.emplace_back("xl/pivotCache/_rels/pivotCacheDefinition1.xml.rels",
                 test::rels_xml({{"rId9", "pivotCacheRecords", "pivotCacheRecords1.xml"}}));
  p.emplace_back("xl/pivotCache/pivotCacheRecords1.xml",
                 std::string("<pivotCacheRecords xmlns=\"") + test::ns_main +
                     "\" count=\"2\"><r><x v=\"0\"/><n v=\"1\"/></r><r><x v=\"1\"/><n v=\"2\"/></r></pivotCacheRecords>");
  return test::zip_parts(p);
}

// The renumbered cache id, records relationship and number format id are no differences; a
// table the save rewrites from the model is one.
TEST(CheckSource, PivotTableKeptAsReadOrRewritten) {
  const std::string source = pivot_package(definition, cache);
  const Workbook wb = opened(source);
  ASSERT_EQ(wb.sheet(0).pivots.size(), 1u);
  const RoundTrip kept = round_trip(wb, 20, source);
  EXPECT_FALSE(kept.error);
  EXPECT_EQ(category(kept.categories, "pivotParts").diffs, 0u) << category(kept.categories, "pivotParts").examples[0];
  EXPECT_TRUE(kept.differing().empty()) << kept.differing().front();

  // A save that no longer knows how the table was read rewrites it: the model has no items order,
  // drop zones or row items.
  Workbook forgotten = wb;
  forgotten.sheet_mut(0)->pivots[0].kept = {};
  const RoundTrip rewritten = round_trip(forgotten, 20, source);
  const Category& c = category(rewritten.categories, "pivotParts");
  ASSERT_EQ(c.diffs, 1u);
  EXPECT_EQ(c.examples[0].rfind("S: PivotTable Report, definition: <pivotTableDefinition ", 0), 0u) << c.examples[0];
  // The model's own count of tables does not see it.
  EXPECT_EQ(category(rewritten.categories, "pivots").diffs, 0u);
}

TEST(CheckSource, PivotPartChanges) {
  const std::string source = pivot_package(definition, cache);
  const Workbook wb = opened(source);
  struct Case {
    std::string written;
    std::string example;  // "" when equal
  } cases[] = {
      {pivot_package(definition, cache), ""},
      {pivot_package(replaced(replaced(definition, "cacheId=\"7\"", "cacheId=\"1\""), "numFmtId=\"170\"",
                              "numFmtId=\"164\""),
                     replaced(cache, "numFmtId=\"170\"", "numFmtId=\"164\"")),
       "S: PivotTable Report, definition: <dataField numFmtId=\"0.0\"> → <dataField numFmtId=\"164\">"},
      {pivot_package(replaced(definition, "updatedVersion=\"4\"", "updatedVersion=\"6\""), cache),
       "S: PivotTable Report, definition: <pivotTableDefinition updatedVersion=\"4\"> → <pivotTableDefinition "
       "updatedVersion=\"6\">"},
      {pivot_package(replaced(definition, "gridDropZones=\"1\" ", ""), cache),
       "S: PivotTable Report, definition: <pivotTableDefinition gridDropZones=\"1\"> → <pivotTableDefinition>"},
      {pivot_package(replaced(definition, "<item x=\"1\"/><item x=\"0\"/>", "<item x=\"0\"/><item x=\"1\"/>"), cache),
       "S: PivotTable Report, definition: <item x=\"1\"> → <item x=\"0\">"},
      {pivot_package(replaced(definition, "<rowItems count=\"3\"><i><x/></i><i><x v=\"1\"/></i><i t=\"grand\"><x/></i>"
                                          "</rowItems><colItems count=\"1\"><i/></colItems>",
                              ""),
                     cache),
       "S: PivotTable Report, definition: <rowItems count=\"3\"> → <dataFields count=\"1\">"},
      {pivot_package(definition, replaced(cache, "<s v=\"East\"/><s v=\"West\"/>", "<s v=\"West\"/><s v=\"East\"/>")),
       "S: PivotTable Report, cache definition: <s v=\"East\"> → <s v=\"West\">"},
      {pivot_package(definition, cache, false), "S: lost PivotTable Report"},
      {pivot_package(replaced(definition, "name=\"Report\"", "name=\"Other\""), cache),
       "S: lost PivotTable Report"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.example);
    const Category c = category(diff_source(wb, source, k.written, 20), "pivotParts");
    if (k.example.empty()) {
      EXPECT_EQ(c.diffs, 0u) << c.examples[0];
    } else {
      ASSERT_FALSE(c.examples.empty());
      EXPECT_EQ(c.examples[0], k.example);
    }
  }
}

// A number format is compared by its code: a built-in id against a custom id holding the same
// code, or a redefined built-in id against the id its code has elsewhere, is no difference.
TEST(CheckSource, PivotNumberFormatsComparedByCode) {
  const auto with_id = [](const std::string& id) {
    return std::pair{replaced(definition, "numFmtId=\"170\"", "numFmtId=\"" + id + "\""),
                     replaced(cache, "numFmtId=\"170\"", "numFmtId=\"" + id + "\"")};
  };
  const auto package = [&](const std::string& id, const std::string& num_fmts) {
    const auto [table, cache_definition] = with_id(id);
    return pivot_package(table, cache_definition, true, num_fmts);
  };
  struct Case {
    std::string read;
    std::string written;
    std::string example;  // "" when equal
  } cases[] = {
      {package("170", "<numFmt numFmtId=\"170\" formatCode=\"0%\"/>"), package("9", ""), ""},
      {package("170", "<numFmt numFmtId=\"170\" formatCode=\"General\"/>"), package("0", ""), ""},
      {package("14", "<numFmt numFmtId=\"14\" formatCode=\"0.00%\"/>"), package("10", ""), ""},
      {package("14", "<numFmt numFmtId=\"14\" formatCode=\"0.00%\"/>"), package("14", ""),
       "S: PivotTable Report, definition: <dataField numFmtId=\"0.00%\"> → <dataField numFmtId=\"m/d/yyyy\">"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.example);
    const Category c = category(diff_source(opened(k.read), k.read, k.written, 20), "pivotParts");
    if (k.example.empty()) {
      EXPECT_EQ(c.diffs, 0u) << c.examples[0];
    } else {
      ASSERT_FALSE(c.examples.empty());
      EXPECT_EQ(c.examples[0], k.example);
    }
  }
}

// A pivot format names a differential format by its place in the styles part's list, which a save
// that writes the formats it keeps in a list of its own renumbers: it is compared by the
// formatting it holds.
TEST(CheckSource, PivotFormatsComparedByTheirFormatting) {
  const auto package = [](const std::string& id, const std::string& dxfs) {
    return pivot_package(replaced(definition, "</dataFields>",
                                  "</dataFields><formats count=\"1\"><format dxfId=\"" + id +
                                      "\"><pivotArea type=\"all\" dataOnly=\"0\"/></format></formats>"),
                         cache, true, "<numFmt numFmtId=\"170\" formatCode=\"0.0\"/>", "<dxfs>" + dxfs + "</dxfs>");
  };
  const std::string bold = "<dxf><font><b/></font></dxf>";
  const std::string red = "<dxf><fill><patternFill><bgColor rgb=\"FFFF0000\"/></patternFill></fill></dxf>";
  const std::string read = package("1", red + bold);
  const Workbook wb = opened(read);
  const Category same = category(diff_source(wb, read, package("0", bold), 20), "pivotParts");
  EXPECT_EQ(same.diffs, 0u) << same.examples[0];
  const Category other = category(diff_source(wb, read, package("0", red), 20), "pivotParts");
  ASSERT_EQ(other.diffs, 1u);
  EXPECT_EQ(other.examples[0].rfind("S: PivotTable Report, definition: <format dxfId=", 0), 0u) << other.examples[0];
}

// --- function names and prefixes -----------------------------------------------------------------

std::string formula_package(const std::string& cells) {
  return testing::workbook_package("<row r=\"1\">" + cells + "</row>");
}

std::string formula_cell(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\"><f>" + text + "</f><v>0</v></c>";
}

TEST(CheckSource, FunctionPrefixesAsReadAndAsWritten) {
  struct Case {
    std::string read;
    std::string written;
    std::string example;  // "" when equal
  } cases[] = {
      {"WORKDAY.INTL(B1,1)", "_xlfn.WORKDAY.INTL(B1,1)", "Sheet1!A1: WORKDAY.INTL → _xlfn.WORKDAY.INTL"},
      {"_xlfn.XLOOKUP(1,B1:B2,C1:C2)", "XLOOKUP(1,B1:B2,C1:C2)", "Sheet1!A1: _xlfn.XLOOKUP → XLOOKUP"},
      {"SUM(_xlfn.ANCHORARRAY(OFFSET(B1,1,1)))", "SUM(ANCHORARRAY(OFFSET(B1,1,1)))",
       "Sheet1!A1: SUM _xlfn.ANCHORARRAY OFFSET → SUM ANCHORARRAY OFFSET"},
      {"_xlfn.LET(_xlpm.x,1,_xlpm.x+1)", "_xlfn.LET(x,1,x+1)", "Sheet1!A1: _xlfn.LET _xlpm.x _xlpm.x → _xlfn.LET"},
      {"_xlfn._xlws.SORT(B1:B3)", "_xlfn.SORT(B1:B3)", "Sheet1!A1: _xlfn._xlws.SORT → _xlfn.SORT"},
      // The prefix a function needs in files, added on save, is what readers look for; one a
      // function has no need of is not.
      {"MINIFS(B1:B2,C1:C2,1)", "_xlfn.MINIFS(B1:B2,C1:C2,1)", ""},
      {"sort(B1:B3)", "_xlfn._xlws.SORT(B1:B3)", ""},
      {"SUM(B1)", "_xlfn.SUM(B1)", "Sheet1!A1: SUM → _xlfn.SUM"},
      // Letter case, spacing, references and quoted texts are not this comparison's concern.
      {"sum(b1, b2)", "SUM(B1,B2)", ""},
      {"CONCATENATE(\"_xlfn.X(\",'_xlfn.S (2)'!A1,T[[#This Row],[a(b]])", "CONCATENATE(\"X(\",'S (2)'!A1,T[a(b])", ""},
      {"\"a\"\"b(\"&LEN(B1)", "\"a\"\"b(\"&LEN(B1)", ""},
  };
  const Workbook none;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.read + " → " + k.written);
    const Category c = category(diff_source(none, formula_package(formula_cell("A1", k.read)),
                                            formula_package(formula_cell("A1", k.written)), 20),
                                "functionPrefixes");
    EXPECT_EQ(c.diffs, k.example.empty() ? 0u : 1u);
    if (!k.example.empty() && !c.examples.empty()) {
      EXPECT_EQ(c.examples[0], k.example);
    }
  }
}

// A shared group's followers are compared by their first cell's text, on either side.
TEST(CheckSource, SharedFormulasAndTheWritersOwnPrefixes) {
  const std::string group =
      "<c r=\"A1\"><f t=\"shared\" ref=\"A1:C1\" si=\"0\">_xlfn.CONCAT(D1)</f><v>0</v></c>"
      "<c r=\"B1\"><f t=\"shared\" si=\"0\"/><v>0</v></c><c r=\"C1\"><f t=\"shared\" si=\"0\"/><v>0</v></c>";
  const std::string each = formula_cell("A1", "_xlfn.CONCAT(D1)") + formula_cell("B1", "CONCAT(E1)") +
                           formula_cell("C1", "_xlfn.CONCAT(F1)");
  const Workbook none;
  const Category c = category(diff_source(none, formula_package(group), formula_package(each), 20), "functionPrefixes");
  EXPECT_EQ(c.examples, std::vector<std::string>{"Sheet1!B1: _xlfn.CONCAT → CONCAT"});

  // What this writer saves keeps every prefix as the files hold it, bare WORKDAY.INTL included.
  const std::string source = formula_package(
      formula_cell("A1", "WORKDAY.INTL(D1,1)") + formula_cell("B1", "NETWORKDAYS.INTL(D1,E1)") +
      formula_cell("C1", "_xlfn.XLOOKUP(1,D1:D2,E1:E2)") + formula_cell("D1", "_xlfn.CONCAT(E1,F1)") +
      formula_cell("E1", "_xlfn._xlws.FILTER(F1:F2,G1:G2)") + formula_cell("F1", "_xlfn.STDEV.S(G1:G3)"));
  const RoundTrip rt = round_trip(opened(source), 20, source);
  EXPECT_EQ(category(rt.categories, "functionPrefixes").diffs, 0u)
      << category(rt.categories, "functionPrefixes").examples[0];
}

// --- saved values ----------------------------------------------------------------------------------

// A1 calls a function nothing here defines and keeps its saved 0; A2 reads it. With `block`,
// B2:C2 is an array formula calling one, every value of its block saved.
std::string unknown_package(const std::string& a1_value = "<v>0</v>", const std::string& c2_value = "<v>8</v>",
                            bool block = true) {
  return testing::workbook_package(
      "<row r=\"1\"><c r=\"A1\"><f>MYMACRO(1)</f>" + a1_value + "</c></row><row r=\"2\"><c r=\"A2\"><f>A1+1</f><v>1</v></c>" +
      (block ? "<c r=\"B2\"><f t=\"array\" ref=\"B2:C2\">OTHERFN(1)</f><v>7</v></c><c r=\"C2\">" + c2_value + "</c>"
             : std::string()) +
      "</row>");
}

TEST(CheckSource, SavedValuesOfFunctionsNothingHereComputes) {
  const std::string source = unknown_package("<v>0</v>", "", false);
  Workbook copy = opened(source);
  calc::Calc calc;
  calc.recalc_all(copy);
  const RoundTrip kept = round_trip(copy, 20, source);
  EXPECT_EQ(category(kept.categories, "savedValues").diffs, 0u) << category(kept.categories, "savedValues").examples[0];
  EXPECT_TRUE(kept.differing().empty()) << kept.differing().front();

  // A calculation that showed #NAME? over the saved value: the engine and the package agree with
  // each other, so only the value the file saved tells the loss.
  Workbook lost = copy;
  Cell name_error = *lost.sheet(0).cells.get(0, 0);
  name_error.value = Value::error(CellError::Name);
  lost.sheet_mut(0)->cells.set(0, 0, name_error);
  const RoundTrip rt = round_trip(lost, 20, source);
  EXPECT_EQ(category(rt.categories, "savedValues").examples, std::vector<std::string>{"Sheet1!A1: 0 → #NAME?"});
  EXPECT_EQ(category(rt.categories, "values").diffs, 0u);
  EXPECT_EQ(category(rt.categories, "cachedValues").diffs, 0u);
}

// A package that drops a value of an array formula's block, or blanks the one cell; a cell saved
// with no value has nothing to keep.
TEST(CheckSource, SavedValuesOfABlock) {
  const std::string source = unknown_package();
  const Workbook wb = opened(source);
  struct Case {
    std::string written;
    std::vector<std::string> examples;
  } cases[] = {
      {unknown_package("<v>0</v>", ""), {"Sheet1!C2: 8 → (blank)"}},
      {unknown_package("<v>0</v>", "<v>0</v>"), {"Sheet1!C2: 8 → 0"}},
      {unknown_package("", "<v>8</v>"), {"Sheet1!A1: 0 → (blank)"}},
      {unknown_package("<v>0</v>", "<v>8</v>"), {}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(category(diff_source(wb, source, k.written, 20), "savedValues").examples, k.examples);
    EXPECT_EQ(category(diff_source(wb, k.written, k.written, 20), "savedValues").diffs, 0u);
  }
}

TEST(CheckSource, SourcesWithoutWorksheetPartsCompareNothing) {
  const std::string package = unknown_package();
  const Workbook wb = opened(package);
  for (const std::string& source : {std::string(), std::string("not a zip"), std::string("PK\x03\x04")}) {
    const auto cats = diff_source(wb, source, package, 20);
    ASSERT_EQ(cats.size(), 3u);
    for (const Category& c : cats) EXPECT_EQ(c.diffs, 0u) << c.name;
  }
  const RoundTrip rt = round_trip(wb, 20);
  ASSERT_EQ(rt.categories.size(), 20u);
  EXPECT_EQ(rt.categories.back().name, "package");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::check
