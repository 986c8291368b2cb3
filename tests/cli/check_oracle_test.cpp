// The formula oracle on small packages: matching, volatile chains, stale caches and ranking.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>

#include "check_fixture.h"
#include "program.h"
#include "cli/check.h"
#include "core/work_budget.h"

namespace quorvane::check {
namespace {

using testing::fcell;
using testing::workbook_package;

FileReport run(const std::string& bytes, double tolerance = 1e-9, u64 max_report = 20) {
  return check_bytes("book.xlsx", bytes, tolerance, max_report);
}

std::string row(const std::string& cells, int r = 1) { return "<row r=\"" + std::to_string(r) + "\">" + cells + "</row>"; }

TEST(CheckOracle, TwoFormulasPrimaryAndDownstream) {
  FileReport r = run(testing::two_formula_package());
  ASSERT_FALSE(r.error) << *r.error;
  const CalcReport& c = r.calc;
  EXPECT_EQ(c.formulaCells, 2u);
  EXPECT_EQ(c.checked, 2u);
  EXPECT_EQ(c.mismatched, 2u);
  ASSERT_EQ(c.mismatches.size(), 2u);
  EXPECT_EQ(c.mismatches[0].cell, "Sheet1!A1");
  EXPECT_TRUE(c.mismatches[0].primary);
  EXPECT_EQ(c.mismatches[0].formula, "=1+1");
  EXPECT_EQ(c.mismatches[0].kind, "numeric");
  EXPECT_EQ(c.mismatches[0].actual, Value::number(2));
  EXPECT_EQ(c.mismatches[1].cell, "Sheet1!B1");
  EXPECT_FALSE(c.mismatches[1].primary);
  EXPECT_EQ(c.functions.at("(no function)").primary, 1u);
  EXPECT_EQ(c.functions.at("(no function)").mismatched, 2u);
  EXPECT_EQ(c.signatures.at("number → number"), 2u);
  ASSERT_TRUE(r.roundTrip);
  EXPECT_FALSE(r.roundTrip->error);
  EXPECT_EQ(r.roundTrip->categories.size(), 20u);
}

// Date results cached as ISO text count as the workbook says: with dateCompatibility="0" a result
// of 0 is written 1899-12-30 and 1 is 1899-12-31, as the desktop application writes its strict files.
TEST(CheckOracle, CachedDatesCountAsTheirWorkbookSays) {
  const std::string cells = row("<c r=\"A1\" t=\"d\"><v>1899-12-31</v></c><c r=\"B1\" t=\"d\"><f>A1-1</f><v>1899-12-30</v></c>"
                                "<c r=\"C1\" t=\"d\"><f>A1+1</f><v>1900-01-01T00:00:00</v></c>");
  struct Case {
    const char* what;
    std::string workbook_pr;
    u64 mismatched;
  } cases[] = {
      {"dateCompatibility=\"0\"", "<workbookPr dateCompatibility=\"0\"/>", 0},
      {"as serial numbers", "", 1},  // 1899-12-30 is no day of theirs: A1 is 0, and B1's -1 is cached as text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FileReport r = run(workbook_package(cells, c.workbook_pr));
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(r.calc.checked, 2u);
    EXPECT_EQ(r.calc.mismatched, c.mismatched);
  }
}

TEST(CheckOracle, DownstreamOrderedAfterPrimaryAcrossSheets) {
  // B1 on the first sheet reads the mismatching A1 of the second sheet.
  test::Parts p = test::book(
      "<sheets><sheet name=\"One\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Two words\" sheetId=\"2\" r:id=\"rId2\"/></sheets>",
      {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "worksheet", "worksheets/sheet2.xml"}});
  p.emplace_back("xl/worksheets/sheet1.xml", test::sheet_xml(row(fcell("B1", "'Two words'!A1*2", "6"))));
  p.emplace_back("xl/worksheets/sheet2.xml", test::sheet_xml(row(fcell("A1", "1+1", "3"))));
  FileReport r = run(test::zip_parts(p));
  ASSERT_FALSE(r.error) << *r.error;
  ASSERT_EQ(r.calc.mismatches.size(), 2u);
  EXPECT_EQ(r.calc.mismatches[0].cell, "'Two words'!A1");
  EXPECT_EQ(r.calc.mismatches[1].cell, "One!B1");
  EXPECT_FALSE(r.calc.mismatches[1].primary);
}

TEST(CheckOracle, MaxReportZeroStillCounts) {
  FileReport r = run(testing::two_formula_package(), 1e-9, 0);
  EXPECT_TRUE(r.calc.mismatches.empty());
  EXPECT_EQ(r.calc.mismatched, 2u);
  EXPECT_EQ(r.calc.signatures.at("number → number"), 2u);
}

TEST(CheckOracle, ToleranceScalesWithMagnitude) {
  struct Case {
    const char* formula;
    const char* cached;
    double tolerance;
    bool match;
  } cases[] = {
      {"1000000.0005", "1000000", 1e-9, true},
      {"1000000.002", "1000000", 1e-9, false},
      {"1E-10", "2E-10", 1e-9, true},
      {"0.1+0.2", "0.3", 0, false},
      {"2", "2", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    FileReport r = run(workbook_package(row(fcell("A1", c.formula, c.cached))), c.tolerance);
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(r.calc.matched, c.match ? 1u : 0u);
    EXPECT_EQ(r.calc.mismatched, c.match ? 0u : 1u);
  }
}

TEST(CheckOracle, KindsAndSignatures) {
  struct Case {
    std::string cell;
    const char* kind;
    const char* signature;
  } cases[] = {
      {"<c r=\"A1\" t=\"str\"><f>LOWER(\"ABC\")&amp;\"\"</f><v>ABC</v></c>", "text", "text → text"},
      {"<c r=\"A1\" t=\"e\"><f>1/0</f><v>#N/A</v></c>", "error", "#N/A → #DIV/0!"},
      {"<c r=\"A1\"><f>1/0</f><v>5</v></c>", "error", "number → #DIV/0!"},
      {"<c r=\"A1\" t=\"b\"><f>1+0</f><v>1</v></c>", "type", "bool → number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell);
    FileReport r = run(workbook_package(row(c.cell)));
    ASSERT_FALSE(r.error) << *r.error;
    ASSERT_EQ(r.calc.mismatches.size(), 1u) << (r.calc.matched ? "matched" : "") << r.calc.noOracle;
    EXPECT_EQ(r.calc.mismatches[0].kind, c.kind);
    EXPECT_EQ(r.calc.signatures.begin()->first, c.signature);
  }
}

TEST(CheckOracle, KindOfAnEmptyResult) {
  EXPECT_EQ(mismatch_kind(Value(), Value::number(0)), "blank");
  EXPECT_EQ(kind_name(Value()) + " → " + kind_name(Value::number(0)), "blank → number");
  EXPECT_FALSE(values_match(Value(), Value(), 1));
  EXPECT_FALSE(values_match(Value::number(0), Value(), 1));
  EXPECT_EQ(kind_name(Value::array(Array::scalar(Value::number(1)))), "array");
}

TEST(CheckOracle, MissingCachedValueHasNoOracle) {
  FileReport r = run(workbook_package(row("<c r=\"A1\"><f>1+1</f></c>")));
  EXPECT_EQ(r.calc.formulaCells, 1u);
  EXPECT_EQ(r.calc.noOracle, 1u);
  EXPECT_EQ(r.calc.checked, 0u);
  EXPECT_EQ(exit_status(std::span<const FileReport>(&r, 1)), 0);
}

// Files hold 0 for the cells of an unresolved circle: not a value to compare. A cell that reads
// the circle and was saved with a number other than 0 is still checked.
TEST(CheckOracle, CircleCellsSavedAsZeroHaveNoOracle) {
  FileReport r = run(workbook_package(row(fcell("A1", "B1+1", "0") + fcell("B1", "A1+1", "0") +
                                          fcell("C1", "A1+5", "5") + fcell("D1", "1/0", "0"))));
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(r.calc.formulaCells, 4u);
  EXPECT_EQ(r.calc.noOracle, 2u);     // A1 and B1
  EXPECT_EQ(r.calc.mismatched, 2u);  // C1: #CIRC! against 5; D1: #DIV/0! against 0
}

TEST(CheckOracle, VolatileChains) {
  const std::string names =
      "<definedNames><definedName name=\"Stamp\">NOW()</definedName>"
      "<definedName name=\"Later\">stamp+1</definedName></definedNames>";
  const std::string cells = row(fcell("A1", "RAND()*0", "0") + fcell("B1", "A1+1", "5") + fcell("C1", "B1+1", "9") +
                                "<c r=\"D1\" t=\"str\"><f>CELL(\"FileName\")</f><v>x</v></c>" +
                                fcell("E1", "LATER", "1") + fcell("F1", "OFFSET(G1,0,0)", "7") +
                                "<c r=\"G1\" t=\"str\"><f>CELL(\"address\",H1)</f><v>$H$1</v></c>");
  FileReport r = run(workbook_package(cells, names));
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(r.calc.formulaCells, 7u);
  EXPECT_EQ(r.calc.volatile_, 5u);  // A1, B1, C1, D1, E1
  EXPECT_EQ(r.calc.checked, 2u);    // F1 and G1 are compared like any formula
  EXPECT_EQ(r.calc.matched, 1u);    // G1
  EXPECT_EQ(r.calc.mismatched, 1u);  // F1: OFFSET gives G1's text
}

// A macro's own function cannot be computed here: the cell calling it keeps its saved value and
// has no oracle, while the cells reading it compute from that value, and a branch that never
// calls it, a saved #NAME? and the engine's own functions are checked.
TEST(CheckOracle, UnknownFunctionsHaveNoOracle) {
  const std::string names =
      "<definedNames><definedName name=\"Twice\">LAMBDA(x,x*2)</definedName></definedNames>";
  const std::string cells =
      row(fcell("A1", "SROUND(5.4)", "5") + fcell("B1", "A1+1", "6") + fcell("C1", "IF(TRUE,1,SROUND(2))", "1") +
          "<c r=\"D1\" t=\"e\"><f>MYFN(1)</f><v>#NAME?</v></c>" + fcell("E1", "TWICE(2)", "4") +
          fcell("F1", "LET(f,LAMBDA(x,x+1),f(1))", "2") + "<c r=\"G1\" t=\"b\"><f>ISERROR(A1)</f><v>0</v></c>" +
          fcell("H1", "INDIRECT(\"C1\")+ROW()", "2"));
  FileReport r = run(workbook_package(cells, names));
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(r.calc.formulaCells, 8u);
  EXPECT_EQ(r.calc.noOracle, 1u);     // A1
  EXPECT_EQ(r.calc.checked, 7u);
  EXPECT_EQ(r.calc.matched, 7u);      // B1 from A1's saved 5, C1, D1, E1, F1, G1, H1
  EXPECT_EQ(r.calc.mismatched, 0u);
}

// A link into another workbook is not followed: what its #REF! reaches has no oracle, while a
// saved #REF!, a sheet of this workbook named like a link and an unaffected branch are checked.
TEST(CheckOracle, ReferencesIntoOtherWorkbooksHaveNoOracle) {
  const std::string cells =
      row(fcell("A1", "'[1]Rates'!B8", "2541.87") + fcell("B1", "A1*2", "5083.74") +
          "<c r=\"C1\" t=\"e\"><f>[2]Old!A1</f><v>#REF!</v></c>" + fcell("D1", "IF(TRUE,1,[1]Rates!A1)", "1") +
          fcell("E1", "SUM('[1]Rates:[1]Other'!A1)", "3") + fcell("F1", "'[x]Rates'!A1", "7"));
  FileReport r = run(workbook_package(cells));
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(r.calc.formulaCells, 6u);
  EXPECT_EQ(r.calc.noOracle, 3u);    // A1, B1, E1
  EXPECT_EQ(r.calc.checked, 3u);
  EXPECT_EQ(r.calc.matched, 2u);     // C1, D1
  EXPECT_EQ(r.calc.mismatched, 1u);  // F1: "[x]" names no workbook
}

// The package of `workbook_package` with a docProps/app.xml naming the application that saved it.
std::string saved_by(const std::string& application, const std::string& sheet_data) {
  test::Parts p = test::book("<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                             {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  p.insert(p.begin(), {"[Content_Types].xml", testing::content_types});
  p.emplace_back("xl/worksheets/sheet1.xml", test::sheet_xml(sheet_data));
  p.emplace_back("docProps/app.xml", "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                     "extended-properties\"><Application>" + application +
                                         "</Application><AppVersion>14.0300</AppVersion></Properties>");
  return test::zip_parts(p);
}

// Values the producer computed by other rules have no oracle, with everything downstream: the
// Macintosh edition's character codes, East Asian text functions and short polynomial Bessel
// functions (its BESSELJ(0,0) is 1.00000000283141), and another program's own
// spelling of a number as a union of constants ("(-4,3)" for -4.3 in a decimal-comma locale).
TEST(CheckOracle, ValuesComputedByOtherRulesHaveNoOracle) {
  const std::string mac_cells =
      row(fcell("A1", "CODE(\"x\")", "120") + fcell("B1", "CHAR(240)", "0") + fcell("C1", "B1&\"!\"", "0") +
          "<c r=\"D1\" t=\"e\"><f>PHONETIC(\"a\")</f><v>#N/A</v></c>" +
          "<c r=\"E1\" t=\"e\"><f>JIS(\"\")</f><v>#NAME?</v></c>" + fcell("F1", "LEN(\"abc\")", "3") +
          fcell("G1", "BESSELJ(0,0)", "1.00000000283141"));
  struct Case {
    const char* application;
    u64 no_oracle, checked, mismatched;
  } cases[] = {
      {"Microsoft Macintosh Excel", 6, 1, 0},
      {"Microsoft Excel", 0, 7, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.application);
    FileReport r = run(saved_by(c.application, mac_cells));
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(r.calc.noOracle, c.no_oracle);
    EXPECT_EQ(r.calc.checked, c.checked);
    EXPECT_EQ(r.calc.mismatched, c.mismatched);
  }

  const std::string union_cells = row(fcell("A1", "1", "1") + fcell("B1", "A1-(-4,3)", "5.3") +
                                      fcell("C1", "B1*2", "10.6") + fcell("D1", "SUM((A1,A1))", "2") +
                                      fcell("E1", "A1-(-4.3)", "5.3"));
  struct Producer {
    const char* file_version;
    u64 no_oracle, mismatched;
  } producers[] = {
      {"<fileVersion appName=\"Calc\"/>", 2, 0},  // B1 and C1
      {"<fileVersion appName=\"xl\" lastEdited=\"7\"/>", 0, 2},
      {"", 0, 2},
  };
  for (const Producer& p : producers) {
    SCOPED_TRACE(p.file_version);
    FileReport r = run(workbook_package(union_cells, p.file_version));
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(r.calc.noOracle, p.no_oracle);
    EXPECT_EQ(r.calc.mismatched, p.mismatched);
  }
}

// Cube functions read a data connection, and a Macintosh build computes CHAR and CODE in its own
// character set: their saved values, and those of the cells that read them, have no oracle here.
TEST(CheckOracle, CubeAndMacintoshCharactersHaveNoOracle) {
  const std::string cells =
      row("<c r=\"A1\" t=\"str\"><f>CUBEMEMBER(\"Sales\",\"[Time].[2024]\")</f><v>2024</v></c>" +
          fcell("B1", "CUBEVALUE(\"Sales\",A1)", "1234") + fcell("C1", "B1*2", "2468") +
          "<c r=\"D1\" t=\"str\"><f>CHAR(128)</f><v>\xC3\x84</v></c>" + fcell("E1", "CODE(\"\xC3\x84\")", "128") +
          "<c r=\"F1\" t=\"str\"><f>D1&amp;\"x\"</f><v>\xC3\x84x</v></c>" + fcell("G1", "1+1", "2"));
  // The same cells in a workbook saved elsewhere: CHAR and CODE are checked (and differ).
  FileReport plain = run(workbook_package(cells));
  ASSERT_FALSE(plain.error) << *plain.error;
  EXPECT_EQ(plain.calc.noOracle, 3u);  // A1, B1, C1
  EXPECT_EQ(plain.calc.checked, 4u);
  EXPECT_EQ(plain.calc.mismatched, 3u);  // D1, E1, F1

  test::Parts p = test::book("<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                       {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  p.insert(p.begin(), {"[Content_Types].xml", testing::content_types});
  p.emplace_back("xl/worksheets/sheet1.xml", test::sheet_xml(cells));
  p.emplace_back("docProps/app.xml",
                 "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
                 "<Application>Rediz for Macintosh</Application></Properties>");
  FileReport mac = run(test::zip_parts(p));
  ASSERT_FALSE(mac.error) << *mac.error;
  EXPECT_EQ(mac.calc.noOracle, 6u);  // A1 to F1
  EXPECT_EQ(mac.calc.checked, 1u);   // G1
  EXPECT_EQ(mac.calc.matched, 1u);
}

TEST(CheckOracle, FullCalcOnLoadMakesTheCacheStale) {
  FileReport r = run(workbook_package(row(fcell("A1", "1+1", "3") + fcell("B1", "NOW()", "3")),
                                      "<calcPr fullCalcOnLoad=\"1\"/>"));
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_TRUE(r.calc.staleCache);
  EXPECT_EQ(r.calc.checked, 0u);
  EXPECT_EQ(r.calc.noOracle, 1u);
  EXPECT_EQ(r.calc.volatile_, 1u);
}

TEST(CheckOracle, FunctionListsAndRanking) {
  const std::string cells = row(fcell("A1", "ABS(-1)+SUM(1)", "5") + fcell("B1", "A1+1", "9") +
                                fcell("C1", "SUM(2)", "2"));
  FileReport r = run(workbook_package(cells));
  ASSERT_FALSE(r.error) << *r.error;
  ASSERT_EQ(r.calc.mismatches.size(), 2u);
  EXPECT_EQ(r.calc.mismatches[0].functions, (std::vector<std::string>{"ABS", "SUM"}));
  EXPECT_EQ(r.calc.mismatches[1].functions, (std::vector<std::string>{"(no function)"}));
  const auto& fns = r.calc.functions;
  EXPECT_EQ(fns.at("SUM").checked, 2u);
  EXPECT_EQ(fns.at("SUM").mismatched, 1u);
  EXPECT_EQ(fns.at("SUM").primary, 1u);
  // Equal counts rank by name; a function without mismatches is not ranked.
  const auto top = ranked(fns);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].first, "ABS");
  EXPECT_EQ(top[1].first, "SUM");
  EXPECT_EQ(top[2].first, "(no function)");
}

// Errors newer than the cell format are saved as the stand-in #VALUE! with a value-metadata
// index; the file's rich values name the real error, which is what the cell is compared with.
TEST(CheckOracle, StandInErrorsCompareWithTheirRichValues) {
  const std::string rd = "http://schemas.microsoft.com/office/spreadsheetml/2017/richdata";
  const auto err = [](const std::string& ref, const std::string& formula, const std::string& vm) {
    return "<c r=\"" + ref + "\" t=\"e\"" + (vm.empty() ? "" : " vm=\"" + vm + "\"") + "><f>" + formula +
           "</f><v>#VALUE!</v></c>";
  };
  const std::string cells =
      row(err("A1", "FILTER({1,2},{FALSE,FALSE})", "1") + err("B1", "1/0", "2") + err("C1", "1/0", "3") +
          err("D1", "FILTER({1,2},{FALSE,FALSE})", "") + err("E1", "FILTER({1,2},{FALSE,FALSE})", "4") +
          err("F1", "1/0", "1"));
  test::Parts p = test::book("<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                             {{"rId1", "worksheet", "worksheets/sheet1.xml"},
                              {"rId2", "sheetMetadata", "metadata.xml"},
                              {"rId3", "rdRichValue", "richData/rdrichvalue.xml"},
                              {"rId4", "rdRichValueStructure", "richData/rdrichvaluestructure.xml"}});
  p.insert(p.begin(), {"[Content_Types].xml", testing::content_types});
  p.emplace_back("xl/worksheets/sheet1.xml", test::sheet_xml(cells));
  // Records 1 to 3 lead to rich values 0 to 2 (#CALC!, #SPILL! with its key second, #FIELD!);
  // record 4 leads to nothing.
  std::string future, value;
  for (int i = 0; i < 3; ++i) {
    future += "<bk><extLst><ext uri=\"{3e2802c4-a4d2-4d8b-9148-e3be6c30e623}\"><xlrd:rvb i=\"" +
              std::to_string(i) + "\"/></ext></extLst></bk>";
    value += "<bk><rc t=\"1\" v=\"" + std::to_string(i) + "\"/></bk>";
  }
  value += "<bk><rc t=\"1\" v=\"7\"/></bk>";
  p.emplace_back("xl/metadata.xml", std::string("<metadata xmlns=\"") + test::ns_main + "\" xmlns:xlrd=\"" + rd +
                                        "\"><metadataTypes count=\"1\"><metadataType name=\"XLRICHVALUE\"/>"
                                        "</metadataTypes><futureMetadata name=\"XLRICHVALUE\" count=\"3\">" +
                                        future + "</futureMetadata><valueMetadata count=\"4\">" + value +
                                        "</valueMetadata></metadata>");
  p.emplace_back("xl/richData/rdrichvaluestructure.xml",
                 "<rvStructures xmlns=\"" + rd +
                     "\" count=\"3\"><s t=\"_error\"><k n=\"errorType\" t=\"i\"/><k n=\"subType\" t=\"i\"/></s>"
                     "<s t=\"_error\"><k n=\"colOffset\" t=\"i\"/><k n=\"errorType\" t=\"i\"/>"
                     "<k n=\"rwOffset\" t=\"i\"/></s><s t=\"_error\"><k n=\"errorType\" t=\"i\"/>"
                     "<k n=\"field\" t=\"s\"/></s></rvStructures>");
  p.emplace_back("xl/richData/rdrichvalue.xml",
                 "<rvData xmlns=\"" + rd +
                     "\" count=\"3\"><rv s=\"0\"><v>13</v><v>1</v></rv><rv s=\"1\"><v>0</v><v>8</v><v>1</v></rv>"
                     "<rv s=\"2\"><v>12</v><v>x</v></rv></rvData>");
  FileReport r = run(test::zip_parts(p));
  ASSERT_FALSE(r.error) << *r.error;
  // A1 is #CALC! as its rich value says; B1's #SPILL! and F1's #CALC! are not what 1/0 gives;
  // C1's #FIELD! is an error the engine does not have; D1 and E1 keep the #VALUE! written.
  EXPECT_EQ(r.calc.noOracle, 1u);
  EXPECT_EQ(r.calc.checked, 5u);
  EXPECT_EQ(r.calc.matched, 1u);
  ASSERT_EQ(r.calc.mismatches.size(), 4u);
  EXPECT_EQ(r.calc.mismatches[0].cell, "Sheet1!B1");
  EXPECT_EQ(r.calc.mismatches[0].expected, Value::error(CellError::Spill));
  EXPECT_EQ(r.calc.mismatches[1].cell, "Sheet1!D1");
  EXPECT_EQ(r.calc.mismatches[1].expected, Value::error(CellError::Value));
  EXPECT_EQ(r.calc.mismatches[2].cell, "Sheet1!E1");
  EXPECT_EQ(r.calc.mismatches[3].expected, Value::error(CellError::Calc));
  EXPECT_EQ(r.calc.signatures.at("#SPILL! → #DIV/0!"), 1u);
  EXPECT_EQ(r.calc.signatures.at("#CALC! → #DIV/0!"), 1u);
  EXPECT_EQ(r.calc.signatures.at("#VALUE! → #CALC!"), 2u);
}

// Opened, a cell holding the stand-in reads as the error its rich value names, so formulas that
// read it see #CALC! and #SPILL! (ERROR.TYPE 14 and 9, cached so), and the cells show them.
TEST(CheckOracle, StandInErrorsReadAsTheErrorsTheyName) {
  const std::string rd = "http://schemas.microsoft.com/office/spreadsheetml/2017/richdata";
  const auto stand_in = [](const std::string& ref, int vm) {
    return "<c r=\"" + ref + "\" t=\"e\" vm=\"" + std::to_string(vm) + "\"><v>#VALUE!</v></c>";
  };
  const std::string cells = row(stand_in("A1", 1) + stand_in("B1", 2) + stand_in("C1", 3) +
                                "<c r=\"D1\"><f>ERROR.TYPE(A1)</f><v>14</v></c><c r=\"E1\"><f>ERROR.TYPE(B1)</f><v>9</v></c>");
  test::Parts p = test::book("<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                             {{"rId1", "worksheet", "worksheets/sheet1.xml"},
                              {"rId2", "sheetMetadata", "metadata.xml"},
                              {"rId3", "rdRichValue", "richData/rdrichvalue.xml"},
                              {"rId4", "rdRichValueStructure", "richData/rdrichvaluestructure.xml"}});
  p.insert(p.begin(), {"[Content_Types].xml", testing::content_types});
  p.emplace_back("xl/worksheets/sheet1.xml", test::sheet_xml(cells));
  std::string future, value;
  for (int i = 0; i < 3; ++i) {
    future += "<bk><extLst><ext uri=\"{3e2802c4-a4d2-4d8b-9148-e3be6c30e623}\"><xlrd:rvb i=\"" +
              std::to_string(i) + "\"/></ext></extLst></bk>";
    value += "<bk><rc t=\"1\" v=\"" + std::to_string(i) + "\"/></bk>";
  }
  p.emplace_back("xl/metadata.xml", std::string("<metadata xmlns=\"") + test::ns_main + "\" xmlns:xlrd=\"" + rd +
                                        "\"><metadataTypes count=\"1\"><metadataType name=\"XLRICHVALUE\"/>"
                                        "</metadataTypes><futureMetadata name=\"XLRICHVALUE\" count=\"3\">" +
                                        future + "</futureMetadata><valueMetadata count=\"3\">" + value +
                                        "</valueMetadata></metadata>");
  p.emplace_back("xl/richData/rdrichvaluestructure.xml",
                 "<rvStructures xmlns=\"" + rd + "\" count=\"1\"><s t=\"_error\"><k n=\"errorType\" t=\"i\"/></s>"
                 "</rvStructures>");
  p.emplace_back("xl/richData/rdrichvalue.xml",
                 "<rvData xmlns=\"" + rd + "\" count=\"3\"><rv s=\"0\"><v>13</v></rv><rv s=\"0\"><v>8</v></rv>"
                 "<rv s=\"0\"><v>12</v></rv></rvData>");
  const std::string bytes = test::zip_parts(p);
  FileReport r = run(bytes);
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(r.calc.checked, 2u);
  EXPECT_EQ(r.calc.matched, 2u);
  const std::string path = cli::testing::temp_path("stand_in_errors.xlsx");
  {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
  }
  const auto o = cli::testing::run_program({"cat", path, "--csv"});
  EXPECT_EQ(o.out, "#CALC!,#SPILL!,#VALUE!,14,9\n");
  // Of the cells' value metadata only C1's #FIELD!, which the engine lacks, is told as not kept.
  EXPECT_EQ(o.err,
            "Warning: no styles part\nWarning: some cells hold errors this program does not have (#FIELD!, say): they "
            "stand as #VALUE!, and the rich values naming them are not kept\n");
}

TEST(CheckOracle, DelimitedTextIsComparedAndRoundTripped) {
  FileReport r = check_bytes("data.csv", "1,2\n3,x\n", 1e-9, 20);
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_FALSE(r.calc.staleCache);
  EXPECT_EQ(r.calc.formulaCells, 0u);
  ASSERT_TRUE(r.roundTrip);
  EXPECT_EQ(r.roundTrip->categories.size(), 20u);
}

TEST(CheckOracle, UnopenableBytes) {
  FileReport r = run("");
  ASSERT_TRUE(r.error);
  EXPECT_FALSE(r.roundTrip);
  EXPECT_EQ(r.calc.formulaCells, 0u);
}

// A file is checked inside the memory budget of every command: one that does not fit is reported
// in plain words, whatever part of the check met the budget, and the next file is checked anew.
TEST(CheckOracle, AFileLargerThanTheMemoryBudgetIsReportedSo) {
  std::string rows;
  for (int r = 1; r <= 300'000; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r) +
            "</v></c>" + testing::fcell("B" + std::to_string(r), "A" + std::to_string(r) + "*2", std::to_string(2 * r)) +
            "</row>";
  const std::string package = testing::workbook_package(rows);
  memory_budget::release_unused();
  memory_budget::set_limit(memory_budget::in_use() + (std::uint64_t{8} << 20));
  const FileReport r = check_bytes("large.xlsx", package, 1e-9, 20);
  memory_budget::set_limit(0);
  ASSERT_TRUE(r.error);
  EXPECT_TRUE(r.error->starts_with("too large for the memory budget (more than ")) << *r.error;
  EXPECT_TRUE(r.error->ends_with(" MB needed)")) << *r.error;
  EXPECT_FALSE(r.roundTrip);
  // Within the budget the same file checks through.
  const FileReport whole = check_bytes("large.xlsx", package, 1e-9, 20);
  ASSERT_FALSE(whole.error) << *whole.error;
  EXPECT_EQ(whole.calc.matched, 300'000u);
}

TEST(CheckIsolation, TransportKeepsTheReport) {
  FileReport r = run(testing::two_formula_package());
  r.error = "e";
  r.warnings = 3;
  auto back = decode_report(encode_report(r));
  ASSERT_TRUE(back);
  EXPECT_EQ(encode_report(*back), encode_report(r));
  EXPECT_EQ(back->calc.mismatches[0].expected, Value::number(3));
  EXPECT_FALSE(decode_report("{"));
}

TEST(CheckIsolation, FaultsOfOneFileBecomeItsError) {
  FileReport r = check_isolated("book.xlsx", testing::two_formula_package(), 1e-9, 20);
  EXPECT_FALSE(r.error);
  EXPECT_EQ(r.calc.mismatched, 2u);
  FileReport crash = run_isolated("a.xlsx", 60'000, [] {
    // The deliberate fault must end the child by the signal itself: a sanitizer build's own
    // handler would otherwise catch it and exit with a status instead.
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
    return FileReport{};
  });
  EXPECT_EQ(crash.error.value_or(""), "internal error while checking: the check ended on signal 11 (SIGSEGV)");
  FileReport hang = run_isolated("b.xlsx", 200, [] {
    for (;;) ::pause();
    return FileReport{};
  });
  EXPECT_EQ(hang.path, "b.xlsx");
  EXPECT_EQ(hang.error.value_or(""), "not finished within 0.2 seconds, the limit for one file");
}

}  // namespace
}  // namespace quorvane::check
