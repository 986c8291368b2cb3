// Splitting a format code into sections and reading a section's text into tokens.
#include "numfmt/number_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "core/num.h"
#include "core/text.h"

namespace quorvane {
namespace {

// Length in bytes of the UTF-8 sequence starting at s[i]; a stray byte counts as one character.
std::size_t char_len(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = 1;
  // Lead bytes choose the length; 0xF8 and above fall through to the second test and count as one
  // byte, as do continuation bytes, which match no test.
  if (b >= 0xF0 && b < 0xF8)
    n = 4;
  else if (b >= 0xE0)
    n = b < 0xF0 ? 3 : 1;
  else if (b >= 0xC0)
    n = 2;
  // A sequence cut off by the end of the text counts as one byte, so a caller advancing by the
  // result never passes the end.
  if (i + n > s.size()) return 1;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

// Joins the payload bits of the character at i; len must come from char_len for the same i, as
// nothing is checked again here. For the bytes C3 A9, the lead gives 3, and 3 * 64 + 0x29 is 233,
// U+00E9. A stray byte decodes to its own value.
char32_t decode(std::string_view s, std::size_t i, std::size_t len) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (len == 1) return b;
  char32_t c = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return c;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The index of a name is cast to FmtColor::Name, so this order has to match the order of that
// enum.
constexpr std::array<std::string_view, 8> color_names = {"black", "blue",    "cyan",  "green",
                                                         "magenta", "red", "white", "yellow"};

// Expects text already trimmed and lowercased, as read_bracket passes it, because the comparisons
// are exact.
std::optional<FmtColor> color_from_bracket(std::string_view t) {
  for (std::size_t i = 0; i < color_names.size(); ++i)
    if (t == color_names[i]) return FmtColor{static_cast<FmtColor::Name>(i), 0};
  if (!t.starts_with("color")) return std::nullopt;
  std::string_view rest = t.substr(5);
  while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  // The three-character limit counts leading zeros: "color012" gives 12, while "color0012" is no
  // color.
  if (rest.empty() || rest.size() > 3) return std::nullopt;
  int n = 0;
  auto r = std::from_chars(rest.data(), rest.data() + rest.size(), n);
  // The whole rest has to be a number from 1 to 56, so "color5x" and "color57" are both refused.
  if (r.ec != std::errc() || r.ptr != rest.data() + rest.size() || n < 1 || n > 56) return std::nullopt;
  return FmtColor{FmtColor::Indexed, static_cast<std::uint8_t>(n)};
}

std::optional<Condition> condition_from_bracket(std::string_view t) {
  if (t.empty() || (t[0] != '=' && t[0] != '<' && t[0] != '>')) return std::nullopt;
  Condition c;
  std::size_t len = 1;
  // Two-character operators are tried first; otherwise "<=5" would be taken as "<" and leave "=5"
  // to be parsed as the number.
  std::string_view two = t.substr(0, 2);
  if (two == "<=") {
    c.op = CondOp::Le;
    len = 2;
  } else if (two == ">=") {
    c.op = CondOp::Ge;
    len = 2;
  } else if (two == "<>") {
    c.op = CondOp::Ne;
    len = 2;
  } else {
    c.op = t[0] == '=' ? CondOp::Eq : t[0] == '<' ? CondOp::Lt : CondOp::Gt;
  }
  auto v = parse_float(trim(t.substr(len)));
  if (!v || !std::isfinite(*v)) return std::nullopt;
  c.value = *v;
  return c;
}

// Reads the bracket whose inside is `inner`, adding tokens or settings to `raw`.
void read_bracket(std::string_view inner, Raw& raw) {
  // The trimmed, lowercased copy serves the comparisons; the "$" branch reads `inner` itself so
  // that its text keeps its case and spaces.
  std::string t(trim(inner));
  for (char& ch : t) ch = ascii_lower(ch);
  if (auto col = color_from_bracket(t)) {
    raw.color = col;
    return;
  }
  // A bracket starting with a comparison sign ends here even when its number does not parse; it
  // then adds nothing and leaves an earlier condition in place.
  if (!t.empty() && (t[0] == '=' || t[0] == '<' || t[0] == '>')) {
    if (auto cond = condition_from_bracket(t)) raw.condition = cond;
    return;
  }
  if (inner.starts_with('$')) {
    std::string_view cur = inner.substr(1);
    // Keeps what stands between "$" and the first "-": "[$kr-41D]" gives "kr". Without a "-" the
    // whole rest is kept, and "[$-409]" gives empty text, which push_lit drops.
    cur = cur.substr(0, cur.find('-'));
    push_lit(raw.tokens, cur);
    return;
  }
  // Only a run of a single letter counts as elapsed time. "[hm]", like other brackets not
  // recognized above, adds no token.
  if (!t.empty() && (t[0] == 'h' || t[0] == 'm' || t[0] == 's') && t.find_first_not_of(t[0]) == std::string::npos) {
    const DtPart part = t[0] == 'h' ? DtPart::ElapsedHours : t[0] == 'm' ? DtPart::ElapsedMinutes : DtPart::ElapsedSeconds;
    raw.tokens.push_back(FmtTok{FmtTok::Dt{part, static_cast<std::uint8_t>(std::min<std::size_t>(t.size(), 255))}});
  }
}

// A run of one date letter in either case starting at i. Only a run's first "e" can begin an
// exponent (the caller checks it), so "ee-mm-dd" is a year followed by "-".
std::size_t run_length(std::string_view s, std::size_t i) {
  const char c = ascii_lower(s[i]);
  std::size_t j = i;
  while (j < s.size() && ascii_lower(s[j]) == c) ++j;
  return j - i;
}

}  // namespace

// Needs one overload for each alternative of the variant, or std::visit does not compile. Fill,
// At, General and Dt give empty text, so a date part inside a text section shows nothing.
std::string FmtTok::literal_text() const {
  struct Visit {
    std::string operator()(const Lit& t) const { return t.text; }
    std::string operator()(const Digit& t) const { return std::string(1, t.ch); }
    std::string operator()(const Point&) const { return "."; }
    std::string operator()(const Comma&) const { return ","; }
    std::string operator()(const Percent&) const { return "%"; }
    std::string operator()(const Exp& t) const { return std::string(t.upper ? "E" : "e") + (t.plus ? "+" : "-"); }
    std::string operator()(const Slash&) const { return "/"; }
    std::string operator()(const Denom& t) const { return t.digits; }
    std::string operator()(const Fill&) const { return {}; }
    std::string operator()(const At&) const { return {}; }
    std::string operator()(const General&) const { return {}; }
    std::string operator()(const Dt&) const { return {}; }
  };
  return std::visit(Visit{}, v);
}

// Extends a literal at the end of the list instead of adding another, so neighbouring literal
// characters form one token.
void push_lit(std::vector<FmtTok>& tokens, std::string_view text) {
  if (text.empty()) return;
  if (!tokens.empty())
    if (auto* lit = tokens.back().get<FmtTok::Lit>()) {
      lit->text.append(text);
      return;
    }
  tokens.push_back(FmtTok{FmtTok::Lit{std::string(text)}});
}

// Reads the code left to right, each branch moving i past what it consumed. The order of the tests
// matters: "e+" and "e-" have to be tried before the date letters, or the "e" would become a year.
Raw tokenize(std::string_view s) {
  Raw raw;
  auto& toks = raw.tokens;
  std::size_t close_known = std::string_view::npos;
  bool no_close = false;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    const char lc = ascii_lower(c);
    if (c == '0' || c == '#' || c == '?') {
      toks.push_back(FmtTok{FmtTok::Digit{c}});
      ++i;
    } else if (c == '.') {
      toks.push_back(FmtTok{FmtTok::Point{}});
      ++i;
    } else if (c == ',') {
      toks.push_back(FmtTok{FmtTok::Comma{}});
      ++i;
    } else if (c == '%') {
      toks.push_back(FmtTok{FmtTok::Percent{}});
      ++i;
    } else if (lc == 'e' && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
      toks.push_back(FmtTok{FmtTok::Exp{c == 'E', s[i + 1] == '+'}});
      i += 2;
    } else if (c == '/') {
      toks.push_back(FmtTok{FmtTok::Slash{}});
      ++i;
      // Digits starting with 1 to 9 right after the bar form one fixed denominator, so "/100"
      // gives Denom "100". A "0" there is left to become a Digit placeholder.
      if (i < s.size() && s[i] >= '1' && s[i] <= '9') {
        std::size_t j = i;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
        toks.push_back(FmtTok{FmtTok::Denom{std::string(s.substr(i, j - i))}});
        i = j;
      }
    } else if (c == '@') {
      toks.push_back(FmtTok{FmtTok::At{}});
      ++i;
    } else if (c == '*' || c == '\\' || c == '_') {
      ++i;
      if (i >= s.size()) break;  // a trailing escape is dropped
      // The escape applies to a whole UTF-8 character. After "_" that character is skipped and one
      // space stands in for it, whatever its width.
      const std::size_t len = char_len(s, i);
      if (c == '*')
        toks.push_back(FmtTok{FmtTok::Fill{decode(s, i, len)}});
      else if (c == '\\')
        push_lit(toks, s.substr(i, len));
      else
        push_lit(toks, " ");
      i += len;
    } else if (c == '"') {
      const std::size_t close = s.find('"', i + 1);
      // An unclosed quote takes the rest of the text as its literal.
      const std::size_t end = close == std::string_view::npos ? s.size() : close;
      push_lit(toks, s.substr(i + 1, end - i - 1));
      i = close == std::string_view::npos ? s.size() : close + 1;
    } else if (lc == 'g' && starts_with_ascii_ci(s.substr(i), "general")) {
      toks.push_back(FmtTok{FmtTok::General{}});
      i += 7;
    } else if (lc == 'a' && starts_with_ascii_ci(s.substr(i), "am/pm")) {
      toks.push_back(FmtTok{FmtTok::Dt{DtPart::AmPm, 1}});
      i += 5;
    } else if (lc == 'a' && i + 2 < s.size() && s[i + 1] == '/' && ascii_lower(s[i + 2]) == 'p') {
      // The letters are kept as typed, so "a/P" shows "a" before noon and "P" from noon on.
      toks.push_back(FmtTok{FmtTok::Dt{DtPart::AP, 1, c, s[i + 2]}});
      i += 3;
    } else if (lc == 'y' || lc == 'm' || lc == 'd' || lc == 'h' || lc == 's' || lc == 'e') {
      const std::size_t n = run_length(s, i);
      const auto count = static_cast<std::uint8_t>(std::min<std::size_t>(n, 255));
      // Runs of "y" and "e" keep this default. A run of "m" is stored as Month even after an hour;
      // no Minute token is made in this function.
      DtPart part = DtPart::Year;
      switch (lc) {
        case 'm': part = DtPart::Month; break;
        case 'd': part = DtPart::Day; break;
        case 'h': part = DtPart::Hour; break;
        case 's': part = DtPart::Second; break;
        default: break;
      }
      // A run of "e" gets the count 4 whatever its length, which render_date shows as a four-digit
      // year.
      toks.push_back(FmtTok{FmtTok::Dt{part, lc == 'e' ? std::uint8_t{4} : count}});
      i += n;
    } else if (c == '[') {
      // The first "]" after a "[" stays the answer for every later "[" before it, so an
      // unbalanced run of "[" does not rescan the text each time.
      if (close_known == std::string_view::npos ? !no_close : close_known <= i) {
        close_known = s.find(']', i + 1);
        no_close = close_known == std::string_view::npos;
      }
      const std::size_t close = close_known;
      if (close == std::string_view::npos) {
        push_lit(toks, "[");
        ++i;
      } else {
        read_bracket(s.substr(i + 1, close - i - 1), raw);
        i = close + 1;
      }
    } else {
      const std::size_t len = char_len(s, i);
      push_lit(toks, s.substr(i, len));
      i += len;
    }
  }
  return raw;
}

// Cuts the code at semicolons outside quotes, brackets and escapes, then tokenizes and analyzes
// each piece in order. The pieces are views into `code`, which has to stay alive until the loop at
// the end is done.
std::vector<Section> parse_sections(std::string_view code) {
  std::vector<std::string_view> texts;
  bool in_quotes = false;
  bool in_brackets = false;
  bool escape_next = false;
  std::size_t start = 0;
  std::size_t i = 0;
  bool stopped = false;
  for (; i < code.size(); ++i) {
    const char c = code[i];
    // Moves to the last byte of the escaped character, as the loop's own increment takes the final
    // step. An escaped semicolon or quote therefore has no effect on the splitting.
    if (escape_next) {
      // Skip the whole character so a multi-byte one is never split.
      i += char_len(code, i) - 1;
      escape_next = false;
    } else if (c == '"') {
      in_quotes = !in_quotes;
    } else if (in_quotes) {
      continue;
    } else if (!in_brackets && (c == '\\' || c == '*' || c == '_')) {
      escape_next = true;
    } else if (c == ';' && !in_brackets) {
      texts.push_back(code.substr(start, i - start));
      start = i + 1;
      // The fourth semicolon ends the scan, so "a;b;c;d;e" gives four sections and "e" is ignored.
      if (texts.size() == 4) {
        stopped = true;
        break;
      }
    } else if (c == '[') {
      in_brackets = true;
    } else if (c == ']') {
      in_brackets = false;
      in_quotes = false;
    }
  }
  // Adds the piece after the last semicolon even when it is empty: "0;" gives two sections and an
  // empty code gives one.
  if (!stopped) texts.push_back(code.substr(start));
  std::vector<Section> sections;
  sections.reserve(texts.size());
  for (auto t : texts) sections.push_back(analyze(tokenize(t)));
  return sections;
}

}  // namespace quorvane
