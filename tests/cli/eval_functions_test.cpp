// Date, time and dynamic-array functions through `quorvane-cli eval`: what a person at a shell
// sees for each family's edge cases.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/command.h"
#include "model/workbook.h"
#include "model/workbook_json.h"
#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;

struct Case {
  const char* formula;
  const char* shown;  // standard output without the final line feed
};

// A workbook with A1=1, B1 empty, A2=#DIV/0!, B2=4 (for the blank and error cases of the
// reshaping functions) and C1:C3 holding nothing, a date serial and a date typed as text (a
// holiday list), written once through `run`.
class EvalFunctions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    book_ = new std::string(testing::temp_path("eval_fixture.xlsx"));
    auto o = run_program({"run", "--quiet", "--cmd", R"(cell.set={"cell":"A1","input":"1"})", "--cmd",
                          R"(cell.set={"cell":"A2","input":"=1/0"})", "--cmd", R"(cell.set={"cell":"B2","input":"4"})",
                          "--cmd", R"(cell.set={"cell":"C2","input":"45294"})", "--cmd",
                          R"(cell.set={"cell":"C3","input":"'2024-01-04"})", "--out", *book_});
    ASSERT_EQ(o.status, 0) << o.err;
  }
  static void TearDownTestSuite() {
    std::remove(book_->c_str());
    delete book_;
    book_ = nullptr;
  }
  void SetUp() override {
    if (!find_command("formulas.evaluate")) GTEST_SKIP() << "the engine has no formula evaluation";
  }

  static void check(std::initializer_list<Case> cases, bool with_book = false) {
    check_in(cases, with_book ? *book_ : std::string());
  }
  static void check_in(std::initializer_list<Case> cases, const std::string& book) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.formula);
      std::vector<std::string> args{"eval", c.formula};
      if (!book.empty()) {
        args.push_back("--in");
        args.push_back(book);
      }
      auto o = run_program(args);
      EXPECT_EQ(o.out, std::string(c.shown) + "\n");
      EXPECT_EQ(o.err, "");
      EXPECT_EQ(o.status, 0);
    }
  }

  static std::string* book_;
};

std::string* EvalFunctions::book_ = nullptr;

TEST_F(EvalFunctions, DateBuildsOutOfRangeParts) {
  check({
      {"DATE(2024,13,1)", "45658"},    // 1 January 2025
      {"DATE(2024,1,0)", "45291"},     // 31 December 2023
      {"DATE(2024,-1,1)", "45231"},    // 1 November 2023
      {"DATE(99,1,1)", "36161"},       // 1999
      {"DATE(1899,12,31)", "693962"},  // 31 December 3799
      {"DATE(-1,1,1)", "#NUM!"},
      {"DATE(10000,1,1)", "#NUM!"},
      {"DATE(9999,12,32)", "#NUM!"},
      {"DATE(1900,2,29)", "60"},
      {"DATE(1900,3,1)", "61"},
      {"DATE(2024,1,1e9)", "#NUM!"},
      {"YEAR(DATE(2024,1,1000))", "2026"},
  });
}

TEST_F(EvalFunctions, TimeWrapsAndDatePartsRound) {
  check({
      {"TIME(24,0,0)", "0"},
      {"TIME(0,-1,120)=TIME(0,1,0)", "TRUE"},
      {"TIME(0,0,-1)", "#NUM!"},
      {"TIME(32768,0,0)", "#NUM!"},
      {"TIME(1.9,0,0)=TIME(1,0,0)", "TRUE"},
      {"HOUR(0.999999)", "0"},
      {"HOUR(0.5)", "12"},
      {"MINUTE(0.5)", "0"},
      {"HOUR(-0.1)", "#NUM!"},
      {"HOUR(45000.75)", "18"},
      {"YEAR(0)", "1900"},
      {"MONTH(0)", "1"},
      {"DAY(0)", "0"},
      {"DAY(60)", "29"},
  });
}

TEST_F(EvalFunctions, DateValueAndTimeValueTexts) {
  check({
      {"DATEVALUE(\"2024-01-15\")", "45306"},
      {"DATEVALUE(\"2024-01-15 10:30\")", "45306"},
      {"DATEVALUE(\"10:30\")", "#VALUE!"},
      {"TIMEVALUE(\"10:30\")", "0.4375"},
      {"DATEVALUE(5)", "#VALUE!"},
      {"DATEVALUE(\"5\")", "#VALUE!"},
  });
}

TEST_F(EvalFunctions, The1904DateSystem) {
  Workbook wb;
  wb.date_system = DateSystem::D1904;
  const std::string book = testing::temp_path("eval_1904.json");
  {
    std::ofstream f(book, std::ios::binary);
    f << write_workbook_json(wb);
  }
  check_in(
      {
          {"DATE(1903,12,31)", "#NUM!"},
          {"DATE(1904,1,1)", "0"},
          {"YEAR(0)", "1904"},
          {"WEEKDAY(0)", "6"},  // Friday 1 January 1904
          {"ISOWEEKNUM(0)", "#NUM!"},
          {"ISOWEEKNUM(2)", "#NUM!"},
          {"EDATE(0,-1)", "#NUM!"},
          {"EDATE(0,1)", "31"},
      },
      book);
  std::remove(book.c_str());
}

TEST_F(EvalFunctions, WeekdaysAndWeekNumbers) {
  check({
      {"WEEKDAY(45292)", "2"},  // Monday 1 January 2024
      {"WEEKDAY(45292,2)", "1"},
      {"WEEKDAY(45292,3)", "0"},
      {"WEEKDAY(45292,16)", "3"},
      {"WEEKDAY(45292,0)", "#NUM!"},
      {"WEEKDAY(45292,4)", "#NUM!"},
      {"WEEKDAY(45292,22)", "#NUM!"},
      {"WEEKDAY(45292,)", "#NUM!"},
      {"WEEKDAY(45292,1.9)", "2"},
      {"WEEKDAY(1)", "1"},
      {"WEEKDAY(61)", "5"},
      {"WEEKDAY(0)", "7"},
      {"WEEKNUM(44927)", "1"},  // 1 January 2023
      {"WEEKNUM(45291)", "53"},  // Sunday 31 December 2023
      {"WEEKNUM(45291,2)", "53"},
      {"WEEKNUM(0)", "0"},
      {"WEEKNUM(0,17)", "0"},
      {"WEEKNUM(0,2)", "1"},
      {"ISOWEEKNUM(44197)", "53"},  // Friday 1 January 2021
      {"ISOWEEKNUM(44200)", "1"},
      {"ISOWEEKNUM(45657)", "1"},  // Tuesday 31 December 2024
      {"ISOWEEKNUM(0)", "52"},  // the fictitious calendar puts serials 0 and 1 in 1899
      {"ISOWEEKNUM(1)", "52"},
      {"WEEKNUM(44197,21)", "53"},
  });
}

TEST_F(EvalFunctions, MonthArithmeticAndDifferences) {
  check({
      {"EDATE(45322,1)", "45351"},  // 31 January 2024 -> 29 February 2024
      {"EDATE(45322,13)", "45716"},
      {"EDATE(45322,-1)", "45291"},
      {"EOMONTH(45306,1)", "45351"},
      {"EOMONTH(DATE(1900,2,15),0)", "60"},
      {"EDATE(31,1)", "60"},
      {"EDATE(0,1)", "32"},
      {"EDATE(45292,200001)", "#NUM!"},
      {"EDATE(1,-1)", "#NUM!"},
      {"DATEDIF(45322,45352,\"M\")", "1"},
      {"DATEDIF(45322,45352,\"D\")", "30"},
      {"DATEDIF(45322,45352,\"MD\")", "-1"},
      {"DATEDIF(45352,45322,\"D\")", "#NUM!"},
      {"DATEDIF(45322,45352,\"W\")", "#NUM!"},
      {"DATEDIF(45322,45352,\"YMD\")", "#NUM!"},
      {"DATEDIF(45322,45352,\"yd\")", "30"},
      {"DATEDIF(45351,45716,\"YD\")", "365"},
      {"DATEDIF(45351,45716,\"Y\")", "0"},
      {"DAYS(45353,45352)", "1"},
      {"DAYS(45352,45353)", "-1"},
      {"DAYS360(45322,45382)", "60"},
      {"DAYS360(45322,45382,TRUE)", "60"},
      {"DAYS360(44985,45016)", "30"},
      {"DAYS360(44985,45016,TRUE)", "32"},
      {"YEARFRAC(45292,45658,5)", "#NUM!"},
      {"YEARFRAC(45292,45658,-1)", "#NUM!"},
      {"YEARFRAC(45292,45658,1)", "1"},
      {"YEARFRAC(45658,45292,1)", "1"},
      {"YEARFRAC(44927,46023,1)", "3.0006844626967832"},
  });
}

TEST_F(EvalFunctions, WorkingDaysWithHolidaysAndWeekendMasks) {
  check({
      {"NETWORKDAYS(45292,45303)", "10"},
      {"NETWORKDAYS(45303,45292)", "-10"},
      {"NETWORKDAYS(45292,45303,45294)", "9"},
      {"NETWORKDAYS(45292,45303,{45294,45294})", "9"},
      {"NETWORKDAYS(45292,45303,45297)", "10"},
      {"NETWORKDAYS(45297,45297)", "0"},
      {"NETWORKDAYS(45292,45292)", "1"},
      {"NETWORKDAYS.INTL(45292,45303,11)", "11"},
      {"NETWORKDAYS.INTL(45292,45303,\"0000011\")", "10"},
      {"NETWORKDAYS.INTL(45292,45303,\"1111111\")", "#VALUE!"},
      {"NETWORKDAYS.INTL(45292,45303,\"000001\")", "#VALUE!"},
      {"NETWORKDAYS.INTL(45292,45303,8)", "#NUM!"},
      {"NETWORKDAYS.INTL(45292,45303,0)", "#NUM!"},
      {"NETWORKDAYS(45292,45303,{\"2024-01-03\",45295})", "8"},
      {"NETWORKDAYS(45292,45303,{#N/A})", "#N/A"},
      {"NETWORKDAYS(45292,45303,-1)", "#NUM!"},
      {"WORKDAY(45296,1)", "45299"},
      {"WORKDAY(45296,-1)", "45295"},
      {"WORKDAY(45297,0)", "45297"},
      {"WORKDAY(45296,5,45299)", "45306"},
      {"WORKDAY(45296,10000001)", "#NUM!"},
      {"WORKDAY(2958460,10)", "#NUM!"},
      {"WORKDAY(2,-5)", "#NUM!"},
      {"WORKDAY.INTL(45295,1,7)", "45298"},
  });
}

TEST_F(EvalFunctions, FilterSortAndUnique) {
  check({
      {"FILTER({1,2;3,4;5,6},{TRUE;FALSE;TRUE})", "1\t2\n5\t6"},
      {"FILTER({1,2;3,4;5,6},{TRUE,FALSE})", "1\n3\n5"},
      {"FILTER({1,2;3,4;5,6},{TRUE})", "#VALUE!"},
      {"FILTER({1;2},{\"yes\";TRUE})", "#VALUE!"},
      {"FILTER({1;2;3},{0;2;0})", "2"},
      {"FILTER({1;2},{FALSE;FALSE})", "#CALC!"},
      {"FILTER({1;2},{FALSE;FALSE},\"none\")", "none"},
      {"FILTER({1;2},{FALSE;FALSE},)", "#CALC!"},
      {"SORT({3;1;2})", "1\n2\n3"},
      {"SORT({3;1;2},1,-1)", "3\n2\n1"},
      {"SORT({3;1;2},0)", "#VALUE!"},
      {"SORT({3;1;2},2)", "#VALUE!"},
      {"SORT({3;1;2},1,2)", "#VALUE!"},
      {"SORT({3;1;2},1,{1,-1})", "#VALUE!"},
      {"SORT({\"b\",1;\"B\",2;\"a\",3})", "a\t3\nb\t1\nB\t2"},
      {"SORT({1;\"x\";TRUE;#N/A},1,-1)", "#N/A\nTRUE\nx\n1"},
      {"SORTBY({1;2;3},{1;2})", "#VALUE!"},
      {"SORTBY({1;2;3},{3;2;1},0)", "#VALUE!"},
      {"SORTBY({\"a\";\"b\";\"c\"},{1;1;0},1,{2;1;3},1)", "c\nb\na"},
      {"SORTBY({\"a\";\"b\";\"c\"},{1;1;0},1,{2;1;3},-1)", "c\na\nb"},
      {"UNIQUE({\"a\";\"A\";1;1;\"\"})", "a\n1\n"},
      {"UNIQUE({\"a\";\"A\";1;1;\"\"},,TRUE)", ""},
      {"UNIQUE({1;1},,TRUE)", "#CALC!"},
      {"UNIQUE(VSTACK(0.3,0.1+0.2))", "0.3\n0.30000000000000004"},
      {"ROWS(UNIQUE(VSTACK(0,-0)))", "1"},
  });
}

TEST_F(EvalFunctions, SequenceLimits) {
  check({
      {"SEQUENCE(2,3)", "1\t2\t3\n4\t5\t6"},
      {"SEQUENCE(3,1,10,-5)", "10\n5\n0"},
      {"SEQUENCE(3,,5)", "5\n6\n7"},
      {"SEQUENCE(2.9)", "1\n2"},
      {"SEQUENCE(-0.5)", "#CALC!"},
      {"SEQUENCE(0)", "#CALC!"},
      {"SEQUENCE(-1)", "#VALUE!"},
      {"SEQUENCE(1048577)", "#NUM!"},
      {"SEQUENCE(5000,5000)", "#NUM!"},
      {"SEQUENCE(2,2,1,0.5)", "1\t1.5\n2\t2.5"},
      {"RANDARRAY(2,2,5,1)", "#VALUE!"},
      {"RANDARRAY(1,1,1.2,1.8,TRUE)", "#VALUE!"},
      {"RANDARRAY(1,1,1,1,\"yes\")", "#VALUE!"},
      {"RANDARRAY(1,1,3,3,1)", "3"},
      {"LET(r,RANDARRAY(3,3,1,6,TRUE),AND(r=INT(r),r>=1,r<=6))", "TRUE"},
      {"LET(r,RANDARRAY(),AND(r>=0,r<1))", "TRUE"},
  });
  const std::string big = "1" + std::string(308, '0');
  auto o = run_program({"eval", "SEQUENCE(1,2,1e308,1e308)"});
  EXPECT_EQ(o.out, big + "\t#NUM!\n");
}

TEST_F(EvalFunctions, StackingPadsAndPassesErrors) {
  check({
      {"VSTACK({1,2},{3})", "1\t2\n3\t#N/A"},
      {"HSTACK({1;2},{3})", "1\t3\n2\t#N/A"},
      {"VSTACK(1,#DIV/0!,2)", "#DIV/0!"},
      {"TOROW({1,2;3,4})", "1\t2\t3\t4"},
      {"TOROW({1,2;3,4},,TRUE)", "1\t3\t2\t4"},
      {"WRAPROWS({1,2,3,4,5},2)", "1\t2\n3\t4\n5\t#N/A"},
      {"WRAPROWS({1,2,3,4,5},2,0)", "1\t2\n3\t4\n5\t0"},
      {"WRAPCOLS({1,2,3,4,5},2)", "1\t3\t5\n2\t4\t#N/A"},
      {"WRAPROWS({1,2,3,4,5},0)", "#NUM!"},
      {"WRAPROWS({1,2,3,4,5},9)", "1\t2\t3\t4\t5"},
      {"WRAPROWS({1,2;3,4},2)", "#VALUE!"},
      {"TAKE({1;2;3},0)", "#CALC!"},
      {"TAKE({1;2;3},5)", "1\n2\n3"},
      {"TAKE({1;2;3},-1)", "3"},
      {"DROP({1;2;3},3)", "#CALC!"},
      {"DROP({1;2;3},-1)", "1\n2"},
      {"TAKE({1,2;3,4},,1)", "1\n3"},
      {"CHOOSEROWS({1;2;3},1,-1)", "1\n3"},
      {"CHOOSEROWS({1;2;3},{2,2})", "2\n2"},
      {"CHOOSEROWS({1;2;3},0)", "#VALUE!"},
      {"CHOOSEROWS({1;2;3},4)", "#VALUE!"},
      {"CHOOSECOLS({1,2,3},-4)", "#VALUE!"},
      {"EXPAND({1,2;3,4},3,3)", "1\t2\t#N/A\n3\t4\t#N/A\n#N/A\t#N/A\t#N/A"},
      {"EXPAND({1,2;3,4},1)", "#VALUE!"},
      {"EXPAND({1,2;3,4},,3)", "1\t2\t#N/A\n3\t4\t#N/A"},
      {"EXPAND({1},1048577)", "#NUM!"},
  });
}

TEST_F(EvalFunctions, SharedStepsReadIntegerLists) {
  check({
      {"CHOOSEROWS({1;2;3},{1.9,-2.7})", "1\n2"},
      {"CHOOSEROWS({1;2;3},\"3\")", "3"},
      {"CHOOSEROWS({1;2;3},\"x\")", "#VALUE!"},
      {"CHOOSEROWS({1;2;3},2e15)", "#VALUE!"},
  });
}

TEST_F(EvalFunctions, ReshapingSkipsBlanksAndErrorsOfARange) {
  // A1:B2 holds 1, an empty cell, #DIV/0! and 4.
  check(
      {
          {"TOCOL(A1:B2)", "1\n\n#DIV/0!\n4"},
          {"ROWS(TOCOL(A1:B2,1))", "3"},
          {"ROWS(TOCOL(A1:B2,2))", "3"},
          {"TOCOL(A1:B2,3)", "1\n4"},
          {"TOCOL(A1:B2,4)", "#VALUE!"},
          {"TOCOL(A1:B2,-1)", "#VALUE!"},
          {"TOROW(D1:E2,1)", "#CALC!"},
          {"NETWORKDAYS(45292,45303,B1:B1)", "10"},
          {"NETWORKDAYS(45292,45303,C1:C3)", "8"},
          {"ISTEXT(C3)", "TRUE"},
          {"NETWORKDAYS(45292,45303,A2)", "#DIV/0!"},
      },
      true);
}

}  // namespace
}  // namespace quorvane::cli
