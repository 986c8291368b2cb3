// The one reader of enumeration values: a word out of a fixed list, or its refusal.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"
#include "engine/typed/param.h"

namespace quorvane {

// The refusal of `given`, a text that is none of `words`: the command's own text when it has one,
// the caller's text in its "{}"; otherwise the one wording every enumeration shares,
// "unknown value `{given}` for `{name}` (one of: a, b, c)".
std::string unknown_word(std::string_view name, std::string_view given, std::span<const std::string_view> words,
                         const WordRefusal& own = {});

// The warning that a row took `given`, a text that is none of its words, as its policy says (the
// default, a word of its list, or nothing): "unknown order `descending`: sorted ascending (asc,
// desc)". What was done is the row's own phrase (`telling`), else said from the policy: "used
// asc" for a default or a word of the list, "taken as not given" where nothing stands for the
// text, "ignored" for a text the command does nothing for.
std::string taken_word(const Param& p, std::string_view given);
// The same warning for a text read otherwise than by a word row (a paper name stored as given).
std::string taken_text(std::string_view name, std::string_view given, std::span<const std::string_view> words,
                       std::string_view instead);

// A refusal text with the caller's text in place of its "{}" (a text without one is shown as it is).
std::string fill_refusal(std::string_view text, std::string_view given, Quote quote = Quote::Given);

// The position of `given` in `words` (letter case significant), or its refusal (above).
Result<std::size_t, std::string> match_word(std::string_view name, std::string_view given,
                                            std::span<const std::string_view> words, const WordRefusal& own = {});

// The enumerator of `given` in a table of words (letter case significant), or its refusal, for a
// word read inside a parameter (a rule's operator) rather than by its row.
template <class E, std::size_t N>
Result<E, std::string> match_choice(std::string_view name, std::string_view given, const Choices<E, N>& table,
                                    const WordRefusal& own = {}) {
  auto i = match_word(name, given, table.words, own);
  if (!i) return Err{std::move(i).error()};
  return table.value(*i);
}

// The enumerator of `given` in a table, or of the word one of `synonyms` spells it as (letter case
// significant); none for another text.
template <class E, std::size_t N>
std::optional<E> find_choice(const Choices<E, N>& table, std::span<const Synonym> synonyms, std::string_view given) {
  if (auto e = table.find(given)) return e;
  for (const Synonym& syn : synonyms)
    if (syn.spelling == given) return table.find(syn.word);
  return std::nullopt;
}

// The words joined by "|", as parameter descriptions show them.
std::string join_words(std::span<const std::string_view> words, std::string_view separator = "|");

}  // namespace quorvane
