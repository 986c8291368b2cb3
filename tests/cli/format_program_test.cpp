// The formatting commands through the built program: results of the steps, formatted printing
// and refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;

TEST(ProgramFormat, StepsAnswerAndPrintFormattedCells) {
  auto o = run_program({"run", "--cmd", R"(range.setValues={"range":"B2","values":[[3.14159],[0.5]]})", "--cmd",
                        R"(selection.set={"range":"B2"})", "--cmd", R"(home.bold={"range":"B2:B3"})", "--cmd",
                        R"(home.increaseDecimal={"range":"B2"})", "--cmd",
                        R"(home.numberFormat={"range":"B3","format":"Percentage"})", "--cmd",
                        R"(home.increaseFontSize={"range":"B2"})", "--print", "B2:B3", "--csv"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("{\"command\":\"home.bold\",\"result\":{\"on\":true}}\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("{\"command\":\"home.increaseFontSize\",\"result\":{\"size\":12.0}}\n"), std::string::npos);
  EXPECT_NE(o.out.find("3.141590\n50.00%\n"), std::string::npos) << o.out;
}

TEST(ProgramFormat, SizesAreCheckedAndHalved) {
  auto bad = run_program({"run", "--cmd", R"(home.fontSize={"size":409.5})"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("The number must be between 1 and 409."), std::string::npos) << bad.err;
  auto ok = run_program({"run", "--cmd", R"(home.fontSize={"size":10.25})", "--cmd", R"(cell.get={"cell":"A1"})"});
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_NE(ok.out.find("\"size\":10.5"), std::string::npos) << ok.out;
}

TEST(ProgramFormat, TooLargeASelectionChangesNothing) {
  auto o = run_program({"run", "--cmd", R"(home.bold={"range":"A1:D600000,E1:H600000"})"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("invalid parameters for `format`: selection too large to format cell by cell"),
            std::string::npos)
      << o.err;
}

TEST(ProgramFormat, CellStylesAndBordersShowInTheCell) {
  auto o = run_program({"run", "--cmd", R"(home.cellStyle={"range":"B2","name":"20% - Accent1"})", "--cmd",
                        R"(cell.get={"cell":"B2"})"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find(R"("fill":{"bg":"Auto","fg":{"Theme":[4,800]},"pattern":"Solid"})"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find(R"("color":{"Theme":[1,0]})"), std::string::npos) << o.out;

  auto b = run_program({"run", "--cmd",
                        R"(home.borders={"range":"B2:D4","preset":"outside","style":"double","color":"#FF0000"})",
                        "--cmd", R"(cell.get={"cell":"B2"})"});
  EXPECT_EQ(b.status, 0) << b.err;
  const std::string red = R"({"color":{"Rgb":16711680},"style":"Double"})";
  EXPECT_NE(b.out.find(R"("left":)" + red), std::string::npos) << b.out;
  EXPECT_NE(b.out.find(R"("top":)" + red), std::string::npos) << b.out;
  EXPECT_NE(b.out.find(R"("right":{"color":"Auto","style":"None"})"), std::string::npos) << b.out;

  auto bad = run_program({"run", "--cmd", R"(home.cellStyle={"name":"percent"})"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("invalid parameters for `home.cellStyle`: unknown cell style `percent`"), std::string::npos);
}

}  // namespace
}  // namespace quorvane::cli
