// The edit wrapper: a handler's edit of the active document, then the table header upkeep, whose
// renamed columns every feature that names them follows through the register of what names
// cells. It stands on the register, above the commit wrapper it runs (edit/edit.h).
#pragma once

#include <utility>

#include "core/result.h"
#include "engine/edit/edit.h"
#include "engine/engine_error.h"

namespace quorvane {
class SessionState;
}

namespace quorvane::structure {

// The untyped core of edit: the active document, the handler, the header upkeep, texts cut to
// what a cell holds; what the edit had to drop or cut is told once it lands.
Result<void, EngineError> edit_with(SessionState& s, const edit::EditFn& f);

// The header upkeep the wrapper runs after every handler: header cells become their columns'
// names, and what named a renamed column follows it.
void header_upkeep(edit::Ctx& c);

// Runs f(Ctx&) -> Result<T, EngineError> on the active document.
template <class F>
auto edit(SessionState& s, F&& f) {
  return edit::detail::wrap(s, std::forward<F>(f), edit_with);
}

}  // namespace quorvane::structure
