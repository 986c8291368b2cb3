// Rank and Percentile: every number of each variable with its position, its rank from the top and
// its percentile rank, largest first, in blocks of four columns side by side.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/cmd/analysis/readers.h"
#include "engine/cmd/analysis/tools.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::analysis {
namespace {

struct Point {
  double position;  // from 1, counting empty cells
  double x;
};

Result<std::vector<Point>, EngineError> points_of(const Var& v) {
  std::vector<Point> out;
  out.reserve(v.values.size());
  for (std::size_t i = 0; i < v.values.size(); ++i) {
    const Value& cell = v.values[i];
    if (cell.is_empty()) continue;
    if (!cell.is_number()) return Err{non_numeric()};
    out.push_back(Point{static_cast<double>(i + 1), cell.as_number()});
  }
  return out;
}

void fill_block(Grid& g, std::uint32_t col, const Var& v, std::vector<Point>& points) {
  const std::string_view heads[] = {"Point", v.label, "Rank", "Percent"};
  g.labels(0, col, heads);
  const std::size_t n = points.size();
  std::vector<double> sorted(n);
  for (std::size_t i = 0; i < n; ++i) sorted[i] = points[i].x;
  std::sort(sorted.begin(), sorted.end());
  std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.x > b.x; });
  for (std::size_t j = 0; j < n; ++j) {
    const Point& pt = points[j];
    const auto row = static_cast<std::uint32_t>(j + 1);
    const auto below = std::lower_bound(sorted.begin(), sorted.end(), pt.x) - sorted.begin();
    const auto above = sorted.end() - std::upper_bound(sorted.begin(), sorted.end(), pt.x);
    // Cut (not rounded) to three decimals; the small nudge keeps an exact step from falling short.
    const double percent =
        n < 2 ? 1.0 : std::floor(1000 * static_cast<double>(below) / static_cast<double>(n - 1) + 1e-9) / 1000;
    g.num(row, col, pt.position);
    g.num(row, col + 1, pt.x);
    g.num(row, col + 2, static_cast<double>(1 + above));
    g.num(row, col + 3, percent);
    g.percent_at(row, col + 3);
  }
}

}  // namespace

Result<Grid, EngineError> rank_percentile(const Session& s, const Params& p) {
  auto range = input_range(s, p, "range");
  if (!range) return Err{std::move(range).error()};
  auto vars = variables(s, range->first, range->second, by_rows(p), flag(p, "labels"), column_label);
  if (!vars) return Err{std::move(vars).error()};
  Grid g;
  for (std::size_t i = 0; i < vars->size(); ++i) {
    auto points = points_of((*vars)[i]);
    if (!points) return Err{std::move(points).error()};
    fill_block(g, static_cast<std::uint32_t>(4 * i), (*vars)[i], *points);
  }
  return g;
}

}  // namespace quorvane::cmd::analysis
