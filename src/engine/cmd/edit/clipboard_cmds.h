// The clipboard commands of the edit family: copy, cut, paste special, cancel copy and paste.
#pragma once

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::edit_cmds {

// Puts the given range (or several on the same rows or columns; a cut takes one) of the active
// document on the session's clipboard and answers {range, text, html?}.
Result<Json, EngineError> copy_impl(Session& s, const Json& params, bool cut);
Result<Json, EngineError> copy(Session& s, const Json& params);
Result<Json, EngineError> cut(Session& s, const Json& params);
// Empties the clipboard and forgets the format painter's format; answers null.
Result<Json, EngineError> clear_clipboard(Session& s, const Json& params);
// Pastes the clipboard's copy by kind; moves cut cells within their document. Answers {"pasted"}.
Result<Json, EngineError> paste_special(Session& s, const Json& params);

// Pastes the clipboard's copy (as paste special "all"), or outside text with its HTML flavour
// entered as typed; answers {"pasted"} or {"rows", "cols"}.
Result<Json, EngineError> paste(Session& s, const Json& params);

}  // namespace quorvane::cmd::edit_cmds
