// Thresholds, colour scales, data bars and icon sets: the rules that draw instead of styling.
#include "engine/cf/look.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "calc/evaluate.h"
#include "core/typed_input.h"

namespace quorvane::cf {
namespace {

// Turns a cell's number into the parts of a look that are drawn rather than styled. The three
// drawing rules read their limits through one threshold function, which works on the rule's
// ascending numbers, and each then fills one optional slot of the look: scale fill, bar or icon. A
// slot that is already filled makes a rule return false and change nothing, so the order in which
// rules are applied decides which one wins. Colours are resolved against the workbook theme, with
// a fixed fallback for those that resolve to nothing.
constexpr RgbTriple white{255, 255, 255};
constexpr RgbTriple default_bar{99, 142, 198};

RgbTriple resolve(const Workbook& wb, const Color& c, RgbTriple automatic) {
  return c.resolve(wb.theme).value_or(automatic);
}

// A formula threshold's result read as a number; anything unreadable is 0.
double as_number(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Number: return v.as_number();
    case Value::Kind::Text: return parse_number_text(v.as_text()).value_or(0.0);
    case Value::Kind::Bool: return v.as_bool() ? 1.0 : 0.0;
    case Value::Kind::Array: {
      const auto& data = v.as_array().data();
      // Recursion goes one level deep at most, because a first element that is itself an array
      // counts as 0.
      return data.empty() || data.front().is_array() ? 0.0 : as_number(data.front());
    }
    default: return 0.0;
  }
}

std::uint8_t channel(std::uint8_t a, std::uint8_t b, double t) {
  // The channels promote to int before subtracting, so a falling channel gives a negative step:
  // 200 to 100 at 0.25 is 175.
  const double x = std::round(a + (b - a) * t);
  return static_cast<std::uint8_t>(std::clamp(x, 0.0, 255.0));
}

RgbTriple blend(RgbTriple a, RgbTriple b, double t) {
  // NaN is caught first because clamp would let it through, and converting NaN to an integer
  // channel is undefined.
  t = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
  return {channel(a.r, b.r, t), channel(a.g, b.g, t), channel(a.b, b.b, t)};
}

}  // namespace

double threshold(const Workbook& wb, std::size_t sheet, std::uint32_t row, std::uint32_t col,
                 std::span<const double> numbers, const CfValueKind& kind) {
  const std::size_t n = numbers.size();
  const double min = n ? numbers.front() : 0.0;
  const double max = n ? numbers.back() : 0.0;
  return std::visit(
      [&](const auto& k) -> double {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, CfValueKind::Min>) {
          return min;
        } else if constexpr (std::is_same_v<K, CfValueKind::Max>) {
          return max;
        } else if constexpr (std::is_same_v<K, CfValueKind::Number>) {
          return k.value;
        } else if constexpr (std::is_same_v<K, CfValueKind::Percent>) {
          // Not clamped: over 10 to 60, 50 percent is 35 and 150 percent lies above the maximum.
          return min + (max - min) * k.value / 100;
        } else if constexpr (std::is_same_v<K, CfValueKind::Percentile>) {
          // Must come before the rank is computed, since n - 1 would wrap around for an empty
          // list.
          if (n == 0) return 0.0;
          const double p = std::isnan(k.value) ? 0.0 : std::clamp(k.value / 100, 0.0, 1.0);
          // The rank is fractional and interpolated between neighbours: for 10, 20, 30, 40 the
          // 50th percentile has rank 1.5 and gives 25.
          const double f = static_cast<double>(n - 1) * p;
          const auto lo = static_cast<std::size_t>(std::floor(f));
          const auto hi = static_cast<std::size_t>(std::ceil(f));
          return numbers[lo] + (f - static_cast<double>(lo)) * (numbers[hi] - numbers[lo]);
        } else {
          return as_number(calc::evaluate(wb, sheet, row, col, k.text));
        }
      },
      kind.variant());
}

namespace detail {

bool color_scale(const Workbook& wb, std::size_t sheet, std::uint32_t row, std::uint32_t col, double v,
                 const CfRule::ColorScale& rule, const RuleStats& stats, CfLook& look) {
  if (look.scale_fill) return false;
  const auto at = [&](std::size_t i) { return threshold(wb, sheet, row, col, stats.numbers, rule.stops[i].first); };
  const auto color = [&](std::size_t i) { return resolve(wb, rule.stops[i].second, white); };
  RgbTriple out = white;
  if (rule.stops.size() == 2) {
    const double lo = at(0), hi = at(1);
    // Limits that coincide or are reversed give the first colour, which also avoids dividing by
    // zero.
    out = blend(color(0), color(1), hi > lo ? (v - lo) / (hi - lo) : 0.0);
  } else if (rule.stops.size() == 3) {
    const double lo = at(0), mid = at(1), hi = at(2);
    // The midpoint belongs to the lower half. With limits 0, 50 and 100, a value of 75 is halfway
    // from the second colour to the third. If the upper half has no width, a value above the
    // midpoint takes the last colour.
    if (v <= mid)
      out = blend(color(0), color(1), mid > lo ? (v - lo) / (mid - lo) : 0.0);
    else
      out = blend(color(1), color(2), hi > mid ? (v - mid) / (hi - mid) : 1.0);
  }
  look.scale_fill = out;
  return true;
}

bool data_bar(const Workbook& wb, std::size_t sheet, std::uint32_t row, std::uint32_t col, double v,
              const CfRule::DataBar& rule, const RuleStats& stats, CfLook& look) {
  if (look.bar) return false;
  const double lo = threshold(wb, sheet, row, col, stats.numbers, rule.min);
  const double hi = threshold(wb, sheet, row, col, stats.numbers, rule.max);
  // A positive lower limit does not move the bar's origin off zero: with limits 20 and 100, a
  // value of 60 gives 0.6, not 0.5. A negative one does move it.
  const double base = std::min(0.0, lo);
  double frac = 1.0;
  if (hi > base) {
    frac = (v - base) / (hi - base);
    frac = std::isnan(frac) ? 0.0 : std::clamp(frac, 0.0, 1.0);
  }
  const float f = static_cast<float>(frac);
  // A fraction above zero is squeezed into 0.1 to 1 so that small values stay visible; 0.6 becomes
  // 0.64, and 0 draws no length.
  const float len = f > 0.0f ? f * 0.9f + 0.1f : 0.0f;
  look.bar = CfBar{len, resolve(wb, rule.color, default_bar), rule.gradient};
  if (!rule.show_value) look.hide_value = true;
  return true;
}

bool icon_set(const Workbook& wb, std::size_t sheet, std::uint32_t row, std::uint32_t col, double v,
              const CfRule::IconSet& rule, const RuleStats& stats, CfLook& look) {
  if (look.icon) return false;
  const std::uint32_t n = icon_count(rule.set);
  std::uint32_t k = 0;
  if (rule.thresholds.size() == n || rule.thresholds.size() + 1 == n) {
    // With n entries the first one only marks the lowest band's floor.
    const std::size_t first = rule.thresholds.size() == n ? 1 : 0;
    // Counts every threshold reached, without stopping at the first miss. For three icons with
    // limits 0, 33 and 67, a value of 50 skips the first, passes 33 and lands in band 1.
    for (std::size_t i = first; i < rule.thresholds.size(); ++i)
      if (threshold(wb, sheet, row, col, stats.numbers, rule.thresholds[i]) <= v) ++k;
  } else {
    // When the threshold count does not fit the set, even percent bands are used instead, rounded
    // to whole percents: 33 and 67 for three icons.
    for (std::uint32_t i = 1; i < n; ++i) {
      const CfValueKind limit = CfValueKind::Percent{std::round(static_cast<double>(i) * 100.0 / n)};
      if (threshold(wb, sheet, row, col, stats.numbers, limit) <= v) ++k;
    }
  }
  if (rule.reverse) k = k > n - 1 ? 0 : n - 1 - k;
  look.icon = CfIcon{rule.set, std::min(k, n - 1)};
  if (!rule.show_value) look.hide_value = true;
  return true;
}

}  // namespace detail
}  // namespace quorvane::cf
