// Where printed formula text would read back as another formula: each decision looks at the
// tree, or at the text already written, and picks a spelling that reads back as written.
#include "formula/printer_regroup.h"

#include <algorithm>
#include <vector>

#include "core/cell_ref.h"
#include "core/sheet_name.h"
#include "core/text.h"
#include "formula/file_prefix.h"
#include "formula/lexer.h"
#include "formula/parser.h"
#include "formula/printer.h"

namespace quorvane::detail {
namespace {

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }

// A byte the lexer may take into a word: an ASCII word character or part of a longer character.
bool word_byte(char c) { return static_cast<unsigned char>(c) >= 0x80 || is_word_char(static_cast<unsigned char>(c)); }

// True when the text of e ends in a number written as plain digits, which would read as a row
// number before a range separator.
bool ends_in_plain_digits(const Expr* e) {
  while (true) {
    if (const auto* n = e->as<Expr::Number>()) return all_digits(number_to_text(n->value));
    if (const auto* u = e->as<Expr::Unary>();
        u && (u->op == UnaryOp::Neg || u->op == UnaryOp::Pos || u->op == UnaryOp::Implicit)) {
      e = u->operand.get();
    } else if (const auto* t = e->as<Expr::Unary>(); t && is_trim_op(t->op) && t->operand->as<Expr::Binary>()) {
      e = t->operand.get();
    } else if (const auto* b = e->as<Expr::Binary>()) {
      e = b->rhs.get();
    } else {
      return false;
    }
  }
}

// True when a "." written right after the text reads as part of its last word: "y.p" + ".:"
// lexes as the word "y.p." and ":". A cell or column end ("B5", "$C") keeps the dot as the start
// of the trim operator.
bool dot_joins_word(std::string_view out) {
  std::size_t k = out.size();
  while (k > 0 && static_cast<unsigned char>(out[k - 1]) < 0x80 && is_word_char(static_cast<unsigned char>(out[k - 1]))) --k;
  if (k == out.size()) return k > 0;  // ends in a longer character, or the text is empty: nothing joins
  if (k > 0 && static_cast<unsigned char>(out[k - 1]) >= 0x80) return true;
  std::string_view run = out.substr(k);
  return ascii_digit(run.front()) || !is_range_end(run);
}

// True when the text at `at` is a word followed by "!": after "x:" it would read as the sheet
// span "x:y!".
bool starts_with_sheet_word(std::string_view out, std::size_t at) {
  std::size_t k = at;
  while (k < out.size() && word_byte(out[k])) ++k;
  return k > at && k < out.size() && out[k] == '!';
}

// True when a space written after the text of e, printed as followed by an intersecting space,
// reads as an intersection. Unlike intersects_after, this looks at what is printed: "@" and "#"
// take their call forms where their symbol would not intersect, and so does a trim range.
bool ends_intersecting(const Expr& e) {
  const Expr* x = &e;
  while (true) {
    if (const auto* u = x->as<Expr::Unary>()) {
      switch (u->op) {
        case UnaryOp::Implicit:
          return true;
        case UnaryOp::Spill:
          if (u->operand->kind() != Expr::Kind::Error) return true;
          x = u->operand.get();
          continue;
        case UnaryOp::Percent:
          return false;
        case UnaryOp::Neg:
        case UnaryOp::Pos:
          x = u->operand.get();
          continue;
        default: {
          const auto* b = u->operand->as<Expr::Binary>();
          if (u->operand->kind() == Expr::Kind::Error) {
            x = u->operand.get();
          } else if (b && b->op == BinaryOp::Range && has_bare_union(*u->operand)) {
            x = b->rhs.get();  // keeps its symbol: it ends as its right side does
          } else {
            return true;  // a call, or a trim range that ends in a reference
          }
          continue;
        }
      }
    }
    switch (x->kind()) {
      case Expr::Kind::Binary:
        x = x->as<Expr::Binary>()->rhs.get();
        continue;
      case Expr::Kind::Ref:
        return !is_rows_ending_in_a_number(*x);
      case Expr::Kind::Name:
      case Expr::Kind::StructRef:
      case Expr::Kind::Func:
      case Expr::Kind::Apply:
      case Expr::Kind::Paren:
        return true;
      case Expr::Kind::Error:
        return x->as<Expr::Error>()->value == CellError::Ref;
      default:
        return false;
    }
  }
}

// True when the left side of a trim range, written with the symbol right after `before`, would
// not start the trim range there: a "%" on its left edge binds less tightly than a union's "," or
// an intersecting space before it ("x p%.:.L" reads as (x p)%), and after the space only a
// reference, a call, "(", "@" or "#REF!" intersects ("x 5.:.L" does not read).
bool left_edge_regroups(const Expr& lhs, Before before) {
  if (before != Before::Union && before != Before::Space) return false;
  const Expr* x = &lhs;
  while (true) {
    if (const auto* b = x->as<Expr::Binary>()) {
      if (b->op != BinaryOp::Range) return true;
      x = b->lhs.get();
      continue;
    }
    if (const auto* u = x->as<Expr::Unary>()) {
      switch (u->op) {
        case UnaryOp::Percent:
          return true;
        case UnaryOp::Spill:
          x = u->operand.get();
          continue;
        case UnaryOp::Implicit:
          return false;  // "@" or SINGLE(
        case UnaryOp::Neg:
        case UnaryOp::Pos:
          return before == Before::Space;
        default: {
          const auto* b = u->operand->as<Expr::Binary>();
          if (u->operand->kind() == Expr::Kind::Error) {
            x = u->operand.get();
          } else if (b && b->op == BinaryOp::Range && has_bare_union(*u->operand)) {
            x = b->lhs.get();  // keeps its symbol: it starts as its left side does
          } else {
            return false;  // a call, or a range of rows or columns
          }
          continue;
        }
      }
    }
    if (const auto* a = x->as<Expr::Apply>()) {
      x = a->callee.get();
      continue;
    }
    if (before == Before::Union) return false;
    switch (x->kind()) {
      case Expr::Kind::Ref:
      case Expr::Kind::Name:
      case Expr::Kind::Func:
      case Expr::Kind::Paren:
        return false;
      case Expr::Kind::StructRef: {
        const auto& sref = x->as<Expr::StructRef>()->ref;
        return !sref || sref->table.empty();  // "[@a]" after a space does not intersect
      }
      case Expr::Kind::Error:
        return x->as<Expr::Error>()->value != CellError::Ref;
      default:
        return true;
    }
  }
}

// Writes the quoted sheet name starting the text at `at` (the end of out) without its quotes, when
// that starts with "$", a letter or a digit and reads back the same: "'$'!A" as "$!A". A trim
// symbol ending in "." stands only before such a start.
bool unquote_sheet_at(std::string& out, std::size_t at) {
  if (at >= out.size()) return false;
  const SheetPrefix prefix = split_sheet_prefix(std::string_view(out).substr(at));
  if (!prefix.quoted) return false;
  std::string plain = unquote_sheet(*prefix.sheet);
  if (plain.empty() || !(plain[0] == '$' || ascii_letter(plain[0]) || ascii_digit(plain[0]))) return false;
  plain += '!';
  plain += prefix.rest;
  auto quoted = parse(std::string_view(out).substr(at));
  auto unquoted = parse(plain);
  if (!quoted || !unquoted || !(*quoted == *unquoted)) return false;
  out.replace(at, out.size() - at, plain);
  return true;
}

// True when the whole A1 cell written right before the separator at `sep` starts a reference,
// so that a cell after the separator joins it into one range: in "x:A1:B1" the "A1" starts one
// ("x" is a name), in "C1:A1:B1" it ends the range "C1:A1".
bool cell_before_starts_range(std::string_view out, std::size_t sep) {
  std::size_t cells = 0;
  std::size_t end = sep;
  while (true) {
    // A space before a separator does not read: "A1 .:.B1" is "A1.:.B1".
    if (end > 0 && out[end - 1] == ' ') --end;
    std::size_t start = end;
    while (start > 0 && word_byte(out[start - 1])) --start;
    std::string_view word = out.substr(start, end - start);
    // ":." ends in a dot the word run takes: "A1:.B2".
    if (start > 0 && out[start - 1] == ':' && !word.empty() && word.front() == '.') word.remove_prefix(1);
    if (!whole_a1_cell(word)) break;
    ++cells;
    if (start == 0 || out[start - 1] != ':') break;
    end = start - 1;
    if (end > 0 && out[end - 1] == '.') --end;  // ".:" and ".:."
  }
  return cells % 2 == 1;
}

}  // namespace

void end_range_lhs(std::string& out, const Expr* lhs, std::string_view sep) {
  const bool trim = sep != ":";
  if (ends_in_plain_digits(lhs) && !out.empty() && ascii_digit(out.back())) {
    // "5:" or "5:." would read as a row number, "5." as a number with a decimal point. "E0"
    // reads the same with either decimal mark.
    out += trim ? "E0" : ".0";
  } else if (!out.empty() && out.back() == '.') {
    out += ' ';
  } else if (sep.front() == '.' && !out.empty() && word_byte(out.back()) && dot_joins_word(out)) {
    out += ' ';
  }
}

bool has_bare_union(const Expr& e) {
  std::vector<const Expr*> todo{&e};
  while (!todo.empty()) {
    const Expr* x = todo.back();
    todo.pop_back();
    if (const auto* b = x->as<Expr::Binary>()) {
      if (b->op == BinaryOp::Union) return true;
      todo.push_back(b->lhs.get());
      todo.push_back(b->rhs.get());
    } else if (const auto* u = x->as<Expr::Unary>()) {
      todo.push_back(u->operand.get());
    }
  }
  return false;
}

bool intersects_after(const Expr& e) {
  const Expr* x = &e;
  while (true) {
    if (const auto* u = x->as<Expr::Unary>()) {
      switch (u->op) {
        case UnaryOp::Implicit: {
          const auto* inner = u->operand->as<Expr::Unary>();
          // These operands are written in the call form, which ends in ")".
          if (u->operand->kind() == Expr::Kind::Binary ||
              (inner && (inner->op == UnaryOp::Percent || inner->op == UnaryOp::Neg || inner->op == UnaryOp::Pos)))
            return true;
          x = u->operand.get();
          continue;
        }
        case UnaryOp::Spill:
          if (u->operand->kind() != Expr::Kind::Error) return false;
          x = u->operand.get();
          continue;
        case UnaryOp::Percent:
          return false;
        case UnaryOp::Neg:
        case UnaryOp::Pos:
          x = u->operand.get();
          continue;
        default:
          return true;  // trims: a range's end, or a call
      }
    }
    switch (x->kind()) {
      case Expr::Kind::Ref: {
        const auto* r = std::get_if<RefKind::Rows>(&x->as<Expr::Ref>()->ref.kind.v);
        return !r || r->last_abs;  // "1:5" ends in a number, "$1:$5" in a word
      }
      case Expr::Kind::Name:
      case Expr::Kind::StructRef:
      case Expr::Kind::Func:
      case Expr::Kind::Apply:
      case Expr::Kind::Paren:
        return true;
      case Expr::Kind::Error:
        return x->as<Expr::Error>()->value == CellError::Ref;
      default:
        return false;
    }
  }
}

bool joins_next_word(const Expr& operand, const Expr& range) {
  if (operand.kind() != Expr::Kind::Ref && operand.kind() != Expr::Kind::Name) return false;
  const Expr* r = &range;
  // A trim range on the right is written as its call (see push_range_operand), which joins nothing.
  // After ":." or ".:." of a trim range holding a bare union it keeps its symbol instead; after
  // ".:" it takes its call wherever its symbol would join (see joins_range_before).
  bool rhs_trim_calls = true;
  if (const auto* u = r->as<Expr::Unary>()) {
    r = u->operand.get();
    rhs_trim_calls = !(is_trim_op(u->op) && u->op != UnaryOp::TrimLeading && has_bare_union(*r));
  }
  const auto* b = r->as<Expr::Binary>();
  if (!b) return false;
  if (const auto* t = b->rhs->as<Expr::Unary>(); rhs_trim_calls && t && is_trim_op(t->op)) {
    const auto* r = t->operand->as<Expr::Ref>();
    const auto* tb = t->operand->as<Expr::Binary>();
    if ((r && !std::holds_alternative<RefKind::Cell>(r->ref.kind.v)) ||
        (tb && tb->op == BinaryOp::Range && !has_bare_union(*t->operand)))
      return false;
  }
  // The first word of the right side: only a reference, a name or a number can join.
  const Expr* first = b->rhs.get();
  while (true) {
    if (const auto* l = first->as<Expr::Binary>()) {
      first = l->lhs.get();
    } else if (const auto* u = first->as<Expr::Unary>();
               u && (u->op == UnaryOp::Percent || u->op == UnaryOp::Spill || is_trim_op(u->op))) {
      // A trim over anything but a range or an error is written as the TRIMRANGE call.
      if (is_trim_op(u->op)) {
        const auto* r = u->operand->as<Expr::Ref>();
        const auto* tb = u->operand->as<Expr::Binary>();
        if (u->operand->kind() != Expr::Kind::Error && !(r && !std::holds_alternative<RefKind::Cell>(r->ref.kind.v)) &&
            !(tb && tb->op == BinaryOp::Range))
          return false;
      }
      first = u->operand.get();
    } else {
      break;
    }
  }
  const auto k = first->kind();
  if (k != Expr::Kind::Ref && k != Expr::Kind::Name && k != Expr::Kind::Number && k != Expr::Kind::StructRef)
    return false;
  const std::string lhs = "@" + print(operand);
  const std::string rhs = print(*first);
  auto apart = parse(lhs);
  auto next = parse(rhs);
  auto read = parse(lhs + ":" + rhs);
  if (!apart || !next) return false;
  if (!read) return true;  // "@p:T[Q]" reads "p:T" as columns and then fails
  return !(*read == Expr::binary(BinaryOp::Range, std::move(*apart), std::move(*next)));
}

bool is_rows_ending_in_a_number(const Expr& e) {
  const auto* r = e.as<Expr::Ref>();
  const auto* rows = r ? std::get_if<RefKind::Rows>(&r->ref.kind.v) : nullptr;
  return rows && !rows->last_abs;  // "1:5" ends in a number, "$1:$5" in a word
}

bool trim_symbol_regroups(const Expr::Binary& range, Before before, bool tight, bool space) {
  if (left_edge_regroups(*range.lhs, before)) return true;
  if (const auto* u = range.rhs->as<Expr::Unary>(); tight && u && (u->op == UnaryOp::Neg || u->op == UnaryOp::Pos))
    return true;
  return space && !ends_intersecting(*range.rhs);
}

bool trim_joins_next_word(const Expr::Binary& trimmed, const Expr& range, const RangeMarks& m) {
  // Only a reference or a name ends in a word that a separator after it can join; a number is
  // kept apart by end_range_lhs, and "@", "-" and "+" before the last word are decided where they
  // are written (see joins_next_word and trim_symbol_regroups).
  const Expr& last = *trimmed.rhs;
  if (last.kind() != Expr::Kind::Ref && last.kind() != Expr::Kind::Name) return false;
  const auto* trim = range.as<Expr::Unary>();
  const auto* outer = (trim ? trim->operand.get() : &range)->as<Expr::Binary>();
  if (!outer) return false;
  // The first word of the right side as it will be written; none where it starts with a symbol or
  // a call.
  const Expr* first = outer->rhs.get();
  while (true) {
    if (const auto* b = first->as<Expr::Binary>()) {
      first = b->lhs.get();
      continue;
    }
    const auto* u = first->as<Expr::Unary>();
    if (!u) break;
    if (u->op == UnaryOp::Percent || u->op == UnaryOp::Spill) {
      first = u->operand.get();
      continue;
    }
    if (!is_trim_op(u->op)) return false;  // "-", "+", "@" or SINGLE(
    const Expr& operand = *u->operand;
    const auto* r = operand.as<Expr::Ref>();
    const auto* b = operand.as<Expr::Binary>();
    if (r && !std::holds_alternative<RefKind::Cell>(r->ref.kind.v)) {
      if (m.call) return false;
      break;  // written with its symbol, it starts with its first word
    }
    if (!b || b->op != BinaryOp::Range) return false;  // an error alone, or the TRIMRANGE call
    if (m.call && !has_bare_union(operand)) return false;
    first = b->lhs.get();
  }
  const auto k = first->kind();
  if (k != Expr::Kind::Ref && k != Expr::Kind::Name && k != Expr::Kind::Number && k != Expr::Kind::StructRef &&
      k != Expr::Kind::Bool && k != Expr::Kind::Unary)
    return false;
  // The two words side by side as they will be written (see end_range_lhs and end_range_rhs),
  // read back: they stay apart when the text reads as a range of the two read alone. Each is
  // compared as read from its text, not as it stands in the tree: a number prints to 15
  // significant digits, and the decision must be the same for the tree read back.
  const std::string next = print(*first);
  auto lhs_alone = parse(print(last));
  auto rhs_alone = parse(next);
  if (!lhs_alone || !rhs_alone) return true;
  const char c = next.empty() ? '\0' : next.front();
  std::string_view sep = trim ? unary_op_symbol(trim->op) : ":";
  if (!m.symbol || (sep.back() == '.' && !(c == '$' || ascii_letter(c) || ascii_digit(c)))) sep = ":";
  std::string text = print(last);
  end_range_lhs(text, &last, sep);
  if (!text.empty() && word_byte(text.back()) && starts_with_sheet_word(next, 0)) text += ' ';
  text += sep;
  if (c == '.') text += ' ';
  text += next;
  auto read = parse(text);
  if (!read) return true;
  Expr apart = Expr::binary(BinaryOp::Range, std::move(*lhs_alone), std::move(*rhs_alone));
  if (sep != ":") apart = Expr::unary(trim->op, std::move(apart));
  return !(*read == apart);
}

void end_range_rhs(std::string& out, const RangeMarks& m) {
  // "A1:B1#" reads "A1:B1" as one range, after which "#" does not read: the spill takes its call.
  if (out.size() > m.rhs + 1 && out.back() == '#' &&
      whole_a1_cell(std::string_view(out).substr(m.rhs, out.size() - 1 - m.rhs)) &&
      cell_before_starts_range(out, m.sep)) {
    out.pop_back();
    out.insert(m.rhs, "ANCHORARRAY(");
    out += ')';
  }
  const std::string_view sep = std::string_view(out).substr(m.sep, m.rhs - m.sep);
  const char first = m.rhs < out.size() ? out[m.rhs] : '\0';
  // ":." and ".:." are read as trim operators only before "$", a letter or a digit.
  const bool symbol_fits =
      m.symbol && (sep.back() != '.' || first == '$' || ascii_letter(first) || ascii_digit(first));
  if (!symbol_fits && !m.call && unquote_sheet_at(out, m.rhs)) return end_range_rhs(out, m);
  if (!symbol_fits) {
    out.replace(m.sep, sep.size(), ":");
    RangeMarks plain = m;
    plain.rhs = m.sep + 1;
    plain.trim_function = {};
    plain.symbol = true;
    end_range_rhs(out, plain);
    out.insert(m.lhs, m.trim_function);
    out += ')';
    return;
  }
  if (first == '.') out.insert(m.rhs, 1, ' ');
  const char before = m.sep > 0 ? out[m.sep - 1] : '\0';
  if (word_byte(before) && starts_with_sheet_word(out, m.rhs)) out.insert(m.sep, 1, ' ');
}

bool joins_range_before(std::string_view out, const RangeMarks& m, const Expr& trim) {
  const auto& u = *trim.as<Expr::Unary>();
  const std::string rhs = range_a1(u.operand->as<Expr::Ref>()->ref, unary_op_symbol(u.op));
  std::string text = "(";
  text.append(out.substr(m.lhs, m.sep - m.lhs));
  // As end_range_rhs will write it.
  if (m.sep > 0 && word_byte(out[m.sep - 1]) && starts_with_sheet_word(rhs, 0)) text += ' ';
  text.append(out.substr(m.sep));
  text += rhs;
  text += ')';
  auto read = parse(text);
  if (!read) return true;
  const auto* p = read->as<Expr::Paren>();
  const auto* outer = p ? p->inner->as<Expr::Unary>() : nullptr;
  const auto* range = outer ? outer->operand->as<Expr::Binary>() : nullptr;
  return !range || !(*range->rhs == trim);
}

bool function_name_needs_prefix(std::string_view name) {
  if (name.empty() || ascii_digit(name[0]) || (name[0] == '.' && name.size() > 1 && ascii_digit(name[1]))) return true;
  if (name.size() < 5 || !iequals_ascii(name.substr(0, 3), "_XL")) return false;  // most names
  return normalize_function_name(display_function_name(name)) != name;
}

}  // namespace quorvane::detail
