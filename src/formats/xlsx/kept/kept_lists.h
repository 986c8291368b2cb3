// Lists of cells kept as read (scenarios, watched cells, consolidation sources, an XML map's single
// cells, ranges published as web pages): read with their slots, found once by their fields' rules.
#pragma once

#include <string>
#include <string_view>

#include "model/kept/slots.h"
#include "model/kept_content/content.h"

namespace quorvane::kept {

// The local name of the element a piece of markup starts with ("scenarios" of "<x:scenarios ...").
std::string_view list_element(std::string_view markup);

// The field of kept content a list of cells is read into, by its element's local name
// ("scenarios": "KeptContent::scenarios"); empty for any other element.
std::string_view cell_list_field(std::string_view local);

// The list as written (a self-contained element) with the slots its field declares, but for the
// sources of a consolidation that lie in another workbook (a `dataRef` naming it by relationship):
// their range and sheet name no cell of this workbook, so they stay as written, with their link.
// Without slots for an element that is no such list.
KeptText cell_list_with_slots(std::string markup);

// An XML map's single cells part held with its slots (each `singleXmlCell r`), found once when read.
void hold_single_cells(KeptContent& k);

}  // namespace quorvane::kept
