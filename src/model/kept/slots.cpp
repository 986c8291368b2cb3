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

// A sort's range and the column each condition sorts by.
constexpr SlotRule sort_state_slots[] = {
    {.name = "ref", .kind = SlotKind::Ranges, .loss = SlotLoss::Drop, .within = "sortState"},
    {.name = "ref", .kind = SlotKind::Ranges, .loss = SlotLoss::Drop, .within = "sortCondition"}};
// The cell each group of smart tags marks.
constexpr SlotRule smart_tag_slots[] = {
    {.name = "r", .kind = SlotKind::Ranges, .loss = SlotLoss::Drop, .within = "cellSmartTags"}};
// The range each item publishes as a web page.
constexpr SlotRule web_publish_slots[] = {
    {.name = "sourceRef", .kind = SlotKind::Ranges, .loss = SlotLoss::Drop, .within = "webPublishItem"}};

constexpr KeptSlotDecl decls[] = {
    {.field = "KeptCells::ignored_errors", .rules = ignored_error_slots},
    {.field = "KeptCells::sort_state", .rules = sort_state_slots},
    {.field = "KeptCells::smart_tags", .rules = smart_tag_slots},
    {.field = "KeptCells::web_publish_items", .rules = web_publish_slots},
    {.field = "KeptCells::settings",
     .without = "phonetic settings, calculation settings and custom properties name no cells"},
};

}  // namespace

std::span<const KeptSlotDecl> kept_slot_decls() { return decls; }

std::span<const SlotRule> slot_rules(std::string_view field) {
  for (const KeptSlotDecl& d : decls)
    if (d.field == field) return d.rules;
  return {};
}

}  // namespace quorvane
