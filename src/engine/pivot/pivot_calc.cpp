// Calculated fields: the scanner that turns field names into private names, the checks on the
// parsed tree, dependencies and circles, and evaluation through a LET around the formula.
#include "engine/pivot/pivot_calc.h"

#include <algorithm>

#include "calc/evaluate.h"
#include "core/text.h"
#include "formula/parser.h"

namespace quorvane::pivot_calc {

namespace {

// Turns a calculated field's formula into an expression tree in which field names have become
// numbered private names, and evaluates that tree for one report cell. compile scans, parses and
// checks the text; eval then supplies the values. A name's position in Compiled::names ties the
// stages together: the scanner writes it into the text, and eval reads its values in the same
// order. CalcSet walks the stored names to find circles, source columns and results, taking a name
// that index finds as a calculated field and any other as a source field.
Err<std::string> refuse(std::string message) { return Err{std::move(message)}; }

std::string no_field(std::string_view name) { return "There's no field named '" + std::string(name) + "'."; }

bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Builds the rewritten formula and the list of fields it uses.
class Scanner {
 public:
  // Both the text and the resolver are borrowed, so they must outlive the scanner.
  Scanner(std::string_view text, const Resolver& resolve) : s_(text), resolve_(resolve) {}

  // The rewritten text, or the first fault in text order.
  Result<std::string, std::string> run() {
    out_.reserve(s_.size() + 16);
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == '"') {
        if (!text_literal()) return refuse("The formula has an unterminated text value.");
      } else if (c == '\'') {
        if (auto fault = quoted_name()) return refuse(std::move(*fault));
      } else if (ascii_digit(c) || (c == '.' && i_ + 1 < s_.size() && ascii_digit(s_[i_ + 1]))) {
        // Numbers are taken before words, so the "e" of 1e5 never starts a field name.
        number();
      } else if (starts_word()) {
        word();
      } else {
        out_ += c;
        ++i_;
      }
    }
    return std::move(out_);
  }

  // The position of a name here is the number in its private name; compile moves the list out
  // after run.
  std::vector<std::string> names;

 private:
  // Copies the literal as written, doubled quotes included, so field names inside it stay
  // untouched. At the end of the text without a closing quote it returns false.
  bool text_literal() {
    const std::size_t start = i_++;
    while (i_ < s_.size()) {
      if (s_[i_] == '"') {
        if (i_ + 1 < s_.size() && s_[i_ + 1] == '"') {
          i_ += 2;
          continue;
        }
        ++i_;
        out_.append(s_.substr(start, i_ - start));
        return true;
      }
      ++i_;
    }
    return false;
  }

  // Returns the fault, or none on success. A doubled apostrophe stands for one, so 'Year''s end'
  // is looked up as Year's end. Unlike a bare word, a quoted name that no field has is refused at
  // once.
  std::optional<std::string> quoted_name() {
    std::string name;
    ++i_;
    for (;;) {
      if (i_ >= s_.size()) return std::string("The formula has an unterminated field name.");
      if (s_[i_] == '\'') {
        if (i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
          name += '\'';
          i_ += 2;
          continue;
        }
        ++i_;
        break;
      }
      name += s_[i_++];
    }
    const std::optional<std::string> canonical = resolve_(name);
    if (!canonical) return no_field(name);
    write_private(*canonical);
    return std::nullopt;
  }

  // Takes any run of digits and dots and leaves its validity to the parser.
  void number() {
    const std::size_t start = i_;
    while (i_ < s_.size() && (ascii_digit(s_[i_]) || s_[i_] == '.')) ++i_;
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      std::size_t j = i_ + 1;
      if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
      // The exponent belongs to the number only when a digit follows: 2E-3 is taken whole, while
      // in 2e+x only the 2 is, and the e is then scanned as a word.
      if (j < s_.size() && ascii_digit(s_[j])) {
        i_ = j;
        while (i_ < s_.size() && ascii_digit(s_[i_])) ++i_;
      }
    }
    out_.append(s_.substr(start, i_ - start));
  }

  bool starts_word() const {
    const char c = s_[i_];
    if (ascii_letter(c) || c == '_') return true;
    if ((c & 0x80) == 0) return false;
    return is_alphabetic(utf8_decode(s_, i_).cp);
  }

  // Sets len to the character's length in bytes, so that word steps over whole UTF-8 characters.
  // Digits and dots may continue a word but not start one.
  bool continues_word(std::size_t at, std::size_t& len) const {
    const char c = s_[at];
    len = 1;
    if (ascii_letter(c) || ascii_digit(c) || c == '_' || c == '.') return true;
    if ((c & 0x80) == 0) return false;
    const Utf8Char u = utf8_decode(s_, at);
    len = u.len;
    return u.valid && (is_alphabetic(u.cp) || is_numeric(u.cp));
  }

  void word() {
    const std::size_t start = i_;
    std::size_t len = 0;
    while (i_ < s_.size() && continues_word(i_, len)) i_ += len;
    const std::string_view w = s_.substr(start, i_ - start);
    // Looks past white space for a parenthesis without moving i_, so the main loop still copies
    // that space.
    std::size_t j = i_;
    while (j < s_.size()) {
      const Utf8Char u = utf8_decode(s_, j);
      if (!is_white_space(u.cp)) break;
      j += u.len;
    }
    if (j < s_.size() && s_[j] == '(') {
      out_.append(w);  // a function, even where a field has the same name
      return;
    }
    // Fields come before the parser's own reading, so a field called A1 wins over the cell.
    // Without such a field the word stays as it is, and first_fault refuses the reference.
    if (const std::optional<std::string> canonical = resolve_(w)) write_private(*canonical);
    else out_.append(w);  // left to the parser and the checks on the tree
  }

  // Reuses the number of a name already seen: Sales + Cost + Sales becomes __pcf0 + __pcf1 +
  // __pcf0, with two entries in names.
  void write_private(const std::string& canonical) {
    std::size_t pos = 0;
    while (pos < names.size() && !iequals_ascii(names[pos], canonical)) ++pos;
    if (pos == names.size()) names.push_back(canonical);
    out_ += private_prefix;
    out_ += std::to_string(pos);
  }

  std::string_view s_;
  const Resolver& resolve_;
  std::size_t i_ = 0;
  std::string out_;
};

// The first node a calculated field may not hold, as its message.
std::optional<std::string> first_fault(const Expr& tree) {
  std::optional<std::string> fault;
  tree.walk([&](const Expr& e) {
    // Once a fault is set, later visits change nothing, so the message is that of the first node
    // visited.
    if (fault) return;
    if (e.kind() == Expr::Kind::Ref || e.kind() == Expr::Kind::StructRef) {
      fault = "A calculated field can't refer to cells or tables; use field names.";
    } else if (const auto* n = e.as<Expr::Name>(); n && !n->name.starts_with(private_prefix)) {
      fault = no_field(n->name);
    }
  });
  return fault;
}

Value settle(Value v) {
  // The array is reduced first, so one whose top-left element is empty also ends as 0.
  if (v.is_array()) v = v.scalar();
  return v.is_empty() ? Value::number(0) : v;
}

}  // namespace

Result<Compiled, std::string> compile(std::string_view formula, const Resolver& resolve) {
  std::string_view text = trim(formula);
  if (!text.empty() && text.front() == '=') text = trim(text.substr(1));
  if (text.empty()) return refuse("The formula is empty.");
  // The limit applies to the trimmed text without its "=", before any scanning.
  if (text.size() > max_formula_bytes) return refuse("The formula is too long.");
  Scanner scanner(text, resolve);
  auto rewritten = scanner.run();
  if (!rewritten) return Err{std::move(rewritten.error())};
  auto tree = parse_syntax(*rewritten, false);
  if (!tree) return refuse("The formula contains an error.");
  if (auto fault = first_fault(*tree)) return refuse(std::move(*fault));
  return Compiled{std::move(scanner.names), std::move(*tree)};
}

Expr literal(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Number: return Expr::number(v.as_number());
    case Value::Kind::Text: return Expr(Expr::Text{v.text_ptr()});
    case Value::Kind::Bool: return Expr::boolean(v.as_bool());
    case Value::Kind::Error: return Expr::error(v.as_error());
    case Value::Kind::Array: return literal(v.scalar());
    case Value::Kind::Empty: break;
  }
  return Expr::number(0);
}

// Sales - Cost with the values 100 and 60 is evaluated as LET(__pcf0, 100, __pcf1, 60, __pcf0 -
// __pcf1), which gives 40.
Value eval(const Workbook& wb, const Compiled& c, std::span<const Value> values) {
  // Without names there are no pairs to bind, so the formula is evaluated directly.
  if (c.names.empty()) return settle(calc::evaluate_expr(wb, 0, 0, 0, c.expr));
  std::vector<Expr> args;
  args.reserve(c.names.size() * 2 + 1);
  for (std::size_t i = 0; i < c.names.size(); ++i) {
    args.push_back(Expr::name(std::string(private_prefix) + std::to_string(i)));
    // A missing value is bound as Empty, which literal turns into 0.
    args.push_back(literal(i < values.size() ? values[i] : Value()));
  }
  args.push_back(c.expr);
  return settle(calc::evaluate_expr(wb, 0, 0, 0, Expr::func("LET", std::move(args))));
}

CalcSet::CalcSet(const PivotTable& pivot, std::span<const std::string> source_names) {
  const std::size_t n = std::min(pivot.calculated_fields.size(), max_calc_fields);
  names.reserve(n);
  // All names are listed before the first formula is compiled, so a formula may name a field
  // defined after it.
  for (std::size_t i = 0; i < n; ++i) names.push_back(pivot.calculated_fields[i].name);
  const Resolver resolve = [&](std::string_view written) -> std::optional<std::string> {
    const std::string_view w = trim(written);
    for (const std::string& s : source_names)
      if (iequals_ascii(trim(s), w)) return s;
    for (const std::string& s : names)
      if (iequals_ascii(trim(s), w)) return s;
    return std::nullopt;
  };
  compiled.reserve(n);
  // A failed formula keeps its slot, so compiled[k] and names[k] stay the same field.
  for (std::size_t i = 0; i < n; ++i) compiled.push_back(compile(pivot.calculated_fields[i].formula, resolve));
}

std::optional<std::size_t> CalcSet::index(std::string_view name) const {
  const std::string_view n = trim(name);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (iequals_ascii(names[i], n)) return i;
  return std::nullopt;
}

// Walks the dependencies with a stack and is true only when the walk returns to k. If A names B,
// and B and C name each other, B and C are cyclic but A is not. A field that did not compile is a
// dead end.
bool CalcSet::is_cyclic(std::size_t k) const {
  if (k >= compiled.size() || !compiled[k]) return false;
  std::vector<bool> visited(compiled.size(), false);
  std::vector<std::size_t> stack;
  auto push_named = [&](std::size_t j) {
    for (const std::string& name : compiled[j]->names)
      if (auto i = index(name)) stack.push_back(*i);
  };
  push_named(k);
  while (!stack.empty()) {
    const std::size_t p = stack.back();
    stack.pop_back();
    if (p == k) return true;
    if (p >= compiled.size() || visited[p]) continue;
    visited[p] = true;
    if (compiled[p]) push_named(p);
  }
  return false;
}

std::vector<std::string> CalcSet::source_refs(std::size_t k) const {
  std::vector<std::string> out;
  std::vector<bool> visited(compiled.size(), false);
  std::vector<std::size_t> stack{k};
  while (!stack.empty()) {
    const std::size_t p = stack.back();
    stack.pop_back();
    // The visited marks end the walk on circles, and fields that did not compile add nothing.
    if (p >= compiled.size() || visited[p] || !compiled[p]) continue;
    visited[p] = true;
    for (const std::string& name : compiled[p]->names) {
      if (auto j = index(name)) {
        stack.push_back(*j);
      } else if (std::none_of(out.begin(), out.end(), [&](const std::string& s) { return iequals_ascii(s, name); })) {
        out.push_back(name);
      }
    }
  }
  return out;
}

Value CalcSet::value(std::size_t k, const Workbook& wb, const FieldValue& field_value) const {
  // The memo lasts for one call only, because field_value answers for a single report cell.
  std::vector<std::optional<Value>> memo(compiled.size());
  std::vector<bool> busy(compiled.size(), false);
  return value_in(k, 0, wb, field_value, memo, busy);
}

Value CalcSet::value_in(std::size_t k, int depth, const Workbook& wb, const FieldValue& field_value,
                        std::vector<std::optional<Value>>& memo, std::vector<bool>& busy) const {
  // Chains are cut at 64 levels, so the recursion stays shallow whatever the definition holds.
  constexpr int max_depth = 65;
  // A field shared by several formulas is computed once per cell.
  if (k < memo.size() && memo[k]) return *memo[k];
  // The requested field is at depth 0, so depth 64 still evaluates and depth 65 gives #REF!. A
  // busy field is one whose evaluation has not finished, so meeting it again means a circle. The
  // error goes back to the calling formula as an ordinary argument.
  if (depth >= max_depth || k >= compiled.size() || busy[k]) return Value::error(CellError::Ref);
  if (!compiled[k]) return Value::error(CellError::Name);
  busy[k] = true;
  std::vector<Value> args;
  args.reserve(compiled[k]->names.size());
  for (const std::string& name : compiled[k]->names) {
    if (auto j = index(name)) args.push_back(value_in(*j, depth + 1, wb, field_value, memo, busy));
    else args.push_back(field_value(name));
  }
  Value result = eval(wb, *compiled[k], args);
  busy[k] = false;
  memo[k] = result;
  return result;
}

}  // namespace quorvane::pivot_calc
