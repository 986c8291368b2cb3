// The spelling family: the spelling check against the system word list, the session's own
// dictionary, corrections and the thesaurus.
#pragma once

#include <span>

#include "core/result.h"
#include "engine/command.h"
#include "engine/cmd/spelling/words.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::spelling {

// The family's rows in registry order.
std::span<const CommandSpec> specs();

// Checks stop after the cell that brings the issues to this many or more.
inline constexpr std::size_t max_issues = 500;

// The handlers over a given word set; the registry's rows pass `dictionary()`.
Result<Json, EngineError> check(Session& s, const Json& p, const WordSet& words);
Result<Json, EngineError> thesaurus(const Json& p, const WordSet& words);
Result<Json, EngineError> add_word(Session& s, const Json& p);
Result<Json, EngineError> change(Session& s, const Json& p);

}  // namespace quorvane::cmd::spelling
