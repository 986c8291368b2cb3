// Least-squares models: TREND, GROWTH, LINEST and LOGEST over one or more x variables.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "functions/math_args.h"
#include "functions/stat_specs.h"
#include "functions/util.h"

namespace quorvane::stat {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t max_variables = 2000;
constexpr double max_work = 2e9;
// A column whose part not explained by the earlier columns is below this share of its own
// size is taken as collinear with them.
constexpr long double collinear_ratio = 1e-12L;

// A cell of the known data or of new x values: only numbers count, errors pass through.
Result<double, CellError> strict_num(const Value& v) {
  if (v.is_number()) return v.as_number();
  if (v.is_error()) return Err{v.as_error()};
  return Err{CellError::Value};
}

struct Xy {
  std::vector<double> ys;
  std::vector<std::vector<double>> xs;  // one list of k values per observation
  std::size_t k = 1;
  std::size_t rows = 0;
  std::size_t cols = 0;
  bool row_flag = false;  // known_ys is a single row of more than one cell
};

Result<Xy, CellError> parse_xy(const Value& known_ys, const Value* known_xs) {
  const auto ya = util::as_array(known_ys);
  Xy d;
  d.rows = ya->rows();
  d.cols = ya->cols();
  d.row_flag = d.rows == 1 && d.cols > 1;
  for (const Value& v : ya->data()) {
    auto y = strict_num(v);
    if (!y) return Err{y.error()};
    d.ys.push_back(*y);
  }
  const std::size_t n = d.ys.size();
  if (!known_xs) {
    for (std::size_t i = 0; i < n; ++i) d.xs.push_back({static_cast<double>(i + 1)});
    return d;
  }
  const auto xa = util::as_array(*known_xs);
  const bool same_shape = xa->rows() == d.rows && xa->cols() == d.cols;
  // The shape is checked before any cell is read.
  if (!same_shape && (d.row_flag ? xa->cols() : xa->rows()) != n) return Err{CellError::Ref};
  std::vector<double> cells;
  cells.reserve(xa->data().size());
  for (const Value& v : xa->data()) {
    auto x = strict_num(v);
    if (!x) return Err{x.error()};
    cells.push_back(*x);
  }
  if (same_shape) {
    for (double x : cells) d.xs.push_back({x});
  } else if (d.row_flag) {
    // Each column is one observation, each row one variable.
    d.k = xa->rows();
    for (std::size_t c = 0; c < n; ++c) {
      std::vector<double> obs(d.k);
      for (std::size_t r = 0; r < d.k; ++r) obs[r] = cells[r * xa->cols() + c];
      d.xs.push_back(std::move(obs));
    }
  } else {
    d.k = xa->cols();
    for (std::size_t r = 0; r < n; ++r) {
      d.xs.emplace_back(cells.begin() + static_cast<std::ptrdiff_t>(r * d.k),
                        cells.begin() + static_cast<std::ptrdiff_t>((r + 1) * d.k));
    }
  }
  return d;
}

struct Fit {
  std::vector<double> m;   // coefficients in the order of the x variables
  std::vector<double> se;  // their standard errors
  double b = 0;
  double se_b = nan;       // only with a constant
  double r2 = nan, sey = nan, f = nan;  // NaN where the fit cannot determine them
  double df = 0, ssreg = 0, ssresid = 0;
};

enum class Constant { Fitted, Zero };

// Least squares by Householder QR on the centred data (the raw data without a constant), in
// extended precision: forming the normal equations squares the condition number and loses
// most digits on ill-conditioned data such as high-degree polynomials. Columns are taken in
// order; one whose remainder after the earlier columns is negligible next to its own size is
// collinear and dropped (coefficient 0, standard error 0).
Result<Fit, CellError> regress(const std::vector<double>& ys, const std::vector<std::vector<double>>& xs,
                               std::size_t k, Constant constant) {
  using Real = long double;
  const std::size_t n = ys.size();
  if (n == 0 || xs.size() != n) return Err{CellError::Value};
  // The reflections take n·k² steps and the matrix n·k numbers: refuse fits beyond the bounds
  // the matrix functions keep, rather than exhaust memory on a wide x range.
  const double work = static_cast<double>(n) * static_cast<double>(k) * static_cast<double>(k);
  if (k > max_variables || work > max_work) return Err{CellError::Num};
  const bool with_const = constant == Constant::Fitted;
  const auto nd = static_cast<double>(n);
  std::vector<double> xbar(k, 0.0);
  double ybar = 0;
  if (with_const) {
    for (std::size_t j = 0; j < k; ++j) {
      Real s = 0;
      for (const auto& obs : xs) s += obs[j];
      xbar[j] = static_cast<double>(s / n);
    }
    Real s = 0;
    for (double y : ys) s += y;
    ybar = static_cast<double>(s / n);
  }
  // Column-major n × k working matrix and the right-hand side.
  std::vector<Real> a(n * k);
  std::vector<Real> rhs(n);
  std::vector<Real> size(k, 0);
  for (std::size_t j = 0; j < k; ++j) {
    Real ss = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const Real v = static_cast<Real>(xs[i][j]) - xbar[j];
      a[j * n + i] = v;
      ss += v * v;
    }
    size[j] = std::sqrt(ss);
  }
  for (std::size_t i = 0; i < n; ++i) rhs[i] = static_cast<Real>(ys[i]) - ybar;

  std::vector<std::size_t> kept;  // kept[p]: the column whose pivot is row p
  std::vector<bool> collinear(k, false);
  std::vector<Real> v(n);
  for (std::size_t j = 0; j < k; ++j) {
    const std::size_t r = kept.size();
    Real* col = &a[j * n];
    Real norm = 0;
    for (std::size_t i = r; i < n; ++i) norm += col[i] * col[i];
    norm = std::sqrt(norm);
    if (r >= n || size[j] == 0 || norm <= collinear_ratio * size[j]) {
      collinear[j] = true;
      continue;
    }
    // Reflect rows r.. of this column onto its first entry, then the later columns and y.
    const Real alpha = col[r] > 0 ? -norm : norm;
    for (std::size_t i = r; i < n; ++i) v[i] = col[i];
    v[r] -= alpha;
    Real vv = 0;
    for (std::size_t i = r; i < n; ++i) vv += v[i] * v[i];
    auto reflect = [&](Real* x) {
      Real d = 0;
      for (std::size_t i = r; i < n; ++i) d += v[i] * x[i];
      const Real f = 2 * d / vv;
      for (std::size_t i = r; i < n; ++i) x[i] -= f * v[i];
    };
    if (vv > 0) {
      for (std::size_t c = j + 1; c < k; ++c) reflect(&a[c * n]);
      reflect(rhs.data());
    }
    col[r] = alpha;
    for (std::size_t i = r + 1; i < n; ++i) col[i] = 0;
    kept.push_back(j);
  }
  const std::size_t q = kept.size();
  // Back substitution R·m = Qᵀy over the kept columns.
  std::vector<Real> coef(q, 0);
  for (std::size_t p = q; p-- > 0;) {
    Real s = rhs[p];
    for (std::size_t t = p + 1; t < q; ++t) s -= a[kept[t] * n + p] * coef[t];
    coef[p] = s / a[kept[p] * n + p];
  }
  // R⁻¹ (upper triangular), for the covariance (RᵀR)⁻¹ = R⁻¹R⁻ᵀ.
  std::vector<Real> rinv(q * q, 0);
  for (std::size_t c = 0; c < q; ++c) {
    rinv[c * q + c] = 1 / a[kept[c] * n + c];
    for (std::size_t p = c; p-- > 0;) {
      Real s = 0;
      for (std::size_t t = p + 1; t <= c; ++t) s += a[kept[t] * n + p] * rinv[t * q + c];
      rinv[p * q + c] = -s / a[kept[p] * n + p];
    }
  }
  auto cov = [&](std::size_t s, std::size_t t) {
    Real sum = 0;
    for (std::size_t c = std::max(s, t); c < q; ++c) sum += rinv[s * q + c] * rinv[t * q + c];
    return sum;
  };

  Fit fit;
  fit.m.assign(k, 0.0);
  for (std::size_t p = 0; p < q; ++p) fit.m[kept[p]] = static_cast<double>(coef[p]);
  if (with_const) {
    Real s = 0;
    for (std::size_t p = 0; p < q; ++p) s += coef[p] * xbar[kept[p]];
    fit.b = static_cast<double>(ybar - s);
  }
  Real ssresid = 0;
  Real sstotal = 0;
  for (std::size_t i = 0; i < n; ++i) {
    Real yhat = 0;
    for (std::size_t p = 0; p < q; ++p) yhat += coef[p] * (static_cast<Real>(xs[i][kept[p]]) - xbar[kept[p]]);
    const Real r = (static_cast<Real>(ys[i]) - ybar) - yhat;
    ssresid += r * r;
    const Real t = with_const ? static_cast<Real>(ys[i]) - ybar : static_cast<Real>(ys[i]);
    sstotal += t * t;
  }
  const auto k_eff = static_cast<double>(q);
  const double df = nd - k_eff - (with_const ? 1 : 0);
  const double mse = df > 0 ? static_cast<double>(ssresid) / df : nan;
  fit.se.assign(k, 0.0);
  for (std::size_t p = 0; p < q; ++p) fit.se[kept[p]] = std::sqrt(static_cast<double>(cov(p, p)) * mse);
  if (with_const) {
    Real s = 0;
    for (std::size_t p = 0; p < q; ++p)
      for (std::size_t t = 0; t < q; ++t) s += static_cast<Real>(xbar[kept[p]]) * xbar[kept[t]] * cov(p, t);
    fit.se_b = std::sqrt(mse * static_cast<double>(1 / static_cast<Real>(nd) + s));
  }
  fit.df = df;
  fit.ssresid = static_cast<double>(ssresid);
  fit.ssreg = static_cast<double>(sstotal - ssresid);
  if (sstotal != 0) fit.r2 = fit.ssreg / static_cast<double>(sstotal);
  if (df > 0) fit.sey = std::sqrt(fit.ssresid / df);
  if (k_eff > 0 && df > 0 && fit.ssresid / df > 0) fit.f = (fit.ssreg / k_eff) / (fit.ssresid / df);
  return fit;
}

enum class Model { Linear, Exponential };

Value cell_number(double x) {
  if (!std::isfinite(x)) return Value::error(CellError::Num);
  return Value::number(x == 0 ? 0.0 : x);
}

// The known data of a call, with ln y for the exponential model.
Result<Xy, CellError> known_data(Args args, Model model) {
  const Value* xs = util::supplied(args, 1) ? &args[1].value : nullptr;
  auto d = parse_xy(args[0].value, xs);
  if (!d) return d;
  if (model == Model::Exponential) {
    for (double& y : d->ys) {
      if (y <= 0) return Err{CellError::Num};
      y = std::log(y);
    }
  }
  return d;
}

Result<bool, CellError> flag(Args args, std::size_t pos, bool def) {
  if (!util::supplied(args, pos)) return def;
  return util::boolean(args, pos);
}

template <Model M>
FnResult trend(Args args) {
  auto d = known_data(args, M);
  if (!d) return Err{d.error()};
  auto with_const = flag(args, 3, true);
  if (!with_const) return Err{with_const.error()};
  auto fit = regress(d->ys, d->xs, d->k, *with_const ? Constant::Fitted : Constant::Zero);
  if (!fit) return Err{fit.error()};
  auto fitted = [&](const std::vector<double>& x) {
    double s = 0;
    for (std::size_t j = 0; j < d->k; ++j) s += fit->m[j] * x[j];
    const double y = fit->b + s;
    return cell_number(M == Model::Exponential ? std::exp(y) : y);
  };
  std::vector<Value> out;
  if (!util::supplied(args, 2)) {
    for (const auto& x : d->xs) out.push_back(fitted(x));
    return util::array_val(d->rows, d->cols, std::move(out));
  }
  const auto nx = util::as_array(args[2].value);
  if (d->k == 1) {
    for (const Value& v : nx->data()) {
      if (v.is_error()) return Err{v.as_error()};
      if (!v.is_number()) return Err{CellError::Value};
      out.push_back(fitted({v.as_number()}));
    }
    return util::array_val(nx->rows(), nx->cols(), std::move(out));
  }
  const std::size_t k = d->k;
  const bool by_column = d->row_flag;
  if ((by_column ? nx->rows() : nx->cols()) != k) return Err{CellError::Ref};
  std::vector<double> cells;
  for (const Value& v : nx->data()) {
    auto x = strict_num(v);
    if (!x) return Err{x.error()};
    cells.push_back(*x);
  }
  const std::size_t count = by_column ? nx->cols() : nx->rows();
  for (std::size_t o = 0; o < count; ++o) {
    std::vector<double> x(k);
    for (std::size_t j = 0; j < k; ++j) x[j] = by_column ? cells[j * nx->cols() + o] : cells[o * k + j];
    out.push_back(fitted(x));
  }
  return by_column ? util::array_val(1, count, std::move(out)) : util::array_val(count, 1, std::move(out));
}

template <Model M>
FnResult linest(Args args) {
  auto d = known_data(args, M);
  if (!d) return Err{d.error()};
  auto with_const = flag(args, 2, true);
  if (!with_const) return Err{with_const.error()};
  auto stats = flag(args, 3, false);
  if (!stats) return Err{stats.error()};
  auto fit = regress(d->ys, d->xs, d->k, *with_const ? Constant::Fitted : Constant::Zero);
  if (!fit) return Err{fit.error()};
  const std::size_t k = d->k;
  auto coefficient = [&](double c) { return cell_number(M == Model::Exponential ? std::exp(c) : c); };
  std::vector<Value> out;
  for (std::size_t j = k; j-- > 0;) out.push_back(coefficient(fit->m[j]));
  out.push_back(coefficient(fit->b));
  if (!*stats) return util::array_val(1, k + 1, std::move(out));
  const Value na = Value::error(CellError::NA);
  for (std::size_t j = k; j-- > 0;) out.push_back(cell_number(fit->se[j]));
  out.push_back(*with_const ? cell_number(fit->se_b) : na);
  const double pairs[3][2] = {{fit->r2, fit->sey}, {fit->f, fit->df}, {fit->ssreg, fit->ssresid}};
  for (const auto& p : pairs) {
    out.push_back(cell_number(p[0]));
    out.push_back(cell_number(p[1]));
    for (std::size_t j = 1; j < k; ++j) out.push_back(na);
  }
  return util::array_val(5, k + 1, std::move(out));
}

constexpr auto S = Category::Statistical;

constexpr NumberedRow rows[] = {
    // row name     min max lift       cat impl                                 signature, description
    {48, {"TREND",  1,  4,  lift_none, S, finished<trend<Model::Linear>>,       "TREND(known_ys, [known_xs], [new_xs], [const])", "Values along a least-squares linear fit."}},
    {49, {"GROWTH", 1,  4,  lift_none, S, finished<trend<Model::Exponential>>,  "GROWTH(known_ys, [known_xs], [new_xs], [const])", "Values along a fitted exponential growth curve."}},
    {50, {"LINEST", 1,  4,  lift_none, S, finished<linest<Model::Linear>>,      "LINEST(known_ys, [known_xs], [const], [stats])", "Least-squares line coefficients and optional regression statistics."}},
    {51, {"LOGEST", 1,  4,  lift_none, S, finished<linest<Model::Exponential>>, "LOGEST(known_ys, [known_xs], [const], [stats])", "Exponential curve coefficients and optional regression statistics."}},
};

}  // namespace

std::span<const NumberedRow> regression_rows() { return rows; }

}  // namespace quorvane::stat
