// Formula lexer: cuts the text after the leading "=" into tokens with byte positions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/value.h"
#include "formula/ast.h"
#include "formula/parse_error.h"

namespace quorvane {

// Token kinds; their names are also how parser messages name tokens.
enum class Tok : std::uint8_t {
  Number, Text, Bool, Error, Word, Sheet, Func, Struct, Op,
  LParen, RParen, LBrace, RBrace, Comma, Semicolon, Colon, Trim, Space, Eof,
};

std::string_view tok_name(Tok tok);

struct Token {
  Tok tok = Tok::Eof;
  std::uint32_t start = 0;  // first byte of the lexeme
  std::uint32_t end = 0;    // byte just after it
  double number = 0;                        // Number
  bool boolean = false;                     // Bool
  CellError error = CellError::Null;        // Error
  TrimMode trim = TrimMode::Leading;        // Trim
  std::string text;                         // Text, Word, Func, Struct, Op; a Sheet's first name
  std::optional<std::string> second_sheet;  // Sheet: the last sheet of a 3-D prefix
};

// ASCII letters and digits, Unicode alphabetic and numeric characters, and "$", ".", "?", "\", "_".
bool is_word_char(char32_t c);

// True for texts that can end a range written without spaces: "B", "$XFD", "B5", "$B$5", "5", "$5".
bool is_range_end(std::string_view text);

namespace detail {

// The lexer as a stream, one token per call, so that the parser holds only the few tokens it
// looks at: memory stays proportional to the tree, not to the text.
class Lexer {
 public:
  Lexer(std::string_view text, bool other_convention) : s_(text), other_(other_convention) {}
  // Writes the next token, blanks included, into out; at the end Eof, again on every call.
  // False on a lexical error, which error() then holds.
  bool next(Token& out);
  const ParseError& error() const { return error_; }

 private:
  char at(std::size_t k) const { return k < s_.size() ? s_[k] : '\0'; }
  Token& push(Tok tok, std::size_t start, std::size_t end);
  std::size_t word_run(std::size_t k) const;
  std::optional<ParseError> step();
  std::optional<ParseError> text_literal();
  std::optional<ParseError> hash();
  std::optional<ParseError> quoted_sheet();
  std::optional<ParseError> bracket();
  std::optional<ParseError> number();
  std::optional<ParseError> word(std::size_t start, std::size_t len);
  bool renamed_table();

  std::string_view s_;
  bool other_;
  std::size_t i_ = 0;
  int brace_depth_ = 0;
  Tok last_tok_ = Tok::Eof;  // the "#" right after a word is the spill operator
  std::size_t last_end_ = 0;
  // The first "[" at or after bracket_from_, while a reader renames tables (ReadTableRenames).
  std::size_t bracket_ = 0;
  std::size_t bracket_from_ = std::string_view::npos;
  Token* out_ = nullptr;
  ParseError error_;
};

}  // namespace detail

// The tokens of a formula text, always ending with one Eof, or the first lexical error.
// other_convention selects "," as the decimal mark and ";" (or "\" in braces) as separator.
Result<std::vector<Token>, ParseError> tokenize_locale(std::string_view text, bool other_convention);

}  // namespace quorvane
