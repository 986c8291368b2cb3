// Copy, cut and paste driven through the built program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/corpus.h"
#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;

// Copying, cutting and pasting are checked by handing the program a list of arguments and reading
// back its exit status and text. The --cmd steps of one run share a workbook and a clipboard, so
// their order matters: cells are filled, then copied or cut, then pasted. Tests that need several
// endings keep the common steps in a vector and extend a copy of it, so each ending replays the
// steps in a run of its own. Result lines come out in command order, and the --print blocks follow
// them.
TEST(ClipProgram, CopyThenPasteSpecial) {
  const std::vector<std::string> steps = {
      "run", "--csv", "--cmd", R"(range.setValues={"range":"A1","values":[[1,"=A1*2"]]})", "--cmd",
      R"(edit.copy={"range":"A1:B1"})", "--cmd", R"(edit.pasteSpecial={"what":"all","at":"D3"})", "--print", "D3:E3"};
  auto o = run_program(steps);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "{\"command\":\"range.setValues\",\"result\":{\"cells\":2}}\n"
            "{\"command\":\"edit.copy\",\"result\":{\"range\":\"A1:B1\",\"text\":\"1\\t2\\n\"}}\n"
            "{\"command\":\"edit.pasteSpecial\",\"result\":{\"pasted\":\"D3:E3\"}}\n"
            "1,2\n");
  std::vector<std::string> with_formulas = steps;
  // Position 2 lies just after "run" and "--csv", so the flag goes in as an option of its own and
  // splits no --cmd from its value.
  with_formulas.insert(with_formulas.begin() + 2, "--formulas");
  o = run_program(with_formulas);
  EXPECT_EQ(o.status, 0) << o.err;
  // The paste moves B1's formula three columns right and two rows down, so =A1*2 arrives in E3 as
  // =D3*2.
  EXPECT_NE(o.out.find("1,=D3*2\n"), std::string::npos) << o.out;
}

TEST(ClipProgram, CutThenPasteMovesAndUndoBringsBack) {
  std::vector<std::string> steps = {"run",   "--csv", "--formulas", "--cmd",
                                    R"(range.setValues={"range":"A1","values":[[1,2],["=A1+B1",4]]})",
                                    "--cmd", R"(cell.set={"cell":"G1","input":"=A1"})", "--cmd",
                                    R"(edit.cut={"range":"A1:B2"})", "--cmd", R"(edit.paste={"at":"D5"})"};
  std::vector<std::string> moved = steps;
  for (const char* p : {"--print", "D5:E6", "--print", "G1", "--print", "A1:B2"}) moved.push_back(p);
  auto o = run_program(moved);
  EXPECT_EQ(o.status, 0) << o.err;
  // A cut moves cells instead of copying them: =A1+B1 becomes =D5+E5 inside the block, and G1,
  // which lies outside it, now reads =D5. The two lines holding a lone comma are the emptied
  // A1:B2.
  EXPECT_NE(o.out.find("{\"command\":\"edit.paste\",\"result\":{\"pasted\":\"D5:E6\"}}\n1,2\n=D5+E5,4\n=D5\n,\n,\n"),
            std::string::npos)
      << o.out;

  // The first paste uses up the cut, so a second one has nothing left to place and the run fails.
  std::vector<std::string> again = steps;
  for (const char* p : {"--cmd", R"(edit.paste={"at":"D5"})"}) again.push_back(p);
  o = run_program(again);
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find("Nothing to paste."), std::string::npos) << o.err;

  std::vector<std::string> undone = steps;
  // One undo takes back the whole move: the source block returns and G1 points at A1 again.
  for (const char* p : {"--cmd", "edit.undo={}", "--print", "A1:B2", "--print", "G1"}) undone.push_back(p);
  o = run_program(undone);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("1,2\n=A1+B1,4\n=A1\n"), std::string::npos) << o.out;
}

TEST(ClipProgram, CutToAnotherSheetOfACorpusFile) {
  const std::string file = std::string(QV_CORPUS_DIR) + "/poi/test-data/spreadsheet/SimpleWithComments.xlsx";
  // C1 must still show 10 after A1 has left for Sheet2!D5, which holds only if its reference
  // followed the cell across sheets.
  auto o = run_program({"run", "--csv", "--in", file, "--cmd", R"(cell.set={"cell":"C1","input":"=A1*10"})", "--cmd",
                        R"(edit.cut={"range":"A1:A3"})", "--cmd",
                        R"(edit.pasteSpecial={"what":"all","at":"D5","sheet":"Sheet2"})", "--print", "Sheet2!D5:D7",
                        "--print", "C1"});
  // This comes before the status check because a run without its input file fails too.
  if (o.err.find("No such file") != std::string::npos) QV_CORPUS_MISSING("corpus not present");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("\n1\n2\n3\n10\n"), std::string::npos) << o.out;
}

TEST(ClipProgram, OutsideTextAndHtml) {
  // In the raw string \t and \r\n stay as escapes for the JSON reader to turn into characters. The
  // closing line break adds no third row.
  auto o = run_program({"run", "--csv", "--cmd", R"(edit.paste={"at":"B2","text":"1\t2\r\n3\t4\r\n"})", "--print",
                        "B2:C3"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "{\"command\":\"edit.paste\",\"result\":{\"cols\":2,\"rows\":2}}\n1,2\n3,4\n");
  // No "at" is given, and the cells land at A1. The x:num value 12 lies beneath the text "12 pcs",
  // so B1 can compute 24.
  o = run_program({"run", "--csv", "--cmd",
                   R"(edit.paste={"text":"12 pcs","html":"<table><tr><td x:num=12>12 pcs</td></tr></table>"})", "--cmd",
                   R"(cell.set={"cell":"B1","input":"=A1*2"})", "--print", "A1:B1"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("12 pcs,24\n"), std::string::npos) << o.out;
}

}  // namespace
}  // namespace quorvane::cli
