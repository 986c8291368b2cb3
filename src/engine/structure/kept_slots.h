// The slots of kept markup (model/kept/slots.h) through every edit: each slot's value read in its
// kind, carried as the model's references of that kind are, and written back in the markup only
// when it changed, so an item no edit touched stays byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/structure/register.h"
#include "model/kept/slots.h"

namespace quorvane::structure {

// The item through the edit, standing on the sheet `host`. A slot whose loss drops takes away the
// element its rule names (`SlotRule::drops`), whose local name is added to `dropped`; none when it
// takes the whole item, or leaves it without a slot (the caller drops it and says so). A slot that
// cannot be read in its kind is left as written. An empty item: it went whole, and the edit was
// told which of its items went (a list of cells, slot_lists.h).
std::optional<KeptText> slots_carried(const KeptText& item, std::string_view host, const Carry& carry,
                                      std::vector<std::string>* dropped = nullptr);

// The item on a copied sheet: what named the source sheet names the copy, and its tables the
// copy's.
KeptText slots_copied(const KeptText& item, const Copying& copy);

}  // namespace quorvane::structure
