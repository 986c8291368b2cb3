// The one reader of enumeration values.
#include "engine/typed/words.h"

#include "core/text.h"

namespace quorvane {
namespace {

// The caller's text as a refusal shows it.
std::string quoted(std::string_view given, Quote quote) {
  // Trimming narrows the local view and leaves the caller's text alone. For " Foo_Bar " Trimmed
  // shows "Foo_Bar", TrimmedLowered "foo_bar" and Squeezed "foobar".
  if (quote == Quote::Trimmed || quote == Quote::TrimmedLowered) given = trim(given);
  if (quote == Quote::Given || quote == Quote::Trimmed) return std::string(given);
  std::string out;
  out.reserve(given.size());
  for (char c : given)
    if (quote != Quote::Squeezed || (c != ' ' && c != '_' && c != '-')) out += ascii_lower(c);
  return out;
}

}  // namespace

std::string fill_refusal(std::string_view text, std::string_view given, Quote quote) {
  // Only the first "{}" is filled. The given text is inserted after the search, so braces inside
  // it are not taken for a placeholder.
  const std::size_t at = text.find("{}");
  if (at == std::string_view::npos) return std::string(text);
  return std::string(text.substr(0, at)) + quoted(given, quote) + std::string(text.substr(at + 2));
}

std::string unknown_word(std::string_view name, std::string_view given, std::span<const std::string_view> words,
                         const WordRefusal& own) {
  // A refusal text of the caller's own replaces the standard sentence entirely, list of words
  // included.
  if (!own.text.empty()) return fill_refusal(own.text, given, own.quote);
  return "unknown value `" + std::string(given) + "` for `" + std::string(name) + "` (one of: " +
         join_words(words, ", ") + ")";
}

std::string taken_word(const Param& p, std::string_view given) {
  std::string instead;
  // The first case that applies wins. The fallback is tested by its pointer and not its length, so
  // an empty literal counts as a fallback, while a default-constructed view does not.
  if (!p.told.empty()) instead = p.told;
  else if (p.unknown == Unknown::Ignored) instead = "ignored";
  else if (!p.unknown_means.empty()) instead = "used " + std::string(p.unknown_means);
  else if (p.fallback.data() != nullptr) instead = "used " + std::string(p.fallback);
  else instead = "taken as not given";
  return taken_text(p.name, given, p.words, instead);
}

std::string taken_text(std::string_view name, std::string_view given, std::span<const std::string_view> words,
                       std::string_view instead) {
  // With name "mode", given "x", words "a" and "b" and the outcome "ignored", this gives: unknown
  // mode `x`: ignored (a, b).
  return "unknown " + std::string(name) + " `" + std::string(given) + "`: " + std::string(instead) + " (" +
         join_words(words, ", ") + ")";
}

Result<std::size_t, std::string> match_word(std::string_view name, std::string_view given,
                                            std::span<const std::string_view> words, const WordRefusal& own) {
  // The comparison is exact, and the index of the first equal word is returned. Callers may cast
  // that index to an enumeration, so the order of `words` matters.
  for (std::size_t i = 0; i < words.size(); ++i)
    if (words[i] == given) return i;
  return Err{unknown_word(name, given, words, own)};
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
