// The evaluator's core: nodes, references, names, structured references and operators.
#include "calc/evaluator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <utility>

#include "calc/eval_ops.h"
#include "core/deep_stack.h"
#include "core/sheet_name.h"
#include "core/text.h"
#include "core/typed_input.h"
#include "core/work_budget.h"
#include "formula/adjust.h"
#include "formula/parser.h"

namespace quorvane::calc {

namespace {

// Whether a name's text reaches into another workbook: a book number in brackets before a sheet
// or name and its "!" ("[1]Codes!$A$2:$A$9", "'[2]Old data'!B3", "[1]!Rates"), outside texts.
bool names_other_book(std::string_view text) {
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (quoted || text[i] != '[') continue;
    std::size_t j = i + 1;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    if (j == i + 1 || j >= text.size() || text[j] != ']') continue;
    for (std::size_t k = j + 1; k < text.size() && text[k] != '"' && text[k] != '(' && text[k] != ','; ++k)
      if (text[k] == '!') return true;
  }
  return false;
}

Area normalised(std::uint32_t r1, std::uint32_t c1, std::uint32_t r2, std::uint32_t c2, std::size_t sheet) {
  return Area{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2), sheet};
}

const Expr::Binary* value_operator(const Expr& e) {
  const auto* b = e.as<Expr::Binary>();
  return b && !is_reference_op(b->op) ? b : nullptr;
}

// The error rule of the reference operators when an operand is not a reference.
Ev reference_operand_error(const Ev& l, const Ev& r) {
  if (l.is_value() && l.value().is_error()) return l;
  if (r.is_value() && r.value().is_error()) return r;
  return Ev::error(CellError::Value);
}

}  // namespace

// Out of line so that the common path of eval keeps a small frame: every nesting level of a
// deep formula costs one eval frame.
[[gnu::noinline]] Ev Evaluator::eval_on_fresh_stack(const Expr& e) {
  std::optional<Ev> out;
  if (!run_on_fresh_stack([&] { out.emplace(eval_inner(e)); })) return Ev::error(CellError::Calc);
  return std::move(*out);
}

[[gnu::noinline]] Value Evaluator::read_cell_on_fresh_stack(std::size_t s, std::uint32_t r, std::uint32_t c) {
  std::optional<Value> out;
  if (!run_on_fresh_stack([&] { out.emplace(host.cell_value(s, r, c)); })) return Value::error(CellError::Calc);
  return std::move(*out);
}

Ev Evaluator::eval(const Expr& e) {
  // Too deep, or work past its budget (time, a cancel, memory): every later node is #CALC!, so
  // the run finishes at once and the request reports why.
  if (depth + 1 > max_depth || work::step()) [[unlikely]]
    return Ev::error(CellError::Calc);
  ++depth;
  Ev out = stack_has_room() ? eval_inner(e) : eval_on_fresh_stack(e);
  --depth;
  return out;
}

Ev Evaluator::eval_inner(const Expr& e) {
  switch (e.kind()) {
    case Expr::Kind::Number: return kernel::finish_number(e.as<Expr::Number>()->value);
    case Expr::Kind::Text: return Value::text(e.as<Expr::Text>()->value);
    case Expr::Kind::Bool: return Value::boolean(e.as<Expr::Bool>()->value);
    case Expr::Kind::Error: return Value::error(e.as<Expr::Error>()->value);
    case Expr::Kind::Missing: return Value();
    case Expr::Kind::Paren: return eval(*e.as<Expr::Paren>()->inner);
    case Expr::Kind::Array: return array_constant(e);
    case Expr::Kind::Ref: return reference(e.as<Expr::Ref>()->ref);
    case Expr::Kind::Name: return name(e.as<Expr::Name>()->name);
    case Expr::Kind::StructRef: return struct_ref(*e.as<Expr::StructRef>()->ref);
    case Expr::Kind::Unary: {
      const auto* u = e.as<Expr::Unary>();
      return unary(u->op, *u->operand);
    }
    case Expr::Kind::Binary: {
      const auto* b = e.as<Expr::Binary>();
      if (is_reference_op(b->op)) return binary(b->op, *b->lhs, *b->rhs);
      return operator_chain(*b);
    }
    case Expr::Kind::Func: {
      return call(*e.as<Expr::Func>());
    }
    case Expr::Kind::Apply: return apply(e);
  }
  return Ev::error(CellError::Value);
}

// A chain such as 1+2+...+n nests its first operands as deep as it is long. Its left spine is
// walked with an explicit list and folded back up, so the native stack does not grow with the
// chain; every operand is still evaluated at its own nesting level, in the same order as the
// plain recursion would (left operand first), and nodes beyond the limit give #CALC!.
Ev Evaluator::operator_chain(const Expr::Binary& top) {
  const std::size_t base = depth;  // the level of `top`
  // Most chains are short: their spine stays in a fixed buffer, a longer one moves to the heap.
  std::array<const Expr::Binary*, 16> inline_spine;
  std::vector<const Expr::Binary*> long_spine;
  std::span<const Expr::Binary*> spine(inline_spine.data(), 1);
  inline_spine[0] = &top;
  while (base + spine.size() <= max_depth) {
    const Expr::Binary* next = value_operator(*spine.back()->lhs);
    if (!next) break;
    if (long_spine.empty() && spine.size() < inline_spine.size()) {
      inline_spine[spine.size()] = next;
      spine = std::span<const Expr::Binary*>(inline_spine.data(), spine.size() + 1);
    } else {
      if (long_spine.empty()) long_spine.assign(spine.begin(), spine.end());
      long_spine.push_back(next);
      spine = std::span<const Expr::Binary*>(long_spine);
    }
  }
  // The leftmost operand sits one level below the last spine node.
  const std::size_t leaf_level = base + spine.size();
  Value acc;
  if (leaf_level > max_depth) {
    acc = Value::error(CellError::Calc);
  } else {
    depth = leaf_level - 1;
    acc = operand(*spine.back()->lhs);
  }
  // While every operand is a number the running result stays a plain double; the first
  // operand or result that is not a finite number hands over to the general rules.
  bool numeric = acc.is_number();
  double num = numeric ? acc.as_number() : 0;
  // Likewise a run of "&" joins into one growing text, not a new text value per operator; a
  // text written in the formula is appended without making a value of it.
  bool joining = false;
  std::string text;
  for (std::size_t i = spine.size(); i-- > 0;) {
    depth = base + i;  // spine[i]'s level; its right operand is one below
    const Expr& rhs_expr = *spine[i]->rhs;
    if (joining && spine[i]->op == BinaryOp::Concat && rhs_expr.kind() == Expr::Kind::Text &&
        depth + 1 <= max_depth && kernel::join_append(text, std::string_view(*rhs_expr.as<Expr::Text>()->value)))
      continue;
    Value rhs = operand(rhs_expr);
    if (numeric) {
      if (rhs.is_number() && kernel::number_op(spine[i]->op, num, rhs.as_number(), num)) continue;
      acc = Value::number(num);
      numeric = false;
    }
    if (spine[i]->op == BinaryOp::Concat && (joining || (!acc.is_error() && !acc.is_array()))) {
      if (!joining) {
        text = std::move(*acc.to_text());  // a scalar that is not an error always has a text
        joining = true;
      }
      if (kernel::join_append(text, rhs)) continue;
    }
    if (joining) {
      acc = Value::text(std::move(text));
      text.clear();
      joining = false;
    }
    acc = binary_values(spine[i]->op, acc, rhs);
  }
  depth = base;
  if (numeric) return Value::number(num);
  if (joining) return Value::text(std::move(text));
  return acc;
}

[[gnu::noinline]] Ev Evaluator::array_constant(const Expr& e) {
  const auto& rows = e.as<Expr::Array>()->rows;
  if (rows.empty()) return Ev::error(CellError::Value);
  const std::size_t cols = rows.front().size();
  std::vector<Value> out;
  for (const auto& row_exprs : rows)
    for (const Expr& x : row_exprs) {
      Ev v = eval(x);
      if (v.is_value()) out.push_back(std::move(v.value_mut()));
      else if (v.is_lambda()) out.push_back(Value::error(CellError::Calc));
      else if (v.areas().size() == 1) out.push_back(area_value(v.areas().front()));
      else out.push_back(Value::error(CellError::Value));
    }
  auto arr = Array::create(rows.size(), cols, std::move(out));
  if (!arr) return Ev::error(CellError::Value);
  return Value::array(std::move(*arr));
}

[[gnu::noinline]] Ev Evaluator::reference(const Reference& r) { return reference_areas(r); }

[[gnu::noinline]] Ev Evaluator::apply(const Expr& e) {
  const auto* a = e.as<Expr::Apply>();
  Ev callee = eval(*a->callee);
  if (callee.is_lambda()) return apply_lambda(*callee.lambda(), a->args);
  if (callee.is_value() && callee.value().is_error()) return callee;
  return Ev::error(CellError::Value);
}

Ev Evaluator::reference_areas(const Reference& r) {
  std::uint32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  if (const auto* c = std::get_if<RefKind::Cell>(&r.kind.v)) {
    r1 = r2 = c->anchor.row_at(row_offset);
    c1 = c2 = c->anchor.col_at(col_offset);
  } else if (const auto* g = std::get_if<RefKind::Range>(&r.kind.v)) {
    r1 = g->first.row_at(row_offset), c1 = g->first.col_at(col_offset);
    r2 = g->second.row_at(row_offset), c2 = g->second.col_at(col_offset);
  } else if (const auto* rw = std::get_if<RefKind::Rows>(&r.kind.v)) {
    r1 = rw->first, r2 = rw->last, c1 = 0, c2 = CellRef::max_col;
  } else if (const auto* cl = std::get_if<RefKind::Cols>(&r.kind.v)) {
    c1 = cl->first, c2 = cl->last, r1 = 0, r2 = CellRef::max_row;
  }
  std::size_t first = sheet, last = sheet;
  if (const auto* s = r.sheet.as_sheet()) {
    auto i = host.sheet_index(s->name);
    if (!i) return Ev::error(CellError::Ref);
    first = last = *i;
  } else if (const auto* sp = r.sheet.as_span()) {
    auto a = host.sheet_index(sp->first);
    auto b = host.sheet_index(sp->last);
    if (!a || !b) return Ev::error(CellError::Ref);
    first = std::min(*a, *b);
    last = std::max(*a, *b);
  }
  // One sheet, the common case, makes no list.
  if (first == last) return Ev::ref(normalised(r1, c1, r2, c2, first));
  std::vector<Area> out;
  out.reserve(last - first + 1);
  for (std::size_t s = first; s <= last; ++s) out.push_back(normalised(r1, c1, r2, c2, s));
  return Ev::ref(std::move(out));
}

bool Evaluator::meets_only_itself(const Expr& e) {
  switch (e.kind()) {
    case Expr::Kind::Number:
    case Expr::Kind::Text:
    case Expr::Kind::Bool:
    case Expr::Kind::Error: return true;
    case Expr::Kind::Ref: return std::holds_alternative<RefKind::Cell>(e.as<Expr::Ref>()->ref.kind.v);
    case Expr::Kind::Binary: return !is_reference_op(e.as<Expr::Binary>()->op);
    default: return false;
  }
}

Value Evaluator::value(const Expr& e) {
  // A plain cell of the formula's own sheet is read straight from the host, and a number
  // written in the formula is taken as it is: no reference or Ev is built for the commonest
  // operands of all.
  if (depth + 1 <= max_depth) {
    if (e.kind() == Expr::Kind::Ref) {
      const Reference& r = e.as<Expr::Ref>()->ref;
      if (const auto* c = std::get_if<RefKind::Cell>(&r.kind.v); c && r.sheet.is_none())
        return read_cell(sheet, c->anchor.row_at(row_offset), c->anchor.col_at(col_offset));
    } else if (e.kind() == Expr::Kind::Number) {
      return kernel::finish_number(e.as<Expr::Number>()->value);
    }
  }
  return deref(eval(e));
}

Value Evaluator::operand(const Expr& e) {
  // Literals and single cells: value's own fast paths.
  if ((intersect && !meets_only_itself(e)) || e.kind() == Expr::Kind::Number || e.kind() == Expr::Kind::Text ||
      e.kind() == Expr::Kind::Bool)
    return one_value(e);
  if (e.kind() == Expr::Kind::Ref && std::holds_alternative<RefKind::Cell>(e.as<Expr::Ref>()->ref.kind.v))
    return value(e);
  Ev ev = eval(e);
  if (ev.is_value()) return std::move(ev.value_mut());
  // The element rules apply to every cell of the area, empty ones included (an empty cell plus 1
  // is 1): cut to the used range the result would lose those elements, so an area too large to
  // read whole is an error instead.
  if (ev.is_ref() && ev.areas().size() == 1 && ev.areas().front().cells() > max_operand_cells)
    return Value::error(CellError::Num);
  return deref(std::as_const(ev));
}

Value Evaluator::deref(Ev&& ev) {
  if (ev.is_value()) return std::move(ev.value_mut());
  return deref(std::as_const(ev));
}

Value Evaluator::deref(const Ev& ev) {
  if (ev.is_value()) return ev.value();
  if (ev.is_lambda()) return Value::error(CellError::Calc);
  if (ev.areas().size() != 1) return Value::error(CellError::Value);
  return area_value(ev.areas().front());
}

Ev Evaluator::intersected(Ev ev) const {
  if (!ev.is_ref()) return ev;
  if (ev.areas().size() != 1) return Ev::error(CellError::Value);
  const Area& a = ev.areas()[0];
  if (a.is_cell()) return ev;
  if (a.first_col == a.last_col && row >= a.first_row && row <= a.last_row)
    return Ev::ref(Area{row, a.first_col, row, a.first_col, a.sheet});
  if (a.first_row == a.last_row && col >= a.first_col && col <= a.last_col)
    return Ev::ref(Area{a.first_row, col, a.first_row, col, a.sheet});
  // A block (on another sheet, or the formula would read itself) meets in one cell too.
  if (row >= a.first_row && row <= a.last_row && col >= a.first_col && col <= a.last_col)
    return Ev::ref(Area{row, col, row, col, a.sheet});
  return Ev::error(CellError::Value);
}

Value Evaluator::area_value(const Area& area) {
  if (area.is_cell()) {
    if (known_cell && known_cell->first == area) return known_cell->second;
    return read_cell(area.sheet, area.first_row, area.first_col);
  }
  const Area a = used_part(area);
  if (a.is_cell()) return read_cell(a.sheet, a.first_row, a.first_col);
  if (a.cells() > max_array_cells) return Value::error(CellError::Num);
  return host.area(a.sheet, a.range(), AreaNeed::Array).value();
}

Ev Evaluator::name(std::string_view text) {
  for (auto it = scopes.rbegin(); it != scopes.rend(); ++it)
    if (iequals_ascii(it->first, text)) return it->second;
  const Workbook& wb = host.workbook();
  std::string_view local = text;
  std::size_t for_sheet = sheet;
  if (const SheetPrefix p = split_sheet_prefix(text); p.sheet) {
    auto s = host.sheet_index(unquote_sheet(*p.sheet));
    if (!s) return Ev::error(CellError::Name);
    for_sheet = *s;
    local = p.rest;
  }
  if (const DefinedName* dn = wb.name(local, for_sheet)) {
    auto tree = parse_name_formula(dn->formula);
    // A name into another workbook is #REF!, as the desktop application caches it where it cannot
    // reach that workbook; the name keeps its text for the save.
    if (!tree) return Ev::error(names_other_book(dn->formula) ? CellError::Ref : CellError::Name);
    Expr expr = std::move(*tree);
    if (has_relative_refs(expr)) expr = shift_relative_wrapping(std::move(expr), row, col);
    const std::size_t saved = sheet;
    if (dn->scope) sheet = *dn->scope;
    Unmoved unmoved(*this);  // the name's own tree, already moved to this cell
    Ev out = eval(expr);
    sheet = saved;
    return out;
  }
  if (auto t = host.table(local)) {
    const Table& table = wb.sheet(t->sheet).tables[t->table];
    auto body = table.data_range();
    if (!body) return Ev::error(CellError::Name);
    return Ev::ref(Area::of(t->sheet, *body));
  }
  // A function's name with the files' "_xleta." before it stands for the function itself.
  if (text.size() > 7 && iequals_ascii(text.substr(0, 7), "_xleta."))
    if (LambdaPtr fn = eta(text)) return Ev::lambda(std::move(fn));
  return Ev::error(CellError::Name);
}

Ev Evaluator::struct_ref(const StructRef& s) {
  const Workbook& wb = host.workbook();
  const Table* table = nullptr;
  std::size_t on = sheet;
  if (s.table.empty()) {
    if (has_sheet(sheet)) {
      for (const Table& t : wb.sheet(sheet).tables)
        if (t.range.contains(CellRef{row, col})) {
          table = &t;
          break;
        }
    }
  } else if (auto at = host.table(s.table)) {
    table = &wb.sheet(at->sheet).tables[at->table];
    on = at->sheet;
  }
  if (!table) return Ev::error(CellError::Ref);
  const std::int64_t top = table->range.start.row, bottom = table->range.end.row;
  const std::int64_t h = table->header_row ? 1 : 0, t = table->totals_row ? 1 : 0;
  const std::int64_t data_first = top + h, data_last = bottom - t;
  const bool has_data = data_first <= data_last;
  auto has = [&](StructItem i) { return std::find(s.items.begin(), s.items.end(), i) != s.items.end(); };
  std::optional<std::pair<std::int64_t, std::int64_t>> rows;
  if (s.items.empty() || (s.items.size() == 1 && s.items[0] == StructItem::Data)) {
    if (!has_data) return Ev::error(CellError::Ref);
    rows = {data_first, data_last};
  } else if (has(StructItem::ThisRow)) {
    if (row < top || row > bottom) return Ev::error(CellError::Value);
    rows = {row, row};
  } else if (has(StructItem::All)) {
    rows = {top, bottom};
  } else {
    if (has(StructItem::Headers)) {
      if (h == 0) return Ev::error(CellError::Ref);
      rows = {top, has(StructItem::Data) && has_data ? data_last : top};
    } else if (has(StructItem::Data) && has_data) {
      rows = {data_first, data_last};
    }
    if (has(StructItem::Totals)) {
      if (t == 0) return Ev::error(CellError::Ref);
      if (rows) rows->second = bottom;
      else rows = {bottom, bottom};
    }
  }
  if (!rows) return Ev::error(CellError::Ref);
  std::uint32_t c1 = table->range.start.col, c2 = table->range.end.col;
  if (s.first_column) {
    auto a = table->column_index(*s.first_column);
    if (!a) return Ev::error(CellError::Ref);
    auto b = a;
    if (s.last_column) {
      b = table->column_index(*s.last_column);
      if (!b) return Ev::error(CellError::Ref);
    }
    const std::size_t lo = std::min(*a, *b), hi = std::max(*a, *b);
    c1 = table->range.start.col + static_cast<std::uint32_t>(lo);
    c2 = table->range.start.col + static_cast<std::uint32_t>(hi);
  }
  return Ev::ref(Area{static_cast<std::uint32_t>(rows->first), c1, static_cast<std::uint32_t>(rows->second), c2, on});
}

Ev Evaluator::unary(UnaryOp op, const Expr& operand) {
  if (op == UnaryOp::Neg || op == UnaryOp::Pos || op == UnaryOp::Percent) return map_unary(this->operand(operand), op);
  return special_unary(op, operand);
}

[[gnu::noinline]] Ev Evaluator::special_unary(UnaryOp op, const Expr& operand) {
  switch (op) {
    case UnaryOp::TrimLeading: return trim_ref(TrimMode::Leading, operand);
    case UnaryOp::TrimTrailing: return trim_ref(TrimMode::Trailing, operand);
    case UnaryOp::TrimAll: return trim_ref(TrimMode::All, operand);
    case UnaryOp::Spill: {
      Ev v = eval(operand);
      if (v.is_value() && v.value().is_error()) return v;
      if (v.is_ref() && v.areas().size() == 1 && v.areas()[0].is_cell()) {
        const Area& a = v.areas()[0];
        if (auto r = host.spill_range(a.sheet, a.first_row, a.first_col)) return Ev::ref(Area::of(a.sheet, *r));
      }
      return Ev::error(CellError::Ref);
    }
    case UnaryOp::Implicit: {
      Ev v = eval(operand);
      if (v.is_lambda()) return v;
      if (v.is_value()) return v.value().scalar();
      if (v.areas().size() != 1) return Ev::error(CellError::Value);
      const Area& a = v.areas()[0];
      if (a.is_cell()) return read_cell(a.sheet, a.first_row, a.first_col);
      if (a.first_col == a.last_col && row >= a.first_row && row <= a.last_row)
        return read_cell(a.sheet, row, a.first_col);
      if (a.first_row == a.last_row && col >= a.first_col && col <= a.last_col)
        return read_cell(a.sheet, a.first_row, col);
      return Ev::error(CellError::Value);
    }
    default: return map_unary(this->operand(operand), op);
  }
}

Ev Evaluator::binary(BinaryOp op, const Expr& lhs, const Expr& rhs) {
  if (op == BinaryOp::Range || op == BinaryOp::Union || op == BinaryOp::Intersect) return reference_op(op, lhs, rhs);
  Value a = operand(lhs);
  Value b = operand(rhs);
  return binary_values(op, a, b);
}

[[gnu::noinline]] Ev Evaluator::reference_op(BinaryOp op, const Expr& lhs, const Expr& rhs) {
  {
    Ev l = eval(lhs);
    Ev r = eval(rhs);
    if (!l.is_ref() || !r.is_ref()) return reference_operand_error(l, r);
    std::vector<Area> all(l.areas().begin(), l.areas().end());
    if (op == BinaryOp::Union) {
      all.insert(all.end(), r.areas().begin(), r.areas().end());
      return Ev::ref(std::move(all));
    }
    if (op == BinaryOp::Range) {
      all.insert(all.end(), r.areas().begin(), r.areas().end());
      Area box = all.front();
      for (const Area& a : all) {
        if (a.sheet != box.sheet) return Ev::error(CellError::Value);
        box.first_row = std::min(box.first_row, a.first_row);
        box.first_col = std::min(box.first_col, a.first_col);
        box.last_row = std::max(box.last_row, a.last_row);
        box.last_col = std::max(box.last_col, a.last_col);
      }
      return Ev::ref(box);
    }
    std::vector<Area> out;
    for (const Area& a : l.areas())
      for (const Area& b : r.areas()) {
        if (a.sheet != b.sheet) continue;
        Area x{std::max(a.first_row, b.first_row), std::max(a.first_col, b.first_col), std::min(a.last_row, b.last_row),
               std::min(a.last_col, b.last_col), a.sheet};
        if (x.first_row <= x.last_row && x.first_col <= x.last_col) out.push_back(x);
      }
    if (out.empty()) return Ev::error(CellError::Null);
    return Ev::ref(std::move(out));
  }
}

Result<double, CellError> Evaluator::arg_num(ExprList args, std::size_t index, double def) {
  if (index >= args.size() || args[index].kind() == Expr::Kind::Missing) return def;
  Value v = one_value(args[index]).scalar();
  return kernel::arith_number(v);
}

}  // namespace quorvane::calc
