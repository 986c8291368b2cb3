// The financial family's place in the registry and its lifting over arrays.
#include <gtest/gtest.h>

#include "fin_test_support.h"
#include "functions/fin_shared.h"

namespace quorvane {
namespace {

using namespace testing_fn;

TEST(FinRows, ContiguousBeforeTheInformationFamily) {
  const auto rows = financial::specs();
  ASSERT_EQ(rows.size(), 56u);
  const Registry& reg = registry::all();
  auto first = reg.index.find("PMT");
  ASSERT_NE(first, reg.index.end());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    ASSERT_LT(first->second + i, reg.rows.size());
    EXPECT_EQ(reg.rows[first->second + i].name, rows[i].name);
    EXPECT_EQ(rows[i].category, rows[i].name == "EUROCONVERT" ? Category::AddIn : Category::Financial);
    EXPECT_FALSE(rows[i].volatile_);
  }
  const std::size_t after = first->second + rows.size();
  if (after < reg.rows.size() && reg.index.count("ISBLANK")) EXPECT_EQ(reg.rows[after].name, "ISBLANK");
}

TEST(FinRows, LiftedAndWholeArguments) {
  check_cases({
      // the rate is lifted, the flows arrive whole
      {"NPV", {row({0, 1}), row({100, 100})}, "{200,75}"},
      {"PMT", {n(0), col({10, 20}), n(1000)}, "{-100;-50}"},
      {"FVSCHEDULE", {row({1, 2}), col({0.5, 1})}, "{3,6}"},
      {"PMT", {n(0), n(10)}, "#VALUE!"},
      {"PMT", {n(0), n(10), n(1), n(0), n(0), n(0)}, "#VALUE!"},
  });
  // IRR takes its flows whole and lifts only the guess.
  const Value v = eval("IRR", {row({-100, 110}), row({0.1, 0.2})});
  ASSERT_TRUE(v.is_array());
  ASSERT_EQ(v.as_array().cols(), 2u);
  for (std::size_t c = 0; c < 2; ++c) EXPECT_NEAR(v.as_array().at(0, c).as_number(), 0.1, 1e-12);
}

}  // namespace
}  // namespace quorvane
