// Formulas of kept markup written for the first cell of their item's first range (a kept rule's or
// validation's `xm:f`, `formula1`: `SlotKind::RelativeFormula`), carried as the sheet's own rules'
// formulas are: when the edit moves that cell, or deletes it and another cell of the ranges becomes
// the first, they are rebased onto the first cell left (`rebased_map`), so that every cell of the
// ranges keeps testing the cells it tested; elsewhere they follow the edit as any formula text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/cell_ref.h"
#include "engine/structure/register.h"
#include "model/kept/slots.h"

namespace quorvane::structure {

// The formulas of one item through one edit: where their first cell stood before it and stands
// after it is found once, from the item's first range (its first `SlotKind::Ranges` slot).
class RelativeFormulas {
 public:
  RelativeFormulas(const KeptText& item, std::string_view host, const Carry& carry);

  // The slot's new value as written, or none when the edit leaves it.
  std::optional<std::string> carried(const KeptText& item, const KeptSlot& slot) const;

 private:
  std::string_view host_;
  const Carry& carry_;
  // Formulas on the edited sheet are rebased: their first cell before the edit and after it; none
  // when the item holds no range, or the edit moved none of its cells.
  bool on_edited_ = false;
  std::optional<CellRef> first_before_;
  std::optional<CellRef> first_after_;
};

// The slot's value on a copied sheet: what named the source's tables names the copy's, as the
// sheet's own rules do; none when it stays.
std::optional<std::string> relative_formula_copied(const KeptText& item, const KeptSlot& slot, const Copying& copy);

}  // namespace quorvane::structure
