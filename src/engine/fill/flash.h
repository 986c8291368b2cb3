// Flash fill: a small program learnt from typed examples, built from the words of a source
// text, and applied to the rows still empty beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"
#include "engine/engine_error.h"

namespace quorvane::edit {
class Ctx;
}

namespace quorvane::fill {

enum class CaseForm { AsIs, Upper, Lower, Title };

// The text in the case form: full upper-casing, full lower-casing with the final-sigma rule, or
// the first character upper-cased and each following one lower-cased on its own.
std::string apply_case(std::string_view text, CaseForm form);

// The maximal runs of letters, digits (Unicode alphabetic or numeric) and apostrophes, in order.
// The views borrow from the text.
std::vector<std::string_view> tokens(std::string_view text);
namespace detail {
// The same into a list that is cleared first, so a loop over many texts allocates once.
void tokens_into(std::string_view text, std::vector<std::string_view>& out);
}  // namespace detail

struct Piece {
  struct Literal {
    std::string text;
  };
  struct Token {
    std::int32_t index = 0;  // from the start when 0 or more, from the end when negative
    CaseForm form = CaseForm::AsIs;
  };
  struct Initial {
    std::int32_t index = 0;
    CaseForm form = CaseForm::AsIs;
  };
  std::variant<Literal, Token, Initial> kind;
};

struct Program {
  std::vector<Piece> pieces;

  // The output for a source text; none when a piece names a token the source does not have.
  std::optional<std::string> apply(std::string_view source) const;
  // The same over tokens already split, reusing `out`; false when a token is missing.
  bool apply_to(const std::vector<std::string_view>& toks, std::string& out) const;
};

// The first of the two candidate programs (token indexes from the start, then from the end)
// that reproduces every example; none when neither does.
std::optional<Program> learn(const std::vector<std::pair<std::string, std::string>>& examples);

// Fills the empty cells of the anchor's column from the column to its left; the number of
// cells written (0 when nothing was learnt or nothing could be filled).
Result<std::uint64_t, EngineError> flash_fill(edit::Ctx& c, std::size_t sheet, std::uint32_t row, std::uint32_t col);

}  // namespace quorvane::fill
