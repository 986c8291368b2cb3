// The lists of kept items with slots.
#include "model/kept_content/content.h"

namespace quorvane {

// Pairs lists in the sheet's cell markup with their field and element names, pointing into the
// caller's object, so the pointers last only as long as it does; the slot test walks the same
// lists.
std::vector<SlottedList> slotted_lists(KeptContent& kept) {
  return {SlottedList{"KeptCells::ignored_errors", "ignoredErrors", &kept.cells.ignored_errors},
          SlottedList{"KeptCells::sort_state", "sortState", &kept.cells.sort_state},
          SlottedList{"KeptCells::smart_tags", "smartTags", &kept.cells.smart_tags},
          SlottedList{"KeptCells::web_publish_items", "webPublishItems", &kept.cells.web_publish_items}};
}

bool has_slots(const KeptContent& kept) {
  // The cast only satisfies the non-const parameter; the loop just reads through the pointers.
  for (const SlottedList& list : slotted_lists(const_cast<KeptContent&>(kept)))
    for (const KeptText& item : *list.items)
      if (!item.slots().empty()) return true;
  return false;
}

}  // namespace quorvane
