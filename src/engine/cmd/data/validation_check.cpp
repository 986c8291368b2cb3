// The check of a typed input against a cell's validation, "data.validate" that answers it, and
// "data.circleInvalid" that lists the cells whose present content breaks their rule.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calc/evaluate.h"
#include "core/text.h"
#include "core/typed_input.h"
#include "engine/cmd/data/validation.h"

#include "engine/cmd/data/handlers.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"
#include "formula/adjust.h"
#include "formula/parser.h"

namespace quorvane::cmd::data {
namespace {

// Cells of one range that "data.circleInvalid" looks at: a whole-column rule stays bounded.
constexpr std::uint64_t max_circle_cells = 100'000;

const Validation* rule_at(const Sheet& sheet, CellRef at) {
  for (const Validation& v : sheet.validations)
    for (const RangeRef& r : v.ranges)
      if (r.contains(at)) return &v;
  return nullptr;
}

// One operand formula, parsed once and evaluated at any cell of its rule.
struct Operand {
  bool present = false;
  std::optional<Expr> tree;  // none when the text does not parse: it evaluates to #NAME?
  bool relative = false;

  static Operand of(std::string_view text) {
    Operand o;
    o.present = true;
    while (!text.empty() && text.front() == '=') text.remove_prefix(1);
    if (auto t = parse_syntax(text, false)) {
      o.relative = has_relative_refs(*t);
      o.tree.emplace(std::move(*t));
    }
    return o;
  }
};

// A rule prepared for checking many cells: its operands parsed once, its list items read once
// for as long as the checks work on the unchanged workbook.
class Checker {
 public:
  Checker(const Workbook& wb, std::size_t sheet, const Validation& v) : wb_(wb), sheet_(sheet), v_(v) {
    if (!v.ranges.empty()) origin_ = v.ranges.front().start;
    if (v.kind != ValidationKind::List && v.kind != ValidationKind::Any) {
      f1_ = Operand::of(v.f1);
      if (v.f2) f2_ = Operand::of(*v.f2);
    }
  }

  bool passes(CellRef at, std::string_view input) {
    if (v_.kind == ValidationKind::Any || !v_.show_error) return true;
    if (input.empty() && v_.allow_blank) return true;
    Value typed = parse_input(input, wb_.date_system).value;

    // The formulas see the typed value in place of the cell's: a trial copy holds it, made only
    // when it differs and only when something is evaluated at all.
    std::unique_ptr<Workbook> trial;
    const bool same = typed == wb_.sheet(sheet_).value(at.row, at.col);
    auto eval_wb = [&]() -> const Workbook& {
      if (same) return wb_;
      if (!trial) {
        trial = std::make_unique<Workbook>(wb_);
        const StyleId style = wb_.sheet(sheet_).style_id(at.row, at.col);
        trial->sheet_mut(sheet_)->set_cell(at.row, at.col, Cell(typed, style));
      }
      return *trial;
    };

    switch (v_.kind) {
      case ValidationKind::Any: return true;
      case ValidationKind::Custom: {
        auto b = evaluate(eval_wb(), f1_, at).to_bool();
        return b && *b;
      }
      case ValidationKind::List: {
        if (same) {
          if (!items_) items_ = list_items(wb_, sheet_, v_);
          return member(*items_, input);
        }
        return member(list_items(eval_wb(), sheet_, v_), input);
      }
      case ValidationKind::TextLength:
        return compare(eval_wb(), at, static_cast<double>(utf8_length(input)));
      case ValidationKind::Whole:
      case ValidationKind::Decimal:
      case ValidationKind::Date:
      case ValidationKind::Time: {
        if (!typed.is_number()) return false;
        const double x = typed.as_number();
        if (v_.kind == ValidationKind::Whole && std::trunc(x) != x) return false;
        return compare(eval_wb(), at, x);
      }
    }
    return false;
  }

 private:
  Value evaluate(const Workbook& wb, const Operand& o, CellRef at) const {
    if (!o.tree) return Value::error(CellError::Name);
    const CellRef origin = origin_.value_or(at);
    if (!o.relative || at == origin) return calc::evaluate_expr(wb, sheet_, at.row, at.col, *o.tree);
    const Expr moved = shift_relative(*o.tree, std::int64_t{at.row} - origin.row, std::int64_t{at.col} - origin.col);
    return calc::evaluate_expr(wb, sheet_, at.row, at.col, moved);
  }

  std::optional<double> number(const Workbook& wb, const Operand& o, CellRef at) const {
    if (!o.present) return std::nullopt;
    auto n = evaluate(wb, o, at).to_number();
    if (!n) return std::nullopt;
    return *n;
  }

  bool compare(const Workbook& wb, CellRef at, double x) const {
    const auto low = number(wb, f1_, at);
    if (!low) return false;
    std::optional<double> high;
    if (v_.op == CfOperator::Between || v_.op == CfOperator::NotBetween) high = number(wb, f2_, at);
    return compare_op(v_.op, x, low, high);
  }

  // Same length and characters, ASCII letters in either case; no trimming, no numbers.
  static bool member(const std::vector<std::string>& items, std::string_view input) {
    for (const std::string& item : items)
      if (item.size() == input.size() && iequals_ascii(item, input)) return true;
    return false;
  }

  const Workbook& wb_;
  std::size_t sheet_;
  const Validation& v_;
  std::optional<CellRef> origin_;
  Operand f1_, f2_;
  std::optional<std::vector<std::string>> items_;
};

Validation refusal(const Validation& v) {
  Validation out = v;
  if (out.error_message.empty()) out.error_message = std::string(default_validation_message);
  return out;
}

}  // namespace

std::optional<Validation> check_validation(const Workbook& wb, std::size_t sheet, std::uint32_t row,
                                           std::uint32_t col, std::string_view input) {
  const Validation* v = rule_at(wb.sheet(sheet), CellRef{row, col});
  if (!v) return std::nullopt;
  Checker check(wb, sheet, *v);
  if (check.passes(CellRef{row, col}, input)) return std::nullopt;
  return refusal(*v);
}

Reply validate_cmd(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  const CellRef at = p.cell("cell").value_or((*d)->selection.active);
  const auto failed = check_validation(wb, wb.active_sheet, at.row, at.col, p.text("input").value_or(""));
  JsonObject out;
  out.set("ok", Json(!failed));
  if (failed) {
    out.set("message", Json(failed->error_message));
    out.set("title", Json(failed->error_title));
    out.set("style", Json(label(failed->error_style)));
  }
  return Json(std::move(out));
}

Reply circle_invalid(Session& s, const Params&) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  const std::size_t index = wb.active_sheet;
  const Sheet& sheet = wb.sheet(index);
  JsonArray invalid;
  const auto used = sheet.used_range();
  if (!used) return Json(JsonObject{{"invalid", Json(std::move(invalid))}});

  std::vector<Checker> checkers;
  checkers.reserve(sheet.validations.size());
  for (const Validation& v : sheet.validations) checkers.emplace_back(wb, index, v);

  for (std::size_t i = 0; i < sheet.validations.size(); ++i) {
    for (const RangeRef& range : sheet.validations[i].ranges) {
      const auto part = range.intersection(*used);
      if (!part) continue;
      const std::uint64_t width = part->col_count();
      sheet.cells.for_each_in(*part, [&](CellRef at, const Cell& cell) {
        const std::uint64_t seen = std::uint64_t{at.row - part->start.row} * width + (at.col - part->start.col);
        if (seen >= max_circle_cells) return false;
        if (sheet.cell_pictures.contains(at)) return true;
        const std::string text = cell.input_text();
        if (text.empty()) return true;
        // An earlier rule over the same cell is the one the check applies.
        std::size_t rule = i;
        for (std::size_t j = 0; j < i; ++j) {
          const auto& ranges = sheet.validations[j].ranges;
          if (std::any_of(ranges.begin(), ranges.end(), [&](const RangeRef& r) { return r.contains(at); })) {
            rule = j;
            break;
          }
        }
        if (!checkers[rule].passes(at, text)) invalid.emplace_back(at.a1());
        return true;
      });
    }
  }
  return Json(JsonObject{{"invalid", Json(std::move(invalid))}});
}

}  // namespace quorvane::cmd::data
