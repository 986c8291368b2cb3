// Lists of cells a file kept as read, held as slots (model/kept/slots.h): a worksheet's scenarios
// (`scenarios`, each `scenario` changing its `inputCells`), its watched cells (`cellWatches`), its
// consolidation sources (`dataConsolidate`, each `dataRef` a range on the sheet its `sheet` names),
// an XML map's single cells (`singleXmlCells`, each `singleXmlCell` in their own part), its ranges
// published as web pages (`webPublishItems`, each `webPublishItem` standing on its `sourceRef`).
// The row for slots carries each reference; this file gives what the lists need beyond one slot:
// the sheet a source's range stands on, the name of each item an edit drops, and the counts a
// list keeps of its items.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/structure/register.h"
#include "model/kept/slots.h"

namespace quorvane::structure {

// The sheet each slot of the item stands on: a `Ref` slot in an element that holds a `Sheet` slot
// (a consolidation source's range beside its sheet) stands on the sheet that slot names; every
// other slot on `host`. Empty when no slot stands elsewhere than on `host`.
std::vector<std::string> slot_hosts(const KeptText& item, std::string_view host);

// A list's new values made what its element allows: a consolidation source moved to another sheet
// (a cut pasted there) has its range written without a sheet and the sheet in its own slot; the
// scenarios' selection left without a cell selects the first one, as a sheet without a selection
// does. `values` and `hosts` as `slots_carried` holds them.
void list_values_settled(const KeptText& item, std::vector<std::optional<std::string>>& values,
                         const std::vector<std::string>& hosts);

// Whether the item is one of the lists above (by its element).
bool is_cell_list(const KeptText& item);

// The list after an edit: the slots' new `values`, and the items holding a slot `lost` marks taken
// away, each named on the sheet `host` ("sheet 'S': the scenario 'Best' named cells the edit
// deleted and was dropped"); its counts made true (the scenario shown and the one last chosen
// among those left, the number of sources). An empty item when none is left: the list goes whole
// (a consolidation keeps a source in another workbook, which names no cell here).
KeptText cell_list_edited(const KeptText& item, std::span<const std::optional<std::string>> values,
                          const std::vector<bool>& lost, std::string_view host, const Carry& carry);

}  // namespace quorvane::structure
