// The walk over the rules that cover a cell, the tests of the styled rules, time periods and
// the combination of the matching rules' styles.
#include "engine/cf/look.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "calc/evaluate.h"
#include "core/clock.h"
#include "core/date.h"
#include "core/text.h"
#include "formula/adjust.h"
#include "formula/parser.h"

namespace quorvane::cf {
namespace {

// The cell under test: its value, and its text read only when a rule needs it.
class Subject {
 public:
  explicit Subject(Value v) : v_(std::move(v)) {}
  const Value& value() const { return v_; }
  const std::string& text() {
    if (!text_) text_ = cell_text(v_);
    return *text_;
  }
  // Folds the text that text() holds and keeps the result, so several text rules on one cell pay
  // for the folding once.
  const std::string& lower() {
    if (!lower_) lower_ = to_lower_full(text());
    return *lower_;
  }

 private:
  Value v_;
  // Unset until first asked for. Nothing changes v_ after construction, so neither cached form can
  // go stale.
  std::optional<std::string> text_;
  std::optional<std::string> lower_;
};

bool is_less(std::weak_ordering o) { return o == std::weak_ordering::less; }
bool is_greater(std::weak_ordering o) { return o == std::weak_ordering::greater; }

// Today's serial counted from 30 December 1899, whatever the date system.
double today_serial() {
  const std::optional<double> ms = unix_now_ms();
  // With no clock reading a fixed serial takes today's place, so the period tests still give an
  // answer.
  if (!ms) return 46302;
  // Milliseconds become whole days since 1 January 1970, whose serial is 25569; the floor drops
  // the time of day.
  return std::floor(*ms / 86'400'000.0) + 25569;
}

// Tests a serial against a named period around today. The value loses its time of day first, so
// 46023.75 counts as day 46023. A period name that no branch knows matches nothing.
bool in_period(const Workbook& wb, std::string_view period, double v) {
  const double c = std::floor(v);
  const double t = today_serial();
  const std::optional<DateParts> today = datetime_from_serial(wb.date_system, t);
  const double weekday = today ? today->weekday : 0;
  const std::int64_t year = today ? today->year : 2026;
  const std::int64_t month = today ? today->month : 1;
  // The weekday is taken as days since Sunday. With t 46023 and weekday 4, sunday is 46019: this
  // week runs 46019 to 46025 and last week 46012 to 46018.
  const double sunday = t - weekday;
  if (period == "today") return c == t;
  if (period == "yesterday") return c == t - 1;
  if (period == "tomorrow") return c == t + 1;
  // Today and the six days before it: for t 46023 that is 46017 to 46023.
  if (period == "last7Days") return t - 7 < c && c <= t;
  if (period == "lastWeek") return sunday - 7 <= c && c < sunday;
  if (period == "thisWeek") return sunday <= c && c < sunday + 7;
  if (period == "nextWeek") return sunday + 7 <= c && c < sunday + 14;
  int shift = 0;
  if (period == "lastMonth") shift = -1;
  else if (period == "nextMonth") shift = 1;
  else if (period != "thisMonth") return false;
  // Months are counted from 0 here so that a shift can cross a year. January with shift -1 gives
  // m0 -1, hence the year before and month 12; December with shift 1 gives m0 12, hence the next
  // year and month 1. The negative branch is needed because integer division rounds toward zero.
  const std::int64_t m0 = month - 1 + shift;
  const std::int64_t want_year = year + (m0 >= 0 ? m0 / 12 : -((-m0 + 11) / 12));
  const std::int64_t want_month = ((m0 % 12) + 12) % 12 + 1;
  const std::optional<DateParts> date = datetime_from_serial(wb.date_system, c);
  return date && date->year == want_year && date->month == want_month;
}

bool top10(const CfRule::Top10& r, const RuleStats& st, double v) {
  const std::uint64_t n = st.numbers.size();
  if (n == 0) return false;
  std::uint64_t k = r.rank;
  // A percentage rounds down but never below one item: 10 percent of 25 numbers is 2, of 5 numbers
  // is 1.
  if (r.percent) k = std::max<std::uint64_t>(n * r.rank / 100, 1);
  // Keeps both indexes below in range: a rank of 0 acts as 1, and a rank above n takes every
  // number.
  const std::uint64_t kk = k == 0 ? 1 : std::min(k, n);
  return r.bottom ? v <= st.numbers[kk - 1] : v >= st.numbers[n - kk];
}

// The limit lies std_dev deviations from the mean, on the side the rule looks at. With mean 50,
// deviation 10 and std_dev 1, an above rule needs more than 60 and a below rule less than 40;
// equal lets the limit itself match.
bool above_average(const CfRule::AboveAverage& r, const RuleStats& st, double v) {
  const double spread = static_cast<double>(r.std_dev) * st.deviation;
  const double limit = r.below ? st.mean - spread : st.mean + spread;
  if (r.equal && v == limit) return true;
  return r.below ? v < limit : v > limit;
}

std::size_t text_count(const RuleStats& st, const std::string& lower) {
  const auto found = st.text_counts.find(lower);
  return found == st.text_counts.end() ? 0 : found->second;
}

// Fills in what the combined style still leaves unset.
void combine(Style& into, const Style& later) {
  // What is already set wins, so callers must combine in priority order. Bold, italic and strike
  // can only be added by a later style, never taken away.
  if (into.fill.pattern() == PatternType::None) into.fill = later.fill;
  if (into.font.color.is_auto()) into.font.color = later.font.color;
  into.font.bold = into.font.bold || later.font.bold;
  into.font.italic = into.font.italic || later.font.italic;
  into.font.strike = into.font.strike || later.font.strike;
  if (into.font.underline == Underline::None) into.font.underline = later.font.underline;
  BorderLine Borders::*lines[] = {&Borders::left, &Borders::right, &Borders::top,
                                  &Borders::bottom, &Borders::diag_down, &Borders::diag_up};
  // Each border line is settled on its own, so one rule may supply the left edge and a later one
  // the top.
  for (BorderLine Borders::*line : lines)
    if ((into.borders.*line).style == BorderStyle::None) into.borders.*line = later.borders.*line;
  if (into.num_fmt.text() == "General") into.num_fmt = later.num_fmt;
}

}  // namespace

// Entries are keyed by position alone, so one cache serves one sheet whose rules and cells hold
// still; a second sheet would be handed the first one's figures.
const RuleStats& CfCache::stats(const Sheet& sh, std::size_t position) {
  auto found = stats_.find(position);
  if (found != stats_.end()) return *found->second.stats;
  // Counting texts is the costly part, and only these two kinds read the counts.
  const CondFormat& cf = sh.cond_formats[position];
  const bool texts = std::holds_alternative<CfRule::Duplicate>(cf.rule.variant()) ||
                     std::holds_alternative<CfRule::Unique>(cf.rule.variant());
  std::optional<Figures> shared;
  // Rules over equal ranges share one set of figures. Figures with text counts can serve a rule
  // that needs none, but not the reverse, or a duplicate rule would find every count at zero.
  for (const auto& [other, figures] : stats_)
    if ((figures.texts || !texts) && sh.cond_formats[other].ranges == cf.ranges) shared = figures;
  if (shared) return *stats_.emplace(position, std::move(*shared)).first->second.stats;
  auto computed = std::make_shared<const RuleStats>(rule_stats(sh, cf, texts));
  return *stats_.emplace(position, Figures{std::move(computed), texts}).first->second.stats;
}

// Keeps two readings of a formula: one with a single leading = removed, one with all of them
// removed. For "==A1" these are "=A1" and "A1". A reading that fails stays empty and is cached as
// such, so a bad formula is not parsed again.
const CfCache::Parsed& CfCache::parsed(const std::string& formula) {
  auto found = formulas_.find(formula);
  if (found != formulas_.end()) return found->second;
  std::string_view once = formula;
  if (!once.empty() && once.front() == '=') once.remove_prefix(1);
  std::string_view all = formula;
  while (!all.empty() && all.front() == '=') all.remove_prefix(1);
  Parsed p;
  if (auto t = parse_syntax(once, false)) p.as_written = std::move(*t);
  if (auto t = parse(all)) p.unprefixed = std::move(*t);
  return formulas_.emplace(formula, std::move(p)).first->second;
}

// A rule's formula is written for the cell `top`, and relative references move with the cell
// tested: A1>5 written for A1 becomes B3>5 when B3 is tested.
Value CfCache::eval_rule_formula(const Workbook& wb, std::size_t sheet, const std::string& formula, CellRef top,
                                 std::uint32_t row, std::uint32_t col) {
  const Parsed& p = parsed(formula);
  // Away from the top-left cell the shifted tree stands for its printed text read back; a text
  // that does not parse stays as written.
  if ((row != top.row || col != top.col) && p.unprefixed) {
    // The offsets are signed because a cell in a later range may lie above or left of `top`;
    // unsigned subtraction would wrap.
    const Expr moved = shift_relative(*p.unprefixed, std::int64_t{row} - top.row, std::int64_t{col} - top.col);
    return calc::evaluate_expr(wb, sheet, row, col, moved);
  }
  if (!p.as_written) return Value::error(CellError::Name);
  return calc::evaluate_expr(wb, sheet, row, col, *p.as_written);
}

std::optional<CfLook> CfCache::look(const Workbook& wb, std::size_t sheet, std::uint32_t row, std::uint32_t col) {
  if (sheet >= wb.sheets.size()) return std::nullopt;
  const Sheet& sh = wb.sheet(sheet);
  if (sh.cond_formats.empty()) return std::nullopt;
  const CellRef cell{row, col};
  // A member used as scratch space, so it must be emptied before each cell.
  covering_.clear();
  for (std::size_t i = 0; i < sh.cond_formats.size(); ++i) {
    const CondFormat& cf = sh.cond_formats[i];
    if (std::any_of(cf.ranges.begin(), cf.ranges.end(), [&](const RangeRef& r) { return r.contains(cell); }))
      covering_.emplace_back(cf.priority, i);
  }
  if (covering_.empty()) return std::nullopt;
  // The lowest priority number comes first; the stable sort leaves rules of equal priority in
  // sheet order.
  std::stable_sort(covering_.begin(), covering_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  Subject subject(sh.value(row, col));
  const Value& v = subject.value();
  CfLook out;
  bool contributed = false;
  for (const auto& [priority, position] : covering_) {
    const CondFormat& cf = sh.cond_formats[position];
    const CellRef top = cf.ranges.empty() ? cell : cf.ranges.front().start;
    const RuleStats& st = stats(sh, position);
    const auto eval = [&](const std::string& formula) { return eval_rule_formula(wb, sheet, formula, top, row, col); };
    bool matched = false;
    // Scales, bars and icons write into `out` themselves and report through `drawn`. They never
    // set `matched`, so stop_if_true has no effect on them.
    bool drawn = false;
    std::visit(
        [&](const auto& r) {
          using R = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<R, CfRule::ColorScale>) {
            if (v.is_number()) drawn = detail::color_scale(wb, sheet, row, col, v.as_number(), r, st, out);
          } else if constexpr (std::is_same_v<R, CfRule::DataBar>) {
            if (v.is_number()) drawn = detail::data_bar(wb, sheet, row, col, v.as_number(), r, st, out);
          } else if constexpr (std::is_same_v<R, CfRule::IconSet>) {
            if (v.is_number()) drawn = detail::icon_set(wb, sheet, row, col, v.as_number(), r, st, out);
          } else if constexpr (std::is_same_v<R, CfRule::CellIs>) {
            // Leaves the visitor only: an error value matches no comparison, not even NotEqual,
            // and the walk goes on to the next rule.
            if (v.is_error()) return;
            const Value a = eval(r.a);
            switch (r.op) {
              case CfOperator::Equal: matched = compare(v, a) == std::weak_ordering::equivalent; break;
              case CfOperator::NotEqual: matched = compare(v, a) != std::weak_ordering::equivalent; break;
              case CfOperator::Greater: matched = is_greater(compare(v, a)); break;
              case CfOperator::Less: matched = is_less(compare(v, a)); break;
              case CfOperator::GreaterOrEqual: matched = !is_less(compare(v, a)); break;
              case CfOperator::LessOrEqual: matched = !is_greater(compare(v, a)); break;
              case CfOperator::Between:
              case CfOperator::NotBetween: {
                const Value b = r.b ? eval(*r.b) : Value();
                // The bounds may come in either order: 10 and 1 still enclose 5. A missing second
                // bound is compared as an empty value.
                const bool swap = is_greater(compare(a, b));
                const Value& lo = swap ? b : a;
                const Value& hi = swap ? a : b;
                const bool inside = !is_less(compare(v, lo)) && !is_greater(compare(v, hi));
                matched = r.op == CfOperator::Between ? inside : !inside;
                break;
              }
            }
          } else if constexpr (std::is_same_v<R, CfRule::Expression>) {
            const auto truth = eval(r.formula).to_bool();
            matched = truth && *truth;
          } else if constexpr (std::is_same_v<R, CfRule::ContainsText>) {
            matched = subject.lower().find(to_lower_full(r.text)) != std::string::npos;
          } else if constexpr (std::is_same_v<R, CfRule::NotContainsText>) {
            matched = subject.lower().find(to_lower_full(r.text)) == std::string::npos;
          } else if constexpr (std::is_same_v<R, CfRule::BeginsWith>) {
            matched = subject.lower().starts_with(to_lower_full(r.text));
          } else if constexpr (std::is_same_v<R, CfRule::EndsWith>) {
            matched = subject.lower().ends_with(to_lower_full(r.text));
          } else if constexpr (std::is_same_v<R, CfRule::Blanks>) {
            // Text made only of whitespace counts as blank, and NoBlanks below is the exact
            // opposite.
            matched = v.is_empty() || trim(subject.text()).empty();
          } else if constexpr (std::is_same_v<R, CfRule::NoBlanks>) {
            matched = !v.is_empty() && !trim(subject.text()).empty();
          } else if constexpr (std::is_same_v<R, CfRule::Errors>) {
            matched = v.is_error();
          } else if constexpr (std::is_same_v<R, CfRule::NoErrors>) {
            matched = !v.is_error();
          } else if constexpr (std::is_same_v<R, CfRule::Duplicate>) {
            // Empty cells are neither duplicate nor unique, and letter case is ignored.
            matched = !v.is_empty() && text_count(st, subject.lower()) >= 2;
          } else if constexpr (std::is_same_v<R, CfRule::Unique>) {
            matched = !v.is_empty() && text_count(st, subject.lower()) == 1;
          } else if constexpr (std::is_same_v<R, CfRule::Top10>) {
            matched = v.is_number() && top10(r, st, v.as_number());
          } else if constexpr (std::is_same_v<R, CfRule::AboveAverage>) {
            matched = v.is_number() && above_average(r, st, v.as_number());
          } else if constexpr (std::is_same_v<R, CfRule::TimePeriod>) {
            matched = v.is_number() && in_period(wb, r.period, v.as_number());
          }
        },
        cf.rule.variant());
    contributed = contributed || drawn;
    if (!matched) continue;
    const Style* style = cf.rule.style();
    if (!style) continue;
    // The first matching style is copied whole; later ones fill only its gaps.
    if (out.style)
      combine(*out.style, *style);
    else
      out.style = *style;
    contributed = true;
    // Lower-priority rules go untested, drawn ones included; what earlier rules gave stays.
    if (cf.stop_if_true) break;
  }
  // A cell that is covered but left unchanged by its rules reports the same as one with no rules.
  if (!contributed) return std::nullopt;
  return out;
}

}  // namespace quorvane::cf
