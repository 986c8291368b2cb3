// Formulas of kept markup written for the first cell of their item's first range, through edits.
#include "engine/structure/slot_formulas.h"

#include <utility>

#include "core/text.h"
#include "core/work_budget.h"
#include "engine/structure/held_refs.h"
#include "engine/structure/rule_formulas.h"
#include "formats/package/xml.h"
#include "formats/xlsx/kept/kept_slots.h"
#include "formula/adjust.h"
#include "formula/parser.h"
#include "formula/printer.h"
#include "formula/table_adjust.h"

namespace quorvane::structure {
namespace {

// A formula's new text as written where it stands: an attribute's value quotes its quotes, an
// element's text leaves them as they are.
std::string written_formula(const KeptText& item, const KeptSlot& slot, std::string_view formula) {
  const std::string_view markup = item.markup();
  const bool in_attribute = slot.at > 0 && (markup[slot.at - 1] == '"' || markup[slot.at - 1] == '\'');
  return in_attribute ? xml::esc_attr(formula) : xml::esc(formula);
}

}  // namespace

RelativeFormulas::RelativeFormulas(const KeptText& item, std::string_view host, const Carry& carry)
    : host_(host), carry_(carry) {
  // A cut pasted leaves the item where it stands (`SlotRule::stands`): its formulas follow the cut
  // cells as any formula's references do.
  if (!carry.cells_edit() || !carry.own_moved || !iequals_ascii(host, carry.edited)) return;
  on_edited_ = true;
  bool any = false;
  for (const KeptSlot& slot : item.slots()) any = any || slot.kind == SlotKind::RelativeFormula;
  if (!any) return;
  for (const KeptSlot& slot : item.slots()) {
    if (slot.kind != SlotKind::Ranges) continue;
    // The first range as written, and the first of its ranges the edit leaves on this sheet: the
    // cells the ranges' own slot keeps (kept_slots.cpp, `ranges_carried`).
    const std::string text = kept::slot_plain(item.value(slot));
    for (std::size_t start = 0; start <= text.size();) {
      std::size_t end = text.find(' ', start);
      if (end == std::string::npos) end = text.size();
      const auto r = RangeRef::parse(std::string_view(text).substr(start, end - start));
      start = end + 1;
      if (!r) continue;
      if (!first_before_) first_before_ = r->start;
      const OnDeleted mode = slot.loss == SlotLoss::Nearest ? OnDeleted::Nearest : OnDeleted::Error;
      const HeldRef moved = structure::carried(HeldRef::at(std::string(host), *r), carry, mode);
      const auto range = moved.range();
      if (range && iequals_ascii(moved.sheet_name(), host)) {
        first_after_ = range->start;
        break;
      }
    }
    break;
  }
}

std::optional<std::string> RelativeFormulas::carried(const KeptText& item, const KeptSlot& slot) const {
  if (!carry_.map) return std::nullopt;
  const std::string_view written = item.value(slot);
  // A stopped edit is dropped whole: the formulas left are passed over.
  if (work::piece(written.size())) return std::nullopt;
  auto tree = parse(kept::slot_plain(written));
  if (!tree) return std::nullopt;
  const std::string before = print(*tree);
  Expr e = std::move(*tree);
  if (on_edited_) {
    // On its own sheet: rebased onto the first cell left, then through the table columns the edit
    // deleted with the cells.
    if (first_before_ && first_after_) e = rebased_map(host_, *first_before_, *first_after_, *carry_.edit)(std::move(e));
    else e = adjust(std::move(e), host_, carry_.edited, *carry_.edit);
    if (carry_.own_map) e = carry_.own_map(std::move(e), {});
  } else {
    e = carry_.for_table(std::move(e), host_, {});
  }
  const std::string after = print(e);
  if (after == before) return std::nullopt;
  return written_formula(item, slot, after);
}

std::optional<std::string> relative_formula_copied(const KeptText& item, const KeptSlot& slot, const Copying& copy) {
  if (copy.tables.empty()) return std::nullopt;
  auto tree = parse(kept::slot_plain(item.value(slot)));
  if (!tree) return std::nullopt;
  const std::string before = print(*tree);
  const std::string after = print(rename_tables(std::move(*tree), copy.tables));
  if (after == before) return std::nullopt;
  return written_formula(item, slot, after);
}

}  // namespace quorvane::structure
