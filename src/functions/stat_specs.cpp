// Joins the statistical family's rows from its files in the order of their positions.
#include "functions/stat_specs.h"

#include <algorithm>
#include <vector>

#include "core/assert.h"

namespace quorvane::stat {
namespace {

// Gathers the row lists of the family's builder functions, sorts them by position and then drops
// the positions, leaving a plain table. specs() builds it on its first call and hands out the same
// rows from then on.
std::vector<FnSpec> build() {
  std::vector<NumberedRow> numbered;
  for (auto part : {descriptive_rows(), order_rows(), paired_rows(), regression_rows(), continuous_rows(),
                    discrete_rows(), test_rows(), gamma_rows()}) {
    numbered.insert(numbered.end(), part.begin(), part.end());
  }
  std::stable_sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.row < b.row; });
  std::vector<FnSpec> rows;
  rows.reserve(numbered.size());
  for (std::size_t i = 0; i < numbered.size(); ++i) {
    // After the sort equal positions are neighbours, so comparing with the previous row finds
    // every duplicate; gaps pass.
    QV_ASSERT(i == 0 || numbered[i].row > numbered[i - 1].row, "two statistical rows share a position");
    rows.push_back(numbered[i].spec);
  }
  return rows;
}

}  // namespace

std::span<const FnSpec> specs() {
  static const std::vector<FnSpec> rows = build();
  return rows;
}

}  // namespace quorvane::stat
