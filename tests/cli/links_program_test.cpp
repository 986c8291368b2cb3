// Links, symbols and threaded comments through the built program.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;

TEST(ProgramLinks, LinkOnAnEmptyCellShowsAndSavesTheTarget) {
  // The process id in the name keeps test processes that run at the same time from sharing the
  // file.
  const std::string out = ::testing::TempDir() + "qv_links_program_" + std::to_string(::getpid()) + ".json";
  auto o = run_program({"run", "--cmd", R"x(insert.link={"cell":"B2","target":"https://x.test"})x", "--quiet",
                        "--print", "B2", "--csv", "--out", out});
  ASSERT_EQ(o.status, 0) << o.err;
  // The cell was empty and the command gave no text to show, so the target itself becomes the
  // cell's text.
  EXPECT_EQ(o.out.substr(0, o.out.find('\n')), "https://x.test");
  std::ifstream in(out);
  std::stringstream saved;
  saved << in.rdbuf();
  // Removed as soon as its text is in memory, so a failed check below leaves no file behind.
  std::remove(out.c_str());
  // The file is indented: compare without white space (none of the texts below holds any).
  std::string text;
  for (char c : saved.str())
    if (c != ' ' && c != '\n') text += c;
  EXPECT_NE(text.find(R"("hyperlinks":{"B2":{"target":"https://x.test")"), std::string::npos);
  // The link also formats the cell: a single underline and a theme colour are saved with it.
  EXPECT_NE(text.find(R"("underline":"Single")"), std::string::npos);
  EXPECT_NE(text.find(R"("color":{"Theme":[10,0]})"), std::string::npos);
}

// The target is refused as a bad parameter, so the error names the command and the run fails.
TEST(ProgramLinks, ScriptTargetRefused) {
  auto o = run_program({"run", "--cmd", R"x(insert.link={"cell":"B2","target":"javascript:alert(1)"})x"});
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find("invalid parameters for `insert.link`"), std::string::npos) << o.err;
}

// B2 holds the only comment, so stepping to the next one must arrive there. Without --quiet each
// command prints one line of JSON, and the whole output is compared, order included.
TEST(ProgramLinks, CommentThenStep) {
  auto o = run_program({"run", "--cmd", R"x(review.newComment={"cell":"B2","text":"hi"})x", "--cmd",
                        "review.nextComment={}"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            R"x({"command":"review.newComment","result":{"cell":"B2"}})x"
            "\n"
            R"x({"command":"review.nextComment","result":{"cell":"B2","sheet":"Sheet1"}})x"
            "\n");
}

// insert.symbol names no cell here, and its character lands in A1 after the text already there
// instead of replacing it. The comparison is by bytes, so the euro sign must pass through the
// arguments and the output unchanged.
TEST(ProgramLinks, SymbolAppended) {
  auto o = run_program({"run", "--cmd", R"x(cell.set={"cell":"A1","input":"Price"})x", "--cmd",
                        R"x(insert.symbol={"char":"€"})x", "--quiet", "--print", "A1", "--csv"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Price€\n");
}

}  // namespace
}  // namespace quorvane::cli
