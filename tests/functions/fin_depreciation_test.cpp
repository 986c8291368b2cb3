// Depreciation: SLN, SYD, DB, DDB, VDB, AMORLINC and AMORDEGRC.
#include <cmath>

#include <gtest/gtest.h>

#include "fin_test_support.h"

namespace quorvane {
namespace {

using namespace testing_fn;

TEST(FinDepreciation, StraightLineAndDigits) {
  // SLN spreads 30000 - 7500 over 10 periods, 2250 each. SYD refuses a period past the life and a
  // negative salvage.
  check_cases({
      {"SLN", {n(30000), n(7500), n(10)}, "2250"},
      {"SLN", {n(30000), n(7500), n(0)}, "#DIV/0!"},
      {"SYD", {n(30000), n(7500), n(10), n(11)}, "#NUM!"},
      {"SYD", {n(30000), n(-1), n(10), n(1)}, "#NUM!"},
  });
  // The digits 1 to 10 add up to 55 and the first period takes 10 of them: 22500 * 10 / 55.
  check_near({{"SYD", {n(30000), n(7500), n(10), n(1)}, 4090.9090909091}});
}

TEST(FinDepreciation, FixedDecliningBalance) {
  // Period 6 of a 5-year life exists only when the first year is a part year; with 7 months,
  // period 7 is the first one refused. Period 1e7 + 1 lies within its life of 2e7 and still gives
  // #NUM!.
  check_cases({
      {"DB", {n(1000), n(100), n(5), n(1)}, "369"},  // rate 0.36904... kept to 0.369
      {"DB", {n(1000), n(100), n(5), n(6)}, "#NUM!"},
      {"DB", {n(1000), n(100), n(5), n(7), n(7)}, "#NUM!"},
      {"DB", {n(0), n(0), n(5), n(2)}, "0"},
      {"DB", {n(1000), n(100), n(5), n(1), n(13)}, "#NUM!"},
      {"DB", {n(1000), n(100), n(5), n(0.5)}, "#NUM!"},  // period truncates to 0
      {"DB", {n(1000), n(100), n(2e7), n(1e7 + 1)}, "#NUM!"},
  });
  // DB(1000, 100, 5, p, 7): the first year takes 7/12 of the rate and period 6 the 5/12 left.
  double total = 0;
  double amount = 0;
  // Each year works on what the earlier ones left: 215.25 in year 1, then 784.75 * 0.369 in year
  // 2. After the loop, amount holds period 6.
  for (int p = 1; p <= 6; ++p) {
    amount = p == 1 ? 1000 * 0.369 * 7 / 12 : (1000 - total) * 0.369;
    if (p == 6) amount *= 5.0 / 12;
    total += amount;
  }
  // In the second row the rate 0.3187 is rounded to 0.319, giving 1000000 * 0.319 * 7 / 12.
  check_near({
      {"DB", {n(1000), n(100), n(5), n(6), n(7)}, amount},
      {"DB", {n(1000000), n(100000), n(6), n(1), n(7)}, 186083.3333333333},
      {"DB", {n(1000000), n(100000), n(6), n(7), n(7)}, 15845.0984739670},
  });
}

TEST(FinDepreciation, DoubleDecliningBalance) {
  // The factor 10 over a life of 5 would be a rate of 2, yet the charge stops at 900, where the
  // book value meets the salvage, so period 2 gets 0.
  check_cases({
      {"DDB", {n(1000), n(100), n(5), n(1)}, "400"},
      {"DDB", {n(1000), n(100), n(5), n(1), n(10)}, "900"},  // a factor over the life takes all at once
      {"DDB", {n(1000), n(100), n(5), n(2), n(10)}, "0"},
      {"DDB", {n(1000), n(100), n(5), n(6)}, "#NUM!"},
      {"DDB", {n(1000), n(100), n(5), n(1), n(0)}, "#NUM!"},
  });
  // A fractional period is the difference of two book values: 2400 times 0.8 to the power 0.5,
  // less 2400 times 0.8 to the power 1.5.
  check_near({
      {"DDB", {n(2400), n(300), n(3650), n(1)}, 1.3150684932},
      {"DDB", {n(2400), n(300), n(10), n(2)}, 384},
      {"DDB", {n(2400), n(300), n(10), n(1.5)}, 2400 * (0.8944271909999159 - 0.7155417527999327)},
  });
}

TEST(FinDepreciation, VariableDecliningBalance) {
  // Half of the first period takes half of its 400; within a period VDB is linear, unlike the
  // powers DDB uses.
  check_cases({
      {"VDB", {n(1000), n(100), n(5), n(2), n(1)}, "#NUM!"},
      {"VDB", {n(1000), n(100), n(5), n(0), n(6)}, "#NUM!"},
      {"VDB", {n(1000), n(100), n(5), n(0), n(1)}, "400"},
      {"VDB", {n(1000), n(100), n(5), n(0.5), n(1)}, "200"},
      {"VDB", {n(1e9), n(100), n(2e7), n(0), n(1.5e7)}, "#NUM!"},
  });
  // With factor 1.5 the first period is 2400 * 0.15 = 360, and 0.875 of it is 315.
  check_near({
      {"VDB", {n(2400), n(300), n(3650), n(0), n(1)}, 1.3150684932},
      {"VDB", {n(2400), n(300), n(120), n(6), n(18)}, 396.3060533, 1e-9},
      {"VDB", {n(2400), n(300), n(10), n(0), n(0.875), n(1.5)}, 315},
      // straight line takes over in the last years: the whole depreciable amount goes
      {"VDB", {n(2400), n(300), n(10), n(0), n(10)}, 2100},
  });
  // Without the switch the book value stays above salvage at the end of the life.
  const Value kept = eval("VDB", {n(2400), n(300), n(10), n(0), n(10), n(1), b(true)});
  ASSERT_TRUE(kept.is_number());
  // At factor 1 each year takes a tenth of the book value, leaving about 837 after ten years, well
  // above the salvage of 300. With the switch on, the next check reaches the full 2100.
  EXPECT_NEAR(kept.as_number(), 2400 * (1 - std::pow(0.9, 10)), 1e-9);
  EXPECT_NEAR(eval("VDB", {n(2400), n(300), n(10), n(0), n(10), n(1)}).as_number(), 2100, 1e-9);
}

TEST(FinDepreciation, FrenchMethods) {
  // These dates are 134 days apart in a leap year, which gives the 134 / 366 share of period 0.
  const double bought = serial(2008, 8, 19), first = serial(2008, 12, 31);
  check_near({
      {"AMORLINC", {n(2400), n(bought), n(first), n(300), n(1), n(0.15), n(1)}, 360},
      {"AMORLINC", {n(2400), n(bought), n(first), n(300), n(0), n(0.15), n(1)}, 0.15 * 2400 * 134 / 366},
      {"AMORLINC", {n(2400), n(bought), n(first), n(300), n(1'000'001), n(0.15), n(1)}, 0},
  });
  // The life 1 / 0.15 is about 6.7 years, so the coefficient 2.5 raises the rate to 0.375. Period
  // 0 is 900 * 134 / 366 = 329.5, rounded to 330, and period 1 is (2400 - 330) * 0.375, rounded to
  // 776. A far period is refused here, where AMORLINC gives 0.
  check_cases({
      {"AMORDEGRC", {n(2400), n(bought), n(first), n(300), n(1), n(0.15), n(1)}, "776"},
      {"AMORDEGRC", {n(2400), n(bought), n(first), n(300), n(0), n(0.15), n(1)}, "330"},
      {"AMORDEGRC", {n(2400), n(bought), n(first), n(300), n(1'000'001), n(0.15), n(1)}, "#NUM!"},
      {"AMORDEGRC", {n(2400), n(first), n(bought), n(300), n(1), n(0.15), n(1)}, "#NUM!"},
      {"AMORLINC", {n(2400), n(bought), n(first), n(300), n(1), n(0), n(1)}, "#NUM!"},
      {"AMORLINC", {n(100), n(bought), n(first), n(300), n(1), n(0.1), n(1)}, "#NUM!"},
  });
  // Coefficients by life: 4 years 1.5, 5 years 2, 10 years 2.5 (a whole year's first period).
  const double y0 = serial(2010, 1, 1), y1 = serial(2011, 1, 1);
  // Basis 2 divides the 365 days by 360, so 380.2 is rounded to 380; basis 3 makes it exactly one
  // year, leaving 400 and 250 unscaled.
  check_cases({
      {"AMORDEGRC", {n(1000), n(y0), n(y1), n(0), n(0), n(0.25), n(2)}, "380"},  // 365/360 × 375
      {"AMORDEGRC", {n(1000), n(y0), n(y1), n(0), n(0), n(0.2), n(3)}, "400"},
      {"AMORDEGRC", {n(1000), n(y0), n(y1), n(0), n(0), n(0.1), n(3)}, "250"},
  });
}

}  // namespace
}  // namespace quorvane
