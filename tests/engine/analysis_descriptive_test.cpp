// Descriptive Statistics: the summary rows and their error cells, the optional rows, the checks
// of the options, the worksheet-function bridge, and agreement with the functions over real files.
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "analysis_fixture.h"
#include "calc/evaluate.h"
#include "engine/cmd/analysis/fn_host.h"
#include "functions/registry.h"
#include "functions/stat_kernels.h"

namespace quorvane {
namespace QV_UNITY_ID {

using analysis_testing::AnalysisFixture;
namespace an = cmd::analysis;

class Descriptive : public AnalysisFixture {
 protected:
  // The value column of the first block, rows 3 to 15, as "a;b;…".
  std::string summary(std::string_view col = "D") {
    return shown(std::string(col) + "3:" + std::string(col) + "15");
  }
};

TEST_F(Descriptive, SummaryOfTwoOneTwoOne) {
  values("A1", "[[2],[1],[2],[1]]");
  EXPECT_EQ(tool(R"({"tool":"descriptive","range":"A1:A4","output":"C1"})"),
            R"({"cols":2,"range":"C1:D15","rows":15,"sheet":"Sheet1","tool":"descriptive"})");
  EXPECT_EQ(shown("C1:D2"), "Column1|;|");
  EXPECT_EQ(shown("C3:C15"),
            "Mean;Standard Error;Median;Mode;Standard Deviation;Sample Variance;Kurtosis;Skewness;Range;Minimum;Maximum;"
            "Sum;Count");
  // Both values occur twice: the one met first is the mode.
  EXPECT_EQ(summary(), "1.5;0.288675134594813;1.5;2;0.577350269189626;0.333333333333333;-6;0;1;1;2;6;4");
  EXPECT_EQ(refused(R"({"tool":"descriptive","range":"A1:A4","output":"C1"})"),
            "The output range C1:D15 already holds data; pass overwrite: true to replace it.");
}

TEST_F(Descriptive, SmallSamplesShowErrorCells) {
  // Column A empty, B one number, C three equal numbers, D four numbers with an empty cell.
  values("B1", "[[7]]");
  values("C1", "[[3],[3],[3]]");
  values("D1", "[[1],[2],[null],[4],[8]]");
  ASSERT_TRUE(tool(R"({"tool":"descriptive","range":"A1:D5","output":"F1"})").starts_with("{"));
  EXPECT_EQ(summary("G"), "#DIV/0!;#DIV/0!;#NUM!;#N/A;#DIV/0!;#DIV/0!;#DIV/0!;#DIV/0!;0;0;0;0;0");
  EXPECT_EQ(summary("I"), "7;#DIV/0!;7;#N/A;#DIV/0!;#DIV/0!;#DIV/0!;#DIV/0!;0;7;7;7;1");
  // Fewer than four values leave the kurtosis out; no spread leaves the skewness out.
  EXPECT_EQ(summary("K"), "3;0;3;3;0;0;#DIV/0!;#DIV/0!;0;3;3;9;3");
  EXPECT_EQ(shown("M3:M15"), "3.75;1.54784796841723;3;#N/A;3.09569593683445;9.58333333333333;0.75765595463138;"
                             "1.13762436695769;7;1;8;15;4");
}

TEST_F(Descriptive, OptionalRows) {
  values("A1", "[[5],[1],[4],[2],[3]]");
  ASSERT_TRUE(tool(R"({"tool":"descriptive","range":"A1:A5","output":"C1","kthLargest":2.9,"kthSmallest":"1%",)"
                   R"("confidence":0.9})").starts_with("{"));
  EXPECT_EQ(shown("C16:D18"), "Largest(2)|4;Smallest(1)|1;Confidence Level(90.0%)|1.50744331906232");
  // The optional rows alone start at row 2; a k past the count shows #NUM!.
  EXPECT_EQ(tool(R"({"tool":"descriptive","range":"A1:A5","output":"F1","summary":false,"kthLargest":6,)"
                 R"("confidence":90})"),
            R"({"cols":2,"range":"F1:G4","rows":4,"sheet":"Sheet1","tool":"descriptive"})");
  EXPECT_EQ(shown("F3:G4"), "Largest(6)|#NUM!;Confidence Level(90.0%)|1.50744331906232");
  // The half-width is T.INV.2T(1 - c, n - 1) standard errors.
  const double half = std::sqrt(2.5) / std::sqrt(5.0) * an::number_of(an::callf(an::Fn::TInv2T, {0.1, 4}));
  EXPECT_DOUBLE_EQ(number("G4"), half);
}

TEST_F(Descriptive, OptionChecks) {
  values("A1", "[[1],[2]]");
  const std::string bad = "invalid parameters for `data.analysisToolPak`: ";
  EXPECT_EQ(refused(R"({"tool":"descriptive","range":"A1:A2","summary":false,"kthLargest":0})"),
            bad + "choose at least one of summary, confidence, kthLargest or kthSmallest");
  EXPECT_EQ(refused(R"({"tool":"descriptive","range":"A1:A2","summary":"no","kthSmallest":-1})"),
            bad + "choose at least one of summary, confidence, kthLargest or kthSmallest");
  for (std::string_view level : {"100", "0", "-5", R"("100%")"}) {
    SCOPED_TRACE(level);
    EXPECT_EQ(refused(std::string(R"({"tool":"descriptive","range":"A1:A2","confidence":)") + std::string(level) + "}"),
              bad + "the confidence level must be between 0 and 100");
  }
  // A level that does not read as a number is absent; 1 means 1 %.
  ASSERT_TRUE(tool(R"({"tool":"descriptive","range":"A1:A2","output":"C1","confidence":"high"})").starts_with("{"));
  EXPECT_EQ(shown("C16"), "");
  ASSERT_TRUE(tool(R"({"tool":"descriptive","range":"A1:A2","output":"F1","confidence":1})").starts_with("{"));
  EXPECT_EQ(shown("F16"), "Confidence Level(1.0%)");
  // One number: the half-width cannot be computed.
  ASSERT_TRUE(tool(R"({"tool":"descriptive","range":"A1","output":"I1","confidence":95})").starts_with("{"));
  EXPECT_EQ(shown("I16:J16"), "Confidence Level(95.0%)|#DIV/0!");
}

TEST_F(Descriptive, NonNumericCellsAreRefused) {
  values("A1", R"([[1],["two"],[3]])");
  EXPECT_EQ(refused(R"({"tool":"descriptive","range":"A1:A3","output":"C1"})"), "Input range contains non-numeric data.");
  values("B1", R"([[1],[true]])");
  EXPECT_EQ(refused(R"({"tool":"descriptive","range":"B1:B2","output":"C1"})"), "Input range contains non-numeric data.");
  EXPECT_TRUE(doc().undo.size() == 2u);  // only the two value entries
}

TEST_F(Descriptive, FunctionBridge) {
  EXPECT_EQ(an::callf(an::Fn::TInv2T, {0.05, std::nan("")}), Value::error(CellError::Num));
  EXPECT_EQ(an::call(registry::lookup("NO.SUCH.FUNCTION"), {}), Value::error(CellError::Name));
  EXPECT_EQ(an::callf(an::Fn::TInv2T, {0.05}), Value::error(CellError::Value));
  EXPECT_NEAR(an::number_of(an::callf(an::Fn::TInv2T, {0.05, 10})), 2.22813885198627, 1e-12);
  // Text and booleans given as plain values are not skipped as a reference's would be.
  const Value args[] = {Value::number(1), Value::boolean(true)};
  EXPECT_EQ(an::call(registry::lookup("SUM"), args), Value::number(2));
  // The statistics the tools take from the library: NaN where there are too few numbers.
  EXPECT_TRUE(std::isnan(stat::mean({})));
  EXPECT_TRUE(std::isnan(an::number_of(stat::var_s(std::vector<double>{4}))));
  EXPECT_DOUBLE_EQ(an::number_of(stat::var_s(std::vector<double>{1, 2, 3, 4})), 5.0 / 3);
  // Date functions compute in the 1900 system whatever the workbook uses.
  const Value one[] = {Value::number(1)};
  EXPECT_EQ(an::call(registry::lookup("YEAR"), one), Value::number(1900));
}

// Each function the tools call is bound once to the registry's row of its name.
TEST_F(Descriptive, EveryBoundFunctionIsTheRowOfItsName) {
  for (std::size_t i = 0; i < an::fn_count; ++i) {
    const auto f = static_cast<an::Fn>(i);
    SCOPED_TRACE(an::fn_name(f));
    ASSERT_NE(an::bound(f), nullptr);
    EXPECT_EQ(an::bound(f), registry::lookup(an::fn_name(f)));
    EXPECT_EQ(an::bound(f)->name, an::fn_name(f));
  }
  // F.DIST takes its cumulative flag as the fourth value.
  const Value args[] = {Value::number(2), Value::number(3), Value::number(4), Value::boolean(true)};
  EXPECT_NEAR(an::number_of(an::call(an::Fn::FDist, args)), 1 - an::number_of(an::callf(an::Fn::FDistRT, {2, 3, 4})),
              1e-15);
}

TEST_F(Descriptive, A1904WorkbookComputesAsIn1900) {
  auto copy = std::make_shared<Workbook>(wb());
  copy->date_system = DateSystem::D1904;
  doc().wb = copy;
  doc().calc->rebuild(*copy);
  values("A1", "[[1],[2],[4]]");
  ASSERT_TRUE(tool(R"({"tool":"descriptive","range":"A1:A3","output":"C1","confidence":95})").starts_with("{"));
  EXPECT_EQ(shown("C16:D16"), "Confidence Level(95.0%)|3.79458303359676");
}

// Mean, standard deviation and count agree with AVERAGE, STDEV.S and COUNT over the same range.
TEST_F(Descriptive, AgreesWithTheWorksheetFunctionsOverRealFiles) {
  struct File {
    std::string_view path;
    std::string_view range;  // with a header row
  };
  const File files[] = {
      {"IronCalc/xlsx/tests/calc_tests/STATISTICAL/TREND_GROWTH.xlsx", "A1:B6"},
      {"IronCalc/xlsx/tests/calc_tests/STATISTICAL/TRIMMEAN.xlsx", "A1:A10"},
  };
  for (const File& f : files) {
    SCOPED_TRACE(f.path);
    const auto path = std::filesystem::path(QV_CORPUS_DIR) / f.path;
    ASSERT_TRUE(std::filesystem::exists(path));
    Json open = Json::object();
    open.as_object()->set("path", Json(path.string()));
    ASSERT_TRUE(s.execute_headless("file.open", std::move(open)));
    const std::size_t source = wb().active_sheet;
    const std::string source_name = active().name;
    ASSERT_TRUE(tool(std::string(R"({"tool":"descriptive","labels":true,"range":")") + std::string(f.range) + "\"}")
                    .starts_with("{"));
    const RangeRef r = *RangeRef::parse(f.range);
    for (std::uint32_t col = r.start.col; col <= r.end.col; ++col) {
      const std::string letters = RangeRef(0, col, 0, col).a1().substr(0, 1);
      const std::string data = "'" + source_name + "'!" + letters + std::to_string(r.start.row + 2) + ":" + letters +
                               std::to_string(r.end.row + 1);
      const std::uint32_t value_col = 2 * (col - r.start.col) + 1;
      auto eval = [&](std::string_view fn) {
        const Value v = calc::evaluate(wb(), source, 0, 0, std::string(fn) + "(" + data + ")");
        return v.as_number();
      };
      const Sheet& report = active();
      EXPECT_NEAR(report.value(2, value_col).as_number(), eval("AVERAGE"), 1e-12 * std::abs(eval("AVERAGE")));
      EXPECT_NEAR(report.value(6, value_col).as_number(), eval("STDEV.S"), 1e-12 * eval("STDEV.S"));
      EXPECT_EQ(report.value(14, value_col).as_number(), eval("COUNT"));
    }
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
