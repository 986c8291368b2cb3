// Financial date, frequency and basis arguments, the 30/360 and actual day counts, and year
// fractions.
#include <gtest/gtest.h>

#include "fin_test_support.h"
#include "functions/fin_shared.h"

namespace quorvane {
namespace {

using namespace testing_fn;
using financial::Basis;

TEST(FinDayCount, Days360UsMethod) {
  struct Case {
    int y1, m1, d1, y2, m2, d2;
    double want;
  };
  const Case cases[] = {
      {2011, 2, 28, 2011, 3, 31, 30},    // February's end counts as the 30th, so does the 31st
      {2012, 2, 29, 2016, 2, 29, 1440},  // both at February's end
      {2011, 1, 15, 2011, 1, 31, 16},    // the 31st stays when the start is before the 30th
      {2011, 1, 30, 2011, 1, 31, 0},
      {2011, 3, 31, 2011, 2, 28, -32},   // an end before the start counts backwards
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.y1) + "-" + std::to_string(c.m1) + "-" + std::to_string(c.d1));
    auto d = financial::days360(serial(c.y1, c.m1, c.d1), serial(c.y2, c.m2, c.d2));
    ASSERT_TRUE(d);
    EXPECT_EQ(*d, c.want);
  }
  EXPECT_FALSE(financial::days360(-1, 10));
}

TEST(FinDayCount, EuropeanAndActualCounts) {
  const double a = serial(2011, 2, 28), b = serial(2011, 3, 31);
  EXPECT_EQ(*financial::day_count(a, b, Basis::Euro30_360), 32);
  EXPECT_EQ(*financial::day_count(a, b, Basis::Us30_360), 30);
  EXPECT_EQ(*financial::day_count(a, b, Basis::Actual), 31);
  EXPECT_EQ(*financial::day_count(a, b, Basis::Actual365), 31);
}

TEST(FinDayCount, YearFractions) {
  const double y2020 = serial(2020, 1, 1), y2021 = serial(2021, 1, 1);
  // Across one year boundary, a start before March of a leap year divides by 366.
  EXPECT_EQ(*financial::year_frac(y2020, y2021, Basis::Actual), 1);
  EXPECT_EQ(*financial::year_frac(y2021, y2020, Basis::Actual), 1);
  const double a = serial(2019, 6, 1), b = serial(2022, 3, 15);
  for (Basis basis : {Basis::Us30_360, Basis::Actual, Basis::Actual360, Basis::Actual365, Basis::Euro30_360}) {
    SCOPED_TRACE(int(basis));
    EXPECT_EQ(*financial::year_frac(a, b, basis), *financial::year_frac(b, a, basis));
  }
  // More than a year apart: the average length of the years 2019..2022 (1461 / 4 days).
  EXPECT_DOUBLE_EQ(*financial::year_frac(a, b, Basis::Actual), (b - a) / (1461.0 / 4));
  // The average reaches past 31 December 9999, which stands in as the day after the last serial.
  const double late = serial(9990, 1, 1);
  EXPECT_DOUBLE_EQ(*financial::year_frac(late, 2'958'465, Basis::Actual),
                   (2'958'465 - late) / ((2'958'466 - late) / 10));
}

TEST(FinDayCount, ShiftMonthsKeepsMonthEnds) {
  auto end_april = financial::ymd(serial(2024, 4, 30));
  ASSERT_TRUE(end_april);
  EXPECT_EQ(*financial::shift_months(*end_april, 6, true), serial(2024, 10, 31));
  EXPECT_EQ(*financial::shift_months(*end_april, -2, true), serial(2024, 2, 29));
  EXPECT_EQ(*financial::shift_months(*end_april, -2, false), serial(2024, 2, 29));
  auto mid = financial::ymd(serial(2024, 3, 15));
  EXPECT_EQ(*financial::shift_months(*mid, -27, false), serial(2021, 12, 15));
  EXPECT_FALSE(financial::shift_months(*mid, -12 * 125, false));  // before 1900
  EXPECT_FALSE(financial::shift_months(*mid, 12 * 7976, false));  // after 9999
}

TEST(FinDayCount, BasisArgument) {
  // ACCRINTM over 28 February 2011 .. 31 March 2011: 30 days in the US count, 32 in the European.
  auto accrintm = [](Arg basis) {
    return run("ACCRINTM", {date(2011, 2, 28), date(2011, 3, 31), n(0.36), n(1000), basis});
  };
  EXPECT_EQ(accrintm(n(0)), "30");
  EXPECT_EQ(accrintm(n(4)), "32");
  EXPECT_EQ(accrintm(n(4.9)), "32");
  EXPECT_EQ(accrintm(n(-0.5)), "30");
  EXPECT_EQ(accrintm(none()), "30");
  EXPECT_EQ(accrintm(n(5)), "#NUM!");
  EXPECT_EQ(accrintm(t("x")), "#VALUE!");
}

TEST(FinDayCount, FrequencyAndDateArguments) {
  const Arg s = date(2024, 1, 15), m = date(2026, 6, 30);
  check_cases({
      {"COUPDAYS", {s, m, n(2.7)}, "180"},
      {"COUPDAYS", {s, m, n(3)}, "#NUM!"},
      {"COUPDAYS", {s, m, n(0.5)}, "#NUM!"},
      {"COUPDAYS", {s, m, t("4")}, "90"},
      {"DISC", {n(2'958'375), n(2'958'466), n(99), n(100), n(2)}, "#NUM!"},
      // a settlement in 9999 leaves no room for the one-year limit of a Treasury bill
      {"TBILLPRICE", {n(2'958'375), n(2'958'465), n(0.36)}, "#NUM!"},
      {"DISC", {n(-1), n(10), n(99), n(100), n(2)}, "#NUM!"},
      // the first failing argument decides
      {"DISC", {e(CellError::Ref), n(-1), n(99), n(100), n(2)}, "#REF!"},
      {"DISC", {n(-1), e(CellError::Ref), n(99), n(100), n(2)}, "#NUM!"},
  });
  check_near({
      // the last serial, with a fraction of a day dropped; -0.5 truncates to serial 0
      {"DISC", {n(2'958'375), n(2'958'465.9), n(99), n(100), n(2)}, 0.01 / (90.0 / 360)},
      {"DISC", {n(-0.5), n(10), n(99), n(100), n(2)}, 0.01 / (10.0 / 360)},
  });
}

}  // namespace
}  // namespace quorvane
