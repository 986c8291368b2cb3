// Canonical formula printer: an explicit work stack writes trees of any depth.
#include "formula/printer.h"

#include <charconv>
#include <vector>

#include "core/cell_ref.h"
#include "core/text.h"
#include "formula/file_prefix.h"
#include "formula/printer_regroup.h"

namespace quorvane {
namespace {

using detail::Before;
using detail::end_range_lhs;
using detail::end_range_rhs;
using detail::function_name_needs_prefix;
using detail::has_bare_union;
using detail::intersects_after;
using detail::is_rows_ending_in_a_number;
using detail::joins_next_word;
using detail::joins_range_before;
using detail::RangeMarks;
using detail::trim_joins_next_word;
using detail::trim_symbol_regroups;

void append_u64(std::string& out, std::uint64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void append_i64(std::string& out, std::int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void append_anchor(std::string& out, const RefAnchor& a) {
  if (a.col_abs) out += '$';
  append_col_letters(out, a.col);
  if (a.row_abs) out += '$';
  append_u64(out, std::uint64_t(a.row) + 1);
}

void append_sheet_prefix(std::string& out, const SheetSel& sel) {
  if (const auto* s = sel.as_sheet()) {
    append_quoted_sheet(out, s->name);
    out += '!';
  } else if (const auto* sp = sel.as_span()) {
    append_quoted_span(out, sp->first, sp->last);
    out += '!';
  }
}

void append_range_a1(std::string& out, const Reference& ref, std::string_view sep) {
  append_sheet_prefix(out, ref.sheet);
  if (const auto* c = std::get_if<RefKind::Cell>(&ref.kind.v)) {
    append_anchor(out, c->anchor);
  } else if (const auto* r = std::get_if<RefKind::Range>(&ref.kind.v)) {
    append_anchor(out, r->first);
    out += sep;
    append_anchor(out, r->second);
  } else if (const auto* r = std::get_if<RefKind::Rows>(&ref.kind.v)) {
    if (r->first_abs) out += '$';
    append_u64(out, std::uint64_t(r->first) + 1);
    out += sep;
    if (r->last_abs) out += '$';
    append_u64(out, std::uint64_t(r->last) + 1);
  } else {
    const auto& c = std::get<RefKind::Cols>(ref.kind.v);
    if (c.first_abs) out += '$';
    append_col_letters(out, c.first);
    out += sep;
    if (c.last_abs) out += '$';
    append_col_letters(out, c.last);
  }
}

void append_range(std::string& out, const Reference& ref, std::string_view sep, const PrintCtx& ctx) {
  if (ctx.r1c1) {
    out += range_r1c1(ref, sep, ctx);
  } else {
    append_range_a1(out, ref, sep);
  }
}

void append_column(std::string& out, std::string_view col) {
  for (char c : col) {
    if (c == '\'' || c == '[' || c == ']' || c == '#') out += '\'';
    out += c;
  }
}

void append_text_literal(std::string& out, std::string_view s) {
  // Room for the whole literal at once: a long one grown by doubling would hold its old and new
  // room together, half again as much as it needs (a text of 40 MB: 96 MB).
  // The few bytes after it (closing parentheses, an operator) fit too.
  out.reserve(out.size() + s.size() + 2 + 64);
  out += '"';
  while (!s.empty()) {
    const std::size_t quote = s.find('"');
    const std::size_t run = quote == std::string_view::npos ? s.size() : quote + 1;
    out.append(s.data(), run);
    if (quote != std::string_view::npos) out += '"';
    s.remove_prefix(run);
  }
  out += '"';
}

// One unit of work: a node to print, or a piece of fixed text to emit.
struct Task {
  const Expr* expr;
  const char* text;  // with len, when expr is null; plain members keep the buffer uninitialised
  std::size_t len;
  // The node's text is followed right away by an operator that binds at least as tightly as a
  // prefix "-" takes its operand ("%", ":", a trim symbol, a space or "," between references).
  bool tight;
  // The node's text is followed right away by the space of an intersection.
  bool space;
  // The range (a binary range, or a trim operator around one) whose separator follows the node's
  // text right away, if any.
  const Expr* range;
  // What the node's text follows right away.
  Before before;
  Task() = default;
  Task(const Expr* e, std::string_view t, bool tight_after = false, bool space_after = false,
       const Expr* range_after = nullptr, Before before_text = Before::Other)
      : expr(e),
        text(t.data()),
        len(t.size()),
        tight(tight_after),
        space(space_after),
        range(range_after),
        before(before_text) {}
};

// A last-in first-out stack of tasks that lives on the call stack for ordinary formulas
// and spills to the heap only for large ones.
class TaskStack {
 public:
  void push(Task t) {
    if (n_ < inline_size && more_.empty()) {
      inline_[n_++] = t;
    } else {
      more_.push_back(t);
    }
  }
  bool empty() const { return n_ == 0 && more_.empty(); }
  Task pop() {
    if (!more_.empty()) {
      Task t = more_.back();
      more_.pop_back();
      return t;
    }
    return inline_[--n_];
  }

 private:
  static constexpr std::size_t inline_size = 64;
  Task inline_[inline_size];
  std::size_t n_ = 0;
  std::vector<Task> more_;
};

}  // namespace

std::string sheet_prefix(const SheetSel& sel) {
  std::string out;
  append_sheet_prefix(out, sel);
  return out;
}

std::string anchor_a1(const RefAnchor& anchor) {
  std::string out;
  append_anchor(out, anchor);
  return out;
}

std::string range_a1(const Reference& ref, std::string_view sep) {
  std::string out;
  append_range_a1(out, ref, sep);
  return out;
}

std::string struct_ref(const StructRef& s, bool file_form) {
  std::string out = s.table;
  // Saved files have no "@": their "this row" takes the bracketed item form below.
  const bool this_row_only = !file_form && s.items.size() == 1 && s.items[0] == StructItem::ThisRow;
  const auto& col = s.first_column;
  if (s.items.empty() && !col) {
    out += "[]";
  } else if (this_row_only && !col) {
    out += "[@]";
  } else if (s.items.size() == 1 && !col) {
    out += '[';
    out += struct_item_text(s.items[0]);
    out += ']';
  } else if (s.items.empty() && col && !col->empty() && col->front() != '@' && !s.last_column &&
             trim(*col).size() == col->size()) {
    // A column with white space at either end keeps its inner brackets: "Table1[ a]" reads as "a";
    // so does an empty one, since "Table1[]" is the whole table, and one starting with "@", since
    // "Table1[@a]" is this row.
    out += '[';
    append_column(out, *col);
    out += ']';
  } else if (this_row_only && col && !col->empty() && !s.last_column) {
    // An empty column has no short form: "[@[]]" reads as this row alone.
    // "[@a]" reads its column trimmed, so white space of any kind at either end needs brackets.
    bool plain = !col->empty() && col->find_first_of(" #',:[]") == std::string::npos &&
                 trim(*col).size() == col->size();
    out += plain ? "[@" : "[@[";
    append_column(out, *col);
    out += plain ? "]" : "]]";
  } else {
    out += '[';
    bool first = true;
    for (StructItem it : s.items) {
      if (!first) out += ',';
      first = false;
      out += '[';
      out += struct_item_text(it);
      out += ']';
    }
    if (col) {
      if (!first) out += ',';
      out += '[';
      append_column(out, *col);
      if (s.last_column) {
        out += "]:[";
        append_column(out, *s.last_column);
      }
      out += ']';
    }
    out += ']';
  }
  return out;
}

std::string r1c1_part(char letter, std::uint32_t value, bool abs, std::uint32_t base) {
  std::string out(1, letter);
  if (abs) {
    append_u64(out, std::uint64_t(value) + 1);
  } else if (value != base) {
    out += '[';
    append_i64(out, std::int64_t(value) - std::int64_t(base));
    out += ']';
  }
  return out;
}

std::string anchor_r1c1(const RefAnchor& a, const PrintCtx& ctx) {
  return r1c1_part('R', a.row, a.row_abs, ctx.base_row) + r1c1_part('C', a.col, a.col_abs, ctx.base_col);
}

std::string range_r1c1(const Reference& ref, std::string_view sep, const PrintCtx& ctx) {
  std::string out = sheet_prefix(ref.sheet);
  auto join = [&](const std::string& a, const std::string& b) {
    if (a == b && sep == ":") {
      out += a;
    } else {
      out += a;
      out += sep;
      out += b;
    }
  };
  if (const auto* c = std::get_if<RefKind::Cell>(&ref.kind.v)) {
    out += anchor_r1c1(c->anchor, ctx);
  } else if (const auto* r = std::get_if<RefKind::Range>(&ref.kind.v)) {
    out += anchor_r1c1(r->first, ctx);
    out += sep;
    out += anchor_r1c1(r->second, ctx);
  } else if (const auto* r = std::get_if<RefKind::Rows>(&ref.kind.v)) {
    join(r1c1_part('R', r->first, r->first_abs, ctx.base_row), r1c1_part('R', r->last, r->last_abs, ctx.base_row));
  } else {
    const auto& c = std::get<RefKind::Cols>(ref.kind.v);
    join(r1c1_part('C', c.first, c.first_abs, ctx.base_col), r1c1_part('C', c.last, c.last_abs, ctx.base_col));
  }
  return out;
}

namespace {

// Markers around the separator of a range operator between two expressions (not a stored
// reference): ":" or the symbol of a trim operator. Printed plainly, such a range can read back as
// something else: "0:84" as rows, ". :TRUE" as a trim operator ".:", "C: .l" as "C:." and a name,
// "y.p.:q" as the name "y.p." and ":". The markers let the printer look at the text on both sides
// of the separator once both are written and keep them apart.
// Arrays, not literals: their addresses are their own, so a marker never equals a piece of text.
constexpr char range_colon[] = ":";
constexpr char range_end[] = ")";
constexpr char trim_symbol[] = ".";

}  // namespace

void write_expr(std::string& out, const Expr& root, const PrintCtx& ctx) {
  static constexpr std::string_view trim_args[] = {",1,1)", ",2,2)", ",3,3)"};
  static constexpr std::string_view trim_functions[] = {"_TRO_LEADING(", "_TRO_TRAILING(", "_TRO_ALL("};
  TaskStack stack;
  std::vector<RangeMarks> ranges;
  stack.push({&root, {}});
  // Pushes the pieces of "(a,b,c)" so they pop in order.
  auto push_args = [&stack](const std::vector<Expr>& args) {
    stack.push({nullptr, ")"});
    for (std::size_t i = args.size(); i-- > 0;) {
      stack.push({&args[i], {}});
      if (i > 0) stack.push({nullptr, ","});
    }
  };
  // A trim range on the right of another range is written as its function ("X:A.:.B" reads
  // "X:A" first); on the left only where its last word joins the word after the separator
  // ("F(G).:.L:L" reads "L:L" as columns), so that a chain the parser read in a loop prints
  // without nesting calls deeper than it reads. A stored range keeps the symbol ("A.:.B:C"
  // reads "A.:.B" first), as does a range holding a union outside parentheses, whose "," a call
  // would read as a second argument, and any operand when `calls` is false. A left side is
  // pushed right after the marks of its range.
  auto push_range_operand = [&stack, &ranges, &ctx](const Expr* side, bool right, bool tight, bool space,
                                                    const Expr* range, bool calls = true,
                                                    Before before = Before::Other) {
    if (const auto* u = side->as<Expr::Unary>(); calls && u && is_trim_op(u->op)) {
      const Expr& operand = *u->operand;
      const auto* r = operand.as<Expr::Ref>();
      const auto* b = operand.as<Expr::Binary>();
      if ((right && r && !std::holds_alternative<RefKind::Cell>(r->ref.kind.v)) ||
          (b && b->op == BinaryOp::Range && !has_bare_union(operand) &&
           (right || ctx.r1c1 || trim_joins_next_word(*b, *range, ranges.back())))) {
        stack.push({nullptr, ")"});
        stack.push({&operand, {}});
        stack.push({nullptr, trim_functions[static_cast<int>(u->op)]});
        return;
      }
    }
    stack.push({side, {}, tight, space, range, before});
  };
  while (!stack.empty()) {
    Task task = stack.pop();
    if (task.expr && (task.text == range_colon || task.text == trim_symbol)) {
      // task.expr is the range (a binary range, or the trim operator around one).
      const auto* trim = task.expr->as<Expr::Unary>();
      const Expr& range = trim ? *trim->operand : *task.expr;
      const std::string_view sep = trim ? unary_op_symbol(trim->op) : std::string_view(":");
      end_range_lhs(out, range.as<Expr::Binary>()->lhs.get(), sep);
      RangeMarks& m = ranges.back();
      m.sep = out.size();
      out += sep;
      m.rhs = out.size();
      continue;
    }
    if (task.expr && task.text == range_end) {
      end_range_rhs(out, ranges.back());
      ranges.pop_back();
      continue;
    }
    if (!task.expr) {
      out.append(task.text, task.len);
      continue;
    }
    const Expr& e = *task.expr;
    switch (e.kind()) {
      case Expr::Kind::Number:
        out += number_to_text(e.as<Expr::Number>()->value);
        break;
      case Expr::Kind::Text: {
        const auto& t = e.as<Expr::Text>()->value;
        append_text_literal(out, t ? std::string_view(*t) : std::string_view());
        break;
      }
      case Expr::Kind::Bool:
        out += e.as<Expr::Bool>()->value ? "TRUE" : "FALSE";
        break;
      case Expr::Kind::Error:
        append_sheet_prefix(out, e.as<Expr::Error>()->sheet);
        out += cell_error_text(e.as<Expr::Error>()->value);
        break;
      case Expr::Kind::Array: {
        const auto& rows = e.as<Expr::Array>()->rows;
        stack.push({nullptr, "}"});
        for (std::size_t r = rows.size(); r-- > 0;) {
          for (std::size_t c = rows[r].size(); c-- > 0;) {
            stack.push({&rows[r][c], {}});
            if (c > 0) stack.push({nullptr, ","});
          }
          if (r > 0) stack.push({nullptr, ";"});
        }
        out += '{';
        break;
      }
      case Expr::Kind::Ref:
        append_range(out, e.as<Expr::Ref>()->ref, ":", ctx);
        break;
      case Expr::Kind::Name:
        out += e.as<Expr::Name>()->name;
        break;
      case Expr::Kind::StructRef:
        if (const auto& sref = e.as<Expr::StructRef>()->ref) out += struct_ref(*sref, ctx.file_form);
        break;
      case Expr::Kind::Unary: {
        const auto& u = *e.as<Expr::Unary>();
        const Expr& operand = *u.operand;
        switch (u.op) {
          case UnaryOp::Implicit: {
            // SINGLE(A1:A9 B2) takes a whole expression, but "@" binds tighter than every binary
            // operator and than "%", and a "-" after it takes what a following ":", "%" or space
            // binds: "@(7=p)" would read back with the parentheses, "@p%" as (@p)%. Such operands
            // keep the call form, which reads back as written; so do "@5" before an intersecting
            // space, which does not intersect after a number, "@p" before ":L" (see
            // joins_next_word), and "@" after ":." or ".:.", which are then no trim symbols.
            const auto* inner = operand.as<Expr::Unary>();
            if (operand.kind() == Expr::Kind::Binary ||
                (inner && (inner->op == UnaryOp::Percent ||
                           (is_trim_op(inner->op) && inner->operand->as<Expr::Binary>() &&
                            inner->operand->as<Expr::Binary>()->op == BinaryOp::Range) ||
                           (task.tight && (inner->op == UnaryOp::Neg || inner->op == UnaryOp::Pos)))) ||
                (task.space && !intersects_after(e)) || (task.range && joins_next_word(operand, *task.range)) ||
                task.before == Before::DotSymbol) {
              out += "SINGLE(";
              stack.push({nullptr, ")"});
              stack.push({&operand, {}});
              break;
            }
            out += '@';
            stack.push({&operand, {}, task.tight, task.space, task.range});
            break;
          }
          case UnaryOp::Neg:
          case UnaryOp::Pos:
            out += unary_op_symbol(u.op);
            stack.push({&operand, {}, task.tight, task.space, task.range});
            break;
          case UnaryOp::Percent:
            stack.push({nullptr, "%"});
            stack.push({&operand, {}, true, false, nullptr, task.before});
            break;
          case UnaryOp::Spill:
            if (task.space && operand.kind() != Expr::Kind::Error) {
              // "A1# x" does not intersect: the call form does.
              out += "ANCHORARRAY(";
              stack.push({nullptr, ")"});
              stack.push({&operand, {}});
              break;
            }
            // A spilled reference whose cell became an error prints as that error alone.
            if (operand.kind() != Expr::Kind::Error) stack.push({nullptr, "#"});
            stack.push({&operand, {}, false, false, nullptr, task.before});
            break;
          case UnaryOp::TrimLeading:
          case UnaryOp::TrimTrailing:
          case UnaryOp::TrimAll: {
            std::string_view sym = unary_op_symbol(u.op);
            if (operand.kind() == Expr::Kind::Error) {
              stack.push({&operand, {}, false, false, nullptr, task.before});
            } else if (const auto* r = operand.as<Expr::Ref>();
                       r && !std::holds_alternative<RefKind::Cell>(r->ref.kind.v)) {
              if ((task.space && is_rows_ending_in_a_number(operand)) ||
                  (task.before == Before::LeadingSymbol && !ctx.r1c1 && joins_range_before(out, ranges.back(), e))) {
                // "1.:5 L" does not intersect after the number, and after ".:" "I:.P" can join the
                // word before it.
                out += trim_functions[static_cast<int>(u.op)];
                append_range(out, r->ref, ":", ctx);
                out += ')';
              } else {
                append_range(out, r->ref, sym, ctx);
              }
            } else if (const auto* b = operand.as<Expr::Binary>();
                       b && b->op == BinaryOp::Range && !has_bare_union(operand) && trim_symbol_regroups(*b, task.before, task.tight, task.space)) {
              out += trim_functions[static_cast<int>(u.op)];
              stack.push({nullptr, ")"});
              stack.push({&operand, {}});
            } else if (b && b->op == BinaryOp::Range) {
              const bool bare_union = has_bare_union(operand);
              // After the symbol of a range that keeps it, this range's own symbol would take that
              // range as its left side: "x.:x.:.5" reads as (x.:x).:.5. It is then written as its
              // call, whose "(" goes in first to end what a cell inside can join from outside.
              const bool symbol = bare_union || task.before != Before::LeadingSymbol;
              if (!symbol) out += trim_functions[static_cast<int>(u.op)];
              ranges.push_back({out.size(), 0, 0, symbol ? trim_functions[static_cast<int>(u.op)] : std::string_view(),
                                !bare_union, symbol});
              stack.push({&e, range_end});
              // A right side written as a call leaves no room for the symbol, and the range is then
              // written as a call itself; one holding a bare union cannot be, so its right side
              // keeps the symbol form where it can: "@" after ":." or ".:." takes its call, which
              // starts with a letter, and after ".:" so does a trim range whose symbol would
              // regroup (see above and joins_range_before).
              const Before rhs_before = !bare_union                    ? Before::Other
                                        : u.op == UnaryOp::TrimLeading ? Before::LeadingSymbol
                                                                       : Before::DotSymbol;
              push_range_operand(b->rhs.get(), true, task.tight, task.space, task.range, !bare_union, rhs_before);
              stack.push({&e, trim_symbol});
              // Written as a call, the left side follows its "(".
              push_range_operand(b->lhs.get(), false, true, false, &e, true,
                                 ranges.back().symbol ? task.before : Before::Other);
            } else {
              out += "TRIMRANGE(";
              stack.push({nullptr, trim_args[static_cast<int>(u.op)]});
              stack.push({&operand, {}});
            }
            break;
          }
        }
        break;
      }
      case Expr::Kind::Binary: {
        const auto& b = *e.as<Expr::Binary>();
        if (b.op == BinaryOp::Range) {
          ranges.push_back({out.size(), 0, 0, {}});
          stack.push({&e, range_end});
          push_range_operand(b.rhs.get(), true, task.tight, task.space, task.range);
          stack.push({&e, range_colon});
          push_range_operand(b.lhs.get(), false, true, false, &e, true, task.before);
          break;
        }
        // Of the binary operators, only a space and "," bind more tightly than a prefix "-".
        const bool lhs_tight = b.op == BinaryOp::Intersect || b.op == BinaryOp::Union;
        const Before rhs_before = b.op == BinaryOp::Intersect ? Before::Space
                                  : b.op == BinaryOp::Union   ? Before::Union
                                                              : Before::Other;
        stack.push({b.rhs.get(), {}, task.tight, task.space, task.range, rhs_before});
        stack.push({nullptr, binary_op_symbol(b.op)});
        stack.push({b.lhs.get(), {}, lhs_tight, b.op == BinaryOp::Intersect, nullptr, task.before});
        break;
      }
      case Expr::Kind::Func: {
        const auto& f = *e.as<Expr::Func>();
        // The file form spells its own prefixes (node_to_file adds them). The display form shows a
        // kept file prefix as files write it ("_xlfn.DISPIMG"), and puts one that reading removes
        // before a name that would not read back as itself.
        if (ctx.file_form) {
          out += f.name;
        } else if (function_name_needs_prefix(f.name)) {
          out += "_XLUDF.";
          out += f.name;
        } else if (f.name.starts_with("_XLFN.")) {
          out += display_function_name(f.name);
        } else {
          out += f.name;
        }
        out += '(';
        push_args(f.args);
        break;
      }
      case Expr::Kind::Apply: {
        const auto& a = *e.as<Expr::Apply>();
        push_args(a.args);
        stack.push({nullptr, "("});
        stack.push({a.callee.get(), {}, false, false, nullptr, task.before});
        break;
      }
      case Expr::Kind::Missing:
        break;
      case Expr::Kind::Paren:
        out += '(';
        stack.push({nullptr, ")"});
        stack.push({e.as<Expr::Paren>()->inner.get(), {}});
        break;
    }
  }
}

std::string print(const Expr& expr) {
  std::string out;
  write_expr(out, expr, PrintCtx{});
  return out;
}

std::string print_file_form(const Expr& expr) {
  std::string out;
  PrintCtx ctx;
  ctx.file_form = true;
  write_expr(out, expr, ctx);
  return out;
}

}  // namespace quorvane
