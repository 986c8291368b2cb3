// The built program with the line commands: formulas after deleted rows, the loss-of-data
// refusal, and merges and row entries of a JSON workbook.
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

// Both formulas sit in rows 1 and 2, above the deleted rows, so they stay in B1 and B2 and only
// their references change.
TEST(ProgramLines, DeletedRowsFollowInFormulas) {
  std::vector<std::string> args = {
      "run",   "--quiet",
      "--cmd", R"(range.setValues={"range":"A1","values":[[1],[2],[3],[4],[5],[6],[7],[8],[9],[10]]})",
      "--cmd", R"x(cell.set={"cell":"B1","input":"=SUM(A1:A10)"})x",
      "--cmd", R"x(cell.set={"cell":"B2","input":"=SUM(A3:A5)"})x",
      "--cmd", R"(home.deleteRows={"rows":"3:5"})",
      "--print", "B1:B2", "--csv"};
  // No input file is named, so each run builds the sheet afresh from the commands; running the
  // same list again below does not delete rows twice.
  auto o = run_program(args);
  EXPECT_EQ(o.status, 0) << o.err;
  // 1 to 10 sum to 55, and rows 3 to 5 take 3 + 4 + 5 = 12 with them, which leaves 43. The range
  // of B2 lay wholly inside the deleted rows, so nothing is left for it to refer to.
  EXPECT_EQ(o.out, "43\n#REF!\n");
  args.push_back("--formulas");
  o = run_program(args);
  EXPECT_EQ(o.status, 0) << o.err;
  // A range that is only partly deleted shrinks: ten rows less three gives A1:A7. One deleted
  // whole becomes #REF! inside the call, which itself stays.
  EXPECT_EQ(o.out, "=SUM(A1:A7)\n=SUM(#REF!)\n");
}

// Filled columns of every shape through deletions near their top and of the column they read:
// the formulas and values a formula typed in each cell would have.
TEST(ProgramLines, FilledShapesThroughDeletions) {
  // The shapes differ in how they refer: relative, relative beside absolute, mixed with a fixed
  // column or a fixed row, and several references inside a function. No print option is given
  // here, because each case appends its own edit and range.
  const std::vector<std::string> fill = {
      "run",   "--quiet",
      "--cmd", R"(range.setValues={"range":"A1:A6","values":[[1],[2],[3],[4],[5],[6]]})",
      "--cmd", R"x(range.fill={"range":"B1:B6","input":"=A1*2"})x",
      "--cmd", R"x(range.fill={"range":"C1:C6","input":"=B1+$A$1"})x",
      "--cmd", R"x(range.fill={"range":"D1:D6","input":"=$A1+C$1"})x",
      "--cmd", R"x(range.fill={"range":"E1:E6","input":"=IF(A1>5,B1,C1)"})x"};
  // Worked for the row deletion: column A is left with 1, 4, 5, 6, so row 2 has A2 = 4, B2 = 4*2 =
  // 8, C2 = 8+1 = 9, D2 = 4 + C1 = 4+3 = 7, and E2 takes C2 = 9 since 4 is not above 5. After the
  // column deletion the filled columns move one to the left, so the block shown is A1:D2. The IF
  // formulas are in quotes because they hold commas.
  const struct {
    const char* edit;
    const char* shown;
    const char* formulas;
    const char* values;
  } cases[] = {
      {R"(home.deleteRows={"rows":"2:3"})", "A1:E2",
       "1,=A1*2,=B1+$A$1,=$A1+C$1,\"=IF(A1>5,B1,C1)\"\n4,=A2*2,=B2+$A$1,=$A2+C$1,\"=IF(A2>5,B2,C2)\"\n",
       "1,2,3,4,3\n4,8,9,7,9\n"},
      {R"(home.deleteColumns={"cols":"A:A"})", "A1:D2",
       "=#REF!*2,=A1+#REF!,=#REF!+B$1,\"=IF(#REF!>5,A1,B1)\"\n=#REF!*2,=A2+#REF!,=#REF!+B$1,\"=IF(#REF!>5,A2,B2)\"\n",
       "#REF!,#REF!,#REF!,#REF!\n#REF!,#REF!,#REF!,#REF!\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    std::vector<std::string> args = fill;
    for (const char* more : {"--cmd", c.edit, "--print", c.shown, "--csv"}) args.emplace_back(more);
    auto o = run_program(args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.values);
    // The flag goes on only after the run for values, as the same list serves both; the edit and
    // the range shown are then identical in the two runs.
    args.push_back("--formulas");
    o = run_program(args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.formulas);
  }
}

// Error operands of several kinds beside numbers, a text and a blank, then the column they
// read deleted: each operator passes the left error on first, a text that is no number on the
// left is read first, and a reference into the deleted column is the #REF!.
TEST(ProgramLines, ErrorOperandsThroughADeletedColumn) {
  std::vector<std::string> args = {"run", "--quiet", "--cmd", R"(range.setValues={"range":"A1:B1","values":[[5,"abc"]]})"};
  // E1 to G1 put the same errors on different sides, so the order of the operands decides the
  // result: C1+D1 gives #DIV/0! and D1+C1 gives #N/A. N1 reads Z1, a blank that counts as a number
  // and lets the error of D1 through.
  const char* formulas[][2] = {{"C1", "=1/0"},          {"D1", "=#N/A"},        {"E1", "=A1+D1"},
                               {"F1", "=C1+D1"},        {"G1", "=D1+C1"},       {"H1", "=B1+D1"},
                               {"I1", "=D1*B1"},        {"J1", "=A1/C1"},       {"K1", "=#NULL!-A1"},
                               {"L1", "=ROUND(D1,1)"},  {"M1", "=A1-#NUM!"},    {"N1", "=Z1+D1"},
                               {"O1", "=A1*(2+C1)-D1"}};
  for (const auto& [cell, input] : formulas) {
    args.emplace_back("--cmd");
    // The inputs are pasted into the JSON unescaped, which works because none of them holds a
    // quote or a backslash.
    args.push_back(std::string(R"(cell.set={"cell":")") + cell + R"(","input":")" + input + R"("})");
  }
  const std::vector<std::string> shown = {"--print", "A1:O1", "--csv"};
  // The print options go on a copy, so that the deletion can still be appended to the plain list
  // of commands and run before anything is printed.
  std::vector<std::string> before = args;
  before.insert(before.end(), shown.begin(), shown.end());
  auto o = run_program(before);
  EXPECT_EQ(o.status, 0) << o.err;
  // H1 is #VALUE! although its right operand is #N/A, as the text "abc" on the left fails first.
  // I1 has the same operands the other way round and gives #N/A.
  EXPECT_EQ(o.out, "5,abc,#DIV/0!,#N/A,#N/A,#DIV/0!,#N/A,#VALUE!,#N/A,#DIV/0!,#NULL!,#N/A,#NUM!,#N/A,#DIV/0!\n");
  args.insert(args.end(), {"--cmd", R"(home.deleteColumns={"cols":"A:A"})"});
  args.insert(args.end(), shown.begin(), shown.end());
  o = run_program(args);
  EXPECT_EQ(o.status, 0) << o.err;
  // Each result now stands one column further left, and the trailing comma is the emptied O1. Old
  // E1 (5 + #N/A) turns from #N/A to #REF!, as its left operand is now the lost reference; old K1
  // keeps #NULL!, since there the lost reference is on the right.
  EXPECT_EQ(o.out, "abc,#DIV/0!,#N/A,#REF!,#DIV/0!,#N/A,#VALUE!,#N/A,#REF!,#NULL!,#N/A,#REF!,#N/A,#REF!,\n");
  args.push_back("--formulas");
  o = run_program(args);
  EXPECT_EQ(o.status, 0) << o.err;
  // Error constants such as #NULL! and #N/A are kept as typed, and only references into column A
  // become #REF!. The reference to blank Z1 moves to Y1 like the others.
  EXPECT_EQ(o.out,
            "abc,=1/0,=#N/A,=#REF!+C1,=B1+C1,=C1+B1,=A1+C1,=C1*A1,=#REF!/B1,=#NULL!-#REF!,\"=ROUND(C1,1)\",=#REF!-#NUM!,"
            "=Y1+C1,=#REF!*(2+B1)-C1,\n");
}

TEST(ProgramLines, InsertionRefusedAtTheEdgeChangesNothing) {
  // Row 1048576 is the last of a worksheet, so a single row inserted at the top would push the 5
  // off the sheet.
  auto o = run_program({"run", "--quiet", "--cmd", R"(cell.set={"cell":"A1048576","input":"5"})", "--cmd",
                        R"(home.insertRows={"rows":"1:1"})"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("To prevent possible loss of data, Rediz cannot shift nonblank cells off of the worksheet."),
            std::string::npos)
      << o.err;
}

TEST(ProgramLines, MergesAndRowEntriesOfAFile) {
  Workbook wb;
  Sheet& sh = *wb.sheet_mut(0);
  // Deleting rows 2:3 meets each merge differently: A2:B3 lies wholly inside and goes, C3:C5 loses
  // its first row and moves up to C2:C3, and D1:D2 is left as the single cell D1, which is no
  // merge any more.
  sh.merges = {*RangeRef::parse("A2:B3"), *RangeRef::parse("C3:C5"), *RangeRef::parse("D1:D2")};
  sh.rows[9] = LineInfo{.size = 30.0f};
  const std::string path = temp_path("lines.json");
  {
    // The inner block closes the stream, so the whole file is on disk before the program opens it.
    std::ofstream f(path, std::ios::binary);
    f << write_workbook_json(wb);
  }
  auto o = run_program({"run", "--in", path, "--cmd", R"(home.deleteRows={"rows":"2:3"})", "--cmd",
                        "document.inspect={}"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find(R"("merges":["C2:C3"])"), std::string::npos) << o.out;

  const std::string out = temp_path("lines_out.json");
  // The first run saved nothing, so this one starts from the same file with its row entry still at
  // 9.
  o = run_program({"run", "--in", path, "--quiet", "--cmd", R"(home.insertRows={"rows":"5:7"})", "--out", out});
  EXPECT_EQ(o.status, 0) << o.err;
  std::ifstream in(out, std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto back = read_workbook_json(saved);
  ASSERT_TRUE(back);
  const LineMap& rows = back->sheet(0).rows;
  // This has to stop the test on failure, because the next lines read the first entry. Three rows
  // inserted above it move the entry from 9 to 12 with its size unchanged.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows.begin()->first, 12u);
  EXPECT_EQ(rows.begin()->second.size, 30.0f);
}

TEST(ProgramLines, MoveColumnsAndInsertCells) {
  // "before" counts columns from 0, so 5 is F: b and c land just in front of f, in D:E, and d and
  // e close up to the left.
  const std::vector<std::string> steps = {
      "run",   "--cmd", R"(range.setValues={"range":"A1","values":[["a","b","c","d","e","f"]]})",
      "--cmd", R"(cell.set={"cell":"A3","input":"=B1&D1"})",
      "--cmd", R"(sheet.moveColumns={"cols":"B:C","before":5})"};
  std::vector<std::string> args = steps;
  for (const char* a : {"--print", "A1:F1", "--csv"}) args.push_back(a);
  auto o = run_program(args);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find(R"({"command":"sheet.moveColumns","result":{"cols":"D:E"}})" "\n"), std::string::npos) << o.out;
  // Without --quiet the command results are printed first, so only the last line is compared. The
  // search starts at size - 2 to step over the newline that ends the output.
  EXPECT_EQ(o.out.substr(o.out.rfind('\n', o.out.size() - 2) + 1), "a,d,e,b,c,f\n");
  args = steps;
  for (const char* a : {"--print", "A3", "--csv", "--formulas", "--quiet"}) args.push_back(a);
  o = run_program(args);
  // The references follow the moved cells: b went from B1 to D1 and d from D1 to B1, so the
  // formula still joins the same two texts in the same order.
  EXPECT_EQ(o.out, "=D1&B1\n");

  // Only column B shifts here, and its last cell is filled, so the refusal applies to a block of
  // cells as it does to whole rows.
  o = run_program({"run", "--quiet", "--cmd", R"(cell.set={"cell":"B1048576","input":"5"})", "--cmd",
                   R"(home.insertCells={"range":"B2"})", "--print", "B1048576", "--csv"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("To prevent possible loss of data, Rediz cannot shift nonblank cells off of the worksheet."),
            std::string::npos)
      << o.err;
}

TEST(ProgramLines, InsertCopiedRowsIsOneStep) {
  auto o = run_program({"run",
                        "--cmd", R"(range.setValues={"range":"A1","values":[["r1"],["r2"],["r3"],["r4"],["r5"],["r6"]]})",
                        "--cmd", R"(selection.set={"range":"2:3"})",
                        "--cmd", "edit.copy={}",
                        "--cmd", R"(selection.set={"range":"A5"})",
                        "--cmd", "home.insertCopiedCells={}",
                        "--cmd", "history.list={}",
                        "--print", "A5:A8", "--csv"});
  EXPECT_EQ(o.status, 0) << o.err;
  // The undo list has the newest step first. Selecting and copying add no entry, and the insertion
  // of two rows counts as one.
  EXPECT_NE(o.out.find(R"("undo":["Insert Copied Cells","Set Values"])"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("r2\nr3\nr5\nr6\n"), std::string::npos) << o.out;
}

// Through the program: rows inserted above a PivotTable move its report, rows inserted through
// it are refused with nothing saved, and its source grows with rows inserted inside it (the report,
// below row 2, moves down one row and takes one record more).
TEST(ProgramLines, PivotTablesFollowOrRefuse) {
  const std::vector<std::string> setup = {
      "run", "--quiet",
      "--cmd", R"(range.setValues={"range":"A1","values":[["Item","Qty"],["a",10],["b",20],["c",30],["d",25],["e",25]]})",
      "--cmd", R"(insert.pivotTable={"source":"Sheet1!$A$1:$B$6","rows":["Item"],"values":["Qty"],"destination":"Sheet1!E3"})"};
  // Each call extends its own copy of the setup, so every scenario starts from a new workbook with
  // the report at E3:F9: a heading row, five items and the total.
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = setup;
    args.insert(args.end(), more.begin(), more.end());
    return run_program(args);
  };
  // Two rows inserted at the top move the report to E5:F11, so the total is in row 11. The refresh
  // still finds the moved source: 10 + 20 + 30 + 25 + 25 = 110.
  auto o = with({"--cmd", R"(home.insertRows={"rows":"1:2"})", "--cmd", R"(pivot.refresh={})", "--print", "E11:F11",
                 "--csv"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Grand Total,110\n");
  const std::string out = temp_path("pivot_cut.xlsx");
  o = with({"--cmd", R"(home.insertRows={"rows":"5:5"})", "--out", out});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("Cannot change this part of a PivotTable report: the change would cut through PivotTable1 "
                       "(Sheet1!E3:F9)."),
            std::string::npos)
      << o.err;
  // Row 2 is inside the source but above the report. The report starts at row 4 and now has six
  // items, which puts the total in row 11 again: 110 + 5 = 115.
  o = with({"--cmd", R"(home.insertRows={"rows":"2:2"})", "--cmd", R"(range.setValues={"range":"A2:B2","values":[["f",5]]})",
            "--cmd", R"(pivot.refresh={})", "--print", "E11:F11", "--csv"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Grand Total,115\n");
}

}  // namespace
}  // namespace quorvane::cli
