// Result: holds a value or an error, never both.
#include "core/result.h"

#include <string>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

Result<int, std::string> half(int x) {
  if (x % 2 != 0) return Err{std::string("odd")};
  return x / 2;
}

TEST(Result, CarriesValueOrError) {
  auto ok = half(8);
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, 4);
  auto bad = half(3);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "odd");
  Result<void, std::string> done;
  EXPECT_TRUE(done);
  Result<void, std::string> failed = Err{std::string("no")};
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.error(), "no");
}

}  // namespace
}  // namespace quorvane
