// Nice scales, ticks, axis fractions and number texts of axes and labels.
#include "chart/axis.h"

#include <algorithm>
#include <cmath>

#include "core/num.h"
#include "core/text.h"
#include "numfmt/format.h"

namespace quorvane {
namespace {

// Turns raw data ranges into readable axes. A range is first limited to finite values and widened
// to whole steps, then the resulting scale yields its tick values and maps data values to
// fractions along the axis. Texts come from one formatter, which takes the axis step for tick
// labels so that their decimals match. Non-finite or degenerate input ends in a fallback scale, a
// single tick or a zero instead of an error.
constexpr double value_limit = 1e300;
constexpr double zero_steps = 1e-9;   // a tick within this many steps of 0 is 0
constexpr int max_intervals = 8;      // steps a nice scale spans at most
constexpr int max_ticks = 50;         // intervals a tick list spans at most
constexpr std::size_t max_label_chars = 40;

double round_away(double x) { return x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5); }

}  // namespace

double clean(double v) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, -value_limit, value_limit);
}

Scale nice_scale(double a, double b, bool include_zero) {
  double lo = std::min(clean(a), clean(b)), hi = std::max(clean(a), clean(b));
  if (include_zero) {
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
  } else if (lo > 0) {
    // 80 to 100 starts at 0 because 80 is below 83.3, while 90 to 100 keeps its own start.
    if (lo == hi || lo < hi * 5 / 6) lo = 0;
  } else if (hi < 0) {
    if (lo == hi || hi > lo * 5 / 6) hi = 0;
  }
  if (lo == hi) return Scale{0, 1, 0.2};
  const double m = (hi - lo) * 0.05;
  if (lo < 0) lo -= m;
  if (hi > 0) hi += m;
  const double d = hi - lo;
  if (!(d > 0) || !std::isfinite(d)) return Scale{0, 1, 0.2};

  // Candidates run upward from a tenth of this power, so the first one that fits is the finest.
  // For 0 to 100 the padded end is 105: a step of 10 needs 11 steps, 20 needs 6, giving 0 to 120.
  const double p = std::floor(std::log10(d / max_intervals));
  double u = d;
  bool found = false;
  for (int e = -1; e <= 2 && !found; ++e) {
    for (double mult : {1.0, 2.0, 5.0}) {
      const double c = mult * std::pow(10.0, p + e);
      if (!(c > 0) || !std::isfinite(c)) continue;
      // The 1e-9 slack stops rounding error in the quotient from adding a step; the ends below use
      // the same slack, so they agree with this count.
      const double span = std::ceil(hi / c - 1e-9) - std::floor(lo / c + 1e-9);
      if (span <= max_intervals) {
        u = c;
        found = true;
        break;
      }
    }
  }
  double lo2 = std::floor(lo / u + 1e-9) * u, hi2 = std::ceil(hi / u - 1e-9) * u;
  if (std::abs(lo2) < 1e-9 * u) lo2 = 0;
  if (std::abs(hi2) < 1e-9 * u) hi2 = 0;
  if (std::isfinite(lo2) && std::isfinite(hi2) && lo2 < hi2) return Scale{lo2, hi2, u};
  return Scale{lo, hi, d};
}

std::vector<double> Scale::ticks() const {
  const double span = max - min;
  if (!(span > 0) || !std::isfinite(span) || !(step > 0) || !std::isfinite(step)) return {min};
  std::int64_t n = saturating_cast<std::int64_t>(round_away(span / step));
  n = std::clamp<std::int64_t>(n, 1, max_ticks);
  std::vector<double> out;
  out.reserve(std::size_t(n) + 1);
  for (std::int64_t i = 0; i <= n; ++i) {
    // Each tick comes from its index and is snapped to a whole step, so errors do not add up along
    // the axis.
    double t = round_away((min + double(i) * step) / step) * step;
    if (std::abs(t) < zero_steps * step) t = 0;
    out.push_back(t);
  }
  return out;
}

float Scale::frac(double v) const {
  const double span = max - min;
  if (!(span > 0) || !std::isfinite(span) || !std::isfinite(v)) return 0;
  return static_cast<float>(std::clamp((v - min) / span, -0.5, 1.5));
}

Fmt::Fmt(std::string_view code) {
  code = trim(code);
  general_ = code.empty() || iequals_ascii(code, "General");
  if (!general_) format_ = NumberFormat::parse(code);
}

std::string Fmt::format(double value, std::optional<double> step) const {
  double v = clean(value);
  if (step && *step > 0 && std::abs(v / *step) < zero_steps) v = 0;
  if (!general_) return std::string(first_chars(format_value(Value::number(v), format_, DateSystem::D1900).text, max_label_chars));
  if (v == 0) return "0";
  const double m = std::abs(v);
  if (step && *step > 0 && std::isfinite(*step) && m >= 1e-9 && m < 1e11) {
    // A step of 0.2 gives 1 decimal, 0.05 gives 2, and 20 would give −1, which is held to 0.
    const int decimals = std::clamp(saturating_cast<int>(-std::floor(std::log10(*step))), 0, 10);
    std::string s = fixed_text(v, decimals);
    const std::string_view body = std::string_view(s).substr(s.front() == '-' ? 1 : 0);
    // A value that rounds away, such as 0.04 at one decimal, reads "0" and not "0.0" or "-0.0".
    if (body.find_first_not_of("0.") == std::string_view::npos) return "0";
    return s;
  }
  return number_to_text(v);
}

}  // namespace quorvane
