// Reading one Solver constraint, from text ("B5 <= 10", "B2 int") or from an object.
#include <optional>
#include <string>

#include "core/num.h"
#include "core/text.h"
#include "engine/cmd/solver/model.h"
#include "engine/typed/words.h"

namespace quorvane::cmd::solver {

// The family states its models in the Solver service's own terms.
using namespace ::quorvane::solver;
namespace {

// Splits an entry into a left text, a relation and an optional right side, then resolves the texts
// into cells or a number. Text and object entries reach the same Sides by separate paths, so
// parse_constraint applies one set of rules to both. The left side is resolved first, and its
// faults are reported before those of the right. Cells on either side must lie on the sheet passed
// in, which parse_model sets to the objective's.
EngineError other_sheet() { return EngineError::message("Constraint cells must be on the objective cell's sheet."); }

// The pieces of an entry before its right side is read.
struct Sides {
  std::string lhs;
  Rel rel;
  std::optional<std::variant<double, std::string>> rhs;  // none when the entry gives no right side
};

Result<Sides, EngineError> text_sides(std::string_view text) {
  Sides out;
  // Two-character operators first, each at its first occurrence, in this order.
  constexpr std::string_view ops[] = {"<=", ">=", "=<", "=>", "\u2264", "\u2265", "=="};
  // These must be tried before the lone "=": otherwise "B5 <= 10" would split at its "=" and leave
  // "B5 <" as the left side.
  for (std::string_view op : ops) {
    const std::size_t at = text.find(op);
    if (at == std::string_view::npos) continue;
    out.lhs = std::string(trim(text.substr(0, at)));
    // The result is dereferenced unchecked, so an operator added to the list must also be known to
    // Rel::parse.
    out.rel = *Rel::parse(op);
    out.rhs = std::string(trim(text.substr(at + op.size())));
    return out;
  }
  if (const std::size_t at = text.find('='); at != std::string_view::npos) {
    out.lhs = std::string(trim(text.substr(0, at)));
    out.rel = Rel::Eq;
    out.rhs = std::string(trim(text.substr(at + 1)));
    return out;
  }
  const std::string_view t = trim(text);
  struct Suffix {
    std::string_view word;
    Rel rel;
  };
  constexpr Suffix suffixes[] = {{"integer", Rel::Int}, {"binary", Rel::Bin}, {"int", Rel::Int}, {"bin", Rel::Bin}};
  // No blank is needed before the word and letter case is ignored, so "B2 int" and "B2INT" both
  // leave B2 as the left side.
  for (const Suffix& s : suffixes) {
    if (!ends_with_ascii_ci(t, s.word)) continue;
    out.lhs = std::string(trim(t.substr(0, t.size() - s.word.size())));
    out.rel = s.rel;
    return out;
  }
  return Err{bad_param("not a constraint: `" + std::string(text) + "`")};
}

// The relation was read by the constraint's row; none means none was written.
Result<Sides, EngineError> object_sides(const StatedConstraint& o) {
  Sides out;
  out.lhs = o.text;
  if (!o.rel) return Err{bad_param(fill_refusal(relation_refusal, ""))};
  out.rel = *o.rel;
  out.rhs = o.rhs;
  return out;
}

}  // namespace

std::optional<Rel> Rel::parse(std::string_view text) {
  const std::string t = ascii_lower(trim(text));
  if (t.empty()) return std::nullopt;
  if (t == "<=" || t == "=<" || t == "le" || t == "\u2264") return Rel::Le;
  if (t == "=" || t == "==" || t == "eq") return Rel::Eq;
  if (t == ">=" || t == "=>" || t == "ge" || t == "\u2265") return Rel::Ge;
  if (t == "int" || t == "integer") return Rel::Int;
  if (t == "bin" || t == "binary") return Rel::Bin;
  return std::nullopt;
}

Result<Constraint, EngineError> parse_constraint(std::span<const std::shared_ptr<const Sheet>> sheets,
                                                 std::size_t sheet, const StatedConstraint& entry) {
  Result<Sides, EngineError> sides = Err{EngineError{}};
  if (entry.shape == StatedConstraint::Shape::Text) sides = text_sides(entry.text);
  else if (entry.shape == StatedConstraint::Shape::Object) sides = object_sides(entry);
  else return Err{bad_param("a constraint is a string like \"B5 <= 10\" or {lhs, op, rhs}")};
  if (!sides) return Err{sides.error()};

  Constraint c;
  c.rel = sides->rel;
  c.lhs_text = sides->lhs;
  auto left = cells_of(sheets, c.lhs_text, sheet, max_constraint_cells);
  if (!left) return Err{left.error()};
  if (left->sheet != sheet) return Err{other_sheet()};
  c.lhs = std::move(left->cells);
  // A right side written beside int or bin in an object is ignored, and rhs stays None.
  if (c.rel == Rel::Int || c.rel == Rel::Bin) return c;

  const auto* rhs = sides->rhs ? &*sides->rhs : nullptr;
  if (rhs && std::holds_alternative<double>(*rhs)) {
    const double v = std::get<double>(*rhs);
    // Numbers written as text get the same finiteness check inside num_text.
    if (!std::isfinite(v)) return Err{bad_param("the constraint's right side must be a number")};
    c.rhs = Rhs{Rhs::Number{v}};
    c.rhs_text = shortest_text(v);
    return c;
  }
  if (rhs && std::holds_alternative<std::string>(*rhs)) {
    // Leading equals signs are dropped, so "=C6" reads as the reference C6.
    std::string_view t = trim(std::get<std::string>(*rhs));
    while (!t.empty() && t.front() == '=') t.remove_prefix(1);
    t = trim(t);
    // A number is tried before a reference. "10%" is held as 0.1 while rhs_text keeps the
    // spelling.
    if (auto v = num_text(t)) {
      c.rhs = Rhs{Rhs::Number{*v}};
      c.rhs_text = std::string(t);
      return c;
    }
    auto right = cells_of(sheets, t, sheet, max_constraint_cells);
    if (!right) return Err{right.error()};
    if (right->sheet != sheet) return Err{other_sheet()};
    // With B2:B4 on the left, C6 or C2:C4 passes and C2:C3 is refused. build_problem indexes the
    // right cells by left position and depends on this.
    if (right->cells.size() != 1 && right->cells.size() != c.lhs.size())
      return Err{EngineError::message("The constraint's two sides must be the same size (or the right side one cell).")};
    c.rhs = Rhs{Rhs::Cells{std::move(right->cells)}};
    c.rhs_text = std::string(t);
    return c;
  }
  // Reached only by objects whose right side is absent or neither number nor text; a text entry
  // with an operator has a string here, even if an empty one.
  return Err{bad_param("missing the constraint's right side")};
}

}  // namespace quorvane::cmd::solver
