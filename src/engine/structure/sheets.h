// Adding a sheet inside a running edit, for the commands built from several steps in one edit.
#pragma once

#include <cstddef>
#include <string>

#include "engine/state/selection.h"

namespace quorvane {
class DocState;
}

namespace quorvane::edit {
class Ctx;
}

namespace quorvane::structure {

// Adds an empty sheet named `name` at position `pos` (at most the number of sheets) and makes it
// the active sheet with A1 selected; sheet-scoped names of the sheets after it follow them. The
// name is taken as given: the caller has checked it. Gives the new sheet's position.
std::size_t add_sheet(edit::Ctx& c, std::string name, std::size_t pos);

// After the edit that added a sheet at `pos` is stored: the sheet that was active keeps the
// selection it had (`left`, as the document's selection was before the edit), and the remembered
// selections of the sheets after the new one move along with them.
void sheet_added(DocState& d, std::size_t pos, std::size_t left, const Selection& left_selection);

}  // namespace quorvane::structure
