// The spelling family: the spelling check against the system word list, the session's own
// dictionary, corrections and the thesaurus.
#pragma once

#include <span>

#include "core/result.h"
#include "engine/bus/command.h"
#include "engine/cmd/spelling/words.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::spelling {

// The family's rows in registry order.
std::span<const CommandSpec> specs();

// Checks stop after the cell that brings the issues to this many or more.
inline constexpr std::size_t max_issues = 500;

// The check and the thesaurus over a given word set; the rows pass `dictionary()`. The JSON
// forms read their parameters as the rows do, for callers with a word set of their own.
Reply check(Session& s, const Params& p, const WordSet& words);
Reply check(Session& s, const Json& p, const WordSet& words);
Reply thesaurus(const Json& p, const WordSet& words);
Reply related(std::string_view word, const WordSet& words);
// The refusal of a check when the system has no word list.
EngineError no_dictionary();

// The handlers of the session's custom words and of corrections (handlers.cpp).
Reply add_word(Session& s, const Params& p);
Reply change(Session& s, const Params& p);

}  // namespace quorvane::cmd::spelling
