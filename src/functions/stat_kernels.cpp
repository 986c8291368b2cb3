// Pure statistics over lists of numbers, shared by the worksheet functions and the aggregation by number.
#include "functions/stat_kernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace quorvane::stat {
namespace {

// The IEEE total order as a signed integer key: −0 sorts before +0.
std::int64_t total_key(double x) {
  const auto bits = std::bit_cast<std::int64_t>(x);
  return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
}

// Linear interpolation at fractional position h of a sorted list.
double interpolate(const std::vector<double>& v, double h) {
  const double b = std::floor(h);
  const double f = h - b;
  const auto i = static_cast<std::size_t>(b);
  if (f == 0 || i + 1 == v.size()) return v[i];
  return v[i] + f * (v[i + 1] - v[i]);
}

}  // namespace

void sort_in_place(std::vector<double>& xs) {
  // Equal keys are bit-for-bit equal doubles, so no order among equal values can show and a
  // radix sort of the keys gives the stable order. Small lists use a comparison sort.
  if (xs.size() < 4096) {
    std::stable_sort(xs.begin(), xs.end(), [](double a, double b) { return total_key(a) < total_key(b); });
    return;
  }
  std::vector<std::uint64_t> keys(xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const auto bits = std::bit_cast<std::uint64_t>(xs[i]);
    keys[i] = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
  }
  std::vector<std::uint64_t> buffer(keys.size());
  for (int shift = 0; shift < 64; shift += 16) {
    std::vector<std::size_t> counts(65537, 0);
    for (std::uint64_t k : keys) ++counts[((k >> shift) & 0xFFFF) + 1];
    for (std::size_t d = 1; d < counts.size(); ++d) counts[d] += counts[d - 1];
    for (std::uint64_t k : keys) buffer[counts[(k >> shift) & 0xFFFF]++] = k;
    keys.swap(buffer);
  }
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const std::uint64_t k = keys[i];
    xs[i] = std::bit_cast<double>((k >> 63) != 0 ? k & ~(std::uint64_t{1} << 63) : ~k);
  }
}

std::vector<double> sorted(std::vector<double> xs) {
  sort_in_place(xs);
  return xs;
}

double sum(std::span<const double> xs) {
  double s = -0.0;
  for (double x : xs) s += x;
  return s;
}

double mean(std::span<const double> xs) { return sum(xs) / static_cast<double>(xs.size()); }

double devsq(std::span<const double> xs) {
  const double m = mean(xs);
  double s = -0.0;
  for (double x : xs) {
    const double d = x - m;
    s += d * d;
  }
  return s;
}

NumResult median(std::span<const double> xs) {
  if (xs.empty()) return Err{CellError::Num};
  if (xs.size() == 1) return xs[0];
  const auto v = sorted(std::vector<double>(xs.begin(), xs.end()));
  const std::size_t n = v.size();
  if (n % 2 == 1) return v[n / 2];
  return (v[n / 2] + v[n / 2 - 1]) * 0.5;
}

std::vector<double> modes(std::span<const double> xs) {
  // Entries in order of first occurrence; the map finds an entry by exact value (0 and −0 agree).
  std::vector<std::pair<double, std::size_t>> entries;
  std::unordered_map<double, std::size_t> index;
  for (double x : xs) {
    auto [it, fresh] = index.try_emplace(x, entries.size());
    if (fresh) {
      entries.emplace_back(x, 1);
    } else {
      ++entries[it->second].second;
    }
  }
  std::size_t best = 0;
  for (const auto& e : entries) best = std::max(best, e.second);
  std::vector<double> out;
  if (best < 2) return out;
  for (const auto& e : entries) {
    if (e.second == best) out.push_back(e.first);
  }
  return out;
}

NumResult var_s(std::span<const double> xs) {
  if (xs.size() < 2) return Err{CellError::Div0};
  return devsq(xs) / static_cast<double>(xs.size() - 1);
}

NumResult kth(std::vector<double>& xs, double k, From from) {
  // k below 1 is refused before it is rounded up: LARGE({2,3,4,5},0.99) is #NUM!, while 1.2
  // counts as 2.
  if (!(k >= 1)) return Err{CellError::Num};
  k = std::ceil(k);
  const auto n = static_cast<double>(xs.size());
  if (k > n) return Err{CellError::Num};
  sort_in_place(xs);
  const auto i = static_cast<std::size_t>(k);
  return from == From::Largest ? xs[xs.size() - i] : xs[i - 1];
}

NumResult percentile_inc(std::vector<double>& xs, double p) {
  if (xs.empty() || !(p >= 0) || p > 1) return Err{CellError::Num};
  sort_in_place(xs);
  return interpolate(xs, p * static_cast<double>(xs.size() - 1));
}

NumResult percentile_exc(std::vector<double>& xs, double p) {
  if (!(p > 0) || !(p < 1) || xs.empty()) return Err{CellError::Num};
  const double h = p * static_cast<double>(xs.size() + 1);
  if (h < 1 || h > static_cast<double>(xs.size())) return Err{CellError::Num};
  sort_in_place(xs);
  return interpolate(xs, h - 1);
}

}  // namespace quorvane::stat
