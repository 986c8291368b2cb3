// Correlation and Covariance: a lower-triangular matrix over the variables of the input range,
// with the variable names along the top row and down the first column.
#include <algorithm>
#include <cmath>

#include "engine/cmd/analysis/fn_host.h"
#include "engine/cmd/analysis/readers.h"
#include "engine/cmd/analysis/tools.h"
#include "engine/typed/params.h"
#include "functions/stat_kernels.h"

namespace quorvane::cmd::analysis {
namespace {

using CellFn = Value (*)(std::span<const double> a, std::span<const double> b);

// Calls `cell` only on and below the diagonal, with the later variable as first argument. Nothing
// is stored above the diagonal, so those places stay blank.
Result<Grid, EngineError> matrix(const Session& s, const Params& p, CellFn cell, bool unit_diagonal) {
  auto vars = matrix_vars(s, p);
  if (!vars) return Err{std::move(vars).error()};
  Grid g;
  const std::size_t k = vars->size();
  for (std::size_t i = 0; i < k; ++i) {
    // Row 0 and column 0 belong to the names, so variable i sits at i + 1 both ways.
    const auto at = static_cast<std::uint32_t>(i + 1);
    g.txt(0, at, (*vars)[i].first);
    g.txt(at, 0, (*vars)[i].first);
  }
  for (std::size_t i = 0; i < k; ++i)
    for (std::size_t j = 0; j <= i; ++j) {
      const auto row = static_cast<std::uint32_t>(i + 1), col = static_cast<std::uint32_t>(j + 1);
      // The fixed 1 is written without calling `cell`, so a variable without spread still shows 1
      // here while its other cells are #DIV/0!.
      if (i == j && unit_diagonal) g.num(row, col, 1);
      else g.put(row, col, cell((*vars)[i].second, (*vars)[j].second));
    }
  return g;
}

}  // namespace

// Pairs the lists by position. For 1, 2, 3 and 2, 4, 6 the sums are sxx = 2, syy = 8 and sxy = 4,
// giving 4 / √16 = 1.
Value correlation(std::span<const double> a, std::span<const double> b) {
  if (a.empty()) return Value::error(CellError::Div0);
  const double ma = stat::mean(a), mb = stat::mean(b);
  const std::size_t n = std::min(a.size(), b.size());
  double sxx = 0, syy = 0, sxy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double da = a[i] - ma, db = b[i] - mb;
    sxx += da * da;
    syy += db * db;
    sxy += da * db;
  }
  // A variable without spread has no correlation with anything.
  if (!(sxx * syy > 0)) return Value::error(CellError::Div0);
  return number_value(sxy / std::sqrt(sxx * syy));
}

Value covariance(std::span<const double> a, std::span<const double> b) {
  if (a.empty()) return Value::error(CellError::Div0);
  // An empty b gets mean 0 because there is nothing to average; the loop below then runs zero
  // times and the result is 0.
  const double ma = stat::mean(a), mb = b.empty() ? 0.0 : stat::mean(b);
  const std::size_t n = std::min(a.size(), b.size());
  double s = 0;
  for (std::size_t i = 0; i < n; ++i) s += (a[i] - ma) * (b[i] - mb);
  // Divides by the count, not the count less one, so this is the population covariance: 1, 2, 3
  // with 2, 4, 6 gives 4 / 3.
  return number_value(s / static_cast<double>(a.size()));
}

Result<Grid, EngineError> correlation_tool(const Session& s, const Params& p) { return matrix(s, p, correlation, true); }
Result<Grid, EngineError> covariance_tool(const Session& s, const Params& p) { return matrix(s, p, covariance, false); }

}  // namespace quorvane::cmd::analysis
