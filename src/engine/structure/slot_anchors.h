// The anchors kept markup holds as slots (`SlotKind::AnchorLine`, `SlotKind::VmlAnchor`) through
// whole lines inserted and deleted on their sheet, as each anchor's flags say.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/structure/register.h"
#include "model/kept/slots.h"

namespace quorvane::structure {

// Each slot's value through the edit, for the item standing on the sheet `host`: the new value as
// written for an anchor slot that moved, none for any other slot. Empty when the edit moves no
// anchor there (anything but whole lines inserted or deleted on that sheet). A bottom-right corner
// follows beside the top-left one of its anchor, so the item's slots are taken together.
std::vector<std::optional<std::string>> anchors_carried(const KeptText& item, std::string_view host, const Carry& carry);

}  // namespace quorvane::structure
