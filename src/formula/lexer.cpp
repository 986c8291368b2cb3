// Formula lexer: literal forms, sheet prefixes, brackets, operators and words.
#include "formula/lexer.h"
#include "formula/parser.h"

#include <charconv>

#include "core/text.h"

namespace quorvane {
namespace {

// Cuts formula text into tokens in one left-to-right pass. tokenize_locale calls next() until Eof;
// next() hands over to step(), which picks by the first character whether to push a token itself
// or call a reader for texts, sheets, brackets, numbers or words. Success ends in push(), which
// moves the position to the token's end, so tokens cover the text without gaps, spaces included.
// Brace depth and the last token carry over between steps and decide what a later ";", "\" or "#"
// means, so the text must be read in order.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Error literals in the order they are tried; "#CIRC!" is not one of them.
struct ErrorLiteral {
  std::string_view text;
  CellError kind;
};
constexpr ErrorLiteral error_literals[] = {
    {"#NULL!", CellError::Null},  {"#DIV/0!", CellError::Div0}, {"#VALUE!", CellError::Value},
    {"#REF!", CellError::Ref},    {"#NAME?", CellError::Name},  {"#NUM!", CellError::Num},
    {"#N/A", CellError::NA},      {"#GETTING_DATA", CellError::GettingData},
    {"#SPILL!", CellError::Spill}, {"#CALC!", CellError::Calc},
};

ParseError error_at(std::string message, std::size_t pos) {
  return ParseError{std::move(message), static_cast<std::uint32_t>(pos)};
}

// A decimal number text into a double. Values too large for a double are refused rather
// than turned into infinity; values too small round to zero as the nearest double.
std::optional<double> read_number(std::string_view s) {
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text has to be a number; a partly read one is refused, not cut short.
  if (p != s.data() + s.size()) return std::nullopt;
  if (ec == std::errc()) return v;
  if (ec != std::errc::result_out_of_range) return std::nullopt;
  // Out of range: find the decimal magnitude to tell overflow from underflow.
  std::size_t i = 0;
  long long int_digits = 0;
  long long leading_frac_zeros = 0;
  bool seen_nonzero = false;
  while (i < s.size() && is_digit(s[i])) {
    if (s[i] != '0') seen_nonzero = true;
    if (seen_nonzero) ++int_digits;
    ++i;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) {
      if (!seen_nonzero) {
        if (s[i] != '0') seen_nonzero = true;
        else ++leading_frac_zeros;
      }
      ++i;
    }
  }
  long long exp = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    while (i < s.size() && is_digit(s[i])) {
      // The cap stops a very long exponent from overflowing the integer. The digits are still
      // consumed, and the value is by then far beyond the range of a double.
      if (exp < 100000) exp = exp * 10 + (s[i] - '0');
      ++i;
    }
    if (neg) exp = -exp;
  }
  // The place of the first nonzero digit relative to the decimal point, shifted by the exponent.
  // "1e400" gives 1 + 400 = 401, an overflow, so none is returned; "0.001e-400" gives -2 - 400 =
  // -402, an underflow, so the result is 0.
  long long magnitude = (int_digits > 0 ? int_digits : -leading_frac_zeros) + exp;
  if (magnitude <= 0) return 0.0;
  return std::nullopt;
}

}  // namespace

namespace detail {

// Every step writes exactly one token: this resets the caller's token to it.
Token& Lexer::push(Tok tok, std::size_t start, std::size_t end) {
  Token& t = *out_;
  t.tok = tok;
  t.start = static_cast<std::uint32_t>(start);
  t.end = static_cast<std::uint32_t>(end);
  t.number = 0;
  t.boolean = false;
  t.error = CellError::Null;
  t.trim = TrimMode::Leading;
  t.text.clear();
  t.second_sheet.reset();
  // Position and last token change together here. The next step starts at this end, so a caller
  // that passes a shorter end gives the remaining characters back to be read again.
  i_ = end;
  last_tok_ = tok;
  last_end_ = end;
  return t;
}

// Length in bytes of the run of word characters starting at k.
std::size_t Lexer::word_run(std::size_t k) const {
  std::size_t j = k;
  while (j < s_.size()) {
    unsigned char b = static_cast<unsigned char>(s_[j]);
    if (b < 0x80) {
      if (!is_word_char(b)) break;
      ++j;
      continue;
    }
    Utf8Char c = utf8_decode(s_, j);
    if (!c.valid || !is_word_char(c.cp)) break;
    j += c.len;
  }
  return j - k;
}

// A table name a reader renamed, as the file wrote it right before a bracket, becomes the word of
// the new name, whatever the old one holds (spaces, a leading digit, a colon).
bool Lexer::renamed_table() {
  const std::size_t i = i_;
  // The next "[" is remembered between calls and searched for again only once the position has
  // passed it. A search that found none is kept too, as the position only moves forward, so a long
  // formula is not rescanned at every token.
  if (bracket_from_ == std::string_view::npos || (bracket_ != std::string_view::npos && bracket_ < i)) {
    bracket_ = s_.find('[', i);
    bracket_from_ = i;
  }
  if (bracket_ == std::string_view::npos || bracket_ == i) return false;
  const auto to = ReadTableRenames::renamed(s_.substr(i, bracket_ - i));
  if (!to) return false;
  // The token spans the old name in the source but carries the new one, so its text and its length
  // in the formula can differ.
  push(Tok::Word, i, bracket_).text = *to;
  return true;
}

// Reads the one token starting at the current position, which must lie inside the text; next()
// deals with the end. Returns none after pushing a token, or the error with nothing pushed.
std::optional<ParseError> Lexer::step() {
  const std::size_t i = i_;
  const char c = s_[i];
  // Has to come before the switch: an old name may start with a digit or hold a space, and the
  // cases below would split it.
  if (ReadTableRenames::active() && renamed_table()) return std::nullopt;
  switch (c) {
    case ' ': case '\t': case '\n': case '\r': {
      std::size_t j = i;
      while (j < s_.size() && (s_[j] == ' ' || s_[j] == '\t' || s_[j] == '\n' || s_[j] == '\r')) ++j;
      push(Tok::Space, i, j);
      return std::nullopt;
    }
    case '"':
      return text_literal();
    case '#':
      return hash();
    case '\'':
      return quoted_sheet();
    case '[':
      return bracket();
    case '(':
      push(Tok::LParen, i, i + 1);
      return std::nullopt;
    case ')':
      push(Tok::RParen, i, i + 1);
      return std::nullopt;
    case '{':
      ++brace_depth_;
      push(Tok::LBrace, i, i + 1);
      return std::nullopt;
    case '}':
      // A stray "}" leaves the depth at 0, so a "{" after it still counts as opening an array.
      if (brace_depth_ > 0) --brace_depth_;
      push(Tok::RBrace, i, i + 1);
      return std::nullopt;
    default:
      break;
  }
  // Tested before numbers and words because "." can start either. "A1.:.B2" gives All for ".:.";
  // when no "$", letter or digit follows the second dot, only ".:" is taken, as Leading.
  if (c == '.' && at(i + 1) == ':') {
    char after = at(i + 2);
    char next = at(i + 3);
    if (after == '.' && (next == '$' || is_letter(next) || is_digit(next))) {
      push(Tok::Trim, i, i + 3).trim = TrimMode::All;
    } else {
      push(Tok::Trim, i, i + 2).trim = TrimMode::Leading;
    }
    return std::nullopt;
  }
  if (is_digit(c) || (c == '.' && is_digit(at(i + 1))) ||
      (other_ && c == ',' && is_digit(at(i + 1)))) {
    return number();
  }
  // In the other convention "," is the decimal mark, so ";" separates arguments and "\" separates
  // array columns. Both become Comma, while ";" inside braces falls through to Semicolon:
  // "{1\2;3}" yields the same token kinds as "{1,2;3}". A "," before a digit has already gone to
  // number().
  if (other_) {
    if (c == ';' && brace_depth_ == 0) {
      push(Tok::Comma, i, i + 1);
      return std::nullopt;
    }
    if (c == '\\' && brace_depth_ > 0) {
      push(Tok::Comma, i, i + 1);
      return std::nullopt;
    }
    if (c == ',') return error_at("unexpected character `,`", i);
  }
  switch (c) {
    case ',':
      push(Tok::Comma, i, i + 1);
      return std::nullopt;
    case ';':
      push(Tok::Semicolon, i, i + 1);
      return std::nullopt;
    case ':': {
      char next = at(i + 2);
      // "A1:.B2" gives a Trailing trim for ":."; without a possible range end after the dot, the
      // colon stands alone.
      if (at(i + 1) == '.' && (next == '$' || is_letter(next) || is_digit(next))) {
        push(Tok::Trim, i, i + 2).trim = TrimMode::Trailing;
      } else {
        push(Tok::Colon, i, i + 1);
      }
      return std::nullopt;
    }
    case '%': case '&': case '*': case '+': case '-': case '/': case '=': case '@': case '^':
      push(Tok::Op, i, i + 1).text.assign(1, c);
      return std::nullopt;
    case '<': {
      char n = at(i + 1);
      if (n == '=' || n == '>') {
        push(Tok::Op, i, i + 2).text = s_.substr(i, 2);
      } else {
        push(Tok::Op, i, i + 1).text = "<";
      }
      return std::nullopt;
    }
    case '>':
      if (at(i + 1) == '=') {
        push(Tok::Op, i, i + 2).text = ">=";
      } else {
        push(Tok::Op, i, i + 1).text = ">";
      }
      return std::nullopt;
    default:
      break;
  }
  std::size_t len = word_run(i);
  if (len > 0) return word(i, len);
  Utf8Char u = utf8_decode(s_, i);
  std::string msg = "unexpected character `";
  utf8_append(msg, u.cp);
  msg += '`';
  return error_at(std::move(msg), i);
}

// A doubled quote stands for one quote inside the text, so "a""b" yields a"b. The token's span
// includes the outer quotes, and an unterminated text is reported at its opening quote.
std::optional<ParseError> Lexer::text_literal() {
  const std::size_t open = i_;
  std::string content;
  std::size_t j = open + 1;
  while (true) {
    std::size_t q = s_.find('"', j);
    if (q == std::string_view::npos) return error_at("unterminated text", open);
    content.append(s_.substr(j, q - j));
    if (at(q + 1) == '"') {
      content += '"';
      j = q + 2;
      continue;
    }
    push(Tok::Text, open, q + 1).text = std::move(content);
    return std::nullopt;
  }
}

std::optional<ParseError> Lexer::hash() {
  const std::size_t i = i_;
  // Directly after a word "#" is the spill operator, so "A1#" is Word and Op. In "A1 #REF!" the
  // last token is Space, and the error literals are tried instead.
  if (last_tok_ == Tok::Word && last_end_ == i) {
    push(Tok::Op, i, i + 1).text = "#";
    return std::nullopt;
  }
  std::string_view rest = s_.substr(i);
  for (const auto& lit : error_literals) {
    if (starts_with_ascii_ci(rest, lit.text)) {
      push(Tok::Error, i, i + lit.text.size()).error = lit.kind;
      return std::nullopt;
    }
  }
  return error_at("unknown error literal", i);
}

std::optional<ParseError> Lexer::quoted_sheet() {
  const std::size_t open = i_;
  std::string name;
  std::size_t j = open + 1;
  while (true) {
    std::size_t q = s_.find('\'', j);
    if (q == std::string_view::npos) return error_at("unterminated sheet name", open);
    name.append(s_.substr(j, q - j));
    if (at(q + 1) == '\'') {
      name += '\'';
      j = q + 2;
      continue;
    }
    if (at(q + 1) != '!') return error_at("expected ! after sheet name", std::min(q + 1, s_.size()));
    Token& t = push(Tok::Sheet, open, q + 2);
    // The quotes enclose both names of a 3-D prefix: 'Jan:Mar'! gives Jan as text and Mar as
    // second sheet. The second name must be copied out before the first is cut at the colon.
    std::size_t colon = name.find(':');
    if (colon != std::string::npos) {
      t.second_sheet = name.substr(colon + 1);
      name.resize(colon);
    }
    t.text = std::move(name);
    return std::nullopt;
  }
}

std::optional<ParseError> Lexer::bracket() {
  const std::size_t open = i_;
  int depth = 0;
  std::size_t j = open;
  while (j < s_.size()) {
    char c = s_[j];
    if (c == '\'') {
      // This may step past the end of the text; the loop then stops and the bracket is reported as
      // unbalanced.
      j += 2;  // the escaped character neither counts nor closes
      continue;
    }
    if (c == '[') {
      ++depth;
    } else if (c == ']') {
      if (--depth == 0) {
        // Drops only the outermost brackets; inner ones and the escape marks stay in the text.
        push(Tok::Struct, open, j + 1).text = s_.substr(open + 1, j - open - 1);
        return std::nullopt;
      }
    }
    ++j;
  }
  return error_at("unbalanced [", open);
}

std::optional<ParseError> Lexer::number() {
  const std::size_t start = i_;
  const char point = other_ ? ',' : '.';
  std::size_t j = start;
  while (is_digit(at(j))) ++j;
  if (j > start) {
    // A row number before a colon ("1:5", "1.:5", "1:.5", "1:$5") stays a word.
    std::size_t q = j;
    bool colon = false;
    if (at(q) == ':') {
      colon = true;
      q += 1;
    } else if (at(q) == '.' && at(q + 1) == ':') {
      colon = true;
      q += 2;
    }
    if (colon) {
      if (at(q) == '.') ++q;
      if (at(q) == '$') ++q;
      // Only the part before the colon becomes a Word here; in "1:5" the 5 is read by a later step
      // and comes out as Number.
      if (is_digit(at(q))) {
        push(Tok::Word, start, j).text = s_.substr(start, j - start);
        return std::nullopt;
      }
    }
  }
  if (at(j) == point) {
    ++j;
    while (is_digit(at(j))) ++j;
  }
  if (at(j) == 'e' || at(j) == 'E') {
    std::size_t k = j + 1;
    if (at(k) == '+' || at(k) == '-') ++k;
    // An "e" without digits after it is not an exponent: "2e" gives Number 2 and leaves "e" for
    // the next token.
    if (is_digit(at(k))) {
      while (is_digit(at(k))) ++k;
      j = k;
    }
  }
  std::string_view lexeme = s_.substr(start, j - start);
  std::optional<double> v;
  if (other_) {
    std::string copy(lexeme);
    for (char& ch : copy)
      if (ch == ',') ch = '.';
    v = read_number(copy);
  } else {
    v = read_number(lexeme);
  }
  if (!v) return error_at("bad number `" + std::string(lexeme) + "`", start);
  push(Tok::Number, start, j).number = *v;
  return std::nullopt;
}

std::optional<ParseError> Lexer::word(std::size_t start, std::size_t len) {
  const std::size_t end = start + len;
  std::string_view w = s_.substr(start, len);
  const char next = at(end);
  // A word that is a whole A1 cell is never a sheet name (such sheets are written quoted),
  // so "A1:Sheet2!B2" stays a range of two cells rather than a 3-D prefix.
  if (next == ':' && !whole_a1_cell(w)) {
    // "Jan:Mar!A1" becomes one Sheet token through the "!"; the 2 added to its end covers the
    // colon and the "!". Without a "!" after the second word, the first is judged on its own
    // below.
    std::size_t len2 = word_run(end + 1);
    if (len2 > 0 && at(end + 1 + len2) == '!') {
      Token& t = push(Tok::Sheet, start, end + 2 + len2);
      t.text = w;
      t.second_sheet = std::string(s_.substr(end + 1, len2));
      return std::nullopt;
    }
  }
  if (next == '!') {
    push(Tok::Sheet, start, end + 1).text = w;
    return std::nullopt;
  }
  // The token takes in the "(", so no LParen follows it. Being tested before the booleans, "TRUE("
  // is a Func.
  if (next == '(') {
    push(Tok::Func, start, end + 1).text = w;
    return std::nullopt;
  }
  // Before "[" the word stays a Word, so it can name a table.
  if (next != '[' && (iequals_ascii(w, "TRUE") || iequals_ascii(w, "FALSE"))) {
    push(Tok::Bool, start, end).boolean = (w[0] | 0x20) == 't';
    return std::nullopt;
  }
  // "." is a word character, so in "A1.:B2" the run is "A1.". The dot is given back, and the next
  // step reads ".:" as a trim operator. "Total.:" keeps its dot, as five letters are no range end.
  if (len >= 2 && w.back() == '.' && next == ':' && is_range_end(w.substr(0, len - 1))) {
    push(Tok::Word, start, end - 1).text = w.substr(0, len - 1);
    return std::nullopt;
  }
  push(Tok::Word, start, end).text = w;
  return std::nullopt;
}

// At the end of the text each call gives an empty Eof token. After false the reason is in the
// stored error.
bool Lexer::next(Token& out) {
  out_ = &out;
  if (i_ >= s_.size()) {
    push(Tok::Eof, s_.size(), s_.size());
    return true;
  }
  if (auto err = step()) {
    error_ = std::move(*err);
    return false;
  }
  return true;
}

}  // namespace detail

std::string_view tok_name(Tok tok) {
  static constexpr std::string_view names[] = {"Number", "Text",   "Bool",   "Error",  "Word",      "Sheet", "Func",
                                               "Struct", "Op",     "LParen", "RParen", "LBrace",    "RBrace",
                                               "Comma",  "Semicolon", "Colon", "Trim",  "Space",     "Eof"};
  // Indexed by the enum value, so the names must stay in the order of Tok.
  return names[static_cast<int>(tok)];
}

bool is_word_char(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '.' ||
           c == '?' || c == '\\' || c == '_';
  }
  return is_alphabetic(c) || is_numeric(c);
}

// Checks the shape only: a cell, a column of up to three letters or a row number, each part with
// an optional "$". "$A$1", "AB" and "$5" pass; "A$", "$" and the empty text fail. Neither row nor
// column is checked against the grid.
bool is_range_end(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && t[i] == '$') ++i;
  std::size_t letters = 0;
  while (i < t.size() && is_letter(t[i])) {
    ++i;
    ++letters;
  }
  if (letters > 3) return false;
  if (letters > 0) {
    if (i == t.size()) return true;
    if (t[i] == '$') ++i;
  }
  std::size_t digits = 0;
  while (i < t.size() && is_digit(t[i])) {
    ++i;
    ++digits;
  }
  return digits > 0 && i == t.size();
}

// A successful result always ends with Eof, so empty text gives that one token. The first error
// discards the tokens read so far.
Result<std::vector<Token>, ParseError> tokenize_locale(std::string_view text, bool other_convention) {
  detail::Lexer lexer(text, other_convention);
  std::vector<Token> out;
  while (true) {
    Token& t = out.emplace_back();
    if (!lexer.next(t)) return Err{lexer.error()};
    if (t.tok == Tok::Eof) return out;
  }
}

}  // namespace quorvane
