// The conditional look of a cell: the rules of its sheet that cover it, their combined style,
// and the colour-scale colour, data bar and icon they draw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/value.h"
#include "formula/ast.h"
#include "model/color.h"
#include "model/features/cond_format.h"
#include "model/style.h"
#include "model/workbook.h"

namespace quorvane::cf {

struct CfIcon {
  std::string set_name;    // the rule's icon-set name
  std::uint32_t index = 0;  // 0 is the lowest band unless the set is reversed
  bool operator==(const CfIcon&) const = default;
};

struct CfBar {
  float len = 0;  // 0 to 1, a fraction of the full bar
  RgbTriple rgb;
  bool gradient = false;
  bool operator==(const CfBar&) const = default;
};

struct CfLook {
  std::optional<Style> style;  // the matching styled rules combined
  std::optional<CfIcon> icon;
  std::optional<CfBar> bar;
  std::optional<RgbTriple> scale_fill;
  bool hide_value = false;  // the bar's or icon's rule shows no value
};

// One rule's figures over its ranges (clipped to the used range).
struct RuleStats {
  std::vector<double> numbers;  // ascending
  std::unordered_map<std::string, std::uint32_t> text_counts;  // lower-cased cell text
  double mean = 0;
  double deviation = 0;  // population standard deviation
};

// The figures of one rule of one sheet, visited range by range, at most 2,000,000 cells each.
// Without `texts` the text counts, which only duplicate and unique rules read, stay empty.
RuleStats rule_stats(const Sheet& sheet, const CondFormat& rule, bool texts = true);

// The text a value shows to the text rules: error texts, General numbers, TRUE and FALSE.
std::string cell_text(const Value& v);

// The formula moved from the rule's top-left cell to (row, col), as copying it there would move
// it; without a leading "=" unless it is returned unchanged.
std::string relative(std::string_view formula, std::uint32_t top_row, std::uint32_t top_col, std::uint32_t row,
                     std::uint32_t col);

// A threshold's value over the rule's numbers (ascending); formulas are evaluated as written at
// the drawn cell.
double threshold(const Workbook& wb, std::size_t sheet, std::uint32_t row, std::uint32_t col,
                 std::span<const double> numbers, const CfValueKind& kind);

// Per-sheet cache of the rules' figures, keyed by each rule's position in its sheet's list. It
// must serve one sheet of one snapshot only, and never outlive that snapshot.
class CfCache {
 public:
  CfCache() = default;

  // The look of a cell, or none when no rule covering it contributes anything.
  std::optional<CfLook> look(const Workbook& wb, std::size_t sheet, std::uint32_t row, std::uint32_t col);

  // A rule formula evaluated at a cell: shifted from the top-left cell, parsed once per text.
  Value eval_rule_formula(const Workbook& wb, std::size_t sheet, const std::string& formula, CellRef top,
                          std::uint32_t row, std::uint32_t col);

 private:
  struct Parsed {
    std::optional<Expr> as_written;  // what the one-off evaluation reads at the top-left cell
    std::optional<Expr> unprefixed;  // every leading "=" dropped, the tree that is shifted
  };
  const RuleStats& stats(const Sheet& sh, std::size_t position);
  const Parsed& parsed(const std::string& formula);

  struct Figures {
    std::shared_ptr<const RuleStats> stats;
    bool texts = false;  // whether the text counts were taken
  };
  // Rules over the same ranges share one set of figures.
  std::unordered_map<std::size_t, Figures> stats_;
  std::unordered_map<std::string, Parsed> formulas_;
  std::vector<std::pair<std::uint32_t, std::size_t>> covering_;  // reused: (priority, position)
};

namespace detail {
// The drawing rules; each may add its part to the look and then reports true.
bool color_scale(const Workbook& wb, std::size_t sheet, std::uint32_t row, std::uint32_t col, double v,
                 const CfRule::ColorScale& rule, const RuleStats& stats, CfLook& look);
bool data_bar(const Workbook& wb, std::size_t sheet, std::uint32_t row, std::uint32_t col, double v,
              const CfRule::DataBar& rule, const RuleStats& stats, CfLook& look);
bool icon_set(const Workbook& wb, std::size_t sheet, std::uint32_t row, std::uint32_t col, double v,
              const CfRule::IconSet& rule, const RuleStats& stats, CfLook& look);
}  // namespace detail

}  // namespace quorvane::cf
