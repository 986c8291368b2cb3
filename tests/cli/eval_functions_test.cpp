// `quorvane-cli eval` as a person at a shell meets it: an array result printed as tab-separated
// rows, numbers in full. The functions' own edge cases are cases of tests/calc/cases
// (date_and_array_edges.cases), which need no process per case.
#include <gtest/gtest.h>

#include <string>

#include "engine/bus/command.h"
#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;

TEST(EvalFunctions, PrintsAnArrayAsTabbedRowsWithNumbersInFull) {
  if (!find_command("formulas.evaluate")) GTEST_SKIP() << "the engine has no formula evaluation";
  auto o = run_program({"eval", "SEQUENCE(2,3)"});
  EXPECT_EQ(o.out, "1\t2\t3\n4\t5\t6\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
  const std::string big = "1" + std::string(308, '0');
  o = run_program({"eval", "SEQUENCE(1,2,1e308,1e308)"});
  EXPECT_EQ(o.out, big + "\t#NUM!\n");
  EXPECT_EQ(o.status, 0);
}

}  // namespace
}  // namespace quorvane::cli
