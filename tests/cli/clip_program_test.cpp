// Copy, cut and paste driven through the built program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;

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
  with_formulas.insert(with_formulas.begin() + 2, "--formulas");
  o = run_program(with_formulas);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("1,=D3*2\n"), std::string::npos) << o.out;
}

}  // namespace
}  // namespace quorvane::cli
