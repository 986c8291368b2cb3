// The figures of a rule over its ranges, the cell text the text rules read, and the shifting of
// rule formulas.
#include "engine/cf/look.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/text.h"
#include "formula/adjust.h"
#include "formula/parser.h"
#include "formula/printer.h"

namespace quorvane::cf {
namespace {

// Beyond this many cells of one range (empty ones included) the rest is not visited.
constexpr std::uint64_t max_range_cells = 2'000'000;

// Collects the numbers and text counts that rules compare a cell against, and rewrites rule
// formulas for cells other than the top-left one. The figures come from a single walk over the
// rule's ranges, followed by a sort that the threshold and percentile code depends on. Formula
// shifting goes through the parser and printer, so it moves references in the tree, not in the
// text.
std::string_view without_equals(std::string_view text) {
  while (!text.empty() && text.front() == '=') text.remove_prefix(1);
  return text;
}

}  // namespace

std::string cell_text(const Value& v) { return v.display(); }

RuleStats rule_stats(const Sheet& sheet, const CondFormat& rule, bool texts) {
  RuleStats out;
  const std::optional<RangeRef> used = sheet.used_range();
  if (!used) return out;
  // Ranges are walked independently, so a cell lying in two of them is counted twice.
  for (const RangeRef& range : rule.ranges) {
    const std::optional<RangeRef> clipped = range.intersection(*used);
    if (!clipped) continue;
    std::uint64_t budget = max_range_cells;
    for (std::uint32_t row = clipped->start.row; row <= clipped->end.row && budget > 0; ++row) {
      for (std::uint32_t col = clipped->start.col; col <= clipped->end.col && budget > 0; ++col) {
        --budget;
        const Value* v = sheet.value_ref(row, col);
        if (!v || v->is_empty()) continue;
        if (v->is_number()) out.numbers.push_back(v->as_number());
        // Numbers are counted by their displayed text too, so the number 1 and the text "1" share
        // a key.
        if (texts) ++out.text_counts[to_lower_full(v->display())];
      }
    }
  }
  std::sort(out.numbers.begin(), out.numbers.end());
  // At least 1, so that a rule without numbers gets mean and deviation 0 instead of NaN.
  const double n = static_cast<double>(std::max<std::size_t>(out.numbers.size(), 1));
  double sum = 0;
  for (double x : out.numbers) sum += x;
  out.mean = sum / n;
  double squares = 0;
  for (double x : out.numbers) squares += (x - out.mean) * (x - out.mean);
  out.deviation = std::sqrt(squares / n);
  return out;
}

std::string relative(std::string_view formula, std::uint32_t top_row, std::uint32_t top_col, std::uint32_t row,
                     std::uint32_t col) {
  if (row == top_row && col == top_col) return std::string(formula);
  auto tree = parse(without_equals(formula));
  // A formula that does not parse is handed back as it was, leading "=" included.
  if (!tree) return std::string(formula);
  // Widened to signed 64-bit first, because a cell above or left of the top-left cell needs a
  // negative shift.
  return print(shift_relative(std::move(*tree), std::int64_t{row} - top_row, std::int64_t{col} - top_col));
}

}  // namespace quorvane::cf
