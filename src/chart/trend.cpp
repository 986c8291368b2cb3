// Trendline fitting by normalised least squares, evaluation, label texts and moving averages.
#include "chart/trend.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/num.h"

namespace quorvane {
namespace {

// Fits a curve to points by least squares on a polynomial, after taking logs of x, y or both where
// the kind asks for it, then evaluates it and words its equation. fit_trendline filters and
// transforms the points, solves the normal equations in a centred and scaled variable, and fills a
// TrendFit with two coefficient sets for the same curve. eval reads the scaled set and equation
// the expanded one, so both must be filled together. Moving averages bypass the fit and come
// straight from the points.
constexpr int max_degree = 6;
constexpr double singular_ratio = 1e-13;  // a pivot this small against the largest entry

enum class Space { Plain, LogX, LogY, LogBoth };

// Fitting and evaluation both take the choice of log axes from here, which keeps them in the same
// space.
Space space_of(const TrendlineKind& k) {
  if (std::holds_alternative<TrendlineKind::Logarithmic>(k.variant())) return Space::LogX;
  if (std::holds_alternative<TrendlineKind::Exponential>(k.variant())) return Space::LogY;
  if (std::holds_alternative<TrendlineKind::Power>(k.variant())) return Space::LogBoth;
  return Space::Plain;
}

bool log_x(Space s) { return s == Space::LogX || s == Space::LogBoth; }
bool log_y(Space s) { return s == Space::LogY || s == Space::LogBoth; }

double binomial(int n, int k) {
  double r = 1;
  for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
  return r;
}

double horner(const std::vector<double>& c, double u) {
  double y = 0;
  for (auto it = c.rbegin(); it != c.rend(); ++it) y = y * u + *it;
  return y;
}

}  // namespace

std::optional<TrendFit> fit_trendline(const TrendlineData& t, std::span<const XY> points) {
  const auto& kv = t.kind.variant();
  if (std::holds_alternative<TrendlineKind::MovingAverage>(kv)) return std::nullopt;
  int d = 1;
  // Held to 2..6 because the arrays below are sized by max_degree; an order of 9 is fitted as 6.
  if (const auto* p = std::get_if<TrendlineKind::Polynomial>(&kv)) d = std::clamp<int>(p->order, 2, max_degree);
  const Space space = space_of(t.kind);

  std::vector<XY> pts;
  pts.reserve(points.size());
  for (const XY& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    if (log_x(space) && !(p.x > 0)) continue;
    if (log_y(space) && !(p.y > 0)) continue;
    pts.push_back({log_x(space) ? std::log(p.x) : p.x, log_y(space) ? std::log(p.y) : p.y});
  }
  const std::size_t n = pts.size();
  // Degree d means d + 1 coefficients, so order 3 needs at least 4 points left after the
  // filtering, even when the intercept is given.
  if (n < 2 || n <= std::size_t(d)) return std::nullopt;

  std::optional<double> fixed;
  if (t.intercept && std::isfinite(*t.intercept)) {
    if (space == Space::Plain) fixed = *t.intercept;
    // The constant lives in ln y, so an intercept of 2 is held as ln 2. Kinds with a log x axis
    // ignore the intercept, since x = 0 has no logarithm.
    if (space == Space::LogY && *t.intercept > 0 && std::isfinite(std::log(*t.intercept))) fixed = std::log(*t.intercept);
  }
  const double g = fixed.value_or(0);

  double shift = 0;
  // With a fixed intercept the shift must stay 0: only then does u = 0 mean x = 0, where the curve
  // has to equal g.
  if (!fixed) {
    for (const XY& p : pts) shift += p.x;
    shift /= double(n);
  }
  double scale = 0;
  for (const XY& p : pts) scale = std::max(scale, std::abs(p.x - shift));
  if (!(scale > 0) || !std::isfinite(scale)) return std::nullopt;

  // f is the lowest power solved for. A fixed constant leaves the powers 1..d, so k is d instead
  // of d + 1, and row i stands for power f + i.
  const int f = fixed ? 1 : 0;
  const int k = d - f + 1;
  std::array<std::array<double, max_degree + 1>, max_degree + 1> a{};
  std::array<double, max_degree + 1> b{};
  std::array<double, max_degree * 2 + 1> pw{};
  for (const XY& p : pts) {
    // Dividing by the largest distance keeps u within -1..1, so high powers cannot swamp the low
    // ones in the sums.
    const double u = (p.x - shift) / scale;
    pw[0] = 1;
    for (int i = 1; i <= 2 * d; ++i) pw[i] = pw[i - 1] * u;
    for (int i = 0; i < k; ++i) {
      for (int j = 0; j < k; ++j) a[i][j] += pw[f + i] * pw[f + j];
      b[i] += pw[f + i] * (p.y - g);
    }
  }
  double w = 0;
  for (int i = 0; i < k; ++i)
    for (int j = 0; j < k; ++j) w = std::max(w, std::abs(a[i][j]));
  if (!(w > 0) || !std::isfinite(w)) return std::nullopt;

  for (int col = 0; col < k; ++col) {
    int pivot = col;
    // Taking the largest entry of the column as pivot keeps the multipliers m at 1 or below in
    // size, which limits rounding error.
    for (int r = col + 1; r < k; ++r)
      if (std::abs(a[r][col]) >= std::abs(a[pivot][col])) pivot = r;
    std::swap(a[col], a[pivot]);
    std::swap(b[col], b[pivot]);
    const double pv = a[col][col];
    // Measured against w, taken before elimination, so the test does not depend on the number of
    // points. Points at x = 1, 1, 2 pass the count check for order 2 but end here, as two distinct
    // x values cannot settle three coefficients.
    if (!std::isfinite(pv) || std::abs(pv) <= singular_ratio * w) return std::nullopt;
    for (int r = col + 1; r < k; ++r) {
      const double m = a[r][col] / pv;
      for (int c = col; c < k; ++c) a[r][c] -= m * a[col][c];
      b[r] -= m * b[col];
    }
  }
  std::array<double, max_degree + 1> sol{};
  // Back substitution runs upwards because row i needs the solutions of the rows below it.
  for (int i = k - 1; i >= 0; --i) {
    double s = b[i];
    for (int j = i + 1; j < k; ++j) s -= a[i][j] * sol[j];
    sol[i] = s / a[i][i];
    if (!std::isfinite(sol[i])) return std::nullopt;
  }

  TrendFit fit;
  fit.kind = t.kind;
  fit.shift = shift;
  fit.scale = scale;
  fit.norm_coefs.assign(d + 1, 0.0);
  if (fixed) fit.norm_coefs[0] = g;
  for (int i = 0; i < k; ++i) fit.norm_coefs[f + i] = sol[i];
  fit.coefs.assign(d + 1, 0.0);
  // Expands the polynomial in u into powers of x' with the binomial theorem. For (1,3), (2,5),
  // (3,7) the shift is 2, the scale 1 and norm_coefs {5, 2}; the constant becomes 5 + 2 * (-2) = 1
  // and the slope stays 2.
  for (int N = 0; N <= d; ++N) {
    double c = 0;
    for (int p = N; p <= d; ++p)
      c += fit.norm_coefs[p] / std::pow(scale, p) * binomial(p, N) * std::pow(-shift, p - N);
    if (!std::isfinite(c)) return std::nullopt;
    fit.coefs[N] = c;
  }

  double sse = 0, mean = 0;
  for (const XY& p : pts) mean += p.y;
  mean /= double(n);
  double sst = 0;
  for (const XY& p : pts) {
    const double e = p.y - horner(fit.norm_coefs, (p.x - shift) / scale);
    sse += e * e;
    // With a fixed intercept the spread is measured from g instead of the mean.
    const double dev = p.y - (fixed ? g : mean);
    sst += dev * dev;
  }
  if (std::isfinite(sse) && sst > 0 && std::isfinite(sst)) fit.rsq = 1 - sse / sst;
  return fit;
}

std::optional<double> TrendFit::eval(double x) const {
  const Space space = space_of(kind);
  if (log_x(space)) {
    if (!(x > 0)) return std::nullopt;
    x = std::log(x);
  }
  double y = horner(norm_coefs, (x - shift) / scale);
  if (log_y(space)) y = std::exp(y);
  if (!std::isfinite(y)) return std::nullopt;
  return y;
}

std::string TrendFit::equation() const {
  const double c0 = coefs.size() > 0 ? coefs[0] : 0;
  const double c1 = coefs.size() > 1 ? coefs[1] : 0;
  const auto& kv = kind.variant();
  // ln y = c0 + c1 x turns into y = e^c0 * e^(c1 x), so the constant is raised back before
  // printing.
  if (std::holds_alternative<TrendlineKind::Exponential>(kv))
    return "y = " + num_text(std::exp(c0)) + "e^(" + num_text(c1) + "x)";
  if (std::holds_alternative<TrendlineKind::Power>(kv)) return "y = " + num_text(std::exp(c0)) + "x^" + num_text(c1);
  if (std::holds_alternative<TrendlineKind::Logarithmic>(kv)) {
    const std::pair<double, std::string_view> parts[] = {{c1, "ln(x)"}, {c0, ""}};
    return terms(parts);
  }
  static constexpr std::string_view suffixes[] = {"", "x", "x²", "x³", "x⁴", "x⁵", "x⁶"};
  std::vector<std::pair<double, std::string_view>> parts;
  for (std::size_t p = coefs.size(); p-- > 0;) parts.push_back({coefs[p], p < 7 ? suffixes[p] : "x"});
  return terms(parts);
}

std::string TrendFit::r_squared() const { return rsq ? "R² = " + num_text(*rsq) : "R² = #N/A"; }

std::vector<XY> moving_average(std::span<const XY> points, std::uint32_t period) {
  const std::size_t p = std::clamp<std::uint32_t>(period, 2, 255);
  std::vector<XY> kept;
  kept.reserve(points.size());
  for (const XY& q : points)
    if (std::isfinite(q.x) && std::isfinite(q.y)) kept.push_back(q);
  std::vector<XY> out;
  if (kept.size() < p) return out;
  out.reserve(kept.size() - p + 1);
  // end is one past the window's last point. The windows run over the kept points, so a dropped
  // point does not break one: 5 kept points with period 3 give 3 averages.
  for (std::size_t end = p; end <= kept.size(); ++end) {
    double sum = 0;
    for (std::size_t i = end - p; i < end; ++i) sum += kept[i].y;
    out.push_back({kept[end - 1].x, sum / double(p)});
  }
  return out;
}

std::string auto_name(const TrendlineKind& kind, std::string_view series_name) {
  std::string word;
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, TrendlineKind::Linear>) word = "Linear";
        else if constexpr (std::is_same_v<K, TrendlineKind::Exponential>) word = "Expon.";
        else if constexpr (std::is_same_v<K, TrendlineKind::Logarithmic>) word = "Log.";
        else if constexpr (std::is_same_v<K, TrendlineKind::Polynomial>) word = "Poly.";
        else if constexpr (std::is_same_v<K, TrendlineKind::Power>) word = "Power";
        else word = std::to_string(k.period_in_use()) + " per. Mov. Avg.";
      },
      kind.variant());
  return word + " (" + std::string(series_name) + ")";
}

std::string trim_zeros(std::string_view text) {
  // Without this test the zeros of a whole number would go too, and "100" would become "1".
  if (text.find('.') == std::string_view::npos) return std::string(text);
  while (!text.empty() && text.back() == '0') text.remove_suffix(1);
  if (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return std::string(text);
}

std::string num_text(double v) {
  if (!std::isfinite(v)) return "#NUM!";
  if (v == 0) return "0";
  const double m = std::abs(v);
  if (m >= 1e-4 && m < 1e11) {
    std::string s = trim_zeros(fixed_text(v, 4));
    return s == "-0" ? "0" : s;
  }
  // The exponent is rewritten with a sign and at least two digits, so 0.000015 becomes "1.5E-05".
  const std::string s = scientific_text(v, 4);  // "1.2346e+12"
  const std::size_t e = s.find_first_of("eE");
  if (e == std::string::npos) return s;
  std::string out = trim_zeros(std::string_view(s).substr(0, e)) + "E";
  std::string_view exp = std::string_view(s).substr(e + 1);
  char sign = '+';
  if (!exp.empty() && (exp.front() == '+' || exp.front() == '-')) {
    sign = exp.front();
    exp.remove_prefix(1);
  }
  while (exp.size() > 2 && exp.front() == '0') exp.remove_prefix(1);
  out += sign;
  if (exp.size() < 2) out += '0';
  out += exp;
  return out;
}

std::string terms(std::span<const std::pair<double, std::string_view>> parts) {
  std::string out = "y = ";
  bool first = true;
  for (const auto& [c, suffix] : parts) {
    const std::string t = num_text(std::abs(c));
    if (t == "0") continue;
    if (first) {
      if (c < 0) out += '-';
    } else {
      out += c < 0 ? " - " : " + ";
    }
    first = false;
    // The test is on the rounded text, so 1.00001 before "x" also prints as "x" alone. A constant
    // term of 1 has no suffix and keeps its digit.
    if (!(t == "1" && !suffix.empty())) out += t;
    out += suffix;
  }
  if (first) out += '0';
  return out;
}

}  // namespace quorvane
