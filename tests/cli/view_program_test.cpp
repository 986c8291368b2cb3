// The view family through the built program: freeze, zoom, breaks, a footer section and a theme
// in one run, and the refusals a caller sees.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;
using testing::slurp;
using testing::temp_path;

// Each test runs the built program and judges it by its exit status and by text found in its
// output. The first sends several commands through one run, then checks both the printed results
// and the workbook saved as JSON. The second gives each refused command a run of its own and ends
// with two commands that share state within a run.
TEST(ProgramView, SettingsInOneRun) {
  const std::string out = temp_path("view.json");
  auto o = run_program({"run", "--cmd", R"x(view.freezePanes={"cell":"B2"})x", "--cmd", R"x(view.zoom={"percent":99.9})x",
                        "--cmd", R"x(pageLayout.breaks={"cell":"B5"})x", "--cmd",
                        R"x(pageLayout.headerFooter={"part":"footer","section":"right","text":"Page &[Page] of &[Pages]"})x",
                        "--cmd", R"x(pageLayout.theme={"name":"slate"})x", "--cmd", "document.inspect={}", "--out", out});
  ASSERT_EQ(o.status, 0) << o.err;
  // Freezing at B2 holds one row and one column, hence [1,1]. The zoom of 99.9 comes back as 99,
  // cut and not rounded.
  for (const char* want : {R"x({"freeze":[1,1]})x", R"x({"zoom":99})x", R"x("footer":"&RPage &P of &N")x",
                           R"x("theme":"slate")x"})
    EXPECT_NE(o.out.find(want), std::string::npos) << want << "\n" << o.out;
  std::string saved;
  // Spaces and newlines are dropped so the searches below do not depend on the JSON's layout.
  for (const char c : slurp(out))
    if (c != ' ' && c != '\n') saved += c;
  // A break at B5 falls after row 4 and after column 1.
  EXPECT_NE(saved.find(R"x("row_breaks":[4])x"), std::string::npos);
  EXPECT_NE(saved.find(R"x("col_breaks":[1])x"), std::string::npos);
  std::remove(out.c_str());
}

TEST(ProgramView, Refusals) {
  // A percent given as text counts as missing, and `Header` is refused though only its case
  // differs.
  struct Case {
    const char* cmd;
    const char* message;
  } cases[] = {
      {R"x(view.zoom={"percent":"50"})x", "invalid parameters for `view.zoom`: missing `percent`"},
      {R"x(pageLayout.headerFooter={"part":"Header"})x",
       "invalid parameters for `pageLayout.headerFooter`: `part` must be header or footer, not `Header`"},
      {R"x(pageLayout.theme={"name":"Mine"})x", "invalid parameters for `pageLayout.theme`: unknown theme `Mine`"},
  };
  for (const Case& c : cases) {
    auto o = run_program({"run", "--cmd", c.cmd});
    EXPECT_NE(o.status, 0) << c.cmd;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
  }
  // Without parameters the command flips the current state, so the second call undoes the first.
  auto o = run_program({"run", "--cmd", "view.gridlines={}", "--cmd", "view.gridlines={}"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find(R"x({"command":"view.gridlines","result":{"on":false}})x" "\n"
                       R"x({"command":"view.gridlines","result":{"on":true}})x"),
            std::string::npos)
      << o.out;
}

}  // namespace
}  // namespace quorvane::cli
