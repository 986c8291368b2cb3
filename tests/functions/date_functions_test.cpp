// The date and time family through the registry: building and taking apart dates, weeks,
// month arithmetic, date differences and working days, in both date systems.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fn_test_support.h"

namespace quorvane::testing_fn {
namespace {

// Runs the date and time functions by name and compares their results with known serial numbers.
// Most cases use the shared helpers, while run_in calls a function in a context chosen by the
// test, which is how the 1904 date system and a fixed clock come in. Results are compared as shown
// text, or as doubles where a fraction has no short form. Serials count days: 45292 is 1 January
// 2024 in the 1900 system, and serial 0 is 1 January 1904 in the other. Each test stands alone.
constexpr auto Num = CellError::Num;
constexpr auto Val = CellError::Value;

// A host in the 1904 date system, with a clock that tests can set.
class Ctx1904 final : public Ctx {
 public:
  DateSystem date_system() const override { return DateSystem::D1904; }
  double now_serial() override { return 0.0; }
  double random() override { return 0.5; }
};

// Gives back the time it was built with, unchecked, so a test can also hand in a reading that is
// not finite. The fixed random value keeps results repeatable.
class ClockCtx final : public Ctx {
 public:
  explicit ClockCtx(double now) : now_(now) {}
  DateSystem date_system() const override { return DateSystem::D1900; }
  double now_serial() override { return now_; }
  double random() override { return 0.5; }

 private:
  double now_;
};

// An unknown name is recorded as a failure and yields an empty text, so the null spec is never
// dereferenced and the test goes on.
std::string run_in(Ctx& ctx, std::string_view name, std::vector<Arg> args) {
  const FnSpec* spec = registry::lookup(name);
  if (!spec) {
    ADD_FAILURE() << "no row " << name;
    return "";
  }
  return show(call(*spec, args, ctx));
}

// Builds a new context for each call, so nothing carries over between calls.
std::string run1904(std::string_view name, std::vector<Arg> args) {
  Ctx1904 ctx;
  return run_in(ctx, name, std::move(args));
}

// Gives the unrounded double for comparisons within a few last places. A result of another kind
// records a failure and returns -1, which none of the callers expects.
double number_of(std::string_view name, std::vector<Arg> args) {
  const Value v = eval(name, std::move(args));
  EXPECT_TRUE(v.is_number()) << show(v);
  return v.is_number() ? v.as_number() : -1;
}

// Parts are cut to whole numbers, then months and days carry: month 13 of 2024 is January 2025,
// day 0 of January is 31 December 2023 and month -1 is November 2023. Years below 1900 are added
// to 1900, so 99 means 1999 and 1899 means 3799. With several bad arguments the leftmost decides
// the error.
TEST(DateFunctions, DateCarriesMonthsAndDays) {
  check_cases({
      {"DATE", {n(2024), n(13), n(1)}, "45658"},
      {"DATE", {n(2024), n(1), n(0)}, "45291"},
      {"DATE", {n(2024), n(-1), n(1)}, "45231"},
      {"DATE", {n(2024), n(1), n(1000)}, "46291"},
      {"DATE", {n(99), n(1), n(1)}, "36161"},
      {"DATE", {n(1899), n(12), n(31)}, "693962"},
      {"DATE", {n(9999), n(12), n(31)}, "2958465"},
      {"DATE", {n(2024.9), n(1.9), n(1.9)}, "45292"},
      {"DATE", {n(-1), n(1), n(1)}, "#NUM!"},
      {"DATE", {n(10000), n(1), n(1)}, "#NUM!"},
      {"DATE", {n(9999), n(12), n(32)}, "#NUM!"},
      {"DATE", {n(2024), n(1), n(1e9)}, "#NUM!"},
      {"DATE", {n(2024), n(1'000'001), n(1)}, "#NUM!"},
      {"DATE", {n(1e16), n(1), n(1)}, "#NUM!"},
      {"DATE", {t("x"), e(CellError::Div0), n(1)}, "#VALUE!"},
      {"DATE", {n(2024), e(CellError::Div0), t("x")}, "#DIV/0!"},
      {"DATE", {t("2024"), t("1"), t("1")}, "45292"},
  });
}

// The 1900 system counts a 29 February 1900 that never existed as serial 60, which puts 1 March at
// 61. Serial 0 is day 0 of January 1900. The last day is 2958465, and a time of day on it is still
// accepted.
TEST(DateFunctions, TheFictitiousLeapDayOf1900) {
  check_cases({
      {"DATE", {n(1900), n(2), n(29)}, "60"},
      {"DATE", {n(1900), n(3), n(0)}, "60"},
      {"DATE", {n(1900), n(3), n(1)}, "61"},
      {"DATE", {n(1900), n(1), n(1)}, "1"},
      {"DATE", {n(1900), n(1), n(0)}, "0"},
      {"YEAR", {n(0)}, "1900"},
      {"MONTH", {n(0)}, "1"},
      {"DAY", {n(0)}, "0"},
      {"DAY", {n(60)}, "29"},
      {"MONTH", {n(60)}, "2"},
      {"DAY", {n(61)}, "1"},
      {"YEAR", {n(2958465.9)}, "9999"},
      {"YEAR", {n(2958466)}, "#NUM!"},
      {"DAY", {n(-0.5)}, "#NUM!"},
      {"MONTH", {t("2024-03-05")}, "3"},
  });
  // In the 1904 system serial 0 is a real first of January, so its day is 1, and any earlier date
  // has no serial.
  EXPECT_EQ(run1904("DATE", {n(1903), n(12), n(31)}), "#NUM!");
  EXPECT_EQ(run1904("DATE", {n(1904), n(1), n(1)}), "0");
  EXPECT_EQ(run1904("YEAR", {n(0)}), "1904");
  EXPECT_EQ(run1904("DAY", {n(0)}), "1");
}

// Whole days are dropped, so 25 hours leave one hour. A negative part is fine while the total is
// not negative: -1 minute and 120 seconds make 60 seconds. A part of 32768 is refused, not
// wrapped.
TEST(DateFunctions, TimeWrapsAndRefusesNegativeTotals) {
  EXPECT_EQ(run("TIME", {n(24), n(0), n(0)}), "0");
  EXPECT_EQ(run("TIME", {n(12), n(0), n(0)}), "0.5");
  EXPECT_DOUBLE_EQ(number_of("TIME", {n(0), n(-1), n(120)}), 60.0 / 86'400);
  EXPECT_DOUBLE_EQ(number_of("TIME", {n(1.9), n(0), n(0)}), 3'600.0 / 86'400);
  EXPECT_DOUBLE_EQ(number_of("TIME", {n(25), n(0), n(0)}), 3'600.0 / 86'400);
  EXPECT_EQ(run("TIME", {n(0), n(0), n(-1)}), "#NUM!");
  EXPECT_EQ(run("TIME", {n(32768), n(0), n(0)}), "#NUM!");
  EXPECT_EQ(run("TIME", {n(32768), t("x"), n(0)}), "#VALUE!");  // every argument is read before any is checked
  EXPECT_EQ(run("TIME", {n(0), n(0), n(32768)}), "#NUM!");
  EXPECT_EQ(run("TIME", {n(0), t("a"), n(0)}), "#VALUE!");
}

// Rounding comes before the split into parts: 0.999999 of a day is 86399.91 seconds, which rounds
// to 86400 and wraps to 0:00 instead of showing 23:59.
TEST(DateFunctions, ClockPartsRoundToWholeSeconds) {
  check_cases({
      {"HOUR", {n(0.999999)}, "0"},
      {"MINUTE", {n(0.999999)}, "0"},
      {"HOUR", {n(0.5)}, "12"},
      {"MINUTE", {n(0.5)}, "0"},
      {"HOUR", {n(45000.75)}, "18"},
      {"HOUR", {n(-0.1)}, "#NUM!"},
      {"SECOND", {n(2958466)}, "#NUM!"},
      // 10:30:45.6 rounds to 10:30:46.
      {"SECOND", {n((10 * 3600 + 30 * 60 + 45.6) / 86400)}, "46"},
      {"MINUTE", {n((10 * 3600 + 30 * 60 + 45.6) / 86400)}, "30"},
      {"HOUR", {t("18:15")}, "18"},
  });
}

// TODAY drops the time of day from the same clock reading that NOW returns whole. An infinite
// reading must end as #NUM! in both.
TEST(DateFunctions, NowAndTodayReadTheHostClock) {
  ClockCtx ctx(45292.75);
  EXPECT_EQ(run_in(ctx, "NOW", {}), "45292.75");
  EXPECT_EQ(run_in(ctx, "TODAY", {}), "45292");
  ClockCtx broken(std::numeric_limits<double>::infinity());
  EXPECT_EQ(run_in(broken, "NOW", {}), "#NUM!");
  EXPECT_EQ(run_in(broken, "TODAY", {}), "#NUM!");
  EXPECT_EQ(run("NOW", {n(1)}), "#VALUE!");
}

// Each function reads the whole text and keeps its own half: DATEVALUE drops the time, and
// TIMEVALUE gives 0 for a date alone. A time alone holds no date and is refused by DATEVALUE.
// Numbers and booleans are refused because only texts are read. In an array a bad element gets its
// own error and leaves the others alone.
TEST(DateFunctions, DateAndTimeTextsFollowTypedInput) {
  check_cases({
      {"DATEVALUE", {t("2024-01-15")}, "45306"},
      {"DATEVALUE", {t("1/15/2024 10:30")}, "45306"},
      {"DATEVALUE", {t("10:30")}, "#VALUE!"},
      {"DATEVALUE", {t("5")}, "#VALUE!"},
      {"DATEVALUE", {t("not a date")}, "#VALUE!"},
      {"DATEVALUE", {n(45306)}, "#VALUE!"},
      {"DATEVALUE", {e(CellError::NA)}, "#N/A"},
      {"DATEVALUE", {arr(1, 2, {txt("2024-01-15"), num(1)})}, "{45306,#VALUE!}"},
      {"TIMEVALUE", {t("10:30")}, "0.4375"},
      {"TIMEVALUE", {t("2024-01-15")}, "0"},
      {"TIMEVALUE", {t("1/15/2024 18:00")}, "0.75"},
      {"TIMEVALUE", {t("50%")}, "#VALUE!"},
      {"TIMEVALUE", {b(true)}, "#VALUE!"},
  });
}

// Types 11 to 17 start the week on Monday to Sunday, so a Monday is day 7 under type 12 (Tuesday
// first) and day 3 under type 16 (Saturday first). An empty second argument is refused as 0 is,
// not replaced by type 1. Because of the extra leap day, serial 1 counts as a Sunday although 1
// January 1900 was a Monday; weekdays are true from serial 61 on.
TEST(DateFunctions, WeekdayReturnTypes) {
  // 1 January 2024 is a Monday.
  check_cases({
      {"WEEKDAY", {n(45292)}, "2"},
      {"WEEKDAY", {n(45292), n(2)}, "1"},
      {"WEEKDAY", {n(45292), n(3)}, "0"},
      {"WEEKDAY", {n(45292), n(11)}, "1"},
      {"WEEKDAY", {n(45292), n(12)}, "7"},
      {"WEEKDAY", {n(45292), n(16)}, "3"},
      {"WEEKDAY", {n(45292), n(17)}, "2"},
      {"WEEKDAY", {n(45292), n(1.9)}, "2"},
      {"WEEKDAY", {n(45292), n(0)}, "#NUM!"},
      {"WEEKDAY", {n(45292), n(4)}, "#NUM!"},
      {"WEEKDAY", {n(45292), n(21)}, "#NUM!"},
      {"WEEKDAY", {n(45292), n(22)}, "#NUM!"},
      {"WEEKDAY", {n(45292), none()}, "#NUM!"},
      {"WEEKDAY", {n(1)}, "1"},
      {"WEEKDAY", {n(61)}, "5"},
      {"WEEKDAY", {n(0)}, "7"},
      {"WEEKDAY", {n(-1)}, "#NUM!"},
  });
  EXPECT_EQ(run1904("WEEKDAY", {n(0)}), "6");  // 1 January 1904 was a Friday
}

// ISO weeks belong to the year of their Thursday: Friday 1 January 2021 (44197) is still in week
// 53, Monday 4 January (44200) opens week 1, and 31 December 2024 (45657) is already in week 1 of
// 2025. Serial 0 is a Saturday just before serial 1, a Sunday. Weeks starting on Sunday therefore
// leave it in week 0, while a Monday or Wednesday start puts both days in week 1.
TEST(DateFunctions, WeekNumbersAtYearEnds) {
  check_cases({
      {"WEEKNUM", {n(45292)}, "1"},
      {"WEEKNUM", {n(44197), n(2)}, "1"},
      {"WEEKNUM", {n(45291)}, "53"},
      {"WEEKNUM", {n(45291), n(2)}, "53"},
      {"WEEKNUM", {n(45291), n(21)}, "52"},
      {"WEEKNUM", {n(45298), n(1)}, "2"},   // Sunday 7 January 2024 opens week 2
      {"WEEKNUM", {n(45298), n(2)}, "1"},   // ... but closes week 1 when weeks start on Monday
      {"WEEKNUM", {n(0)}, "0"},
      {"WEEKNUM", {n(0), n(17)}, "0"},
      {"WEEKNUM", {n(0), n(2)}, "1"},
      {"WEEKNUM", {n(0), n(13)}, "1"},
      {"WEEKNUM", {n(45292), n(3)}, "#NUM!"},
      {"ISOWEEKNUM", {n(44197)}, "53"},
      {"ISOWEEKNUM", {n(44200)}, "1"},
      {"ISOWEEKNUM", {n(45657)}, "1"},
      {"ISOWEEKNUM", {n(0)}, "52"},
      {"ISOWEEKNUM", {n(1)}, "52"},
      {"ISOWEEKNUM", {n(2958465)}, "52"},
  });
  // Serials 0 to 2 are Friday to Sunday, 1 to 3 January 1904. Their ISO week belongs to 1903,
  // before this system begins, so there is no number to give; serial 3 is the Monday that opens
  // week 1.
  for (const int s : {0, 1, 2}) {
    SCOPED_TRACE(s);
    EXPECT_EQ(run1904("ISOWEEKNUM", {n(s)}), "#NUM!");
    EXPECT_EQ(run1904("WEEKNUM", {n(s), n(21)}), "#NUM!");
  }
  EXPECT_EQ(run1904("ISOWEEKNUM", {n(3)}), "1");
  // The 1904 system's last serials lie after the year 9999.
  EXPECT_EQ(run1904("ISOWEEKNUM", {n(2958465)}), "#NUM!");
  EXPECT_EQ(run1904("WEEKNUM", {n(2958465)}), "#NUM!");
  // The two systems lie 1462 days apart: 2958465 - 1462 = 2957003.
  EXPECT_EQ(run1904("WEEKNUM", {n(2957003)}), "53");  // 31 December 9999, a Friday
  // Return type 21 is the ISO week everywhere.
  for (double s = 44'190; s < 44'210; ++s) {
    // The serials run from 25 December 2020 to 13 January 2021, across the step from ISO week 53
    // to week 1 at 44200.
    SCOPED_TRACE(s);
    EXPECT_EQ(run("WEEKNUM", {n(s), n(21)}), run("ISOWEEKNUM", {n(s)}));
  }
}

// A day the target month lacks becomes its last day: 31 January 2024 (45322) plus one month is 29
// February (45351), and plus 13 months is 28 February 2025 (45716). From 31 January 1900 the same
// rule lands on serial 60, the extra leap day. Month counts are cut to whole numbers.
TEST(DateFunctions, MonthShiftsClampToMonthEnds) {
  check_cases({
      {"EDATE", {n(45322), n(1)}, "45351"},
      {"EDATE", {n(45322), n(13)}, "45716"},
      {"EDATE", {n(45322), n(-1)}, "45291"},
      {"EDATE", {n(45322), n(1.9)}, "45351"},
      {"EOMONTH", {n(45306), n(1)}, "45351"},
      {"EOMONTH", {n(45306), n(-1)}, "45291"},
      {"EOMONTH", {n(46), n(0)}, "60"},
      {"EDATE", {n(31), n(1)}, "60"},
      // Serial 0 is day 0 of January 1900 and keeps its day 0: the last day of the month before.
      {"EDATE", {n(0), n(1)}, "31"},
      {"EDATE", {n(0), n(2)}, "60"},
      {"EDATE", {n(0), n(12)}, "366"},
      {"EDATE", {n(0), n(0)}, "0"},
      {"EDATE", {n(0), n(-1)}, "#NUM!"},
      {"EOMONTH", {n(0), n(0)}, "31"},
      {"EDATE", {n(45292), n(200'001)}, "#NUM!"},
      {"EDATE", {n(1), n(-1)}, "#NUM!"},
      {"EOMONTH", {n(2958465), n(1)}, "#NUM!"},
      {"EDATE", {n(-1), n(1)}, "#NUM!"},
      {"EDATE", {t("2024-01-31"), n(1)}, "45351"},
      // truth values are refused in either argument, typed or from a cell
      {"EDATE", {b(true), n(1)}, "#VALUE!"},
      {"EOMONTH", {n(45306), b(true)}, "#VALUE!"},
      {"EOMONTH", {cell(boo(false)), n(0)}, "#VALUE!"},
      {"EOMONTH", {e(CellError::NA), b(true)}, "#N/A"},
  });
  EXPECT_EQ(run1904("EDATE", {n(0), n(-1)}), "#NUM!");
  // January ends at serial 30 here, not 31, because its first day is serial 0.
  EXPECT_EQ(run1904("EOMONTH", {n(0), n(0)}), "30");
}

TEST(DateFunctions, DatedifUnits) {
  // 31 January to 1 March 2024 holds one full month. "MD" subtracts the day numbers and adds the
  // length of February: 1 - 31 + 29 = -1, a negative result that is expected. The 45351 to 45716
  // rows run from 29 February 2024 to 28 February 2025, one day short of a year, so "Y" is 0 and
  // "YD" is 365.
  const double jan31 = 45322, mar1 = 45352;
  check_cases({
      {"DATEDIF", {n(jan31), n(mar1), t("M")}, "1"},
      {"DATEDIF", {n(jan31), n(mar1), t("D")}, "30"},
      {"DATEDIF", {n(jan31), n(mar1), t("MD")}, "-1"},
      {"DATEDIF", {n(jan31), n(mar1), t("Y")}, "0"},
      {"DATEDIF", {n(jan31), n(mar1), t("ym")}, "1"},
      {"DATEDIF", {n(44927), n(46023), t("Y")}, "3"},
      {"DATEDIF", {n(44927), n(46023), t("YM")}, "0"},
      {"DATEDIF", {n(45351), n(45716), t("YD")}, "365"},
      {"DATEDIF", {n(45351), n(45716), t("yd")}, "365"},
      {"DATEDIF", {n(45351), n(45716), t("Y")}, "0"},
      {"DATEDIF", {n(mar1), n(jan31), t("D")}, "#NUM!"},
      {"DATEDIF", {n(jan31), n(mar1), t("W")}, "#NUM!"},
      {"DATEDIF", {n(jan31), n(mar1), t("YMD")}, "#NUM!"},
      {"DATEDIF", {n(jan31), n(mar1), t("")}, "#NUM!"},
      {"DATEDIF", {n(jan31), n(mar1), e(CellError::NA)}, "#N/A"},
  });
}

// DAYS360 treats months as 30 days long. From 28 February to 31 March 2023 the default method
// counts the end of February as day 30 and gets 30, while the European one (true) keeps day 28 and
// gets 32. Swapping the dates need not just change the sign: it gives -32, not -30.
TEST(DateFunctions, DaysAndDays360) {
  check_cases({
      {"DAYS", {n(45353), n(45352)}, "1"},
      {"DAYS", {n(45352), n(45353)}, "-1"},
      {"DAYS", {t("2024-03-02"), t("2024-03-01")}, "1"},
      {"DAYS", {n(45353), t("x")}, "#VALUE!"},
      {"DAYS360", {n(44957), n(45016)}, "60"},
      {"DAYS360", {n(44957), n(45016), b(true)}, "60"},
      {"DAYS360", {n(44985), n(45016)}, "30"},
      {"DAYS360", {n(44985), n(45016), b(true)}, "32"},
      {"DAYS360", {n(45016), n(44985)}, "-32"},
      // A time within half a second of midnight counts as the next day; 23:59 does not.
      {"DAYS360", {n(45992.000001), n(46000.999999)}, "9"},
      {"DAYS360", {n(45667.0 + 1.0 / 1440), n(45667.0 + 1439.0 / 1440)}, "0"},
      {"DAYS360", {n(44985), n(45016), t("maybe")}, "#VALUE!"},
  });
}

TEST(DateFunctions, YearfracBases) {
  EXPECT_EQ(run("YEARFRAC", {n(45292), n(45658), n(1)}), "1");
  EXPECT_EQ(run("YEARFRAC", {n(45658), n(45292), n(1)}), "1");
  // Beyond one year, basis 1 divides by the mean length of the calendar years touched: 2023 to
  // 2026 have 1461 days in 4 years.
  EXPECT_DOUBLE_EQ(number_of("YEARFRAC", {n(44927), n(46023), n(1)}), 1096.0 / (1461.0 / 4));
  EXPECT_DOUBLE_EQ(number_of("YEARFRAC", {n(44927), n(45016), n(1)}), 89.0 / 365);
  // 31 Dec 2023 to 1 Mar 2024: 29 February lies between.
  EXPECT_DOUBLE_EQ(number_of("YEARFRAC", {n(45291), n(45352), n(1)}), 61.0 / 366);
  EXPECT_DOUBLE_EQ(number_of("YEARFRAC", {n(44957), n(45016)}), 60.0 / 360);
  EXPECT_DOUBLE_EQ(number_of("YEARFRAC", {n(44957), n(45016), none()}), 60.0 / 360);
  // Both dates are the last of February, 28 in 2023 and 29 in 2024, and both count as day 30,
  // which makes exactly one year.
  EXPECT_DOUBLE_EQ(number_of("YEARFRAC", {n(44985), n(45351), n(0)}), 360.0 / 360);
  // Bases 2 and 3 take the real 366 days and differ only in the divisor.
  EXPECT_DOUBLE_EQ(number_of("YEARFRAC", {n(45292), n(45658), n(2)}), 366.0 / 360);
  EXPECT_DOUBLE_EQ(number_of("YEARFRAC", {n(45292), n(45658), n(3)}), 366.0 / 365);
  EXPECT_DOUBLE_EQ(number_of("YEARFRAC", {n(44957), n(45016), n(4)}), 60.0 / 360);
  EXPECT_EQ(run("YEARFRAC", {n(45292), n(45658), n(5)}), "#NUM!");
  EXPECT_EQ(run("YEARFRAC", {n(45292), n(45658), n(-1)}), "#NUM!");
  EXPECT_EQ(run("YEARFRAC", {n(45292), n(45292), n(1)}), "0");
}

// Two weeks: Monday 1 January 2024 to Friday 12 January 2024.
constexpr double mon1 = 45292, fri12 = 45303;

// Both end dates count, and reversed dates give a negative count. A holiday is taken off once even
// if listed twice, and not at all on a weekend such as Saturday 45297. Blank holiday cells are
// skipped and date texts are read. A weekend text has seven digits from Monday on, with 1 for a
// day off. Code 7 rests on Friday and Saturday, which leaves 9 of the 12 days.
TEST(DateFunctions, NetworkdaysWithHolidaysAndWeekends) {
  check_cases({
      {"NETWORKDAYS", {n(mon1), n(fri12)}, "10"},
      {"NETWORKDAYS", {n(fri12), n(mon1)}, "-10"},
      {"NETWORKDAYS", {n(mon1), n(fri12), n(45294)}, "9"},
      {"NETWORKDAYS", {n(mon1), n(fri12), col({45294, 45294})}, "9"},
      {"NETWORKDAYS", {n(mon1), n(fri12), n(45297)}, "10"},
      {"NETWORKDAYS", {n(45297), n(45297)}, "0"},
      {"NETWORKDAYS", {n(mon1), n(mon1)}, "1"},
      {"NETWORKDAYS", {n(mon1), n(fri12), range(3, 1, {blank(), num(45294), txt("2024-01-04")})}, "8"},
      {"NETWORKDAYS", {n(mon1), n(fri12), range(2, 1, {num(45294), err(CellError::NA)})}, "#N/A"},
      {"NETWORKDAYS", {n(mon1), n(fri12), n(-1)}, "#NUM!"},
      {"NETWORKDAYS", {n(mon1), n(fri12), t("soon")}, "#VALUE!"},
      {"NETWORKDAYS.INTL", {n(mon1), n(fri12), n(11)}, "11"},
      {"NETWORKDAYS.INTL", {n(mon1), n(fri12), t("0000011")}, "10"},
      {"NETWORKDAYS.INTL", {n(mon1), n(fri12), t("1111111")}, "#VALUE!"},
      {"NETWORKDAYS.INTL", {n(mon1), n(fri12), t("000001")}, "#VALUE!"},
      {"NETWORKDAYS.INTL", {n(mon1), n(fri12), t("00000a1")}, "#VALUE!"},
      {"NETWORKDAYS.INTL", {n(mon1), n(fri12), n(8)}, "#NUM!"},
      {"NETWORKDAYS.INTL", {n(mon1), n(fri12), n(0)}, "#NUM!"},
      {"NETWORKDAYS.INTL", {n(mon1), n(fri12), none()}, "10"},
      {"NETWORKDAYS.INTL", {n(mon1), n(fri12), n(7)}, "9"},
      {"NETWORKDAYS.INTL", {n(mon1), n(fri12), n(1), n(45294)}, "9"},
      // The weekend is read before the dates.
      {"NETWORKDAYS.INTL", {t("x"), n(fri12), n(8)}, "#NUM!"},
  });
}

// The start date is not counted, and a shift of 0 returns it even on a Saturday. With Monday 8
// January a holiday, five days on from Friday 5 January are 9, 10, 11, 12 and 15 January, serial
// 45306.
TEST(DateFunctions, WorkdaySkipsWeekendsAndHolidays) {
  const double fri5 = 45296;
  check_cases({
      {"WORKDAY", {n(fri5), n(1)}, "45299"},
      {"WORKDAY", {n(fri5), n(-1)}, "45295"},
      {"WORKDAY", {n(45297), n(0)}, "45297"},
      {"WORKDAY", {n(fri5), n(5), n(45299)}, "45306"},
      {"WORKDAY", {n(fri5), n(-5), n(45295)}, "45288"},
      {"WORKDAY", {n(fri5), n(1), n(45297)}, "45299"},  // a Saturday holiday costs nothing
      {"WORKDAY", {n(fri5), n(1), col({45299, 45300, 45301})}, "45302"},
      {"WORKDAY", {n(fri5), n(10'000'001)}, "#NUM!"},
      {"WORKDAY", {n(2958465), n(1)}, "#NUM!"},
      {"WORKDAY", {n(1), n(-5)}, "#NUM!"},
      {"WORKDAY", {n(fri5), n(1.9)}, "45299"},
      {"WORKDAY.INTL", {n(45295), n(1), n(7)}, "45298"},
      {"WORKDAY.INTL", {n(45295), n(1), t("0000110")}, "45298"},
      {"WORKDAY.INTL", {n(fri5), n(1), t("1111111")}, "#VALUE!"},
  });
  // Far jumps land where stepping one working day at a time would.
  double day = 45292;
  // 523 working days are 104 weeks and 3 days, so the loop should stop at 45292 + 728 + 3 = 46023.
  int left = 523;
  while (left > 0) {
    ++day;
    // 45292 is a Monday, so remainders 0 to 4 are the working days and 5 and 6 the weekend.
    if (static_cast<long>(day - 45292) % 7 < 5) --left;  // Monday to Friday
  }
  EXPECT_EQ(number_of("WORKDAY", {n(45292), n(523)}), day);
  // Ten million working days span some 14 million calendar days, far past the last date.
  EXPECT_EQ(run("WORKDAY", {n(45292), n(10'000'000)}), "#NUM!");
  // 1 January 1904 (serial 0 of the 1904 system) was a Friday.
  EXPECT_EQ(run1904("WORKDAY", {n(0), n(1)}), "3");
  EXPECT_EQ(run1904("NETWORKDAYS", {n(0), n(6)}), "5");
  // Two million working days are 400,000 whole weeks, or 2,800,000 days: 2958465 - 2800000 =
  // 158465.
  EXPECT_EQ(run("WORKDAY", {n(2'958'465), n(-2'000'000)}), "158465");
}

TEST(DateFunctions, LiftedPositionsRunPerElement) {
  EXPECT_EQ(run("YEAR", {row({45292, 36161})}), "{2024,1999}");
  // The start dates run per element and give a column, but the holiday row is used whole for each
  // of them: 10 - 2 = 8 from Monday and 9 - 2 = 7 from Tuesday.
  EXPECT_EQ(run("NETWORKDAYS", {col({45292, 45293}), n(45303), row({45294, 45295})}), "{8;7}");
}

}  // namespace
}  // namespace quorvane::testing_fn
