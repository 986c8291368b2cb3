// The lists of kept items with slots.
#include "model/kept/content.h"

namespace quorvane {

std::vector<SlottedList> slotted_lists(KeptContent& kept) {
  return {SlottedList{"KeptCells::ignored_errors", "ignoredErrors", &kept.cells.ignored_errors}};
}

bool has_slots(const KeptContent& kept) {
  for (const SlottedList& list : slotted_lists(const_cast<KeptContent&>(kept)))
    for (const KeptText& item : *list.items)
      if (!item.slots().empty()) return true;
  return false;
}

}  // namespace quorvane
