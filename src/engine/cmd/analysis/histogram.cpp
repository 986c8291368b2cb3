// Histogram: how many input numbers fall into each bin (given edges, or evenly spaced ones), with
// an optional cumulative percentage and the same bins sorted by frequency beside.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/text.h"
#include "engine/cmd/analysis/readers.h"
#include "engine/cmd/analysis/sorting.h"
#include "engine/cmd/analysis/tools.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::analysis {
namespace {

constexpr std::size_t edge_limit = 100'000;
constexpr std::size_t auto_interval_limit = 1'000;

// The numbers of a block read row by row, its top-left cell left out when it is a label.
Result<std::vector<double>, EngineError> cells_in_rows(const Session& s, const quorvane::whatif::SheetRange& range, bool labels) {
  std::vector<Value> cells = block_values(s, range.first, range.second);
  std::span<const Value> data = cells;
  if (labels && !data.empty()) data = data.subspan(1);
  return numbers(data, true);
}

// Edges evenly spaced from the smallest to the largest number: floor(√n) intervals, 1 to 1,000.
std::vector<double> automatic_edges(std::span<const double> data) {
  const auto [lo, hi] = std::minmax_element(data.begin(), data.end());
  const double min = *lo, max = *hi;
  if (max == min) return {min};
  const auto m = static_cast<std::size_t>(
      std::clamp(std::floor(std::sqrt(static_cast<double>(data.size()))), 1.0, static_cast<double>(auto_interval_limit)));
  std::vector<double> edges(m + 1);
  for (std::size_t i = 0; i <= m; ++i) edges[i] = static_cast<double>(i) * (max - min) / static_cast<double>(m) + min;
  return edges;
}

struct BinRow {
  std::optional<double> edge;  // none for "More"
  std::uint64_t count;
};

void write_table(Grid& g, std::uint32_t col, std::span<const BinRow> rows, std::size_t n, bool cumulative) {
  g.txt(0, col, "Bin");
  g.txt(0, col + 1, "Frequency");
  if (cumulative) g.txt(0, col + 2, "Cumulative %");
  std::uint64_t running = 0;
  for (std::size_t j = 0; j < rows.size(); ++j) {
    const auto row = static_cast<std::uint32_t>(j + 1);
    if (rows[j].edge) g.num(row, col, *rows[j].edge);
    else g.txt(row, col, "More");
    g.num(row, col + 1, static_cast<double>(rows[j].count));
    if (!cumulative) continue;
    running += rows[j].count;
    if (n == 0) g.put(row, col + 2, Value::error(CellError::Div0));
    else g.num(row, col + 2, static_cast<double>(running) / static_cast<double>(n));
    g.percent_at(row, col + 2);
  }
}

}  // namespace

Result<Grid, EngineError> histogram(const Session& s, const Params& p) {
  const bool labels = flag(p, "labels");
  auto range = input_range(s, p, "range");
  if (!range) return Err{std::move(range).error()};
  auto data = cells_in_rows(s, *range, labels);
  if (!data) return Err{std::move(data).error()};

  const auto bin_text = p.text("bins");
  std::vector<double> edges;
  if (bin_text && !trim(*bin_text).empty()) {
    auto bin_range = input_range(s, p, "bins");
    if (!bin_range) return Err{std::move(bin_range).error()};
    auto given = cells_in_rows(s, *bin_range, labels);
    if (!given) return Err{std::move(given).error()};
    if (given->empty()) return Err{EngineError::message("The bin range holds no numbers.")};
    edges = std::move(*given);
  } else {
    if (data->empty()) return Err{EngineError::message("The input range holds no numbers.")};
    edges = automatic_edges(*data);
  }
  if (edges.size() > edge_limit) return Err{p.bad("too many bins (" + std::to_string(edge_limit) + " at most)")};
  sort_total(edges);

  // A number belongs to the first bin whose edge is at least it; past every edge, to "More".
  std::vector<std::uint64_t> counts(edges.size() + 1, 0);
  for (double x : *data) ++counts[std::lower_bound(edges.begin(), edges.end(), x) - edges.begin()];
  std::vector<BinRow> rows;
  rows.reserve(counts.size());
  for (std::size_t i = 0; i < edges.size(); ++i) rows.push_back(BinRow{edges[i], counts[i]});
  rows.push_back(BinRow{std::nullopt, counts.back()});

  const bool cumulative = flag(p, "cumulative");
  const std::size_t n = data->size();
  Grid g;
  write_table(g, 0, rows, n, cumulative);
  if (flag(p, "pareto")) {
    std::stable_sort(rows.begin(), rows.end(), [](const BinRow& a, const BinRow& b) { return a.count > b.count; });
    write_table(g, cumulative ? 3 : 2, rows, n, cumulative);
  }
  return g;
}

}  // namespace quorvane::cmd::analysis
