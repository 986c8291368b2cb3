// Criteria parsing and testing, wildcard patterns, and the equality of exact lookups.
#include "functions/criteria.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/text.h"
#include "core/typed_input.h"

namespace quorvane {
namespace {

using criteria::Tok;

bool answer(Criterion::Op op, std::weak_ordering ord) {
  switch (op) {
    case Criterion::Op::Eq: return ord == 0;
    case Criterion::Op::Ne: return ord != 0;
    case Criterion::Op::Lt: return ord < 0;
    case Criterion::Op::Le: return ord <= 0;
    case Criterion::Op::Gt: return ord > 0;
    case Criterion::Op::Ge: return ord >= 0;
  }
  return false;
}

template <class T>
std::weak_ordering order(T a, T b) {
  return a < b ? std::weak_ordering::less : (b < a ? std::weak_ordering::greater : std::weak_ordering::equivalent);
}

void push_lower(std::vector<Tok>& out, char32_t cp) {
  if (cp >= U'A' && cp <= U'Z') {
    out.push_back({Tok::Kind::Char, cp + 32});
  } else if (cp >= 0xC0) {
    char32_t low[3];
    int n = lower_full(cp, low);
    for (int i = 0; i < n; ++i) out.push_back({Tok::Kind::Char, low[i]});
  } else {
    out.push_back({Tok::Kind::Char, cp});
  }
}

bool is_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool same_text_ignoring_case(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (is_ascii(a) && is_ascii(b)) return iequals_ascii(a, b);
  return criteria::lower_chars(a) == criteria::lower_chars(b);
}

// A text of at most 15 digits, the commonest operand ("<="&B2), read without the general
// number reader: such a number is exact, whichever way it is read.
std::optional<double> plain_digits(std::string_view s) {
  if (s.empty() || s.size() > 15) return std::nullopt;
  std::uint64_t n = 0;
  for (char ch : s) {
    if (ch < '0' || ch > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(ch - '0');
  }
  return static_cast<double>(n);
}

// An operator, if any, and then nothing but digits ("<="&B2): read at once, which costs less
// than finding the text among those read lately.
bool operator_and_digits(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && i < 2 && (s[i] == '<' || s[i] == '>' || s[i] == '=')) ++i;
  if (i == s.size() || s.size() - i > 15) return false;
  for (; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

}  // namespace

Criterion CriteriaTexts::parse(const Value& given) {
  if (!given.is_text() || given.as_text().size() > max_bytes) return Criterion::parse(given);
  const std::string_view text = given.as_text();
  if (operator_and_digits(text)) return Criterion::parse(given);
  if (auto it = parsed_.find(text); it != parsed_.end()) return it->second;
  Criterion c = Criterion::parse(given);
  if (parsed_.size() >= kept) parsed_.clear();
  parsed_.emplace(std::string(text), c);
  return c;
}

Criterion Criterion::parse(const Value& given, CriteriaTexts* texts) {
  return texts ? texts->parse(given) : parse(given);
}

Criterion Criterion::parse(const Value& given) {
  // An array stands for its top-left element (descending iteratively through nesting).
  Value v = given;
  while (v.is_array()) v = v.scalar();
  Criterion c;
  switch (v.kind()) {
    case Value::Kind::Number:
      c.operand_ = Operand::Number;
      c.number_ = v.as_number();
      return c;
    case Value::Kind::Bool:
      c.operand_ = Operand::Bool;
      c.bool_ = v.as_bool();
      return c;
    case Value::Kind::Error:
      c.operand_ = Operand::Error;
      c.error_ = v.as_error();
      return c;
    case Value::Kind::Empty:
      c.operand_ = Operand::Number;
      return c;
    case Value::Kind::Array: return c;  // not reached: the loop above leaves no array
    case Value::Kind::Text: break;
  }
  std::string_view s = v.as_text();
  if (s.empty()) {
    c.empty_text_ = true;
    return c;
  }
  std::string_view rest = s;
  if (s.starts_with(">=")) {
    c.op_ = Op::Ge, rest.remove_prefix(2);
  } else if (s.starts_with("<=")) {
    c.op_ = Op::Le, rest.remove_prefix(2);
  } else if (s.starts_with("<>")) {
    c.op_ = Op::Ne, rest.remove_prefix(2);
  } else if (s.starts_with("<")) {
    c.op_ = Op::Lt, rest.remove_prefix(1);
  } else if (s.starts_with("=")) {
    c.op_ = Op::Eq, rest.remove_prefix(1);
  } else if (s.starts_with(">")) {
    c.op_ = Op::Gt, rest.remove_prefix(1);
  }
  if (rest.empty()) {
    c.operand_ = Operand::Nothing;
  } else if (auto d = plain_digits(rest)) {
    c.operand_ = Operand::Number;
    c.number_ = *d;
  } else if (auto n = parse_number_text(rest)) {
    c.operand_ = Operand::Number;
    c.number_ = *n;
  } else if (iequals_ascii(rest, "TRUE") || iequals_ascii(rest, "FALSE")) {
    c.operand_ = Operand::Bool;
    c.bool_ = iequals_ascii(rest, "TRUE");
  } else if (auto e = cell_error_parse(rest)) {
    c.operand_ = Operand::Error;
    c.error_ = *e;
  } else {
    c.operand_ = Operand::Text;
    c.text_ = std::string(rest);
    c.plain_ = !criteria::has_wildcards(rest);
    if (!c.plain_) c.pattern_ = criteria::tokenize(rest);  // a plain text compares without it
  }
  return c;
}

bool Criterion::matches_any(const Value& given) const {
  // A cell that holds an array is tested through its top-left element.
  if (given.is_array()) return matches_scalar(given.scalar());
  return matches_scalar(given);
}

bool Criterion::matches_scalar(const Value& v) const {
  if (empty_text_) return v.is_empty() || (v.is_text() && v.as_text().empty());
  const bool ne = op_ == Op::Ne;
  switch (operand_) {
    case Operand::Number:
      if (v.is_number()) {
        // Numbers far apart order plainly; near ones take the 15-digit comparison.
        const double x = v.as_number();
        if (std::fabs(x - number_) > 1e-13 * std::max(std::fabs(x), std::fabs(number_)))
          return answer(op_, x < number_ ? std::weak_ordering::less : std::weak_ordering::greater);
        return answer(op_, compare_numbers(x, number_));
      }
      // Equality reads a number from text, but "not equal" leaves every text standing: "<>23"
      // counts the text "23" among the cells that differ.
      if (v.is_text() && op_ == Op::Eq) {
        if (auto n = parse_number_text(v.as_text())) return answer(op_, compare_numbers(*n, number_));
      }
      return ne;
    case Operand::Bool:
      if (v.is_bool()) return answer(op_, order(v.as_bool(), bool_));
      return ne;
    case Operand::Error:
      if (v.is_error()) return answer(op_, order(static_cast<int>(v.as_error()), static_cast<int>(error_)));
      return ne;
    case Operand::Text:
      if (op_ == Op::Eq || ne) {
        if (!v.is_text()) return ne;
        const bool m = plain_ ? same_text_ignoring_case(text_, v.as_text())
                              : criteria::match_from(pattern_, criteria::lower_chars(v.as_text()), criteria::Extent::Whole);
        return ne ? !m : m;
      }
      if (!v.is_text()) return false;
      return answer(op_, compare_text(v.as_text(), text_));
    case Operand::Nothing:
      if (op_ == Op::Eq) return v.is_empty();
      if (ne) return !v.is_empty();
      // "<", "<=", ">" and ">=" with nothing after them select no cell at all.
      return false;
  }
  return false;
}

namespace criteria {

std::vector<Tok> tokenize(std::string_view pattern) {
  std::vector<Tok> out;
  out.reserve(pattern.size());
  CodePoints cps(pattern);
  for (auto it = cps.begin(); it != cps.end(); ++it) {
    char32_t cp = *it;
    if (cp == U'*') {
      out.push_back({Tok::Kind::AnyRun, 0});
    } else if (cp == U'?') {
      out.push_back({Tok::Kind::AnyOne, 0});
    } else if (cp == U'~') {
      auto next = it;
      ++next;
      if (next == cps.end()) {
        out.push_back({Tok::Kind::Char, U'~'});
      } else {
        it = next;
        push_lower(out, *it);
      }
    } else {
      push_lower(out, cp);
    }
  }
  return out;
}

std::u32string lower_chars(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (char32_t cp : CodePoints(text)) {
    if (cp < 0x80) {
      out.push_back(cp >= U'A' && cp <= U'Z' ? cp + 32 : cp);
      continue;
    }
    char32_t low[3];
    int n = lower_full(cp, low);
    out.append(low, static_cast<std::size_t>(n));
  }
  return out;
}

bool match_from(const std::vector<Tok>& toks, std::u32string_view chars, Extent extent) {
  const std::size_t n = chars.size();
  std::size_t ti = 0, ci = 0;
  bool have_star = false;
  std::size_t star_ti = 0, star_ci = 0;
  while (true) {
    if (ti < toks.size()) {
      const Tok& t = toks[ti];
      if (t.kind == Tok::Kind::AnyRun) {
        have_star = true;
        star_ti = ti++;
        star_ci = ci;
        continue;
      }
      if (ci < n && (t.kind == Tok::Kind::AnyOne || t.ch == chars[ci])) {
        ++ti, ++ci;
        continue;
      }
    } else if (extent == Extent::Prefix || ci == n) {
      return true;
    }
    // Mismatch: the most recent run takes one more character, if there is one to take.
    if (!have_star || star_ci >= n) return false;
    ++star_ci;
    ci = star_ci;
    ti = star_ti + 1;
  }
}

bool wildcard_match(std::string_view pattern, std::string_view text) {
  return match_from(tokenize(pattern), lower_chars(text), Extent::Whole);
}

std::optional<std::size_t> wildcard_find(std::string_view pattern, std::string_view text, std::size_t start) {
  // A final "~" with nothing after it to escape is dropped: SEARCH("~", text) finds the start.
  // A run of tildes pairs off from its first, so only an odd run ends in a lone one.
  const std::size_t tildes = pattern.size() - std::min(pattern.size(), pattern.find_last_not_of('~') + 1);
  if (tildes % 2 == 1) pattern.remove_suffix(1);
  auto toks = tokenize(pattern);
  auto chars = lower_chars(text);
  if (toks.empty()) {
    if (start <= chars.size()) return start;
    return std::nullopt;
  }
  std::u32string_view all = chars;
  for (std::size_t p = start; p < all.size(); ++p)
    if (match_from(toks, all.substr(p), Extent::Prefix)) return p;
  return std::nullopt;
}

bool has_wildcards(std::string_view text) { return text.find_first_of("~?*") != std::string_view::npos; }

// "ß" (U+00DF) and its capital "ẞ" (U+1E9E) in UTF-8.
constexpr std::string_view small_sharp_s = "\xC3\x9F";
constexpr std::string_view capital_sharp_s = "\xE1\xBA\x9E";

bool has_sharp_s(std::string_view text) {
  // Most texts are ASCII: skip eight bytes at a time while none has its high bit set.
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if (word & 0x8080808080808080ull) break;
  }
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c != 0xC3 && c != 0xE1) continue;
    const std::string_view rest = text.substr(i);
    if (rest.starts_with(small_sharp_s) || rest.starts_with(capital_sharp_s)) return true;
  }
  return false;
}

std::string sharp_s_as_ss(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, small_sharp_s.size()) == small_sharp_s) {
      out += "ss";
      i += small_sharp_s.size();
    } else if (text.substr(i, capital_sharp_s.size()) == capital_sharp_s) {
      out += "ss";
      i += capital_sharp_s.size();
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

bool lookup_equal(const Value& sought, const Value& candidate, Wildcards wildcards, SharpS sharp_s) {
  if (sought.is_array() || sought.kind() != candidate.kind()) return false;
  switch (sought.kind()) {
    case Value::Kind::Number: {
      double a = sought.as_number(), b = candidate.as_number();
      if (a == b) return true;
      double big = std::fmax(std::fabs(a), std::fabs(b));
      return std::fabs(a - b) <= 1e-13 * big && round15(a) == round15(b);
    }
    case Value::Kind::Text: {
      if (wildcards == Wildcards::On) return wildcard_match(sought.as_text(), candidate.as_text());
      const std::string_view a = sought.as_text(), b = candidate.as_text();
      if (a == b) return true;
      if (is_ascii(a) && is_ascii(b)) return iequals_ascii(a, b);
      if (lower_chars(a) == lower_chars(b)) return true;
      // XMATCH("ß",{"ss"}) finds it; MATCH("ß",{"ss"},0) does not.
      if (sharp_s == SharpS::Distinct || (!has_sharp_s(a) && !has_sharp_s(b))) return false;
      return same_text_ignoring_case(sharp_s_as_ss(a), sharp_s_as_ss(b));
    }
    case Value::Kind::Bool: return sought.as_bool() == candidate.as_bool();
    case Value::Kind::Error: return sought.as_error() == candidate.as_error();
    case Value::Kind::Empty: return true;
    case Value::Kind::Array: return false;
  }
  return false;
}

}  // namespace criteria
}  // namespace quorvane
