// Arbitrary codes and values: parsing and rendering never fail and keep their invariants.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "core/text.h"
#include "numfmt/format.h"
#include "numfmt/number_format.h"

namespace quorvane {
namespace {

// Joins random fragments of number-format codes, parses the result and renders a fixed set of
// awkward doubles under both date systems, then one text value. No exact output is expected; the
// checks are limits that must hold whatever code comes up, such as section counts and valid UTF-8.
// The trace carries the code, so a failure names its input.
TEST(NumberFormatRobustness, RandomCodesAndValues) {
  // Pieces that carry meaning in codes, so random joins reach most rules.
  const char* pieces[] = {"0",  "#",  "?",  ".",  ",",  "%",   "E+",  "e-",     "/",     "16",   "@",  "*",
                          "_",  "\\", "\"", ";",  "[",  "]",   "y",   "m",      "d",     "h",    "s",  "AM/PM",
                          "a/p", "[h]", "[mm]", "[Red]", "[>5]", "[<=-1]", "[$€-407]", "General", " ", "é",  "-", "e"};
  const double values[] = {0,     -0.0,   1,      -1,    0.5,     1.005,   3.14159, -2.5e-7, 123456789012345678.0,
                           1e300, -1e300, 45000.5, 2958465.999, 2958466, 1e-300, std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min()};
  // The constant seed gives the same generator sequence on each run, so a failing code comes up
  // again.
  std::mt19937 rng(3);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  // Both ends are included, so some rounds parse the empty code.
  std::uniform_int_distribution<int> length(0, 12);
  for (int round = 0; round < 3000; ++round) {
    std::string code;
    for (int k = length(rng); k > 0; --k) code += pieces[pick(rng)];
    SCOPED_TRACE(code);
    const NumberFormat f = NumberFormat::parse(code);
    EXPECT_LE(f.sections().size(), 4u);
    EXPECT_LE(f.numeric_sections(), 3u);
    for (double x : values) {
      for (DateSystem sys : {DateSystem::D1900, DateSystem::D1904}) {
        const Formatted out = format_value(Value::number(x), f, sys);
        EXPECT_TRUE(utf8_valid(out.text)) << x;
        // A position equal to the size is allowed: the fill then falls after the last byte.
        if (out.fill) {
          EXPECT_LE(out.fill->pos, out.text.size());
        }
        (void)text_function(Value::number(x), code, sys);
      }
    }
    const Formatted t = format_value(Value::text("abc"), f, DateSystem::D1900);
    EXPECT_TRUE(utf8_valid(t.text));
  }
}

}  // namespace
}  // namespace quorvane
