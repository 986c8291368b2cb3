// The one reader of enumeration values.
#include "engine/typed/words.h"

namespace quorvane {

Result<std::size_t, std::string> match_word(std::string_view name, std::string_view given,
                                            std::span<const std::string_view> words) {
  for (std::size_t i = 0; i < words.size(); ++i)
    if (words[i] == given) return i;
  return Err{"unknown value `" + std::string(given) + "` for `" + std::string(name) + "` (one of: " +
             join_words(words, ", ") + ")"};
}

std::string join_words(std::span<const std::string_view> words, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += separator;
    out += words[i];
  }
  return out;
}

}  // namespace quorvane
