// Lists of cells a file kept as read names item by item: a worksheet's scenarios (`inputCells r`,
// the selection `sqref`), its watched cells (`cellWatch r`), its consolidation sources (`dataRef
// ref` and `sheet`) and an XML map's single cells (`singleXmlCell r`). Each reference is carried
// as a held reference (held_refs.h), as the program's own scenarios and watches are; an item one
// of whose cells the edit deleted goes alone, and the edit says so.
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

// The element (`scenarios`, `cellWatches`, `dataConsolidate` or `singleXmlCells`, as written),
// kept on the sheet `host`, with every cell it names through `map`; none when nothing changed.
// An empty text: nothing of it is left to write. Each item dropped is named in `dropped`
// ("the scenario 'Best'", "the watched cell B7", ...).
std::optional<std::string> kept_cells_through(std::string_view element, std::string_view host, const HeldMap& map,
                                              std::vector<std::string>& dropped);

}  // namespace quorvane::structure
