// An XML map's single cells a file kept as read, in a part of their own (`singleXmlCell r`), found
// at each edit: each reference is carried as a held reference (held_refs.h); a cell the edit
// deleted goes alone, and the edit says so. (A sheet's scenarios, watched cells and consolidation
// sources are held as slots: slot_lists.h.)
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/structure/held_refs.h"

namespace quorvane::structure {

// A held reference through the edit at hand (carried, or copied onto a copy).
using HeldMap = std::function<HeldRef(const HeldRef&)>;

// The element (`singleXmlCells`, as written),
// kept on the sheet `host`, with every cell it names through `map`; none when nothing changed.
// An empty text: nothing of it is left to write. Each item dropped is named in `dropped`
// ("the scenario 'Best'", "the watched cell B7", ...).
std::optional<std::string> kept_cells_through(std::string_view element, std::string_view host, const HeldMap& map,
                                              std::vector<std::string>& dropped);

}  // namespace quorvane::structure
