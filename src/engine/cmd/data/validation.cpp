// "data.validation": putting a rule on ranges or taking rules off them, with the range
// arithmetic that keeps every cell under at most one rule, and the pieces of a rule that the
// check reads (list items, the operator test).
#include "engine/cmd/data/validation.h"

#include <algorithm>
#include <utility>

#include "calc/evaluate.h"
#include "core/text.h"
#include "engine/cmd/data/handlers.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"
#include "formula/parser.h"

namespace quorvane::cmd::data {
namespace {

ValidationKind kind_param(const Params& p) { return *p.choice<ValidationKind>("type"); }

CfOperator op_param(const Params& p) { return *p.choice<CfOperator>("operator"); }

ErrorStyle style_param(const Params& p) { return *p.choice<ErrorStyle>("errorStyle"); }

std::string_view drop_equals(std::string_view text) {
  while (!text.empty() && text.front() == '=') text.remove_prefix(1);
  return text;
}

std::string text_or_empty(const Params& p, std::string_view key) { return std::string(p.text(key).value_or("")); }

Validation read_rule(const Params& p, std::vector<RangeRef> ranges) {
  Validation v;
  v.ranges = std::move(ranges);
  v.kind = kind_param(p);
  v.op = op_param(p);
  v.f1 = std::string(drop_equals(p.text("formula1").value_or("")));
  if (auto f2 = p.text("formula2")) v.f2 = std::string(drop_equals(*f2));
  v.allow_blank = p.flag("ignoreBlank").value_or(true);
  v.in_cell_dropdown = p.flag("dropdown").value_or(true);
  v.input_title = text_or_empty(p, "inputTitle");
  v.input_message = text_or_empty(p, "inputMessage");
  v.show_input = true;
  v.error_title = text_or_empty(p, "errorTitle");
  v.error_message = text_or_empty(p, "errorMessage");
  v.error_style = style_param(p);
  v.show_error = true;
  return v;
}

void ask_dialog(Session& s) { s.requests.push_back(UiRequest{UiRequest::Dialog{"dataValidation", Json::object()}}); }

// A literal list source: quotes stripped from both ends, split at commas, pieces trimmed,
// empty pieces dropped.
std::vector<std::string> literal_items(std::string_view text) {
  while (!text.empty() && text.front() == '"') text.remove_prefix(1);
  while (!text.empty() && text.back() == '"') text.remove_suffix(1);
  std::vector<std::string> out;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view piece = trim(text.substr(0, comma));
    if (!piece.empty()) out.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

// A source that reads cells or a name rather than listing its items.
bool evaluated_source(std::string_view text) {
  if (text.starts_with('"')) return false;
  if (text.find('!') != std::string_view::npos) return true;
  auto tree = parse_syntax(text, false);
  return tree && (tree->kind() == Expr::Kind::Ref || tree->kind() == Expr::Kind::Name);
}

void add_item(std::vector<std::string>& out, const Value& v) {
  if (v.is_empty()) return;
  if (v.is_error()) {
    out.push_back(v.display());
    return;
  }
  auto text = v.to_text();
  if (text && !text->empty()) out.push_back(std::move(*text));
}

}  // namespace

std::vector<std::string> list_items(const Workbook& wb, std::size_t sheet, const Validation& v) {
  const std::string_view source = trim(v.f1);
  if (!evaluated_source(source)) return literal_items(source);
  // The source always reads at the rule's first cell, never relative to the checked one.
  const CellRef origin = v.ranges.empty() ? CellRef{0, 0} : v.ranges.front().start;
  const Value result = calc::evaluate(wb, sheet, origin.row, origin.col, source);
  std::vector<std::string> out;
  if (result.is_array()) {
    const Array& a = result.as_array();
    out.reserve(a.data().size());
    for (const Value& element : a.data()) add_item(out, element);
  } else if (!result.is_error()) {
    add_item(out, result);
  }
  return out;
}

bool compare_op(CfOperator op, double x, std::optional<double> low, std::optional<double> high) {
  if (!low) return false;
  const double a = *low;
  switch (op) {
    case CfOperator::Between:
    case CfOperator::NotBetween: {
      if (!high) return false;
      const double lo = std::min(a, *high), hi = std::max(a, *high);
      const bool inside = lo <= x && x <= hi;
      return op == CfOperator::Between ? inside : (x < lo || x > hi);
    }
    case CfOperator::Equal: return x == a;
    case CfOperator::NotEqual: return x != a;
    case CfOperator::Greater: return x > a;
    case CfOperator::Less: return x < a;
    case CfOperator::GreaterOrEqual: return x >= a;
    case CfOperator::LessOrEqual: return x <= a;
  }
  return false;
}

std::vector<RangeRef> subtract_range(const RangeRef& r, const RangeRef& cut) {
  const auto common = r.intersection(cut);
  if (!common) return {r};
  std::vector<RangeRef> out;
  if (r.start.row < common->start.row) out.emplace_back(r.start.row, r.start.col, common->start.row - 1, r.end.col);
  if (common->end.row < r.end.row) out.emplace_back(common->end.row + 1, r.start.col, r.end.row, r.end.col);
  if (r.start.col < common->start.col)
    out.emplace_back(common->start.row, r.start.col, common->end.row, common->start.col - 1);
  if (common->end.col < r.end.col) out.emplace_back(common->start.row, common->end.col + 1, common->end.row, r.end.col);
  return out;
}

void remove_validation_cells(std::vector<Validation>& rules, std::span<const RangeRef> cut) {
  for (Validation& v : rules) {
    for (const RangeRef& c : cut) {
      std::vector<RangeRef> left;
      left.reserve(v.ranges.size());
      for (const RangeRef& r : v.ranges) {
        auto pieces = subtract_range(r, c);
        left.insert(left.end(), pieces.begin(), pieces.end());
      }
      v.ranges = std::move(left);
    }
  }
  std::erase_if(rules, [](const Validation& v) { return v.ranges.empty(); });
}

// Without parameters, or without `type` (and not clearing), the Data Validation dialog is asked
// for. Unknown `type`, `operator` and `errorStyle` words mean their defaults (any value, between,
// stop).
Reply validation(Session& s, const Params& p) {
  const std::vector<RangeRef>& ranges = p.ranges();
  const std::size_t sheet = p.sheet();
  if (p.nothing_written()) {
    ask_dialog(s);
    return Json();
  }

  std::optional<Validation> rule;
  if (p.flag("clear") != true) {
    if (!p.given("type")) {
      ask_dialog(s);
      return Json();
    }
    rule = read_rule(p, ranges);
  }
  // A rule changes no value, so no cell is recorded and nothing is recalculated.
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sh = c.sheet_mut(sheet);
    if (!sh) return Err{std::move(sh).error()};
    remove_validation_cells((*sh)->validations, ranges);
    if (rule) (*sh)->validations.push_back(std::move(*rule));
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace quorvane::cmd::data
