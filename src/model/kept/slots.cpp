// Kept markup with slots, and the slots every kept field declares.
#include "model/kept/slots.h"

#include <utility>

namespace quorvane {

KeptText::KeptText(std::string markup, std::vector<KeptSlot> slots)
    : body_(std::make_shared<const Body>(Body{std::move(markup), std::move(slots)})) {}

KeptText KeptText::with_values(std::span<const std::optional<std::string>> values) const {
  if (!body_) return *this;
  Body next;
  next.slots = body_->slots;
  const std::string_view was = body_->markup;
  std::size_t from = 0;
  std::int64_t shift = 0;
  bool changed = false;
  for (std::size_t i = 0; i < next.slots.size(); ++i) {
    KeptSlot& slot = next.slots[i];
    const std::size_t at = slot.at;
    next.markup.append(was.substr(from, at - from));
    slot.at = static_cast<std::uint32_t>(static_cast<std::int64_t>(at) + shift);
    if (i < values.size() && values[i] && *values[i] != was.substr(at, slot.size)) {
      next.markup += *values[i];
      shift += static_cast<std::int64_t>(values[i]->size()) - static_cast<std::int64_t>(slot.size);
      slot.size = static_cast<std::uint32_t>(values[i]->size());
      changed = true;
    } else {
      next.markup.append(was.substr(at, slot.size));
    }
    from = at + body_->slots[i].size;
  }
  if (!changed) return *this;
  next.markup.append(was.substr(from));
  KeptText out;
  out.body_ = std::make_shared<const Body>(std::move(next));
  return out;
}

namespace {

constexpr SlotRule ignored_error_slots[] = {{.name = "sqref", .kind = SlotKind::Ranges, .loss = SlotLoss::Drop}};

constexpr KeptSlotDecl decls[] = {
    {.field = "KeptCells::ignored_errors", .rules = ignored_error_slots},
    // Carried item by item by rows of their own (engine/structure/kept_cell_lists.h,
    // kept_controls.cpp): an item goes alone, a list's counts and indices stay true.
    {.field = "KeptContent::scenarios",
     .without = "each scenario carried with its cells, and dropped alone, by the row for lists of cells kept as read",
     .carried_elsewhere = "r sqref"},
    {.field = "KeptContent::data_consolidate",
     .without = "each source carried with its cells, and dropped alone, by the row for lists of cells kept as read",
     .carried_elsewhere = "ref sheet"},
    {.field = "KeptContent::cell_watches",
     .without = "each watch carried with its cell, and dropped alone, by the row for lists of cells kept as read",
     .carried_elsewhere = "r"},
    {.field = "KeptContent::controls",
     .without = "anchors follow whole lines by the row for form controls, their linked cells live in their parts",
     .carried_elsewhere = "col row"},
    {.field = "KeptContent::ole_objects",
     .without = "anchors follow whole lines by the row for form controls and embedded objects",
     .carried_elsewhere = "col row"},
    {.field = "KeptContent::vml",
     .without = "its anchors and a control's links to cells follow by the row for form controls",
     .carried_elsewhere = "x:Anchor x:FmlaLink x:FmlaRange x:FmlaTxbx"},
};

}  // namespace

std::span<const KeptSlotDecl> kept_slot_decls() { return decls; }

std::span<const SlotRule> slot_rules(std::string_view field) {
  for (const KeptSlotDecl& d : decls)
    if (d.field == field) return d.rules;
  return {};
}

}  // namespace quorvane
