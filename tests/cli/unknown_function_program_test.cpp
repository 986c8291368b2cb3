// A function the program does not know, read from a file behind "_xlfn.", keeps the name the file
// gave it wherever the program shows it (printed formulas, command results, the opening warning,
// the JSON workbook) and goes back into a saved workbook with its prefix; one typed by a user keeps
// the name typed.
#include <gtest/gtest.h>

#include "check_fixture.h"
#include "formats/package/package.h"
#include "program.h"

namespace quorvane::check {
namespace {

using cli::testing::run_program;
using testing::TempFolder;

std::string error_cell(const std::string& ref, const std::string& formula) {
  return "<c r=\"" + ref + "\" t=\"e\"><f>" + formula + "</f><v>#NAME?</v></c>";
}

// A1 calls FOO behind the prefix, B1 calls it bare beside a known function's prefixed call, C1 a
// user-defined function behind "_xludf.".
std::string unknown_calls_package() {
  return testing::workbook_package("<row r=\"1\">" + error_cell("A1", "_xlfn.FOO(1)") +
                                   error_cell("B1", "FOO(2)+_xlfn.XLOOKUP(1,C2:C3,D2:D3)") +
                                   error_cell("C1", "_xludf.BAR(3)") + "</row>");
}

std::string sheet_xml(const std::string& bytes) {
  auto pkg = Package::open(bytes);
  if (!pkg) return {};
  auto part = pkg->read("xl/worksheets/sheet1.xml");
  return part && *part ? **part : std::string();
}

TEST(UnknownFunctionProgram, KeepsTheNameTheFileGaveIt) {
  TempFolder dir;
  const std::string path = dir.write("unknown.xlsx", unknown_calls_package());

  // Printed formulas, a command's result and the opening warning.
  auto printed = run_program({"run", "--in", path, "--cmd", R"j(sheet.read={"range":"A1","formulas":true})j",
                              "--print", "A1:C1", "--formulas", "--csv"});
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_NE(printed.out.find(R"j("values":[["=_xlfn.FOO(1)"]])j"), std::string::npos) << printed.out;
  EXPECT_NE(printed.out.find("=_xlfn.FOO(1),\"=FOO(2)+XLOOKUP(1,C2:C3,D2:D3)\",=BAR(3)\n"), std::string::npos)
      << printed.out;
  EXPECT_NE(printed.err.find("(_xlfn.FOO, FOO, BAR)"), std::string::npos) << printed.err;
  for (const auto* text : {&printed.out, &printed.err}) EXPECT_EQ(text->find("XLUDF"), std::string::npos) << *text;

  auto cat = run_program({"cat", path, "--formulas", "--range", "A1:C1", "--csv"});
  ASSERT_EQ(cat.status, 0) << cat.err;
  EXPECT_EQ(cat.out, "=_xlfn.FOO(1),\"=FOO(2)+XLOOKUP(1,C2:C3,D2:D3)\",=BAR(3)\n");

  // Saved as an XLSX file: the prefix as read; the user-defined function bare.
  const std::string copy = dir.file("copy.xlsx");
  ASSERT_EQ(run_program({"run", "--in", path, "--out", copy, "--quiet"}).status, 0);
  std::string xml = sheet_xml(cli::testing::slurp(copy));
  EXPECT_NE(xml.find("<f>_xlfn.FOO(1)</f>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<f>FOO(2)+_xlfn.XLOOKUP(1,C2:C3,D2:D3)</f>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<f>BAR(3)</f>"), std::string::npos) << xml;

  // Through the JSON workbook and back to XLSX.
  const std::string json = dir.file("unknown.json");
  ASSERT_EQ(run_program({"run", "--in", path, "--out", json, "--quiet"}).status, 0);
  const std::string json_text = cli::testing::slurp(json);
  EXPECT_NE(json_text.find(R"j("text": "_xlfn.FOO(1)")j"), std::string::npos) << json_text;
  EXPECT_EQ(json_text.find("XLUDF"), std::string::npos) << json_text;
  const std::string back = dir.file("back.xlsx");
  auto reopened = run_program({"run", "--in", json, "--out", back, "--print", "A1:C1", "--formulas", "--csv", "--quiet"});
  ASSERT_EQ(reopened.status, 0) << reopened.err;
  EXPECT_EQ(reopened.out, "=_xlfn.FOO(1),\"=FOO(2)+XLOOKUP(1,C2:C3,D2:D3)\",=BAR(3)\n");
  xml = sheet_xml(cli::testing::slurp(back));
  EXPECT_NE(xml.find("<f>_xlfn.FOO(1)</f>"), std::string::npos) << xml;
}

// Typed by a user: a function of the user's own name stays as typed and is saved bare; one typed
// behind "_xlfn." keeps that prefix; a known function typed behind it is that function, saved as
// files write it.
TEST(UnknownFunctionProgram, TypedNamesStayAsTyped) {
  TempFolder dir;
  const std::string out = dir.file("typed.xlsx");
  auto typed = run_program({"run", "--cmd", R"j(cell.set={"cell":"A1","input":"=MYFUNC(1)"})j", "--cmd",
                            R"j(cell.set={"cell":"B1","input":"=_xlfn.FOO(2)"})j", "--cmd",
                            R"j(cell.set={"cell":"C1","input":"=_xlfn.XLOOKUP(1,D1,D1)"})j", "--cmd",
                            R"j(cell.set={"cell":"D1","input":"=_xlfn.WORKDAY.INTL(1,1)"})j", "--out", out,
                            "--print", "A1:D1", "--formulas", "--csv", "--quiet"});
  ASSERT_EQ(typed.status, 0) << typed.err;
  EXPECT_EQ(typed.out, "=MYFUNC(1),=_xlfn.FOO(2),\"=XLOOKUP(1,D1,D1)\",\"=_xlfn.WORKDAY.INTL(1,1)\"\n");
  const std::string xml = sheet_xml(cli::testing::slurp(out));
  EXPECT_NE(xml.find("<f>MYFUNC(1)</f>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<f>_xlfn.FOO(2)</f>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<f>_xlfn.XLOOKUP(1,D1,D1)</f>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<f>WORKDAY.INTL(1,1)</f>"), std::string::npos) << xml;
}

}  // namespace
}  // namespace quorvane::check
