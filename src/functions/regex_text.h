// Compiled regular expressions for the text family: fixed options and limits, successive
// matches and replacement templates.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"

namespace quorvane::text {

// A pattern of this many bytes or more is refused before compiling.
inline constexpr std::size_t max_pattern_bytes = 32'768;
// Largest compiled program accepted.
inline constexpr std::size_t max_compiled_bytes = 4'194'304;
// Deepest parenthesis nesting accepted.
inline constexpr std::uint32_t max_nesting = 100;
// Successive matches collected by one call at most.
inline constexpr std::size_t max_matches = 1'000'000;

// Why a regular expression could not be used: it did not compile, or a match ran into the
// backtracking limits (both end the function the same way).
enum class RegexFail : std::uint8_t { Pattern, Limit };

// Byte offsets of one match and of its groups (group 0 is the whole match); none for a group
// that took no part.
struct RegexMatch {
  std::vector<std::optional<std::pair<std::size_t, std::size_t>>> groups;
  std::size_t start() const { return groups[0]->first; }
  std::size_t end() const { return groups[0]->second; }
};

class Regex {
 public:
  ~Regex();
  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // Compiles with Unicode classes and case folding; over-long patterns, compile errors and
  // programs over the size or nesting limits fail.
  static Result<Regex, RegexFail> build(std::string_view pattern, bool case_insensitive);

  // Number of capture groups (group 0 not counted).
  std::size_t group_count() const;
  // The group number for a name, or none.
  std::optional<std::size_t> group_number(std::string_view name) const;

  // The first match at or after byte `from` (a character boundary), or none. Ill-formed UTF-8
  // in the subject fails.
  Result<std::optional<RegexMatch>, RegexFail> match_at(std::string_view subject, std::size_t from) const;
  // Successive non-overlapping matches, at most `limit`; an empty match right where the
  // previous match ended is skipped.
  Result<std::vector<RegexMatch>, RegexFail> all(std::string_view subject, std::size_t limit) const;

 private:
  struct Impl;
  explicit Regex(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// A replacement template: "$n" and "${n}" stand for group n, "${name}" and "$name" for a named
// group, "$$" for one dollar sign; any other "$" is itself.
class Template {
 public:
  Template(std::string_view text, const Regex& re);
  // The template for one match of `subject`; groups that took no part give nothing.
  void expand(std::string_view subject, const RegexMatch& m, std::string& out) const;

 private:
  // A literal piece, or a group number (none for a name that is not in the pattern).
  std::vector<std::variant<std::string, std::optional<std::size_t>>> parts_;
};

}  // namespace quorvane::text
