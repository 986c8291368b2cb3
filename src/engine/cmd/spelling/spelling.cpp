// The spelling family's command table; the checks read the system word list through
// `dictionary()`, built once for the process.
#include "engine/cmd/spelling/spelling.h"

namespace quorvane::cmd::spelling {
namespace {

constexpr MenuPath proofing{{"Review", "Proofing"}};

Result<Json, EngineError> run_check(Session& s, const Json& p) { return check(s, p, dictionary()); }
Result<Json, EngineError> run_thesaurus(Session&, const Json& p) { return thesaurus(p, dictionary()); }

constexpr CommandSpec rows[] = {
    {.id = "review.spelling", .label = "Spelling", .enabled = has_doc, .run = run_check, .record = Record::Neither,
     .menu = proofing, .params = "{range?, sheet?} → misspelled words with cells and suggestions", .shortcut = "F7"},
    // The custom words belong to the session: journaled, never undone, never saved.
    {.id = "review.addToDictionary", .label = "Add to Dictionary", .enabled = has_doc, .run = add_word,
     .record = Record::JournalOnly, .menu = {}, .params = "{word}", .shortcut = ""},
    {.id = "review.changeSpelling", .label = "Change", .enabled = has_doc, .run = change, .record = Record::JournalUndo,
     .menu = {}, .params = "{cell, word, to, all?: bool}", .shortcut = ""},
    {.id = "review.thesaurus", .label = "Thesaurus", .enabled = has_doc, .run = run_thesaurus, .record = Record::Neither,
     .menu = proofing, .params = "{word} → related words (words sharing the stem in the dictionary)", .shortcut = ""},
};

}  // namespace

std::span<const CommandSpec> specs() { return rows; }

}  // namespace quorvane::cmd::spelling
