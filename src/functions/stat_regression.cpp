// Least-squares models: TREND, GROWTH, LINEST and LOGEST over one or more x variables, and the
// fit they share with the Regression tool.
#include "functions/stat_regression.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "functions/calc_kernel.h"
#include "functions/math_args.h"
#include "functions/stat_specs.h"
#include "functions/util.h"

namespace quorvane::stat {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t max_variables = 2000;
// A column whose part not explained by the earlier columns is below this share of its own
// size is taken as collinear with them.
constexpr long double collinear_ratio = 1e-12L;

}  // namespace

double Fit::predict(const Observations& x, std::size_t i) const {
  double s = 0;
  for (std::size_t j = 0; j < x.k; ++j) s += m[j] * x.at(i, j);
  return b + s;
}

// Least squares by Householder QR on the centred data (the raw data without a constant), in
// extended precision: forming the normal equations squares the condition number and loses
// most digits on ill-conditioned data such as high-degree polynomials. Columns are taken in
// order; one whose remainder after the earlier columns is negligible next to its own size is
// collinear and dropped (coefficient 0, standard error 0).
Result<Fit, CellError> regress(std::span<const double> ys, const Observations& x, Constant constant) {
  using Real = long double;
  const std::size_t n = ys.size(), k = x.k;
  if (n == 0 || x.n != n) return Err{CellError::Value};
  // The reflections take n·k² steps and the matrix n·k numbers: refuse fits beyond the bounds
  // the matrix functions keep, rather than exhaust memory on a wide x range.
  const double work = static_cast<double>(n) * static_cast<double>(k) * static_cast<double>(k);
  if (k > max_variables || work > max_regression_work) return Err{CellError::Num};
  // Cells never hold a NaN or an infinity; a caller's list might, and no fit can come of it.
  for (double y : ys)
    if (!std::isfinite(y)) return Err{CellError::Num};
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < k; ++j)
      if (!std::isfinite(x.at(i, j))) return Err{CellError::Num};
  const bool with_const = constant == Constant::Fitted;
  const auto nd = static_cast<double>(n);
  std::vector<double> xbar(k, 0.0);
  double ybar = 0;
  if (with_const) {
    for (std::size_t j = 0; j < k; ++j) {
      Real s = 0;
      for (std::size_t i = 0; i < n; ++i) s += x.at(i, j);
      xbar[j] = static_cast<double>(s / n);
    }
    Real s = 0;
    for (double y : ys) s += y;
    ybar = static_cast<double>(s / n);
  }
  // Column-major n × k working matrix and the right-hand side, each written in full below, so
  // not zeroed first (a second pass over n·k numbers).
  const auto a = std::make_unique_for_overwrite<Real[]>(n * k);
  const auto rhs = std::make_unique_for_overwrite<Real[]>(n);
  std::vector<Real> size(k, 0);
  for (std::size_t j = 0; j < k; ++j) {
    Real ss = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const Real v = static_cast<Real>(x.at(i, j)) - xbar[j];
      a[j * n + i] = v;
      ss += v * v;
    }
    size[j] = std::sqrt(ss);
  }
  for (std::size_t i = 0; i < n; ++i) rhs[i] = static_cast<Real>(ys[i]) - ybar;

  std::vector<std::size_t> kept;  // kept[p]: the column whose pivot is row p
  std::vector<Real> v(n);
  for (std::size_t j = 0; j < k; ++j) {
    const std::size_t r = kept.size();
    Real* col = &a[j * n];
    Real norm = 0;
    for (std::size_t i = r; i < n; ++i) norm += col[i] * col[i];
    norm = std::sqrt(norm);
    if (r >= n || size[j] == 0 || norm <= collinear_ratio * size[j]) continue;
    // Reflect rows r.. of this column onto its first entry, then the later columns and y.
    const Real alpha = col[r] > 0 ? -norm : norm;
    for (std::size_t i = r; i < n; ++i) v[i] = col[i];
    v[r] -= alpha;
    Real vv = 0;
    for (std::size_t i = r; i < n; ++i) vv += v[i] * v[i];
    auto reflect = [&](Real* target) {
      Real d = 0;
      for (std::size_t i = r; i < n; ++i) d += v[i] * target[i];
      const Real f = 2 * d / vv;
      for (std::size_t i = r; i < n; ++i) target[i] -= f * v[i];
    };
    if (vv > 0) {
      for (std::size_t c = j + 1; c < k; ++c) reflect(&a[c * n]);
      reflect(rhs.get());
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
  fit.kept = q;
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
    for (std::size_t p = 0; p < q; ++p) yhat += coef[p] * (static_cast<Real>(x.at(i, kept[p])) - xbar[kept[p]]);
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
  fit.sstotal = static_cast<double>(sstotal);
  fit.ssreg = static_cast<double>(sstotal - ssresid);
  if (sstotal != 0) fit.r2 = fit.ssreg / fit.sstotal;
  if (df > 0) fit.sey = std::sqrt(fit.ssresid / df);
  if (k_eff > 0 && df > 0 && fit.ssresid / df > 0) fit.f = (fit.ssreg / k_eff) / (fit.ssresid / df);
  return fit;
}

namespace {

// A cell of the known data or of new x values: only numbers count, errors pass through.
Result<double, CellError> strict_num(const Value& v) {
  if (v.is_number()) return v.as_number();
  if (v.is_error()) return Err{v.as_error()};
  return Err{CellError::Value};
}

// The cells of an array as numbers, in row order; the first cell that is not a number fails.
Result<std::vector<double>, CellError> strict_cells(const Array& a) {
  std::vector<double> out;
  out.reserve(a.data().size());
  for (const Value& v : a.data()) {
    auto x = strict_num(v);
    if (!x) return Err{x.error()};
    out.push_back(*x);
  }
  return out;
}

// The known data: ys, and the x cells with the layout that reads them as observations.
struct Xy {
  std::vector<double> ys;
  std::vector<double> cells;  // the x values as given (1, 2, … n when known_xs is absent)
  std::size_t k = 1;
  bool by_variable = false;   // each variable's values side by side, else each observation's
  std::size_t rows = 0;
  std::size_t cols = 0;
  bool row_flag = false;  // known_ys is a single row of more than one cell

  Observations x() const {
    return by_variable ? Observations::by_variable(cells, ys.size(), k) : Observations::by_observation(cells, ys.size(), k);
  }
};

Result<Xy, CellError> parse_xy(const Value& known_ys, const Value* known_xs) {
  const auto ya = util::as_array(known_ys);
  Xy d;
  d.rows = ya->rows();
  d.cols = ya->cols();
  d.row_flag = d.rows == 1 && d.cols > 1;
  const std::size_t n = ya->data().size();
  // The sizes of the two sets are compared before a cell of either is read: known y values over
  // thirteen cells, one of them empty, beside twelve rows of x values are #REF!, not #VALUE!.
  auto read_ys = [&]() -> Result<bool, CellError> {
    auto ys = strict_cells(*ya);
    if (!ys) return Err{ys.error()};
    d.ys = std::move(*ys);
    return true;
  };
  if (!known_xs) {
    if (auto ok = read_ys(); !ok) return Err{ok.error()};
    d.cells.resize(n);
    for (std::size_t i = 0; i < n; ++i) d.cells[i] = static_cast<double>(i + 1);
    return d;
  }
  const auto xa = util::as_array(*known_xs);
  const bool same_shape = xa->rows() == d.rows && xa->cols() == d.cols;
  // A single known y is one observation: a row or a column of x values holds its variables
  // (TREND(F2,G2:G10) fits one point in nine variables and gives back F2).
  if (n == 1 && !same_shape && (xa->rows() == 1 || xa->cols() == 1)) {
    if (auto ok = read_ys(); !ok) return Err{ok.error()};
    auto cells = strict_cells(*xa);
    if (!cells) return Err{cells.error()};
    d.cells = std::move(*cells);
    d.k = d.cells.size();
    return d;
  }
  // The shape is checked before any cell is read.
  if (!same_shape && (d.row_flag ? xa->cols() : xa->rows()) != n) return Err{CellError::Ref};
  if (auto ok = read_ys(); !ok) return Err{ok.error()};
  auto cells = strict_cells(*xa);
  if (!cells) return Err{cells.error()};
  d.cells = std::move(*cells);
  if (same_shape) return d;  // each cell one observation of a single variable
  if (d.row_flag) {
    // Each column is one observation, each row one variable.
    d.k = xa->rows();
    d.by_variable = true;
  } else {
    d.k = xa->cols();
  }
  return d;
}

enum class Model { Linear, Exponential };

Value cell_number(double x) { return kernel::finish_number(x); }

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
  auto fit = regress(d->ys, d->x(), *with_const ? Constant::Fitted : Constant::Zero);
  if (!fit) return Err{fit.error()};
  auto fitted = [&](const Observations& x) {
    std::vector<Value> out;
    out.reserve(x.n);
    for (std::size_t i = 0; i < x.n; ++i) {
      const double y = fit->predict(x, i);
      out.push_back(cell_number(M == Model::Exponential ? std::exp(y) : y));
    }
    return out;
  };
  if (!util::supplied(args, 2)) return util::array_val(d->rows, d->cols, fitted(d->x()));
  const auto nx = util::as_array(args[2].value);
  const std::size_t k = d->k;
  // Several variables: new_xs must hold one value of each per observation.
  if (k > 1 && (d->row_flag ? nx->rows() : nx->cols()) != k) return Err{CellError::Ref};
  auto cells = strict_cells(*nx);
  if (!cells) return Err{cells.error()};
  if (k == 1) return util::array_val(nx->rows(), nx->cols(), fitted(Observations::by_observation(*cells, cells->size(), 1)));
  if (d->row_flag) {
    const std::size_t count = nx->cols();
    return util::array_val(1, count, fitted(Observations::by_variable(*cells, count, k)));
  }
  const std::size_t count = nx->rows();
  return util::array_val(count, 1, fitted(Observations::by_observation(*cells, count, k)));
}

template <Model M>
FnResult linest(Args args) {
  auto d = known_data(args, M);
  if (!d) return Err{d.error()};
  auto with_const = flag(args, 2, true);
  if (!with_const) return Err{with_const.error()};
  auto stats = flag(args, 3, false);
  if (!stats) return Err{stats.error()};
  auto fit = regress(d->ys, d->x(), *with_const ? Constant::Fitted : Constant::Zero);
  if (!fit) return Err{fit.error()};
  const std::size_t k = d->k;
  auto coefficient = [&](double c) { return cell_number(M == Model::Exponential ? std::exp(c) : c); };
  std::vector<Value> out;
  out.reserve(*stats ? 5 * (k + 1) : k + 1);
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
