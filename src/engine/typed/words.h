// The one reader of enumeration values: a word out of a fixed list, or one refusal text.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"

namespace quorvane {

// The position of `given` in `words` (letter case significant), or the refusal every
// enumeration parameter gives: "unknown value `{given}` for `{name}` (one of: a, b, c)".
Result<std::size_t, std::string> match_word(std::string_view name, std::string_view given,
                                            std::span<const std::string_view> words);

// The words joined by "|", as parameter descriptions show them.
std::string join_words(std::span<const std::string_view> words, std::string_view separator = "|");

}  // namespace quorvane
