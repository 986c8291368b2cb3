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

// The tokens of a formula text, always ending with one Eof, or the first lexical error.
// other_convention selects "," as the decimal mark and ";" (or "\" in braces) as separator.
Result<std::vector<Token>, ParseError> tokenize_locale(std::string_view text, bool other_convention);

}  // namespace quorvane
