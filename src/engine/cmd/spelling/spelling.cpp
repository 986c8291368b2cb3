// The spelling family's command table; the checks read the system word list through
// `dictionary()`, built once for the process.
#include "engine/cmd/spelling/spelling.h"

#include "engine/typed/params.h"

namespace quorvane::cmd::spelling {
namespace {

constexpr MenuPath proofing{{"Review", "Proofing"}};
constexpr auto journaled = Record::JournalOnly;
constexpr auto undoable = Record::JournalUndo;
constexpr auto neither = Record::Neither;

Reply run_check(Session& s, const Params& p) { return check(s, p, dictionary()); }
Reply run_thesaurus(Session&, const Params& p) { return related(*p.text("word"), dictionary()); }

constexpr Param check_args[] = {param::targets()};
constexpr Param word_args[] = {param::text("word").needed()};
constexpr Param change_args[] = {param::text("word").needed(), param::text("to").needed(), param::flag("all"),
                                 param::cell("cell")};
constexpr Param thesaurus_args[] = {param::text("word").or_("")};

// The custom words belong to the session: journaled, never undone, never saved.
constexpr CommandSpec table[] = {
    //  id                        label                available needs     args            run            record     menu      params                                                                  shortcut
    row("review.spelling",        "Spelling",          has_doc,  no_needs, check_args,     run_check,     neither,   proofing, "{range?, sheet?} → misspelled words with cells and suggestions",       "F7"),
    row("review.addToDictionary", "Add to Dictionary", has_doc,  no_needs, word_args,      add_word,      journaled, {},       "{word}",                                                               ""),
    row("review.changeSpelling",  "Change",            has_doc,  no_needs, change_args,    change,        undoable,  {},       "{cell, word, to, all?: bool}",                                         ""),
    row("review.thesaurus",       "Thesaurus",         has_doc,  no_needs, thesaurus_args, run_thesaurus, neither,   proofing, "{word} → related words (words sharing the stem in the dictionary)",    ""),
};

}  // namespace

std::span<const CommandSpec> specs() { return table; }

Reply check(Session& s, const Json& p, const WordSet& words) {
  // Without a word list nothing else is worth reading.
  if (words.empty()) return Err{no_dictionary()};
  auto read = read_params(s, table[0], p);
  if (!read) return Err{std::move(read).error()};
  return check(s, *read, words);
}

Reply thesaurus(const Json& p, const WordSet& words) {
  const Json* word = p.is_object() ? p.get("word") : nullptr;
  return related(word && word->is_string() ? std::string_view(*word->as_string()) : std::string_view(), words);
}

}  // namespace quorvane::cmd::spelling
