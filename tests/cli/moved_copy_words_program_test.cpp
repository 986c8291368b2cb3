// The built program over a saved workbook whose long columns a read holds as copy words: line
// edits move them (as copy words again) at the records' reach, undo and redo give back each step,
// and the saved result computes as a full recalculation does.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;
using testing::temp_path;

std::vector<std::string> with_edits(std::vector<std::string> args, const std::vector<std::string>& edits) {
  for (const std::string& e : edits) {
    args.push_back("--cmd");
    args.push_back(e);
  }
  return args;
}

// Every formula of the saved file checked against its own recalculation, and all matching.
void expect_checked(const std::string& path) {
  auto o = run_program({"check", path});
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  static const std::regex all_match(R"(formulas ([0-9]+): \1 checked, \1 matched, 0 mismatched)");
  EXPECT_TRUE(std::regex_search(o.out, all_match)) << o.out;
}

// Five shapes down 5,000 rows of sheet S (records every 2,048 rows or so once read) beside the
// numbers they read, and sheet T reading S back.
TEST(ProgramMovedCopyWords, LineEditsUndoAndRedoOverCopyWords) {
  const std::string saved = temp_path("moved_copy_words.xlsx");
  auto o = run_program({"run", "--quiet",
                        "--cmd", R"x(sheet.rename={"sheet":"Sheet1","name":"S"})x",
                        "--cmd", R"x(home.insertSheet={"name":"T"})x",
                        "--cmd", R"x(cell.set={"sheet":"S","cell":"A1","input":"1"})x",
                        "--cmd", R"x(edit.fillSeries={"sheet":"S","range":"A1:A5000","step":1})x",
                        "--cmd", R"x(range.fill={"sheet":"S","range":"B1:B5000","input":"=A1*2"})x",
                        "--cmd", R"x(range.fill={"sheet":"S","range":"C1:C5000","input":"=B1+$A$1"})x",
                        "--cmd", R"x(range.fill={"sheet":"S","range":"D1:D5000","input":"=$A1+C$1"})x",
                        "--cmd", R"x(range.fill={"sheet":"S","range":"E1:E5000","input":"=IF(A1>5,B1,C1)"})x",
                        "--cmd", R"x(range.fill={"sheet":"T","range":"A1:A50","input":"=S!E1"})x",
                        "--out", saved});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> shown = {"run", "--quiet", "--in", saved, "--sheet", "S", "--print", "used", "--csv"};
  std::vector<std::string> formulas_shown = shown;
  formulas_shown.push_back("--formulas");
  const testing::Outcome as_read = run_program(formulas_shown), values_read = run_program(shown);
  ASSERT_EQ(as_read.status, 0) << as_read.err;

  const struct {
    const char* what;
    std::vector<std::string> edits;
    const char* at;  // a block of S shown after the edits
    const char* formulas;
  } cases[] = {
      {"rows deleted under the first",
       {R"(home.deleteRows={"sheet":"S","rows":"2:3"})"},
       "B4997:E4998",
       "=A4997*2,=B4997+$A$1,=$A4997+C$1,\"=IF(A4997>5,B4997,C4997)\"\n"
       "=A4998*2,=B4998+$A$1,=$A4998+C$1,\"=IF(A4998>5,B4998,C4998)\"\n"},
      {"rows inserted where one record's copies meet the next's",
       {R"(home.insertRows={"sheet":"S","rows":"2049:2051"})"},
       "B2052:D2052", "=A2052*2,=B2052+$A$1,=$A2052+C$1\n"},
      {"the first 2,048 rows deleted",
       {R"(home.deleteRows={"sheet":"S","rows":"1:2048"})"},
       "B1:D1", "=A1*2,=B1+#REF!,=$A1+#REF!\n"},
      {"the column every shape reads deleted",
       {R"(home.deleteColumns={"sheet":"S","cols":"A:A"})"},
       "A2100:D2100", "=#REF!*2,=A2100+#REF!,=#REF!+B$1,\"=IF(#REF!>5,A2100,B2100)\"\n"},
      {"blocks shifted down and up across a record's reach",
       {R"(home.insertCells={"sheet":"S","range":"B2040:E2060","shift":"down"})",
        R"(home.deleteCells={"sheet":"S","range":"C4090:C4100","shift":"up"})"},
       "B2061:C2061", "=A2040*2,=B2061+$A$1\n"},
      {"moved copies moved again",
       {R"(home.deleteRows={"sheet":"S","rows":"2:3"})", R"(home.insertColumns={"sheet":"S","cols":"B:B"})",
        R"(home.deleteRows={"sheet":"S","rows":"4000:4100"})", R"(home.insertRows={"sheet":"S","rows":"1:1"})"},
       "C4000:F4000", "=A4000*2,=C4000+$A$2,=$A4000+D$2,\"=IF(A4000>5,C4000,D4000)\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The edits, saved: the copies read as computed afresh.
    const std::string out = temp_path("moved_copy_words_out.xlsx");
    std::vector<std::string> args = with_edits({"run", "--quiet", "--in", saved}, c.edits);
    args.insert(args.end(), {"--out", out, "--sheet", "S", "--print", c.at, "--csv", "--formulas"});
    o = run_program(args);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.formulas);
    expect_checked(out);

    // Undone step by step: the sheet as read; redone: the edited one, computing as before.
    std::vector<std::string> undone = c.edits, redone = c.edits;
    for (std::size_t i = 0; i < c.edits.size(); ++i) {
      undone.push_back("edit.undo");
      redone.push_back("edit.undo");
    }
    for (std::size_t i = 0; i < c.edits.size(); ++i) redone.push_back("edit.redo");
    auto undo_args = with_edits({"run", "--quiet", "--in", saved}, undone);
    undo_args.insert(undo_args.end(), {"--sheet", "S", "--print", "used", "--csv"});
    o = run_program(undo_args);
    EXPECT_EQ(o.out, values_read.out);
    undo_args.push_back("--formulas");
    o = run_program(undo_args);
    EXPECT_EQ(o.out, as_read.out);
    const std::string again = temp_path("moved_copy_words_again.xlsx");
    auto redo_args = with_edits({"run", "--quiet", "--in", saved}, redone);
    redo_args.insert(redo_args.end(), {"--out", again, "--sheet", "S", "--print", c.at, "--csv", "--formulas"});
    o = run_program(redo_args);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.formulas);
    expect_checked(again);
  }
}

}  // namespace
}  // namespace quorvane::cli
