// The built program with the sheet commands: renaming and deleting through steps, --sheet going
// through sheet activation, and a workbook whose structure is protected.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "model/workbook.h"
#include "model/workbook_json.h"
#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;
using testing::temp_path;

// Drives the program through its command line and judges it by exit status, output and error text.
// The rename test starts both of its runs from copies of the shared steps, so the second differs
// only in the sheet it deletes and in being quiet. The other tests build a workbook in memory,
// write it as JSON to a temporary path and hand that path over with --in.
const std::vector<std::string> rename_steps = {
    "run",
    "--cmd",
    "home.insertSheet={}",
    "--cmd",
    R"(cell.set={"cell":"A1","input":"=Sheet1!A1+1","sheet":"Sheet2"})",
    "--cmd",
    R"(sheet.rename={"sheet":0,"name":"  Data  "})"};

TEST(ProgramSheets, RenameAndDeleteCarryTheFormula) {
  std::vector<std::string> args = rename_steps;
  for (const char* a : {"--print", "A1", "--sheet", "Sheet2", "--formulas", "--csv"}) args.push_back(a);
  auto o = run_program(args);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.substr(0, o.out.find('\n')), R"({"command":"home.insertSheet","result":{"index":1,"name":"Sheet2"}})");
  // The search starts before the final newline, so it finds the one ahead of the last line, which
  // holds the printed cell. The formula typed as Sheet1!A1+1 now reads Data!A1+1, the blanks
  // around the new name dropped.
  EXPECT_EQ(o.out.substr(o.out.rfind('\n', o.out.size() - 2) + 1), "=Data!A1+1\n");

  std::vector<std::string> deleted = rename_steps;
  for (const char* a : {"--cmd", R"(home.deleteSheet={"sheet":"Data"})", "--print", "A1", "--sheet", "Sheet2",
                        "--formulas", "--csv", "--quiet"})
    deleted.push_back(a);
  auto d = run_program(deleted);
  EXPECT_EQ(d.status, 0) << d.err;
  // With --quiet the commands' answers are left out, so the whole output can be compared.
  EXPECT_EQ(d.out, "=#REF!+1\n");
}

TEST(ProgramSheets, SheetOptionActivatesByNameOrIndex) {
  Workbook wb;
  wb.sheet_mut(0)->set_value(0, 0, Value::text("first"));
  Sheet second("Second");
  second.set_value(0, 0, Value::text("second"));
  wb.sheets.push_back(Workbook::share(std::move(second)));
  const std::string path = temp_path("two_sheets.json");
  {
    // The inner block closes the stream, and so flushes the file, before the program opens it.
    std::ofstream f(path, std::ios::binary);
    f << write_workbook_json(wb);
  }
  struct Case {
    const char* sheet;
    const char* out;
  };
  // eval and convert switch to the sheet through the activation command.
  for (const Case c : {Case{"1", "second\n"}, Case{"SECOND", "second\n"}, Case{"0", "first\n"}}) {
    // Indexes count from 0, so "1" is the second sheet; "SECOND" shows that letter case does not
    // matter.
    auto o = run_program({"eval", "A1", "--in", path, "--sheet", c.sheet});
    EXPECT_EQ(o.out, c.out) << c.sheet << o.err;
    const std::string csv = temp_path("two_sheets.csv");
    auto converted = run_program({"convert", path, csv, "--sheet", c.sheet});
    EXPECT_EQ(converted.status, 0) << converted.err;
    // Five characters, "secon" or "first", tell the sheets apart whatever line ending the CSV has.
    EXPECT_EQ(testing::slurp(csv).substr(0, 5), std::string(c.out).substr(0, 5)) << c.sheet;
  }
  auto m = run_program({"eval", "A1", "--in", path, "--sheet", "Nope"});
  EXPECT_NE(m.status, 0);
  EXPECT_NE(m.err.find("no sheet named `Nope`"), std::string::npos) << m.err;
}

TEST(ProgramSheets, AProtectedStructureRefusesRenamingAndKeepsTheHistory) {
  Workbook wb;
  wb.protected_structure = true;
  const std::string path = temp_path("protected_structure.json");
  {
    std::ofstream f(path, std::ios::binary);
    f << write_workbook_json(wb);
  }
  auto o = run_program({"run", "--in", path, "--cmd", R"(sheet.rename={"name":"Data"})"});
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find("The workbook is protected and cannot be changed."), std::string::npos) << o.err;
  auto h = run_program({"run", "--in", path, "--cmd", "history.list={}"});
  // The colouring and the listing share one run, so the listing can show the step just made.
  auto h2 = run_program({"run", "--in", path, "--cmd", R"(sheet.tabColor={"color":"#FF0000"})", "--cmd",
                         "history.list={}"});
  EXPECT_EQ(h.status, 0) << h.err;
  EXPECT_EQ(h2.status, 0) << h2.err;
  // Colouring a tab is allowed and shows in the history; the refused rename left nothing there.
  EXPECT_NE(h2.out.find("Tab Color"), std::string::npos) << h2.out;
  EXPECT_EQ(h.out.find("Rename"), std::string::npos) << h.out;
}

}  // namespace
}  // namespace quorvane::cli
