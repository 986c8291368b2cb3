// Nice scales, ticks, axis fractions and the number texts of ticks and data labels.
#include "chart/axis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Pins the arithmetic behind a chart axis: two data limits become a rounded scale, the scale
// yields its ticks and places values as fractions of its length, and a number format turns values
// into text. The tests share no state; each takes literal inputs, including missing, infinite and
// zero-length ones.
TEST(ChartAxis, NiceScales) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double a, b;
    bool zero;
    double min, max, step;
  };
  // Limits close together relative to their size leave zero out: 80 to 100 starts at 0, but 90 to
  // 100 starts at 90 unless the flag asks for zero. The data's far end keeps some room, so 100
  // ends at 120 although it is itself a multiple of 20.
  const Case cases[] = {
      {0, 0, false, 0, 1, 0.2},
      {nan, 0, false, 0, 1, 0.2},
      {INFINITY, 0, false, 0, 1, 0.2},
      {5, 5, false, 0, 6, 1},
      {-5, -5, false, -6, 0, 1},
      {10, 100, false, 0, 120, 20},
      {80, 100, false, 0, 120, 20},
      {100, 90, false, 90, 102, 2},  // either order
      {-100, -90, false, -102, -90, 2},
      {-100, -10, false, -120, 0, 20},
      {90, 100, true, 0, 120, 20},
      {1, 2, false, 0, 2.5, 0.5},
      {0.001, 0.0042, false, 0, 0.005, 0.001},
      {-3, 7, false, -4, 8, 2},
      {1e300, 1e308, false, 0, 1.2e300, 2e299},  // clamped to ±1e300 first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
    const Scale s = nice_scale(c.a, c.b, c.zero);
    EXPECT_DOUBLE_EQ(s.min, c.min);
    EXPECT_DOUBLE_EQ(s.max, c.max);
    EXPECT_DOUBLE_EQ(s.step, c.step);
  }
}

TEST(ChartAxis, TicksAreWholeMultiplesOfTheStep) {
  const std::vector<double> t = Scale{0, 1, 0.2}.ticks();
  ASSERT_EQ(t.size(), 6u);
  // Compared exactly with the product, which in doubles is not the literal 0.6.
  EXPECT_EQ(t[3], 3 * 0.2);
  EXPECT_EQ(t.back(), 1);
  // A step of 1 would give 1001 ticks here; the list stops after 50 intervals.
  EXPECT_EQ((Scale{0, 1000, 1}.ticks().size()), 51u);
  EXPECT_EQ((Scale{0, 0.1, 1}.ticks()), (std::vector<double>{0, 1}));  // at least one interval
  EXPECT_EQ((Scale{-0.3, 0.3, 0.1}.ticks()[3]), 0);                   // no -5.55e-17
  // Without a length, a positive step or a finite end, only the minimum remains.
  EXPECT_EQ((Scale{3, 3, 1}.ticks()), (std::vector<double>{3}));
  EXPECT_EQ((Scale{0, 1, 0}.ticks()), (std::vector<double>{0}));
  EXPECT_EQ((Scale{0, INFINITY, 1}.ticks()), (std::vector<double>{0}));
}

TEST(ChartAxis, Fractions) {
  const Scale s{0, 10, 2};
  EXPECT_EQ(s.frac(5), 0.5f);
  // Fractions stop half a length beyond either end: 20 would be 2.0 and gives 1.5, -100 would be
  // -10 and gives -0.5.
  EXPECT_EQ(s.frac(20), 1.5f);
  EXPECT_EQ(s.frac(-100), -0.5f);
  EXPECT_EQ(s.frac(std::numeric_limits<double>::quiet_NaN()), 0.0f);
  EXPECT_EQ((Scale{2, 2, 1}.frac(2)), 0.0f);
}

TEST(ChartAxis, NumberTexts) {
  struct Case {
    const char* code;
    double v;
    std::optional<double> step;
    const char* want;
  };
  // With a general format the step sets the decimals, so 1 at step 0.2 reads 1.0 to match its
  // neighbours. The last case is cut to 40 characters, which drops the digit after the quoted
  // text.
  const Case cases[] = {
      {"General", 1'000'000, 200'000, "1000000"},
      {"General", 2.5, 0.5, "2.5"},
      {"General", 1, 0.2, "1.0"},
      {"", 1e-12, 1, "0"},
      {"general", -0.00001, 0.1, "0"},  // "-0.0" reads 0
      {"General", 0.1, std::nullopt, "0.1"},
      {"General", 1e11, 1e10, "100000000000"},
      {"General", 0.12345, 0.001, "0.123"},
      {"General", INFINITY, std::nullopt, "0"},
      {" 0.00% ", 0.1, std::nullopt, "10.00%"},
      {"0.0", 1e-12, 1, "0.0"},  // within 1e-9 steps of 0: the format of 0
      {"\"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz\"0", 1, std::nullopt,
       "abcdefghijklmnopqrstuvwxyzabcdefghijklmn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.v));
    EXPECT_EQ(Fmt(c.code).format(c.v, c.step), c.want);
  }
  EXPECT_TRUE(Fmt(" GENERAL ").general());
  EXPECT_FALSE(Fmt("0%").general());
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
