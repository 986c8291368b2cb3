// The list statistics: sorting by the total order of doubles, medians, modes and percentiles.
#include "functions/stat_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace quorvane::stat {
namespace {

// Tests the sort and the list statistics directly on vectors of doubles, including the errors they
// return for lists too short or positions out of range. Comparing raw bits is needed because −0
// and +0 are equal under ==, so an ordinary comparison would miss a change in their order.
std::vector<std::uint64_t> bits(const std::vector<double>& xs) {
  std::vector<std::uint64_t> out;
  for (double x : xs) out.push_back(std::bit_cast<std::uint64_t>(x));
  return out;
}

TEST(StatKernels, SortsSmallAndLargeListsByTotalOrder) {
  for (std::size_t size : {std::size_t{10}, std::size_t{5000}}) {
    SCOPED_TRACE(size);
    std::mt19937_64 rng(3);
    std::uniform_int_distribution<int> pick(-50, 50);
    std::vector<double> xs;
    // Only 101 different values are possible, so the large list is full of duplicates. The special
    // values overwrite the first four entries afterwards.
    for (std::size_t i = 0; i < size; ++i) xs.push_back(pick(rng) * 0.25);
    xs[0] = -0.0;
    xs[1] = 0.0;
    xs[2] = -INFINITY;
    xs[3] = 1e308;
    const auto got = sorted(xs);
    ASSERT_EQ(got.size(), xs.size());
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
    EXPECT_EQ(got.front(), -INFINITY);
    EXPECT_EQ(got.back(), 1e308);
    // −0 comes before +0 among the zeros.
    const auto zero = std::find(got.begin(), got.end(), 0.0);
    ASSERT_NE(zero, got.end());
    // find stops at the first zero of either sign, so its sign bit shows which came first.
    EXPECT_TRUE(std::signbit(*zero));
    auto copy = xs;
    std::sort(copy.begin(), copy.end());
    EXPECT_EQ(got.size(), copy.size());
    // Sorting a sorted list must change no bit.
    EXPECT_EQ(bits(sorted(got)), bits(got));
  }
}

TEST(StatKernels, MedianModesPercentiles) {
  EXPECT_EQ(*median(std::vector<double>{3, 1, 2, 10}), 2.5);
  EXPECT_EQ(median(std::vector<double>{}).error(), CellError::Num);
  EXPECT_EQ(modes(std::vector<double>{2, 1, 1, 2, 3}), (std::vector<double>{2, 1}));
  EXPECT_TRUE(modes(std::vector<double>{1, 2, 3}).empty());
  EXPECT_EQ(var_s(std::vector<double>{1}).error(), CellError::Div0);
  std::vector<double> v = {4, 1, 3, 2};
  EXPECT_EQ(*percentile_inc(v, 0.5), 2.5);
  EXPECT_EQ(*kth(v, 1, From::Largest), 4);
  // For four values the exclusive form accepts only 1/5 to 4/5, so 0.1 is refused.
  EXPECT_EQ(percentile_exc(v, 0.1).error(), CellError::Num);
  // An empty sum is −0, so a caller's normalisation turns it into 0.
  EXPECT_TRUE(std::signbit(sum(std::vector<double>{})));
}

}  // namespace
}  // namespace quorvane::stat
