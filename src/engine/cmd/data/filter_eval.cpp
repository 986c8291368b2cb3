// AutoFilter evaluation. Column statistics are gathered once per call and custom conditions are
// prepared once per criterion; each tested cell's text is produced once per criterion.
#include "engine/cmd/data/filter_eval.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <optional>
#include <string>
#include <vector>

#include "core/date.h"
#include "core/text.h"
#include "core/typed_input.h"
#include "engine/cmd/edit/find_match.h"
#include "engine/display/display.h"

namespace quorvane::cmd::data {
namespace {

// Decides whether "=" and "<>" go through the wildcard matcher. For the other operators "*" and
// "?" stay ordinary characters.
bool has_wild(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// One custom condition, read once.
class Condition {
 public:
  // Does all the work that depends only on the operand, so that testing a whole column parses it
  // once. An operator not in the table becomes Unlisted instead of failing.
  Condition(std::string_view op, std::string_view operand)
      : op_(custom_operators.find(op).value_or(CustomOp::Unlisted)), operand_(operand) {
    // Trimming applies to the numeric reading alone: " 5 " compares with numbers as 5, while the
    // text comparisons keep its spaces.
    if (auto n = parse_numeric(trim(operand), DateSystem::D1900)) number_ = n->value;
    low_ = edit::lower_text(operand);
    if ((op_ == CustomOp::Equal || op_ == CustomOp::NotEqual) && has_wild(operand)) pattern_.emplace(low_);
  }

  // Tries three ways in order: the wildcard pattern, then the text operators, then an ordering. A
  // pattern works on the text even when the cell is a number, so "=1*" accepts a cell showing 12.
  bool test(bool is_number, double number, std::string_view text) const {
    if (pattern_) {
      const bool hit = pattern_->match(edit::lower_text(text));
      return op_ == CustomOp::Equal ? hit : !hit;
    }
    switch (op_) {
      case CustomOp::BeginsWith: return edit::lower_text(text).starts_with(low_);
      case CustomOp::EndsWith: return edit::lower_text(text).ends_with(low_);
      case CustomOp::Contains: return edit::lower_text(text).find(low_) != std::string::npos;
      case CustomOp::NotContains: return edit::lower_text(text).find(low_) == std::string::npos;
      case CustomOp::Unlisted: return true;
      default: break;
    }
    // Both sides must be numbers for a numeric comparison. A number against the operand "abc", or
    // a text against "5", is ordered by its text.
    const std::partial_ordering o = is_number && number_ ? number <=> *number_
                                                         : std::partial_ordering(compare_text(text, operand_));
    switch (op_) {
      case CustomOp::Equal: return o == 0;
      case CustomOp::NotEqual: return o != 0;  // unordered counts as not equal
      case CustomOp::Greater: return o > 0;
      case CustomOp::Less: return o < 0;
      case CustomOp::GreaterOrEqual: return o >= 0;
      // Only LessOrEqual can arrive here, as the earlier switch has returned for the text
      // operators and Unlisted.
      default: return o <= 0;
    }
  }

 private:
  CustomOp op_;
  std::string operand_;
  std::string low_;
  std::optional<double> number_;
  std::optional<edit::Pattern> pattern_;
};

// The text a filter compares: what the cell shows (the formula when formulas are shown).
std::string shown(const Workbook& wb, const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  const Cell* c = sheet.cell(row, col);
  // Formula cells must skip this shortcut, because they may have to show the formula instead of
  // its value.
  if (c && !c->formula && c->value.is_text() && wb.styles.get(c->style).num_fmt.text() == "General")
    return c->value.as_text();  // what a General text cell shows, without the formatter
  return display::cell_text(wb, sheet, row, col);
}

std::string value_as_text(const Value& v) {
  if (v.is_error()) return v.display();
  auto t = v.to_text();
  return t ? *t : std::string();
}

// A criterion made ready for testing rows.
struct Prepared {
  std::uint32_t col = 0;  // absolute sheet column
  // Points into the AutoFilter's own criteria, so that filter must outlive this object and keep
  // its criteria unchanged.
  const FilterCriterion* criterion = nullptr;
  std::vector<Condition> conditions;  // Custom: a, then b
  double threshold = 0;               // Top10
  bool any_number = false;            // Top10: the column holds numbers
  double average = 0;                 // AboveAverage
};

// Collects the numbers of rows first to last, both included. Hidden rows count too, so a threshold
// or average doesn't depend on what an earlier filter hid.
void gather(const Sheet& sheet, std::uint32_t first, std::uint32_t last, std::uint32_t col, std::vector<double>& out) {
  out.clear();
  for (std::uint32_t r = first; r <= last; ++r) {
    const Value* v = sheet.value_ref(r, col);
    if (v && v->is_number()) out.push_back(v->as_number());
  }
}

Prepared prepare(const Sheet& sheet, const AutoFilter& f, const FilterEntry& entry) {
  Prepared p;
  // A criterion's key is an offset from the range's left column: key 3 in a range starting at
  // column 2 means sheet column 5.
  p.col = f.range.start.col + entry.first;
  p.criterion = &entry.second;
  const std::uint32_t first = f.range.start.row + 1, last = f.range.end.row;
  std::vector<double> numbers;
  if (const auto* c = std::get_if<FilterCriterion::Custom>(&entry.second.variant())) {
    // The order matters: passes() reads the first condition at index 0 and takes a second entry to
    // mean that both must be combined.
    p.conditions.emplace_back(c->a.first, c->a.second);
    if (c->b) p.conditions.emplace_back(c->b->first, c->b->second);
  } else if (const auto* t = std::get_if<FilterCriterion::Top10>(&entry.second.variant())) {
    gather(sheet, first, last, p.col, numbers);
    p.any_number = !numbers.empty();
    if (p.any_number) {
      const std::uint64_t n = numbers.size();
      // A percentage rounds up: 10 percent of 25 numbers gives (250 + 99) / 100 = 3.
      std::uint64_t k = t->percent ? (std::uint64_t{t->count} * n + 99) / 100 : t->count;
      // Keeps k within 1 to n, so a count of 0 still selects one number and a count above n
      // selects them all. The non-empty check above guarantees that n is at least 1.
      k = std::clamp<std::uint64_t>(k, 1, n);
      auto nth = numbers.begin() + static_cast<std::ptrdiff_t>(k - 1);
      if (t->bottom)
        std::nth_element(numbers.begin(), nth, numbers.end());
      else
        std::nth_element(numbers.begin(), nth, numbers.end(), std::greater<>());
      // The k-th number serves as an inclusive limit, so ties can let more than k rows pass: for
      // the top 2 of 9, 7, 7, 3 the threshold is 7 and three rows pass.
      p.threshold = *nth;
    }
  } else if (std::holds_alternative<FilterCriterion::AboveAverage>(entry.second.variant())) {
    gather(sheet, first, last, p.col, numbers);
    double sum = 0;
    for (double x : numbers) sum += x;
    p.average = numbers.empty() ? 0 : sum / static_cast<double>(numbers.size());
  }
  return p;
}

bool same_colour(const Color& a, const Color& b) { return a == b; }

// Whether the date of a serial has the leading parts of one of the groups.
bool in_date_groups(DateSystem sys, double serial, const std::vector<std::vector<std::uint16_t>>& groups) {
  if (groups.empty()) return false;
  const std::optional<DateParts> d = datetime_from_serial(sys, serial);
  if (!d) return false;
  const std::int32_t have[] = {d->year, d->month, d->day, d->hour, d->minute, d->second};
  return std::any_of(groups.begin(), groups.end(), [&](const std::vector<std::uint16_t>& parts) {
    // An empty group matches nothing, and the upper bound keeps the loop inside the six date
    // parts.
    if (parts.empty() || parts.size() > std::size(have)) return false;
    // Compares only as many parts as the group gives: {2024, 3} accepts any moment in March 2024,
    // {2024} the whole year.
    for (std::size_t i = 0; i < parts.size(); ++i)
      if (parts[i] != have[i]) return false;
    return true;
  });
}

bool passes(const Workbook& wb, const Sheet& sheet, const Prepared& p, std::uint32_t row) {
  const Value* v = sheet.value_ref(row, p.col);
  const bool blank = !v || v->is_empty();
  const bool is_number = v && v->is_number();
  const double number = is_number ? v->as_number() : 0;
  return std::visit(
      [&](const auto& c) -> bool {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, FilterCriterion::Values>) {
          // The blanks flag alone settles an empty cell; the listed values and dates aren't
          // consulted.
          if (blank) return c.blanks;
          const std::string text = shown(wb, sheet, row, p.col);
          const std::string plain = value_as_text(*v);
          // A listed value may match either the formatted text or the plain value, ignoring ASCII
          // case. Date groups are tried only after both fail.
          for (const std::string& want : c.values)
            if (iequals_ascii(want, text) || iequals_ascii(want, plain)) return true;
          return is_number && in_date_groups(wb.date_system, number, c.dates);
        } else if constexpr (std::is_same_v<T, FilterCriterion::Custom>) {
          const std::string text = shown(wb, sheet, row, p.col);
          const bool a = p.conditions[0].test(is_number, number, text);
          if (p.conditions.size() < 2) return a;
          const bool b = p.conditions[1].test(is_number, number, text);
          return c.and_ ? a && b : a || b;
        } else if constexpr (std::is_same_v<T, FilterCriterion::Top10>) {
          if (!is_number || !p.any_number) return false;
          return c.bottom ? number <= p.threshold : number >= p.threshold;
        } else if constexpr (std::is_same_v<T, FilterCriterion::AboveAverage>) {
          if (!is_number) return false;
          // Both comparisons are strict: with 2, 4 and 6 the average is 4, and the row holding 4
          // passes neither way.
          return c.above ? number > p.average : number < p.average;
        } else if constexpr (std::is_same_v<T, FilterCriterion::FillColor>) {
          return same_colour(wb.styles.get(sheet.style_id(row, p.col)).fill.fg(), c.color);
        } else if constexpr (std::is_same_v<T, FilterCriterion::FontColor>) {
          return same_colour(wb.styles.get(sheet.style_id(row, p.col)).font.color, c.color);
        } else {
          // Icons and moving dates are not computed: each row keeps its current visibility.
          static_assert(std::is_same_v<T, FilterCriterion::Icon> || std::is_same_v<T, FilterCriterion::Dynamic>);
          // Such a criterion passes a row exactly when it is visible, so the filter's other
          // criteria can hide more rows but can't bring a hidden one back.
          return !sheet.is_row_hidden(row);
        }
      },
      p.criterion->variant());
}

}  // namespace

bool custom_ok(bool is_number, double number, std::string_view text, std::string_view op, std::string_view operand) {
  return Condition(op, operand).test(is_number, number, text);
}

void apply_filter(Ctx& c, std::size_t index) {
  if (index >= c.wb.sheets.size()) return;
  // Holding the pointer keeps the sheet, and the filter passed on by reference, alive until the
  // call ends.
  const std::shared_ptr<const Sheet> held = c.wb.sheets[index];
  if (!held->autofilter) return;
  apply_filter(c, index, *held->autofilter);
}

void apply_filter(Ctx& c, std::size_t index, const AutoFilter& f) {
  if (index >= c.wb.sheets.size()) return;
  const std::shared_ptr<const Sheet> held = c.wb.sheets[index];
  const Sheet& view = *held;
  if (f.range.end.row <= f.range.start.row) return;  // a header row alone
  const std::uint32_t first = f.range.start.row + 1, last = f.range.end.row;

  std::vector<Prepared> tests;
  tests.reserve(f.criteria.size());
  for (const FilterEntry& entry : f.criteria) {
    // The sum is taken in 64 bits so that it can't wrap. A criterion beyond the last column is
    // dropped and restricts nothing.
    if (std::uint64_t{f.range.start.col} + entry.first > CellRef::max_col) continue;
    tests.push_back(prepare(view, f, entry));
  }

  // Decide every row first, on the sheet as it is, then write the flags that change.
  std::vector<std::uint32_t> hide, show;
  for (std::uint32_t row = first; row <= last; ++row) {
    bool pass = true;
    // A row must pass every criterion. With no criteria each data row passes, so the hidden ones
    // are shown again.
    for (const Prepared& p : tests) {
      if (!passes(c.wb, view, p, row)) {
        pass = false;
        break;
      }
    }
    // A row without an entry counts as visible.
    const auto entry = view.rows.find(row);
    const bool hidden = entry != view.rows.end() && entry->second.hidden;
    if (!pass && !hidden) hide.push_back(row);
    if (pass && hidden) show.push_back(row);
  }
  // The sheet is requested for writing only when some flag changes.
  if (hide.empty() && show.empty()) return;
  auto target = c.sheet_mut(index);
  if (!target) return;
  Sheet& sh = **target;
  // A row to hide may have no entry yet, so indexing has to supply one.
  for (std::uint32_t row : hide) sh.rows[row].hidden = true;
  for (std::uint32_t row : show) sh.rows[row].hidden = false;
}

}  // namespace quorvane::cmd::data
