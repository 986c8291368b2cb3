// Row and column geometry: line sizes, offsets, the line under a position.
#include "model/geometry.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/assert.h"
#include "core/num.h"

namespace quorvane {
namespace {

// e + floor((pos - f) / d), held to the 32-bit range and then below the limit.
std::uint32_t gap_line(std::uint64_t e, double f, double pos, double d, std::uint32_t limit) {
  // Line `e` starts at `f` and lines of size `d` follow: e = 3, f = 90, d = 20 and pos = 135 give
  // 3 + floor(2.25) = 5.
  const double k = static_cast<double>(e) + std::floor((pos - f) / d);
  return std::min(saturating_cast<std::uint32_t>(k), limit - 1);
}

// Takes 64 bits because the line after an entry at the last 32-bit index is 2^32. `limit` must be
// above 0, or limit - 1 wraps.
std::uint32_t held(std::uint64_t line, std::uint32_t limit) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(line, limit - 1));
}

// Binary digits after the point that a finite double needs.
int fraction_bits(double v) {
  if (v == 0) return 0;
  int e = 0;
  const double m = std::frexp(std::fabs(v), &e);
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(m, 53));
  // v is mantissa × 2^(e - 53), and trailing zero bits need no digits. For 0.75, e is 0 and the
  // mantissa 3 × 2^51, so 53 - 0 - 51 = 2 digits.
  return std::max(0, 53 - e - std::countr_zero(mantissa));
}

}  // namespace

bool operator==(const LineInfo& a, const LineInfo& b) {
  const bool sizes_equal = a.size.has_value() == b.size.has_value() && (!a.size || *a.size == *b.size);
  return sizes_equal && a.hidden == b.hidden && a.outline == b.outline && a.collapsed == b.collapsed &&
         a.style == b.style && a.custom == b.custom;
}

double effective_size(const LineInfo& info, double default_size) {
  if (info.hidden) return 0;
  return info.size ? static_cast<double>(*info.size) : default_size;
}

double line_offset(std::uint32_t n, double default_size, const LineMap& entries) {
  double top = static_cast<double>(n) * default_size;
  for (auto it = entries.begin(); it != entries.end() && it->first < n; ++it) {
    top += effective_size(it->second, default_size) - default_size;
  }
  return top;
}

std::uint32_t line_at(double pos, double d, const LineMap& entries, std::uint32_t limit) {
  QV_ASSERT(limit > 0, "an axis has at least one line");
  if (pos <= 0) return 0;
  std::uint64_t e = 0;
  double f = 0;
  for (const auto& [i, info] : entries) {
    const double m = f + static_cast<double>(i - e) * d;
    if (pos < m) return gap_line(e, f, pos, d, limit);
    const double s = effective_size(info, d);
    // Strict, so a position on a boundary belongs to the line after it, and a hidden line, of size
    // 0, is passed over.
    if (pos < m + s) return held(i, limit);
    e = std::uint64_t{i} + 1;
    f = m + s;
  }
  // With no default size there is nothing to divide by, so the answer stays at the first line
  // after the entries.
  if (d <= 0) return held(e, limit);
  return gap_line(e, f, pos, d, limit);
}

// Stores the walk of the free line_at: two thresholds per entry, its start and its end, with the
// line and offset that begin the gap before it.
LineLayout::LineLayout(const LineMap& entries, float default_size, std::uint32_t limit)
    : d_(default_size), limit_(limit) {
  QV_ASSERT(limit > 0, "an axis has at least one line");
  index_.reserve(entries.size());
  delta_.reserve(entries.size());
  thresholds_.reserve(entries.size() * 2);
  bool sizes_plain = std::isfinite(d_) && d_ > 0;
  std::uint64_t e = 0;
  double f = 0;
  for (const auto& [i, info] : entries) {
    const double s = effective_size(info, d_);
    sizes_plain = sizes_plain && std::isfinite(s) && !std::signbit(s);
    index_.push_back(i);
    delta_.push_back(s - d_);
    const double m = f + static_cast<double>(i - e) * d_;
    gap_first_.push_back(e);
    gap_offset_.push_back(f);
    thresholds_.push_back(m);
    thresholds_.push_back(m + s);
    e = std::uint64_t{i} + 1;
    f = m + s;
  }
  end_first_ = e;
  end_offset_ = f;
  // Binary search needs ascending thresholds; line_at scans them in order otherwise.
  monotone_ = sizes_plain && std::is_sorted(thresholds_.begin(), thresholds_.end());

  // Every partial sum is exact when all terms are multiples of 2^-q and no sum reaches 2^(53-q);
  // then n × d + prefix equals the sum taken in index order, bit for bit.
  if (!sizes_plain) return;
  int q = fraction_bits(d_);
  // The largest n × d for a 32-bit n, to which the size of each delta is added. With d = 20 and a
  // delta of 0.25, q is 2 and the bound, about 8.6e10, is well under 2^51.
  double bound = 4294967296.0 * d_;
  for (double x : delta_) {
    q = std::max(q, fraction_bits(x));
    bound += std::fabs(x);
  }
  if (q > 52 || !(bound < std::ldexp(1.0, 53 - q))) return;
  prefix_.reserve(delta_.size() + 1);
  // prefix_[k] is the sum of the first k deltas, hence the leading 0.
  prefix_.push_back(0);
  for (double x : delta_) prefix_.push_back(prefix_.back() + x);
  exact_ = true;
}

double LineLayout::offset(std::uint32_t n) const {
  const auto k = static_cast<std::size_t>(std::lower_bound(index_.begin(), index_.end(), n) - index_.begin());
  double top = static_cast<double>(n) * d_;
  if (k == 0) return top;
  if (exact_) return top + prefix_[k];
  // Adds in index order, as line_offset does, so that both round alike.
  for (std::size_t j = 0; j < k; ++j) top += delta_[j];
  return top;
}

std::uint32_t LineLayout::after_entries(std::uint64_t e, double f, double pos) const {
  if (d_ <= 0) return held(e, limit_);
  return gap_line(e, f, pos, d_, limit_);
}

// `j` counts the thresholds passed: even means the gap before entry j / 2, odd means inside that
// entry. With thresholds 40 and 90, position 85 gives j = 1, entry 0.
std::uint32_t LineLayout::line_at(double pos) const {
  if (pos <= 0) return 0;
  std::size_t j = 0;
  if (monotone_) {
    j = static_cast<std::size_t>(std::upper_bound(thresholds_.begin(), thresholds_.end(), pos) - thresholds_.begin());
  } else {
    while (j < thresholds_.size() && !(pos < thresholds_[j])) ++j;
  }
  if (j == thresholds_.size()) return after_entries(end_first_, end_offset_, pos);
  const std::size_t k = j / 2;
  if (j % 2 == 0) return gap_line(gap_first_[k], gap_offset_[k], pos, d_, limit_);
  return held(index_[k], limit_);
}

}  // namespace quorvane
