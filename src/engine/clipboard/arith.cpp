// Paste arithmetic over numbers, texts, booleans, errors, arrays and target formulas.
#include "engine/clipboard/arith.h"

#include <cmath>
#include <memory>
#include <string>

#include "core/text.h"
#include "core/typed_input.h"
#include "functions/calc_kernel.h"

namespace quorvane::clipboard {

// Works out what a target cell holds after a paste that combines it with the pasted value. Both
// sides are first read as numbers, then the kinds of the two values decide whether they are
// calculated, the target is kept or the pasted value replaces it. A target formula is extended
// rather than replaced when there is arithmetic to do.
Operation operation_from(std::string_view text) {
  return operations.find(text).value_or(Operation::Other);
}

std::optional<double> paste_number(const Value& start) {
  // Nested arrays are read through their first element, without recursion.
  const Value* v = &start;
  for (;;) {
    switch (v->kind()) {
      case Value::Kind::Empty:
        return 0.0;
      case Value::Kind::Number:
        return v->as_number();
      case Value::Kind::Text: {
        auto n = parse_numeric(trim(v->as_text()), DateSystem::D1900);
        if (!n) return std::nullopt;
        return n->value;
      }
      case Value::Kind::Bool:
        return v->as_bool() ? 1.0 : 0.0;
      case Value::Kind::Error:
        return std::nullopt;
      case Value::Kind::Array:
        // An empty array counts as 0, just like an empty cell.
        if (v->as_array().data().empty()) return 0.0;
        v = &v->as_array().data().front();
        break;
    }
  }
}

namespace {

bool empty_or_number(const Value& v) { return v.is_empty() || v.is_number(); }

std::string_view symbol(Operation op) {
  switch (op) {
    case Operation::Add: return "+";
    case Operation::Subtract: return "-";
    case Operation::Multiply: return "*";
    case Operation::Divide: return "/";
    default: return "";
  }
}

}  // namespace

void apply_operation(Cell& cell, const Cell* target, bool picture, Operation op) {
  // With a picture involved the pasted side becomes an error, which fails both the arithmetic and
  // the formula conditions below and so ends up in the cell.
  Value pasted = picture ? Value::error(CellError::Value) : cell.value;
  const Value t = target ? target->value : Value();
  const bool arithmetic = op != Operation::Other && op != Operation::None;
  const auto tn = paste_number(t);
  const auto pn = paste_number(pasted);
  Value out = pasted;
  // Text that reads as a number takes part only on the target side: "5" in the target plus a
  // pasted 3 is 8, while a pasted text or boolean simply replaces the target.
  if (tn && pn && (t.is_empty() || t.is_number() || t.is_text()) && empty_or_number(pasted)) {
    if (arithmetic) {
      double r = 0;
      bool div0 = false;
      switch (op) {
        case Operation::Add: r = *tn + *pn; break;
        case Operation::Subtract: r = *tn - *pn; break;
        case Operation::Multiply: r = *tn * *pn; break;
        default:
          // An empty pasted cell counts as 0, so dividing by it gives the division error as well.
          if (*pn == 0) div0 = true;
          else r = *tn / *pn;
          break;
      }
      if (div0) out = Value::error(CellError::Div0);
      else out = kernel::finish_number(r);
    }
  } else if ((t.is_text() || t.is_error()) && empty_or_number(pasted)) {
    // Reached when the target is an error or non-numeric text: an empty or numeric paste leaves it
    // as it was.
    out = t;
  }
  cell.value = std::move(out);
  cell.formula.reset();
  if (target && target->formula && arithmetic && empty_or_number(pasted)) {
    const double s = pasted.is_number() ? pasted.as_number() : 0.0;
    // The parentheses keep the target formula whole: A1+1 multiplied by a pasted 3 becomes
    // (A1+1)*3.
    std::string text = "(" + target->formula->text() + ")" + std::string(symbol(op)) + number_to_text(s);
    Formula f(text);
    f.legacy = target->formula->legacy;  // still the target's formula, computed as before
    cell.formula = FormulaHandle::make(std::move(f));
    // The result calculated from the target's old value is dropped, as the cell now holds a
    // formula.
    cell.value = Value();
  }
}

}  // namespace quorvane::clipboard
