// A sheet's rows read the same whatever form their markup takes: the usual form the reader takes
// in short passes (a blank before each attribute, double quotes, bare child tags, formulas filled
// down a column) and the same cells written otherwise, which it reads the general way.
#include <gtest/gtest.h>

#include <string>

#include "check_fixture.h"
#include "program.h"

namespace quorvane::check {
namespace {

using cli::testing::run_program;
using testing::TempFolder;

// Rows 1 to 120 (the addresses gain a digit at rows 10 and 100): a number, a text, and formulas
// copied down their columns, some with references in their text. `odd` writes every cell in
// forms of the same meaning the short passes leave to the general reading.
std::string sheet_rows(bool odd) {
  std::string rows;
  for (int r = 1; r <= 120; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\">";
    if (!odd) {
      rows += "<c r=\"A" + n + "\" t=\"n\"><v>" + std::to_string(r * 7 % 11) + ".5</v></c>";
      rows += "<c r=\"B" + n + "\" t=\"inlineStr\"><is><t>cat" + std::to_string(r % 3) + "</t></is></c>";
      rows += "<c r=\"C" + n + "\"><f>A" + n + "*2</f><v></v></c>";
      rows += "<c r=\"D" + n + "\" s=\"0\"><f>IF(C" + n + "&gt;=10,\"high\",\"low\")</f><v></v></c>";
      rows += "<c r=\"E" + n + "\"><f>B" + n + "&amp;\"-\"&amp;D" + n + "</f><v></v></c>";
      rows += "<c r=\"F" + n + "\"><f>SUM($A$1:A" + n + ")</f><v></v></c>";
    } else {
      rows += "<c t='n'  r='A" + n + "'><v >" + std::to_string(r * 7 % 11) + ".5</v></c>";
      rows += "<c\tr=\"B" + n + "\" t=\"inlineStr\" ><is ><t>cat" + std::to_string(r % 3) + "</t></is></c>";
      rows += "<c r=\"C" + n + "\" cm=\"0\" ><f >A" + n + "*2</f><v/></c>";
      rows += "<c s=\"0\" r=\"D" + n + "\"><f>IF(C" + n + "&gt;=10,&quot;high&quot;,\"low\")</f></c>";
      // A numeric reference leaves its whole row to the nodes: every other row then shows the
      // scanner's general reading of a tag, the rest the nodes'.
      rows += "<c r=\"E" + n + "\"\n><f>B" + n + "&amp;\"-\"" + (r % 2 ? "&amp;" : "&#38;") + "D" + n + "</f></c>";
      rows += "<c r=\"F" + n + "\"><f t=\"normal\">SUM($A$1:A" + n + ")</f><v></v></c>";
    }
    rows += "</row>";
  }
  return rows;
}

TEST(SheetFormsProgram, EveryFormOfACellReadsAlike) {
  TempFolder dir;
  const std::string usual = dir.write("usual.xlsx", testing::workbook_package(sheet_rows(false)));
  const std::string odd = dir.write("odd.xlsx", testing::workbook_package(sheet_rows(true)));
  for (const bool formulas : {true, false}) {
    SCOPED_TRACE(formulas);
    std::vector<std::string> args = {"cat", usual, "--range", "A1:F120", "--csv"};
    if (formulas) args.push_back("--formulas");
    const auto a = run_program(args);
    args[1] = odd;
    const auto b = run_program(args);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(a.out, b.out);
    if (formulas) {
      EXPECT_NE(a.out.find(R"x(=A100*2,"=IF(C100>=10,""high"",""low"")","=B100&""-""&D100",=SUM($A$1:A100))x" "\n"),
                std::string::npos)
          << a.out;
    } else {
      EXPECT_NE(a.out.find("\n10.5,cat0,21,high,cat0-high,"), std::string::npos) << a.out;
    }
  }
}

}  // namespace
}  // namespace quorvane::check
