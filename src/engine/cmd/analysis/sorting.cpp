// The total order of floats for the tools' sorts.
#include "engine/cmd/analysis/sorting.h"

#include <algorithm>
#include <bit>

namespace quorvane::cmd::analysis {

std::int64_t total_key(double x) {
  const auto bits = std::bit_cast<std::int64_t>(x);
  // Negative floats order backwards as integers: flipping all but the sign bit mends that.
  return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

void sort_total(std::vector<double>& xs) {
  std::sort(xs.begin(), xs.end(), [](double a, double b) { return total_key(a) < total_key(b); });
}

std::vector<Ranked> ranked_order(std::span<const double> xs) {
  std::vector<Ranked> out;
  out.reserve(xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) out.push_back(Ranked{xs[i], i});
  std::sort(out.begin(), out.end(), [](const Ranked& a, const Ranked& b) {
    const std::int64_t ka = total_key(a.x), kb = total_key(b.x);
    return ka != kb ? ka < kb : a.at < b.at;
  });
  return out;
}

}  // namespace quorvane::cmd::analysis
