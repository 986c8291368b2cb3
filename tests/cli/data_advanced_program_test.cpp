// The built program running the advanced filter and consolidation.
#include <gtest/gtest.h>

#include <string>

#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;

// Advanced filters and consolidation run on small tables typed in by range.setValues, with the
// criteria or second source placed beside the data on the same sheet. Each test issues its
// commands in one run, then compares the JSON result lines and, where cells are written, the
// printed block that follows them. The last test covers a parameter that is refused.
TEST(ProgramDataAdvanced, FilterInPlaceAndCopied) {
  auto o = run_program({"run", "--cmd", R"(range.setValues={"range":"A1","values":[["Fruit"],["apple"],["Avocado"],["banana"]]})",
                        "--cmd", R"(range.setValues={"range":"C1","values":[["Fruit"],["A"]]})", "--cmd",
                        R"(data.advancedFilter={"range":"A1:A4","criteria":"C1:C2"})", "--cmd",
                        R"(data.advancedFilter={"range":"A1:A4","criteria":"C1:C2","copyTo":"E1"})", "--print", "E1:E3",
                        "--csv"});
  ASSERT_EQ(o.status, 0) << o.err;
  // The criterion "A" matches text that begins with it in either case, so apple and Avocado match
  // and only banana's row is hidden. The copy still finds both matches after the first filter, and
  // its range E1:E3 is the heading plus two rows.
  EXPECT_NE(o.out.find("{\"command\":\"data.advancedFilter\",\"result\":{\"hiddenRows\":1,\"matched\":2}}\n"
                       "{\"command\":\"data.advancedFilter\",\"result\":{\"matched\":2,\"range\":\"E1:E3\"}}\n"
                       "Fruit\napple\nAvocado\n"),
            std::string::npos)
      << o.out;
}

TEST(ProgramDataAdvanced, AndWithinACriteriaRow) {
  auto o = run_program(
      {"run", "--cmd",
       R"(range.setValues={"range":"A1","values":[["Region","Amount"],["East",50],["East",150],["West",10],["North",200]]})",
       "--cmd", R"(range.setValues={"range":"D1","values":[["Region","Amount"],["East",">100"]]})", "--cmd",
       R"(data.advancedFilter={"range":"A1:B5","criteria":"D1:E2"})"});
  ASSERT_EQ(o.status, 0) << o.err;
  // Conditions in one criteria row must all hold. East alone would match two rows and >100 alone
  // would match two (150 and 200), but only East with 150 meets both, so three of the four data
  // rows are hidden.
  EXPECT_NE(o.out.find(R"({"command":"data.advancedFilter","result":{"hiddenRows":3,"matched":1}})"), std::string::npos)
      << o.out;
}

TEST(ProgramDataAdvanced, ConsolidateByLabels) {
  auto o = run_program({"run", "--cmd", R"(range.setValues={"range":"A1","values":[[null,"Jan"],["North",1],["South",2]]})",
                        "--cmd", R"(range.setValues={"range":"D1","values":[[null,"Jan"],["north ",10],["South",20]]})",
                        "--cmd",
                        R"(data.consolidate={"sources":["A1:B3","D1:E3"],"destination":"G1","topRow":true,"leftColumn":true})",
                        "--print", "G1:H3", "--csv"});
  ASSERT_EQ(o.status, 0) << o.err;
  // Labels are matched without regard to case or trailing spaces, so "north " joins North: 1+10
  // gives 11, and South gives 2+20. The label is written as the first source spells it, and the
  // corner cell stays empty.
  EXPECT_NE(o.out.find("{\"command\":\"data.consolidate\",\"result\":{\"columns\":1,\"range\":\"G1:H3\",\"rows\":2}}\n"
                       ",Jan\nNorth,11\nSouth,22\n"),
            std::string::npos)
      << o.out;
}

TEST(ProgramDataAdvanced, RefusalNamesTheCommand) {
  auto o = run_program({"run", "--cmd", R"(data.advancedFilter={"range":"A1:A4","criteria":"total"})"});
  EXPECT_NE(o.status, 0);
  // The streams are joined so that the test depends on the wording and not on which stream carries
  // it.
  EXPECT_NE((o.out + o.err).find("invalid parameters for `data.advancedFilter`: not a range: `total`"), std::string::npos)
      << o.out << o.err;
}

}  // namespace
}  // namespace quorvane::cli
