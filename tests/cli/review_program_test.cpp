// The review family through the built program: statistics and accessibility of a blank
// workbook, and an edit range that keeps cells open on a protected sheet.
#include <gtest/gtest.h>

#include <string>

#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;

// No `--in` is given, so the run starts from a new workbook with one empty `Sheet1`. The whole
// output is compared, one JSON line for each command in order, so a renamed, added or reordered
// key fails the test.
TEST(ProgramReview, BlankWorkbookReports) {
  auto o = run_program({"run", "--cmd", "review.workbookStatistics={}", "--cmd", "review.checkAccessibility={}"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            R"x({"command":"review.workbookStatistics","result":{"sheet":{"cellsWithData":0,"charts":0,"comments":0,"endOfSheet":null,"formulas":0,"name":"Sheet1","tables":0},"workbook":{"cellsWithData":0,"charts":0,"names":0,"sheets":1,"tables":0}}})x"
            "\n"
            R"x({"command":"review.checkAccessibility","result":[{"issue":"Default sheet name","sheet":"Sheet1"}]})x"
            "\n");
}

// Each run starts from a new workbook, so the edit range and the protection are set up again every
// time, the range before the protection.
TEST(ProgramReview, EditRangeOnAProtectedSheet) {
  const std::string add = R"x(review.allowEditRanges={"action":"add","range":"A1:B2,D4"})x";
  const std::string protect = R"x(review.protectSheet={"password":"pw"})x";
  auto o = run_program({"run", "--cmd", add, "--cmd", protect, "--cmd", R"x(cell.set={"cell":"A1","input":"1"})x"});
  ASSERT_EQ(o.status, 0) << o.err;
  // The add gives neither title nor password, so the listing shows `Range1` and
  // `"password":false`.
  EXPECT_NE(o.out.find(R"x([{"password":false,"range":"A1:B2,D4","title":"Range1","unlocked":true}])x"),
            std::string::npos)
      << o.out;
  // C1 lies between the two areas, A1:B2 and D4, and so belongs to neither.
  auto refused = run_program({"run", "--cmd", add, "--cmd", protect, "--cmd", R"x(cell.set={"cell":"C1","input":"1"})x"});
  EXPECT_NE(refused.status, 0);
  EXPECT_NE(refused.err.find("The cell or chart you're trying to change is on a protected sheet."), std::string::npos)
      << refused.err;
  // The same write to C1 passes once the password lifts the protection, which ties the refusal
  // above to the protection.
  auto open = run_program({"run", "--cmd", add, "--cmd", protect, "--cmd", R"x(review.unprotectSheet={"password":"pw"})x",
                           "--cmd", R"x(cell.set={"cell":"C1","input":"1"})x"});
  EXPECT_EQ(open.status, 0) << open.err;
}

}  // namespace
}  // namespace quorvane::cli
