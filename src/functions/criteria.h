// Criteria as users type them (">5", "<>apple", "a*"), the wildcard pattern language, and
// the equality test of exact lookups. All text matching is case-insensitive under the full
// Unicode lower-case mapping.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/value.h"

namespace quorvane {

namespace criteria {

// One token of a wildcard pattern: a literal (lower-cased) character, "?" or "*".
struct Tok {
  enum class Kind : std::uint8_t { Char, AnyOne, AnyRun };
  Kind kind = Kind::Char;
  char32_t ch = 0;
  bool operator==(const Tok&) const = default;
};

}  // namespace criteria

class CriteriaTexts;

// A parsed condition: an operator and an operand, or the empty-text criterion.
class Criterion {
 public:
  enum class Op : std::uint8_t { Eq, Ne, Lt, Le, Gt, Ge };
  enum class Operand : std::uint8_t { Number, Bool, Error, Text, Nothing };

  // Never fails: text that reads as nothing else is a text operand.
  static Criterion parse(const Value& v);
  // The same, through the texts read lately when the host keeps them (null: read directly).
  static Criterion parse(const Value& v, CriteriaTexts* texts);
  bool matches(const Value& v) const {
    // The commonest test, a number against a number far from it, is made in place.
    bool answer = false;
    if (v.is_number() && compares_numbers() && far_answer(v.as_number(), number_, op_, answer)) return answer;
    return matches_any(v);
  }
  // A number operand, not the empty-text criterion: far_answer then decides for the numbers
  // far from the operand.
  bool compares_numbers() const { return operand_ == Operand::Number && !empty_text_; }
  // Operator `op` applied to a number x beyond equality's tolerance from the operand n: true
  // with its answer; false (nothing decided) when x is near n.
  static bool far_answer(double x, double n, Op op, bool& answer) {
    if (!(std::fabs(x - n) > 1e-13 * std::max(std::fabs(x), std::fabs(n)))) return false;
    answer = ordered(op, x < n);
    return true;
  }

  Op op() const { return op_; }
  Operand operand() const { return operand_; }
  bool empty_text() const { return empty_text_; }
  double number() const { return number_; }
  bool boolean() const { return bool_; }
  CellError error() const { return error_; }
  const std::string& text() const { return text_; }

 private:
  bool matches_any(const Value& v) const;
  bool matches_scalar(const Value& v) const;
  // The operator's answer for a value below the operand (`below`) or above it.
  static bool ordered(Op op, bool below) {
    switch (op) {
      case Op::Eq: return false;
      case Op::Ne: return true;
      case Op::Lt:
      case Op::Le: return below;
      case Op::Gt:
      case Op::Ge: return !below;
    }
    return false;
  }

  Op op_ = Op::Eq;
  Operand operand_ = Operand::Nothing;
  bool empty_text_ = false;
  double number_ = 0;
  bool bool_ = false;
  CellError error_ = CellError::Null;
  std::string text_;
  std::vector<criteria::Tok> pattern_;  // the text operand as a wildcard pattern
  bool plain_ = false;                  // no "*", "?" or "~": a case-insensitive comparison suffices
};

// Criteria texts read lately, with the criterion each reads as: the same few texts ("east",
// "<="&B2 over a column) are read by call after call, and reading one goes through the general
// number reader. A host keeps one for the calls it runs (Ctx::criteria_texts).
class CriteriaTexts {
 public:
  Criterion parse(const Value& given);

 private:
  // Texts kept at most (all are dropped when full), and the longest text kept.
  static constexpr std::size_t kept = 4096;
  static constexpr std::size_t max_bytes = 64;
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, Criterion, Hash, std::equal_to<>> parsed_;
};

namespace criteria {

std::vector<Tok> tokenize(std::string_view pattern);
// The characters of a text under the full lower-case mapping.
std::u32string lower_chars(std::string_view text);
// Whether the tokens match the characters from the start; with `whole` set they must use up
// every character, otherwise a prefix is enough.
enum class Extent : std::uint8_t { Prefix, Whole };
bool match_from(const std::vector<Tok>& toks, std::u32string_view chars, Extent extent);
bool wildcard_match(std::string_view pattern, std::string_view text);
// First position (in characters of the lower-cased text) from `start` where the pattern
// matches a prefix of the rest; none when there is none. A final lone "~" escapes nothing and
// is dropped (a pattern of "~" alone finds `start`), unlike in a criterion, where it is a tilde.
std::optional<std::size_t> wildcard_find(std::string_view pattern, std::string_view text, std::size_t start);
// An unescaped "?" or "*", or any "~".
bool has_wildcards(std::string_view text);
// Equality of exact lookups: numbers with 15-digit tolerance, texts case-insensitively (as a
// pattern when `wildcards`), other kinds by value; different kinds never equal. With `sharp_s`
// set, "ß" reads as "ss" in texts compared without a pattern: the exact match mode of XMATCH and
// XLOOKUP does so, no other search.
enum class Wildcards : std::uint8_t { Off, On };
enum class SharpS : std::uint8_t { Distinct, AsSs };
bool lookup_equal(const Value& sought, const Value& candidate, Wildcards wildcards,
                  SharpS sharp_s = SharpS::Distinct);
// Whether a text holds "ß" or "ẞ", which the exact match mode of XMATCH and XLOOKUP reads as
// "ss"; and the text so read.
bool has_sharp_s(std::string_view text);
std::string sharp_s_as_ss(std::string_view text);

}  // namespace criteria
}  // namespace quorvane
