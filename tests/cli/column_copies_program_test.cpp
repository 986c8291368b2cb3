// The built program over a saved workbook of long filled columns, which a read holds as copies of
// their first formula without a formula of their own: edits after the read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;
using testing::temp_path;

// Columns longer than a record's reach (2,048 rows), saved and read back, then moved by line
// edits, overwritten in part and sorted: every formula and value is the one typed in its cell.
TEST(ProgramColumnCopies, EditsAfterAReadKeepEveryCopy) {
  const std::string saved = temp_path("column_copies.xlsx");
  auto o = run_program({"run", "--quiet",
                        "--cmd", R"x(range.fill={"range":"A1:A5000","input":"=ROW()"})x",
                        "--cmd", R"x(range.fill={"range":"B1:B5000","input":"=A1*2"})x",
                        "--cmd", R"x(range.fill={"range":"C1:C5000","input":"=B1+$A$1"})x",
                        "--out", saved});
  ASSERT_EQ(o.status, 0) << o.err;
  const struct {
    std::vector<std::string> edits;
    std::vector<std::string> shown;
    const char* formulas;
    const char* values;
  } cases[] = {
      // As read.
      {{}, {"B4999:C5000"}, "=A4999*2,=B4999+$A$1\n=A5000*2,=B5000+$A$1\n", "9998,9999\n10000,10001\n"},
      // Two rows in at 3, then row 10 out: a row from 9 on is one further down.
      {{R"(home.insertRows={"rows":"3:4"})", R"(home.deleteRows={"rows":"10:10"})"},
       {"B2:C2", "B9:C9", "B5000:C5001"},
       "=A2*2,=B2+$A$1\n=A9*2,=B9+$A$1\n=A5000*2,=B5000+$A$1\n=A5001*2,=B5001+$A$1\n",
       "4,5\n18,19\n10000,10001\n10002,10003\n"},
      // A copy overwritten keeps its neighbours; a block of copies written over with another.
      {{R"x(cell.set={"cell":"B2100","input":"=A2100*3"})x"}, {"B2099:C2101"}, "=A2099*2,=B2099+$A$1\n=A2100*3,=B2100+$A$1\n=A2101*2,=B2101+$A$1\n",
       "4198,4199\n6300,6301\n4202,4203\n"},
      {{R"x(range.fill={"range":"C2000:C2001","input":"=B2000-1"})x"}, {"C1999:C2002"},
       "=B1999+$A$1\n=B2000-1\n=B2001-1\n=B2002+$A$1\n", "3999\n3999\n4001\n4005\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown.front());
    std::vector<std::string> args = {"run", "--quiet", "--in", saved};
    for (const std::string& e : c.edits) {
      args.push_back("--cmd");
      args.push_back(e);
    }
    for (const std::string& block : c.shown) {
      args.push_back("--print");
      args.push_back(block);
    }
    args.push_back("--csv");
    o = run_program(args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.values);
    args.push_back("--formulas");
    o = run_program(args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, c.formulas);
  }
}

// Copies read from a file and saved again are written from their shape's text with their row
// numbers moved, across rows where the numbers gain a digit, with texts that need escaping:
// read back, every formula and value is the one typed in its cell.
TEST(ProgramColumnCopies, CopiesSavedAgainKeepTheirTexts) {
  const std::string first = temp_path("column_copies_texts.xlsx"), again = temp_path("column_copies_texts_again.xlsx");
  auto o = run_program({"run", "--quiet",
                        "--cmd", R"x(range.fill={"range":"A1:A1200","input":"=ROW()/8"})x",
                        "--cmd", R"x(range.fill={"range":"B1:B1200","input":"=IF(A1>=2,\"a&b<\"&A1,$A$1*A1)"})x",
                        "--out", first});
  ASSERT_EQ(o.status, 0) << o.err;
  o = run_program({"run", "--quiet", "--in", first, "--out", again});
  ASSERT_EQ(o.status, 0) << o.err;
  o = run_program({"run", "--quiet", "--in", again, "--print", "B8:B9", "--print", "B99:B100", "--print", "B999:B1000",
                   "--print", "A15:A16", "--csv", "--formulas"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "\"=IF(A8>=2,\"\"a&b<\"\"&A8,$A$1*A8)\"\n\"=IF(A9>=2,\"\"a&b<\"\"&A9,$A$1*A9)\"\n"
            "\"=IF(A99>=2,\"\"a&b<\"\"&A99,$A$1*A99)\"\n\"=IF(A100>=2,\"\"a&b<\"\"&A100,$A$1*A100)\"\n"
            "\"=IF(A999>=2,\"\"a&b<\"\"&A999,$A$1*A999)\"\n\"=IF(A1000>=2,\"\"a&b<\"\"&A1000,$A$1*A1000)\"\n"
            "=ROW()/8\n=ROW()/8\n");
  o = run_program({"run", "--quiet", "--in", again, "--print", "B15:B16", "--print", "A15:A16", "--csv"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "0.234375\na&b<2\n1.875\n2\n");
}

}  // namespace
}  // namespace quorvane::cli
