// Ordinary formulas of a workbook file compute as their author saw them (implicit intersection,
// no spill) and are saved unchanged; the same text typed in spills.
#include <gtest/gtest.h>

#include "check_fixture.h"
#include "formats/package/package.h"
#include "program.h"

namespace quorvane::check {
namespace {

using cli::testing::run_program;
using testing::TempFolder;

std::string number_cell(const std::string& ref, int n) { return "<c r=\"" + ref + "\"><v>" + std::to_string(n) + "</v></c>"; }

// B1:B8 hold 10 ... 80; D1 =ROW(B3:B8), D3 and D9 =B1:B5, D4 =MINVERSE(F1:G2) over
// {2,0;0,4}, with the values the saving program cached.
std::string legacy_package() {
  std::string rows;
  // Cells are appended left to right within a row, B before D before F and G. B9 stays empty, as
  // the values end at row 8.
  for (int r = 1; r <= 9; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\">";
    if (r <= 8) rows += number_cell("B" + n, 10 * r);
    // ROW gives the array 3 to 8, and a formula that doesn't spill shows its first element, 3.
    if (r == 1) rows += "<c r=\"D1\"><f>ROW(B3:B8)</f><v>3</v></c>";
    // Row 3 crosses B1:B5 at B3, so the cell shows 30; the same text in D9 lies below the range
    // and has no cell to meet, hence #VALUE!.
    if (r == 3) rows += "<c r=\"D3\"><f>B1:B5</f><v>30</v></c>";
    if (r == 4) rows += "<c r=\"D4\"><f>MINVERSE(F1:G2)</f><v>0.5</v></c>";
    // The inverse of {2,0;0,4} is {0.5,0;0,0.25}, and the cell shows its top left element.
    if (r == 9) rows += "<c r=\"D9\" t=\"e\"><f>B1:B5</f><v>#VALUE!</v></c>";
    if (r == 1) rows += number_cell("F1", 2) + number_cell("G1", 0);
    if (r == 2) rows += number_cell("F2", 0) + number_cell("G2", 4);
    rows += "</row>";
  }
  return testing::workbook_package(rows);
}

TEST(LegacyFormulaProgram, OrdinaryFormulasMatchTheirSavedValuesAndSaveUnchanged) {
  TempFolder dir;
  const std::string path = dir.write("legacy.xlsx", legacy_package());
  auto checked = run_program({"check", path});
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  // The four are D1, D3, D4 and D9, so a cached error counts as a match too.
  EXPECT_NE(checked.out.find("formulas 4: 4 checked, 4 matched, 0 mismatched"), std::string::npos) << checked.out;

  const std::string out = dir.file("typed.xlsx");
  auto typed = run_program({"run", "--in", path, "--cmd", R"j(cell.set={"cell":"E1","input":"=ROW(B3:B8)"})j", "--out",
                            out, "--print", "D1:E6", "--csv", "--quiet"});
  ASSERT_EQ(typed.status, 0) << typed.err;
  // Column D keeps one value per formula, while E1 spills 3 to 8 down six rows, which is why the
  // printed range ends at row 6.
  EXPECT_EQ(typed.out, "3,3\n,4\n30,5\n0.5,6\n,7\n,8\n");

  const std::string saved = cli::testing::slurp(out);
  auto pkg = Package::open(saved);
  ASSERT_TRUE(pkg);
  auto part = pkg->read("xl/worksheets/sheet1.xml");
  // Both the result and the pointer it holds are tested before the double dereference below.
  ASSERT_TRUE(part && *part);
  const std::string& xml = **part;
  EXPECT_NE(xml.find("<c r=\"D1\"><f>ROW(B3:B8)</f><v>3</v></c>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<c r=\"D4\"><f>MINVERSE(F1:G2)</f><v>0.5</v></c>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<c r=\"D9\" t=\"e\"><f>B1:B5</f><v>#VALUE!</v></c>"), std::string::npos) << xml;
  // Only the typed formula is written as an array, its ref covering the spill.
  EXPECT_NE(xml.find("<c r=\"E1\" cm=\"1\"><f t=\"array\" ref=\"E1:E6\">ROW(B3:B8)</f>"), std::string::npos) << xml;
}

}  // namespace
}  // namespace quorvane::check
