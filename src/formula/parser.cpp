// Formula parser: precedence climbing over the lexer's tokens.
#include "formula/parser.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/num.h"
#include "core/text.h"
#include "core/work_budget.h"
#include "formula/printer.h"
#include "formula/token_source.h"

namespace quorvane {
namespace {

using detail::TokenSource;

// The tree grows with the text, without a bound of its own: a formula of tens of megabytes (in a
// cell, a name, a rule, a command) would make a tree of gigabytes. Once per this many nodes the
// memory budget is asked for what they take, and the clock and a stop request are read.
constexpr std::uint32_t nodes_per_note = 4096;
// What a node takes with its share of the vectors and texts that hold it (measured on arrays and
// argument lists of numbers, the cheapest text per node).
constexpr std::uint64_t node_bytes = 96;

// The words of a stop the budgets made: the budget's own message.
std::string stop_text() {
  if (work::current && work::current->stopped() != StopReason::None) return work::current->stop_message();
  return memory_budget::exceeded_text() + " (--max-memory)";
}

// A subtree and its height, so that loop-built chains can be held below max_tree_depth.
struct Sub {
  Expr expr;
  std::uint32_t height = 1;
};

RefAnchor anchor_of(const A1Prefix& p) { return RefAnchor{p.row, p.col, p.row_abs, p.col_abs}; }

struct ColWord {
  std::uint32_t col = 0;
  bool abs = false;
};

std::optional<ColWord> word_is_col(std::string_view text) {
  bool abs = !text.empty() && text.front() == '$';
  while (!text.empty() && text.front() == '$') text.remove_prefix(1);
  auto col = letters_to_col(text);
  if (!col) return std::nullopt;
  return ColWord{*col, abs};
}

// The whole text of a Number token that names a row or column end: plain decimal digits.
std::optional<std::string> whole_number_text(double x) {
  if (!(x >= 1) || x != std::floor(x) || x >= 1e15) return std::nullopt;
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, saturating_cast<std::uint64_t>(x));
  return std::string(buf, r.ptr);
}

// Which names a call's arguments declare for the arguments after them.
enum class Binder : std::uint8_t { None, Let, Lambda };

Binder binder_of(std::string_view function) {
  if (function == "LET") return Binder::Let;
  if (function == "LAMBDA") return Binder::Lambda;
  return Binder::None;
}

class Parser {
 public:
  Parser(std::string_view text, bool other) : src_(text, other), other_(other) {}

  Result<Expr, ParseError> run() {
    Sub sub;
    bool ok = expr(0, false, sub);
    if (ok && !src_.lexer_failed() && cur().tok != Tok::Eof) {
      ok = fail("unexpected " + describe(cur()), cur().start);
    }
    // A stop of the budgets outranks what the rest of the text holds, which is not read.
    if (stopped_) return Err{std::move(*err_)};
    if (!ok || src_.lexer_failed()) {
      if (auto lexical = src_.lexical_error()) return Err{std::move(*lexical)};
      return Err{std::move(*err_)};
    }
    return std::move(sub.expr);
  }

 private:
  // Every step returns false after recording the first error in err_; the output is then
  // unspecified. Out-parameters keep the large nodes from being moved at every level.
  const Token& cur() { return src_.peek(0); }
  const Token& peek(std::size_t ahead) { return src_.peek(ahead); }
  const Token& take() { return src_.take(); }
  // Position of "the token after" the one just taken: 0 when there is none.
  std::uint32_t here() { return cur().start; }

  bool fail(std::string message, std::uint32_t pos) {
    err_ = ParseError{std::move(message), pos};
    return false;
  }

  // One more node: false (with the budget's message) once the work must stop.
  // The budgets are first asked once the tree holds nodes_per_note nodes: a formula of the usual
  // size parses as ever, even after its work was stopped (a stopped calculation still reads its
  // formulas as it unwinds).
  bool grow() {
    if (++nodes_ % nodes_per_note != 0) return true;
    if (memory_budget::allow(nodes_per_note * node_bytes) && !work::check_now()) return true;
    stopped_ = true;
    return fail(stop_text(), here());
  }

  // Before a long list grows by one: a full list moves to a room twice its size in one step, which
  // the memory budget is asked for first (the nodes it holds were noted as they came).
  template <class T>
  bool room_for_one_more(const std::vector<T>& list) {
    if (list.size() < list.capacity() || list.size() < nodes_per_note) return true;
    if (memory_budget::allow(std::uint64_t{2} * list.capacity() * sizeof(T))) return true;
    stopped_ = true;
    return fail(stop_text(), here());
  }

  bool check_height(const Sub& s) {
    if (s.height > max_tree_depth) return fail("formula is nested too deeply", here());
    return true;
  }

  // The binary operator of a token and its power, if the token is one here.
  static std::optional<std::pair<BinaryOp, int>> infix(const Token& t, bool union_on) {
    switch (t.tok) {
      case Tok::Op: {
        const std::string& s = t.text;
        if (s.size() == 1) {
          switch (s[0]) {
            case '=': return std::pair{BinaryOp::Eq, 10};
            case '<': return std::pair{BinaryOp::Lt, 10};
            case '>': return std::pair{BinaryOp::Gt, 10};
            case '&': return std::pair{BinaryOp::Concat, 20};
            case '+': return std::pair{BinaryOp::Add, 30};
            case '-': return std::pair{BinaryOp::Sub, 30};
            case '*': return std::pair{BinaryOp::Mul, 40};
            case '/': return std::pair{BinaryOp::Div, 40};
            case '^': return std::pair{BinaryOp::Pow, 50};
            default: return std::nullopt;
          }
        }
        if (s == "<=") return std::pair{BinaryOp::Le, 10};
        if (s == "<>") return std::pair{BinaryOp::Ne, 10};
        if (s == ">=") return std::pair{BinaryOp::Ge, 10};
        return std::nullopt;
      }
      case Tok::Colon:
        return std::pair{BinaryOp::Range, 90};
      case Tok::Space:
        return std::pair{BinaryOp::Intersect, 85};
      case Tok::Comma:
        if (union_on) return std::pair{BinaryOp::Union, 80};
        return std::nullopt;
      default:
        return std::nullopt;
    }
  }

  static bool callable(const Expr& e) {
    auto k = e.kind();
    return k == Expr::Kind::Name || k == Expr::Kind::Func || k == Expr::Kind::Apply || k == Expr::Kind::Paren;
  }

  bool expr(int min_power, bool union_on, Sub& left) {
    if (++depth_ > max_nesting) return fail("formula is nested too deeply", here());
    if (!prefix(union_on, left) || !check_height(left)) return false;
    while (true) {
      const Token& t = cur();
      if (t.tok == Tok::Op && t.text == "%") {
        if (min_power > 70) break;
        take();
        left.expr = Expr::unary(UnaryOp::Percent, std::move(left.expr));
        left.height += 1;
      } else if (t.tok == Tok::LParen && callable(left.expr)) {
        take();
        std::vector<Expr> args;
        std::uint32_t h = left.height;
        if (!arguments(args, h)) return false;
        left.expr = Expr::apply(std::move(left.expr), std::move(args));
        left.height = h + 1;
      } else if (t.tok == Tok::Trim) {
        if (min_power > 90) break;
        TrimMode mode = take().trim;
        Sub right;
        if (!expr(91, union_on, right)) return false;
        left.expr = Expr::unary(trim_op(mode), combine(BinaryOp::Range, std::move(left.expr), std::move(right.expr)));
        left.height = std::max(left.height, right.height) + 2;
      } else if (auto op = infix(t, union_on)) {
        if (op->second < min_power) break;
        take();
        Sub right;
        if (!expr(op->second + 1, union_on, right)) return false;
        left.expr = combine(op->first, std::move(left.expr), std::move(right.expr));
        left.height = std::max(left.height, right.height) + 1;
      } else {
        break;
      }
      if (!check_height(left)) return false;
    }
    --depth_;
    return true;
  }

  // After "(": the arguments up to and including ")". `height` grows to the tallest argument.
  // The names a LET or LAMBDA call declares join `locals_` as its later arguments see them; the
  // caller drops them after the call.
  template <Binder binder = Binder::None>
  bool arguments(std::vector<Expr>& args, std::uint32_t& height) {
    if (cur().tok == Tok::RParen) {
      take();
      return true;
    }
    // Arguments past the most a call holds are still read (an error further on outranks their
    // count) but not kept: the call fails at its ")" whatever they hold.
    std::size_t count = 0;
    while (true) {
      Sub a;
      if (cur().tok == Tok::Comma || cur().tok == Tok::RParen) {
        a.expr = Expr::missing();
      } else {
        if (!expr(0, false, a)) return false;
        height = std::max(height, a.height);
      }
      if (++count <= max_arguments) {
        args.push_back(std::move(a.expr));
        if constexpr (binder != Binder::None) declare(binder, args);
      }
      const Token& t = take();
      if (t.tok == Tok::Comma) continue;
      if (t.tok == Tok::RParen) {
        if (count >= max_arguments) return fail("too many arguments", here());
        return true;
      }
      return fail("expected `,` or `)`, found " + describe(t), here());
    }
  }

  bool prefix(bool union_on, Sub& out) {
    if (!grow()) return false;
    const Token& t = take();
    out.height = 1;
    switch (t.tok) {
      case Tok::Number:
        out.expr = Expr::number(t.number);
        return true;
      case Tok::Text:
        out.expr = Expr::text(t.text);
        return true;
      case Tok::Bool:
        out.expr = Expr::boolean(t.boolean);
        return true;
      case Tok::Error:
        out.expr = Expr::error(t.error);
        return true;
      case Tok::Word:
        if (cur().tok == Tok::Struct) {
          // A word that reads as a cell names no table.
          if (!whole_a1_cell(t.text)) {
            const Token& s = take();
            auto sref = parse_struct(t.text, s.text);
            if (!sref) return fail(std::move(sref).error(), s.start);
            out.expr = Expr::struct_ref(std::move(*sref));
            return true;
          }
        }
        return reference_from_word(SheetSel::none(), t, out);
      case Tok::Sheet: {
        SheetSel sel = t.second_sheet ? SheetSel::span(t.text, *t.second_sheet) : SheetSel::sheet(t.text);
        const Token& w = take();
        if (w.tok == Tok::Error && w.error == CellError::Ref) {
          out.expr = Expr::lost_ref(std::move(sel));
          return true;
        }
        if (w.tok == Tok::Word) return reference_from_word(std::move(sel), w, out);
        return fail("expected a reference after the sheet name, found " + describe(w), here());
      }
      case Tok::Func:
        return call(t, out);
      case Tok::Struct: {
        auto sref = parse_struct("", t.text);
        if (!sref) return fail(std::move(sref).error(), here());
        out.expr = Expr::struct_ref(std::move(*sref));
        return true;
      }
      case Tok::Op:
        if (t.text == "+" || t.text == "-" || t.text == "@") {
          UnaryOp op = t.text == "+" ? UnaryOp::Pos : t.text == "-" ? UnaryOp::Neg : UnaryOp::Implicit;
          Sub operand;
          if (!expr(op == UnaryOp::Implicit ? 95 : 60, union_on, operand)) return false;
          out.expr = Expr::unary(op, std::move(operand.expr));
          out.height = operand.height + 1;
          return true;
        }
        break;
      case Tok::LParen: {
        Sub inner;
        if (!expr(0, true, inner)) return false;
        const Token& close = take();
        if (close.tok != Tok::RParen) return fail("expected `)`, found " + describe(close), close.start);
        out.expr = Expr::paren(std::move(inner.expr));
        out.height = inner.height + 1;
        return true;
      }
      case Tok::LBrace:
        return array(out);
      default:
        break;
    }
    return fail("unexpected " + describe(t), here());
  }

  bool call(const Token& t, Sub& out) {
    std::string name = normalize_function_name(t.text);
    std::uint32_t h = 1;
    std::vector<Expr> args;
    if (!locals_.empty() || binder_of(name) != Binder::None) [[unlikely]] {
      if (!scoped_call(t.text, name, args, h)) return false;
    } else if (!arguments(args, h)) {
      return false;
    }
    out.height = h + 1;
    if (args.size() == 1) {
      std::optional<UnaryOp> op;
      if (name == "SINGLE") {
        op = UnaryOp::Implicit;
      } else if (name == "ANCHORARRAY") {
        const auto* r = args[0].as<Expr::Ref>();
        if (r && std::holds_alternative<RefKind::Cell>(r->ref.kind.v)) op = UnaryOp::Spill;
      } else if (name == "_TRO_LEADING") {
        op = UnaryOp::TrimLeading;
      } else if (name == "_TRO_TRAILING") {
        op = UnaryOp::TrimTrailing;
      } else if (name == "_TRO_ALL") {
        op = UnaryOp::TrimAll;
      }
      if (op) {
        out.expr = Expr::unary(*op, std::move(args[0]));
        return true;
      }
    }
    out.expr = Expr::func(std::move(name), std::move(args));
    return true;
  }

  bool array(Sub& out) {
    std::vector<std::vector<Expr>> rows(1);
    while (true) {
      if (!grow()) return false;
      const Token& t = take();
      Expr element;
      switch (t.tok) {
        case Tok::Number:
          element = Expr::number(t.number);
          break;
        case Tok::Text:
          element = Expr::text(t.text);
          break;
        case Tok::Bool:
          element = Expr::boolean(t.boolean);
          break;
        case Tok::Error:
          element = Expr::error(t.error);
          break;
        case Tok::Op:
          if (t.text == "+" || t.text == "-") {
            const Token& n = take();
            if (n.tok != Tok::Number) return fail("expected a number in array, found " + describe(n), here());
            element = Expr::number(t.text == "-" ? -n.number : n.number);
            break;
          }
          return fail("array constants may only contain constants, found " + describe(t), here());
        case Tok::Word:
          if (other_) {
            if (auto b = boolean_alias(t.text)) {
              element = Expr::boolean(*b);
              break;
            }
          }
          [[fallthrough]];
        default:
          return fail("array constants may only contain constants, found " + describe(t), here());
      }
      if (!room_for_one_more(rows.back())) return false;
      rows.back().push_back(std::move(element));
      const Token& sep = take();
      if (sep.tok == Tok::Comma) continue;
      if (sep.tok == Tok::Semicolon) {
        if (!room_for_one_more(rows)) return false;
        rows.emplace_back();
        continue;
      }
      if (sep.tok == Tok::RBrace) break;
      return fail("expected `,`, `;` or `}`, found " + describe(sep), here());
    }
    for (const auto& row : rows)
      if (row.size() != rows.front().size()) return fail("array rows must have the same length", here());
    out.expr = Expr::array(std::move(rows));
    out.height = 2;
    return true;
  }

  // Wraps a range read across a trim separator in its trim operator.
  static void finish_span(const Token& sep, Reference ref, Sub& out) {
    out.expr = Expr::ref(std::move(ref));
    out.height = 1;
    if (sep.tok == Tok::Trim) {
      out.expr = Expr::unary(trim_op(sep.trim), std::move(out.expr));
      out.height = 2;
    }
  }

  bool reference_from_word(SheetSel sheet, const Token& word, Sub& out) {
    const Token* sep = (cur().tok == Tok::Colon || cur().tok == Tok::Trim) ? &cur() : nullptr;
    const Token* w2 = sep ? &peek(1) : nullptr;
    const std::string& w = word.text;
    out.height = 1;
    if (auto a = parse_a1_prefix(w); a && a->rest.empty()) {
      if (sep && w2->tok == Tok::Word) {
        if (auto b = parse_a1_prefix(w2->text); b && b->rest.empty()) {
          take();
          take();
          finish_span(*sep, Reference{std::move(sheet), RefKind{RefKind::Range{anchor_of(*a), anchor_of(*b)}}}, out);
          return true;
        }
      }
      out.expr = Expr::ref(Reference{std::move(sheet), RefKind{RefKind::Cell{anchor_of(*a)}}});
      if (cur().tok == Tok::Op && cur().text == "#") {
        take();
        out.expr = Expr::unary(UnaryOp::Spill, std::move(out.expr));
        out.height = 2;
      }
      return true;
    }
    if (sep && (w2->tok == Tok::Word || w2->tok == Tok::Number)) {
      std::optional<std::string> second = w2->tok == Tok::Word ? std::optional(w2->text) : whole_number_text(w2->number);
      if (second) {
        auto c1 = word_is_col(w);
        auto c2 = c1 ? word_is_col(*second) : std::nullopt;
        if (c1 && c2) {
          take();
          take();
          finish_span(*sep, Reference{std::move(sheet), RefKind{RefKind::Cols{c1->col, c2->col, c1->abs, c2->abs}}},
                      out);
          return true;
        }
        auto r1 = word_is_row(w);
        auto r2 = r1 ? word_is_row(*second) : std::nullopt;
        if (r1 && r2) {
          take();
          take();
          finish_span(*sep, Reference{std::move(sheet), RefKind{RefKind::Rows{r1->row, r2->row, r1->abs, r2->abs}}},
                      out);
          return true;
        }
      }
    }
    if (sheet.as_span()) return fail("invalid 3-D reference", here());
    // A word starting with a digit is a row number that made no range ("0:5"); no name starts
    // with one, with or without a sheet before it.
    if (!w.empty() && w[0] >= '0' && w[0] <= '9') return fail("unexpected `" + w + "`", here());
    if (const auto* s = sheet.as_sheet()) {
      // The sheet part is written as a reference would write it, so the printed name reads
      // back as the same name even when the sheet needs quotes.
      out.expr = Expr::name(quote_sheet(s->name) + "!" + w);
      return true;
    }
    out.expr = Expr::name(w);
    return true;
  }

  // A call inside a LET or LAMBDA, or of one. A call of a LET name or a LAMBDA parameter calls no
  // worksheet function: it keeps the spelling it was written with, as the name does where it is
  // declared. The names a LET or LAMBDA declares are known to its later arguments only. Kept out
  // of line, so that the common call is read as it would be without it.
  [[gnu::noinline]] bool scoped_call(const std::string& written, std::string& name, std::vector<Expr>& args,
                                     std::uint32_t& h) {
    if (is_local(written)) name = written;
    const Binder binder = binder_of(name);
    const std::size_t outer_locals = locals_.size();
    const bool read = binder == Binder::Let      ? arguments<Binder::Let>(args, h)
                      : binder == Binder::Lambda ? arguments<Binder::Lambda>(args, h)
                                                 : arguments(args, h);
    while (locals_.size() > outer_locals) {
      auto it = local_counts_->find(locals_.back());
      if (--it->second == 0) local_counts_->erase(it);
      locals_.pop_back();
    }
    return read;
  }

  void add_local(std::string_view name) {
    if (!local_counts_) local_counts_ = std::make_unique<std::unordered_map<std::string, std::uint32_t>>();
    locals_.push_back(ascii_upper(name));
    ++(*local_counts_)[locals_.back()];
  }

  // After each argument of a LET or LAMBDA call: the name it declares for the arguments after
  // it. A LET value never sees its own name: the name joins once its value is read.
  void declare(Binder binder, const std::vector<Expr>& args) {
    const std::size_t i = args.size() - 1;
    if (binder == Binder::Lambda) {
      if (const std::string* name = declared_name(args[i])) add_local(*name);
    } else if (i % 2 == 1) {
      if (const auto* name = args[i - 1].as<Expr::Name>()) add_local(name->name);
    }
  }

  bool is_local(std::string_view written) const {
    return !locals_.empty() && local_counts_->count(ascii_upper(written)) != 0;
  }

  // The name a LAMBDA argument declares when it is one: a plain name, or a parameter written in
  // brackets as optional.
  static const std::string* declared_name(const Expr& arg) {
    if (const auto* n = arg.as<Expr::Name>()) return &n->name;
    const auto* s = arg.as<Expr::StructRef>();
    if (!s || !s->ref) return nullptr;
    const StructRef& r = *s->ref;
    if (!r.table.empty() || !r.items.empty() || !r.first_column || r.last_column) return nullptr;
    return &*r.first_column;
  }

  TokenSource src_;
  bool other_;
  // The names declared by the LET and LAMBDA calls around the point being read, innermost last,
  // in upper case (names compare without ASCII case), and how often each is declared there, so
  // that a call finds its name at once however many are in scope. The counts are made at the
  // first declaration: most formulas declare nothing.
  std::vector<std::string> locals_;
  std::unique_ptr<std::unordered_map<std::string, std::uint32_t>> local_counts_;
  int depth_ = 0;
  std::uint32_t nodes_ = 0;
  bool stopped_ = false;
  std::optional<ParseError> err_;
};

}  // namespace

Result<Expr, ParseError> parse_syntax(std::string_view text, bool other_convention) {
  if (!text.empty() && text.front() == '=') text.remove_prefix(1);
  return Parser(text, other_convention).run();
}

Result<Expr, ParseError> parse_name_formula(std::string_view text) {
  if (!text.empty() && text.front() == '=') text.remove_prefix(1);
  auto tree = parse_syntax(text, false);
  if (tree || text.find(',') == std::string_view::npos) return tree;
  std::string whole;
  whole.reserve(text.size() + 2);
  whole += '(';
  whole += text;
  whole += ')';
  auto joined = parse_syntax(whole, false);
  // The parentheses added must be the ones around the whole text ("A1,B1)+(C1" reads otherwise),
  // and the tree is what they hold: printed, it is the union bare again, as the name was written.
  if (!joined) return tree;
  auto* paren = joined->as_mut<Expr::Paren>();
  if (!paren) return tree;
  return Expr(std::move(*paren->inner));
}

Expr combine(BinaryOp op, Expr&& lhs, Expr&& rhs) {
  if (op == BinaryOp::Range) {
    auto* l = lhs.as_mut<Expr::Ref>();
    const auto* r = rhs.as<Expr::Ref>();
    if (l && r && r->ref.sheet.is_none()) {
      const auto* a = std::get_if<RefKind::Cell>(&l->ref.kind.v);
      const auto* b = std::get_if<RefKind::Cell>(&r->ref.kind.v);
      if (a && b) {
        Reference merged{std::move(l->ref.sheet), RefKind{RefKind::Range{a->anchor, b->anchor}}};
        return Expr::ref(std::move(merged));
      }
    }
  }
  return Expr::binary(op, std::move(lhs), std::move(rhs));
}

}  // namespace quorvane
