// Helpers for the financial tests: serial dates and rows whose numbers are checked to a
// relative tolerance.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/date.h"
#include "fn_test_support.h"

namespace quorvane::testing_fn {

// Serial of a date in the 1900 system.
inline double serial(int y, int m, int d) {
  auto s = serial_from_ymd(DateSystem::D1900, y, m, d);
  EXPECT_TRUE(s.has_value()) << y << "-" << m << "-" << d;
  return s.value_or(0);
}
inline Arg date(int y, int m, int d) { return n(serial(y, m, d)); }

struct Near {
  std::string_view name;
  std::vector<Arg> args;
  double want;
  double rel = 1e-9;  // relative tolerance; published figures carry fewer digits
};

inline void check_near(const std::vector<Near>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " case " + std::to_string(&c - cases.data()));
    const Value v = eval(c.name, c.args);
    ASSERT_TRUE(v.is_number()) << show(v);
    EXPECT_NEAR(v.as_number(), c.want, std::fabs(c.want) * c.rel + 1e-12);
  }
}

}  // namespace quorvane::testing_fn
