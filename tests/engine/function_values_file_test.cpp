// Function names given as values and optional LAMBDA parameters through a saved file: they
// compute when opened and are written back as the file had them.
#include <gtest/gtest.h>

#include <string>

#include "../formats/xlsx_fixture.h"
#include "calc/calc_state.h"
#include "calc/evaluator.h"
#include "engine/file/file_io.h"
#include "formats/package/package.h"
#include "formats/xlsx/cells/fmla.h"
#include "functions/registry.h"

namespace quorvane {
namespace {

std::string workbook_with(const std::string& sheet_data) {
  test::Parts p = test::book("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                             {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  p.emplace_back("xl/worksheets/sheet1.xml", test::sheet_xml(sheet_data));
  return test::zip_parts(p);
}

// The text of cell `ref`'s formula in a saved sheet part.
std::string saved_formula(const std::string& sheet, std::string_view ref) {
  const auto cell = sheet.find("r=\"" + std::string(ref) + "\"");
  if (cell == std::string::npos) return "(no cell)";
  const auto open = sheet.find('>', sheet.find("<f", cell)) + 1;
  return sheet.substr(open, sheet.find("</f>", open) - open);
}

TEST(FunctionValuesInFiles, ComputeAndSaveBackUnchanged) {
  struct Case {
    const char* ref;
    const char* file;
    double value;  // the cell's value (the top-left one of a spill)
  } cases[] = {
      {"D1", "_xlfn.BYROW(A1:B2,_xleta.SUM)", 3},
      {"E1", "_xlfn.GROUPBY(A1:A2,B1:B2,_xleta.SUM)", 1},
      {"F1", "_xlfn.LAMBDA(_xlpm.a,_xlop.b,IF(_xlfn.ISOMITTED(_xlpm.b),_xlpm.a/2,_xlpm.a*_xlpm.b))(6)", 3},
      {"G1", "_xlfn.LAMBDA(_xlpm.a,_xlop.b,IF(_xlfn.ISOMITTED(_xlpm.b),_xlpm.a/2,_xlpm.a*_xlpm.b))(6,6)", 36},
      {"H1", "TYPE(_xleta.SUM)", 128},
      {"I1", "_xlfn.REDUCE(0,A1:B2,_xleta.MAX)", 4},
  };
  std::string data = "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><v>2</v></c>";
  for (const Case& c : cases) data += std::string("<c r=\"") + c.ref + "\"><f>" + c.file + "</f><v>0</v></c>";
  data += "</row><row r=\"2\"><c r=\"A2\"><v>3</v></c><c r=\"B2\"><v>4</v></c></row>";

  auto opened = io::open_bytes("book.xlsx", workbook_with(data));
  ASSERT_TRUE(opened) << opened.error().text();
  Workbook wb = opened->wb;
  calc::Calc calc;
  calc.recalc_all(wb);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ref);
    auto at = CellRef::parse(c.ref);
    ASSERT_TRUE(at);
    const Cell* cell = wb.sheet(0).cells.get(at->row, at->col);
    ASSERT_TRUE(cell);
    const Value v = cell->value.scalar();
    ASSERT_TRUE(v.is_number()) << v.display();
    EXPECT_EQ(v.as_number(), c.value);
  }
  auto saved = io::save_bytes(wb, "book.xlsx");
  ASSERT_TRUE(saved);
  auto pkg = Package::open(*saved);
  ASSERT_TRUE(pkg);
  auto sheet = pkg->read("xl/worksheets/sheet1.xml");
  ASSERT_TRUE(sheet && *sheet);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ref);
    EXPECT_EQ(saved_formula(**sheet, c.ref), c.file);
  }
}

// Every function the registry or the evaluator answers can be given by its name, and files know
// that name, so the name keeps its "_xleta." mark on the way out.
TEST(FunctionValuesInFiles, EveryFunctionNameIsKnownToFiles) {
  for (const FnSpec& row : registry::all().rows) {
    SCOPED_TRACE(std::string(row.name));
    EXPECT_TRUE(tables::is_function_name(row.name));
    EXPECT_TRUE(calc::Evaluator::eta(row.name));
  }
  for (std::string_view form : {"IF", "IFS", "IFNA", "IFERROR", "CHOOSE", "SWITCH", "MAP", "REDUCE", "SCAN",
                                "MAKEARRAY", "BYROW", "BYCOL", "ISOMITTED", "ROW", "ROWS", "COLUMN", "COLUMNS",
                                "AREAS", "INDEX", "OFFSET", "INDIRECT", "SHEET", "SHEETS", "ISREF", "ISFORMULA",
                                "FORMULATEXT", "CELL", "TEXT", "SUBTOTAL", "AGGREGATE", "TRIMRANGE", "XLOOKUP"}) {
    SCOPED_TRACE(std::string(form));
    EXPECT_TRUE(tables::is_function_name(form));
    EXPECT_TRUE(calc::Evaluator::eta(form));
  }
  EXPECT_FALSE(calc::Evaluator::eta("LET"));
  EXPECT_FALSE(calc::Evaluator::eta("LAMBDA"));
  EXPECT_FALSE(calc::Evaluator::eta("NOSUCHFUNCTION"));
  EXPECT_TRUE(calc::Evaluator::eta("_xleta.sum"));
}

}  // namespace
}  // namespace quorvane
