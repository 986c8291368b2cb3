// The additive error/trend/season smoothing model: season detection, initial states, the
// parameter search (grid, then a bounded simplex) and the fitted forecasts.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "functions/ets_shared.h"

namespace quorvane::ets {
namespace {

// Marks an unusable score: run returns it for a sum that is not finite, so such parameters lose
// every comparison.
constexpr double inf = std::numeric_limits<double>::infinity();

struct Line {
  double slope = 0;
  double intercept = 0;
};

// Least-squares line through (x0 + i, y[i]).
Line least_squares(std::span<const double> y, double x0) {
  const auto n = static_cast<double>(y.size());
  double sx = 0, sy = 0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    sx += x0 + static_cast<double>(i);
    sy += y[i];
  }
  const double mx = sx / n;
  const double my = sy / n;
  double sxy = 0, sxx = 0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    const double dx = x0 + static_cast<double>(i) - mx;
    sxy += dx * (y[i] - my);
    sxx += dx * dx;
  }
  Line l;
  // A single point has no spread in x; slope 0 then gives a flat line through it.
  l.slope = sxx > 0 ? sxy / sxx : 0;
  l.intercept = my - mx * l.slope;
  return l;
}

// What is left of y after removing its straight line, so that growth is not mistaken for a
// seasonal pattern.
std::vector<double> detrend(std::span<const double> y) {
  const Line l = least_squares(y, 0);
  std::vector<double> r(y.size());
  for (std::size_t i = 0; i < y.size(); ++i) r[i] = y[i] - (static_cast<double>(i) * l.slope + l.intercept);
  return r;
}

// The model's state one step before the first value. An empty `seasonal` is what tells run there
// is no season.
struct States {
  double level = 0;
  double trend = 0;
  std::vector<double> seasonal;
};

std::vector<double> initial_seasonal(std::span<const double> y, std::size_t m) {
  const std::size_t n = y.size();
  std::vector<double> sum(m, 0.0);
  std::vector<std::size_t> cnt(m, 0);
  // With fewer than two full cycles the deviations come from a straight line, otherwise from a
  // centred moving average.
  if (n < 2 * m) {
    const auto r = detrend(y);
    for (std::size_t t = 0; t < n; ++t) {
      sum[t % m] += r[t];
      ++cnt[t % m];
    }
  } else {
    // At most four cycles are used, and h values are lost at each end. For m = 4 and n = 20, t
    // runs from 2 to 13, giving three deviations per phase.
    const std::size_t w = std::min(n, 4 * m);
    const std::size_t h = m / 2;
    for (std::size_t t = h; t + h < w; ++t) {
      double cma;
      // An even cycle has no middle value, so m + 1 values are taken with the two ends, which
      // share a phase, at half weight.
      if (m % 2 == 0) {
        double inner = 0;
        for (std::size_t i = t - h + 1; i < t + h; ++i) inner += y[i];
        cma = ((y[t - h] + y[t + h]) / 2 + inner) / static_cast<double>(m);
      } else {
        double s = 0;
        for (std::size_t i = t - h; i <= t + h; ++i) s += y[i];
        cma = s / static_cast<double>(m);
      }
      sum[t % m] += y[t] - cma;
      ++cnt[t % m];
    }
  }
  std::vector<double> s(m, 0.0);
  for (std::size_t p = 0; p < m; ++p) s[p] = cnt[p] ? sum[p] / static_cast<double>(cnt[p]) : 0;
  double mean = 0;
  for (double v : s) mean += v;
  mean /= static_cast<double>(m);
  // Offsets are made to sum to zero; otherwise their mean would be counted in the level as well.
  for (double& v : s) v -= mean;
  return s;
}

States initial_states(std::span<const double> y, std::size_t m) {
  States st;
  if (m >= 2) st.seasonal = initial_seasonal(y, m);
  const std::size_t k = std::min<std::size_t>(y.size(), 10);
  std::vector<double> adj(k);
  for (std::size_t t = 0; t < k; ++t) adj[t] = y[t] - (m >= 2 ? st.seasonal[t % m] : 0.0);
  // Starting x at 1 puts the intercept one step before the data. Values 5, 7, 9 give trend 2 and
  // level 3, so run first forecasts 5.
  const Line l = least_squares(adj, 1);
  st.trend = l.slope;
  st.level = l.intercept;
  return st;
}

// One pass of the model; the final states, the one-step forecasts and the residuals go to `out`
// when given.
double run(std::span<const double> y, const States& init, double a, double b, double g, Fit* out) {
  double level = init.level;
  double trend = init.trend;
  std::vector<double> s = init.seasonal;
  const std::size_t m = s.size();
  double sse = 0;
  if (out) {
    out->residuals.assign(y.size(), 0.0);
    out->fitted.assign(y.size(), 0.0);
  }
  for (std::size_t t = 0; t < y.size(); ++t) {
    const double sh = m ? s[t % m] : 0.0;
    const double forecast = level + trend + sh;
    const double e = y[t] - forecast;
    if (m) s[t % m] = sh + g * e;
    // Must precede the trend update, since it needs the old trend. With level 10, trend 2, a =
    // 0.5, b = 0.2, no season and y = 13, the error is 1, the level 12.5 and the trend 2.1.
    level = level + trend + a * e;
    trend = trend + a * b * e;
    sse += e * e;
    if (out) {
      out->residuals[t] = e;
      out->fitted[t] = forecast;
    }
  }
  if (out) {
    out->level = level;
    out->trend = trend;
    out->seasonal = std::move(s);
    out->sse = sse;
  }
  return std::isfinite(sse) ? sse : inf;
}

using Params = std::array<double, 3>;

struct Vertex {
  Params p;
  double f;
};

// Without a season gamma is pinned to 0, so the third coordinate never moves.
Params clamp(Params p, bool seasonal) {
  for (double& v : p) v = std::clamp(v, 0.0, 1.0);
  if (!seasonal) p[2] = 0;
  return p;
}

// Scores 125 grid points (25 without a season), then refines the best with a Nelder-Mead simplex
// of dims + 1 vertices.
Params optimise(std::span<const double> y, const States& init, bool seasonal) {
  auto f = [&](const Params& p) { return run(y, init, p[0], p[1], p[2], nullptr); };
  const std::size_t dims = seasonal ? 3 : 2;
  constexpr double grid[] = {0.05, 0.25, 0.5, 0.75, 0.95};
  Params best{0.5, 0.1, seasonal ? 0.1 : 0.0};
  double best_f = inf;
  for (double a : grid) {
    for (double b : grid) {
      for (double g : grid) {
        const Params p{a, b, seasonal ? g : 0.0};
        const double v = f(p);
        if (v < best_f) {
          best_f = v;
          best = p;
        }
        if (!seasonal) break;
      }
    }
  }
  if (best_f == inf) best_f = f(best);

  std::vector<Vertex> simplex{{best, best_f}};
  for (std::size_t i = 0; i < dims; ++i) {
    Params p = best;
    // Steps towards the inside of the range: 0.95 becomes 0.85 and 0.05 becomes 0.15, so clamping
    // cannot flatten the starting simplex.
    p[i] += p[i] > 0.5 ? -0.1 : 0.1;
    p = clamp(p, seasonal);
    simplex.push_back({p, f(p)});
  }
  auto by_f = [](const Vertex& a, const Vertex& b) { return a.f < b.f; };
  // Clamps before scoring, so the stored point is the one its score belongs to.
  auto eval = [&](Params p) {
    p = clamp(p, seasonal);
    return Vertex{p, f(p)};
  };
  for (int iter = 0; iter < 400; ++iter) {
    std::stable_sort(simplex.begin(), simplex.end(), by_f);
    const Vertex& lo = simplex.front();
    const Vertex& hi = simplex.back();
    // The tiny absolute term lets a perfect fit, with scores of 0, stop too.
    if (std::fabs(hi.f - lo.f) <= 1e-12 * std::fabs(lo.f) + 1e-300) break;
    double spread = 0;
    for (const Vertex& v : simplex) {
      for (std::size_t i = 0; i < dims; ++i) spread = std::max(spread, std::fabs(v.p[i] - lo.p[i]));
    }
    if (spread < 1e-7) break;
    Params c{0, 0, 0};
    // The centroid leaves out the last vertex, which is the worst after sorting.
    for (std::size_t k = 0; k + 1 < simplex.size(); ++k) {
      for (std::size_t i = 0; i < 3; ++i) c[i] += simplex[k].p[i];
    }
    for (double& v : c) v /= static_cast<double>(simplex.size() - 1);
    const Params w = hi.p;
    const double worst_f = hi.f;
    const double second_f = simplex[simplex.size() - 2].f;
    const double best_now = lo.f;
    Params rp, ep, kp;
    for (std::size_t i = 0; i < 3; ++i) {
      // Reflection, expansion and contraction: with c = 0.4 and w = 0.6 they give 0.2, 0.0 and
      // 0.5.
      rp[i] = c[i] + (c[i] - w[i]);
      ep[i] = c[i] + 2 * (c[i] - w[i]);
      kp[i] = c[i] + 0.5 * (w[i] - c[i]);
    }
    const Vertex r = eval(rp);
    if (r.f < best_now) {
      const Vertex e = eval(ep);
      simplex.back() = e.f < r.f ? e : r;
    } else if (r.f < second_f) {
      simplex.back() = r;
    } else {
      const Vertex k = eval(kp);
      if (k.f < worst_f) {
        simplex.back() = k;
      } else {
        // No trial point helped, so the other vertices move halfway towards the best.
        const Params b = simplex.front().p;
        for (std::size_t v = 1; v < simplex.size(); ++v) {
          Params p;
          for (std::size_t i = 0; i < 3; ++i) p[i] = b[i] + 0.5 * (simplex[v].p[i] - b[i]);
          simplex[v] = eval(p);
        }
      }
    }
  }
  // The loop can run out just after replacing a vertex, leaving the order stale.
  std::stable_sort(simplex.begin(), simplex.end(), by_f);
  return clamp(simplex.front().p, seasonal);
}

}  // namespace

int detect_season(std::span<const double> y) {
  const std::size_t n = y.size();
  if (n <= 3) return 0;
  const auto r = detrend(y);
  double ssr = 0, ssy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    ssr += r[i] * r[i];
    ssy += y[i] * y[i];
  }
  // A series that is practically a straight line has no season; this also keeps the division by
  // ssr away from zero.
  if (!std::isfinite(ssr) || ssr <= std::max(ssy, 2.2250738585072014e-308) * 1e-20) return 0;
  const std::size_t l = std::min<std::size_t>(n / 2, 8760);
  // One lag beyond the longest candidate, so that it too has a right-hand neighbour to compare
  // with.
  const std::size_t h = std::min(n - 1, l + 1);
  std::vector<double> rho(h + 1, 0.0);
  for (std::size_t k = 0; k <= h; ++k) {
    double s = 0;
    for (std::size_t t = 0; t + k < n; ++t) s += r[t] * r[t + k];
    rho[k] = s / ssr;
  }
  double threshold = 2 / std::sqrt(static_cast<double>(n));
  int season = 0;
  for (std::size_t j = 2; j <= l && j <= h; ++j) {
    const double next = j + 1 <= h ? rho[j + 1] : -inf;
    // A candidate is a local peak above the threshold, which starts at 2 / sqrt(n), 0.5 for 16
    // values. Each accepted peak raises it, so a multiple of the cycle wins only with a strictly
    // higher correlation.
    if (rho[j - 1] < rho[j] && threshold < rho[j] && next <= rho[j]) {
      season = static_cast<int>(j);
      threshold = rho[j];
    }
  }
  return season;
}

Fit fit(std::span<const double> y, int season) {
  Fit out;
  const std::size_t m = season >= 2 ? static_cast<std::size_t>(season) : 0;
  const States init = initial_states(y, m);
  const Params p = optimise(y, init, m >= 2);
  // The search keeps only scores, so the winning parameters are run once more to fill in the
  // states, fitted values and residuals.
  run(y, init, p[0], p[1], p[2], &out);
  out.alpha = p[0];
  out.beta = p[1];
  out.gamma = p[2];
  out.season = static_cast<int>(m);
  out.n = y.size();
  return out;
}

double Fit::forecast(double j) const {
  double s = 0;
  if (season >= 2 && !seasonal.empty()) {
    // Phase of the value j steps after the last: n = 12, season 4 and j = 1 give slot 0. fmod
    // keeps the sign of its first argument, hence the correction below.
    double phase = std::fmod(static_cast<double>(n) - 1 + j, static_cast<double>(season));
    if (phase < 0) phase += season;
    s = seasonal[static_cast<std::size_t>(phase)];
  }
  return level + j * trend + s;
}

}  // namespace quorvane::ets
