// Slots of kept markup carried through edits.
#include "engine/structure/kept_slots.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "core/work_budget.h"
#include "engine/edit/edit.h"
#include "engine/structure/entries.h"
#include "engine/structure/held_refs.h"
#include "engine/structure/kept_ids.h"
#include "engine/structure/slot_anchors.h"
#include "engine/structure/slot_formulas.h"
#include "engine/structure/slot_lists.h"
#include "engine/structure/slot_views.h"
#include "formats/package/xml.h"
#include "formats/xlsx/kept/kept_slots.h"
#include "formula/adjust.h"
#include "formula/parser.h"
#include "formula/printer.h"
#include "formula/table_adjust.h"
#include "model/kept_content/content.h"
#include "model/sheet_weight.h"

namespace quorvane::structure {
namespace {

std::size_t ref_errors_in(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t at = text.find("#REF!"); at != std::string_view::npos; at = text.find("#REF!", at + 1)) ++n;
  return n;
}

// The local name of the element whose start tag begins at `at`.
std::string element_at(std::string_view markup, std::size_t at) {
  std::size_t end = at + 1;
  while (end < markup.size() && markup[end] != ' ' && markup[end] != '>' && markup[end] != '/' && markup[end] != '\t' &&
         markup[end] != '\n' && markup[end] != '\r')
    ++end;
  std::string_view name = markup.substr(at + 1, end - at - 1);
  if (const auto colon = name.find(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
  return std::string(name);
}

// A formula as its slot wrote it: with the "=" it had (a shape's linked text may keep one), which
// the parser reads past.
std::string with_equals_of(std::string_view written, std::string formula) {
  return !written.empty() && written.front() == '=' ? "=" + formula : formula;
}

OnDeleted on_deleted(SlotLoss loss) { return loss == SlotLoss::Nearest ? OnDeleted::Nearest : OnDeleted::Error; }

// What one slot becomes: the new value (as written), or the old one; `lost` when its cells or its
// sheet went and the loss drops the item.
struct Outcome {
  std::optional<std::string> value;
  bool lost = false;
};

Outcome ranges_carried(std::string_view written, std::string_view host, const Carry& carry, SlotLoss loss) {
  std::string out;
  bool changed = false;
  bool any = false;
  for (std::size_t start = 0; start <= written.size();) {
    std::size_t end = written.find(' ', start);
    if (end == std::string_view::npos) end = written.size();
    const std::string_view word = written.substr(start, end - start);
    start = end + 1;
    if (word.empty()) {
      changed = true;
      continue;
    }
    const auto r = RangeRef::parse(word);
    std::string now(word);
    if (r) {
      const HeldRef moved = carried(HeldRef::at(std::string(host), *r), carry, on_deleted(loss));
      const auto range = moved.range();
      if (!range || !iequals_ascii(moved.sheet_name(), host)) {
        changed = true;
        continue;  // these cells went (or a cut took them to another sheet)
      }
      if (*range != *r) now = range->a1();
    }
    if (now != word) changed = true;
    if (any) out += ' ';
    out += now;
    any = true;
  }
  if (!any) {
    // Cells gone with no nearest ones to stay on (a cut took them to another sheet): a view goes too.
    if (loss != SlotLoss::Error) return {std::nullopt, true};
    return {std::string("#REF!"), false};
  }
  if (!changed) return {};
  return {std::move(out), false};
}

Outcome ref_carried(std::string_view written, std::string_view host, const Carry& carry, SlotLoss loss) {
  const std::string text = kept::slot_plain(written);
  const auto ref = HeldRef::read(text, std::string(host));
  if (!ref || ref->lost()) return {};
  const HeldRef moved = carried(*ref, carry, on_deleted(loss));
  if (moved == *ref) return {};
  if (moved.lost() && loss == SlotLoss::Drop) return {std::nullopt, true};
  return {xml::esc_attr(moved.text()), false};
}

Outcome formula_carried(std::string_view written, std::string_view host, const Carry& carry, SlotLoss loss) {
  if (!carry.map) return {};
  const std::string text = kept::slot_plain(written);
  auto tree = parse(text);
  if (!tree) return {};
  const std::string before = print(*tree);
  const std::string after = print(carry.map(std::move(*tree), host));
  if (after == before) return {};
  if (loss == SlotLoss::Drop && ref_errors_in(after) > ref_errors_in(before)) return {std::nullopt, true};
  return {xml::esc_attr(with_equals_of(text, after)), false};
}

Outcome sheet_carried(std::string_view written, const Carry& carry, SlotLoss loss) {
  const std::string name = kept::slot_plain(written);
  if (!iequals_ascii(name, carry.old_name)) return {};
  if (carry.kind == EditKind::RenameSheet) return {xml::esc_attr(carry.new_name), false};
  if (carry.kind == EditKind::DeleteSheet && loss == SlotLoss::Drop) return {std::nullopt, true};
  return {};
}

}  // namespace

std::optional<KeptText> slots_carried(const KeptText& item, std::string_view host, const Carry& carry,
                                      std::vector<std::string>* dropped) {
  const auto slots = item.slots();
  if (slots.empty()) return item;
  // A list of custom views follows its sheet's cells as a view does (slot_views.cpp).
  if (is_view_list(item)) return views_carried(item, host, carry);
  std::vector<std::optional<std::string>> values(slots.size());
  std::vector<bool> lost_here(slots.size(), false);
  bool changed = false;
  bool any_lost = false;
  std::optional<std::vector<std::optional<std::string>>> anchors;  // the item's anchors, taken together
  const RelativeFormulas formulas(item, host, carry);
  // A consolidation source's range stands on the sheet beside it (slot_lists.cpp).
  const std::vector<std::string> hosts = slot_hosts(item, host);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const KeptSlot& slot = slots[i];
    const std::string_view written = item.value(slot);
    Outcome o;
    switch (slot.kind) {
      case SlotKind::Ranges:
        if (carry.cells_edit() && (carry.own_moved || !slot.stands)) o = ranges_carried(written, host, carry, slot.loss);
        break;
      case SlotKind::Ref:
        o = ref_carried(written, hosts.empty() ? host : std::string_view(hosts[i]), carry, slot.loss);
        break;
      case SlotKind::Formula:
        o = formula_carried(written, host, carry, slot.loss);
        break;
      case SlotKind::Sheet:
        o = sheet_carried(written, carry, slot.loss);
        break;
      case SlotKind::AnchorLine:
      case SlotKind::VmlAnchor:
        if (!anchors) anchors = anchors_carried(item, host, carry);
        if (i < anchors->size()) o.value = (*anchors)[i];
        break;
      case SlotKind::RelativeFormula:
        o.value = formulas.carried(item, slot);
        break;
      case SlotKind::BreakLine:  // only in custom views (slot_views.cpp)
        break;
    }
    if (o.lost) {
      if (slot.drop_size == 0) return std::nullopt;
      lost_here[i] = true;
      any_lost = true;
      continue;
    }
    if (o.value) {
      values[i] = std::move(o.value);
      changed = true;
    }
  }
  // A list of cells keeps what its element allows (a source cut onto another sheet names that
  // sheet beside it: slot_lists.cpp).
  if (changed && is_cell_list(item)) list_values_settled(item, values, hosts);
  if (!changed && !any_lost) return item;
  if (!any_lost) return item.with_values(values);
  // A list of cells names each item that went, keeps its counts true and goes with its last item
  // (slot_lists.cpp).
  if (is_cell_list(item)) return cell_list_edited(item, values, lost_here, host, carry);
  if (dropped)
    for (std::size_t i = 0; i < slots.size(); ++i)
      if (lost_here[i]) dropped->push_back(element_at(item.markup(), slots[i].drop_at));
  std::unique_ptr<bool[]> lost(new bool[slots.size()]);
  for (std::size_t i = 0; i < slots.size(); ++i) lost[i] = lost_here[i];
  KeptText out = item.edited(values, std::span<const bool>(lost.get(), slots.size()));
  if (out.slots().empty()) return std::nullopt;
  return out;
}

KeptText slots_copied(const KeptText& item, const Copying& copy) {
  const auto slots = item.slots();
  if (slots.empty()) return item;
  std::vector<std::optional<std::string>> values(slots.size());
  bool changed = false;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const KeptSlot& slot = slots[i];
    const std::string text = kept::slot_plain(item.value(slot));
    std::optional<std::string> now;
    switch (slot.kind) {
      case SlotKind::Ranges:
        break;
      case SlotKind::Ref:
        if (const auto ref = HeldRef::read(text, copy.source_name)) {
          const HeldRef moved = copied(*ref, copy);
          if (moved.sheet != ref->sheet) now = moved.text();
        }
        break;
      case SlotKind::Formula:
        if (auto tree = parse(text)) {
          const std::string before = print(*tree);
          const std::string after =
              print(rename_tables(rename_sheet(std::move(*tree), copy.source_name, copy.copy_name), copy.tables));
          if (after != before) now = with_equals_of(text, after);
        }
        break;
      case SlotKind::Sheet:
        if (iequals_ascii(text, copy.source_name)) now = copy.copy_name;
        break;
      case SlotKind::AnchorLine:  // a copy's anchors stand where the source's do
      case SlotKind::VmlAnchor:
        break;
      case SlotKind::BreakLine:  // a copy's breaks stand after the same lines
        break;
      case SlotKind::RelativeFormula:
        if (auto written = relative_formula_copied(item, slot, copy)) {
          values[i] = std::move(written);
          changed = true;
        }
        break;
    }
    if (now) {
      values[i] = xml::esc_attr(*now);
      changed = true;
    }
  }
  return changed ? item.with_values(values) : item;
}

namespace {

// The local name of a piece of markup's element ("oleSize" of "<x:oleSize ref=...").
std::string element_name(std::string_view markup) {
  const std::size_t end = markup.find_first_of(" \t\r\n/>", 1);
  std::string_view qname = markup.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
  if (const std::size_t colon = qname.rfind(':'); colon != std::string_view::npos) qname.remove_prefix(colon + 1);
  return std::string(qname);
}

// The workbook's settings kept as read: the area shown when it is embedded names cells of the
// sheet it opens on, the active one, and is carried as a sheet's slots are.
void follow_book_settings(Carry& c) {
  Workbook& wb = c.c.wb;
  if (!wb.kept || wb.kept->book_settings.empty() || wb.sheets.empty()) return;
  const std::string host = wb.sheet(std::min(wb.active_sheet, wb.sheets.size() - 1)).name;
  std::vector<KeptText> next;
  next.reserve(wb.kept->book_settings.size());
  bool changed = false;
  for (const KeptText& item : wb.kept->book_settings) {
    if (work::piece(item.markup().size()) || item.slots().empty()) {
      next.push_back(item);
      continue;
    }
    std::vector<std::string> gone;
    auto moved = slots_carried(item, host, c, &gone);
    for (std::string& g : gone) c.dropped.push_back(std::move(g));
    if (!moved) {
      if (gone.empty()) c.dropped.push_back(element_name(item.markup()));
      changed = true;
      continue;
    }
    if (moved->markup().data() != item.markup().data()) changed = true;
    next.push_back(std::move(*moved));
  }
  if (!changed) return;
  KeptContent now = *wb.kept;
  now.book_settings = std::move(next);
  wb.kept = std::make_shared<const KeptContent>(std::move(now));
}

}  // namespace

namespace entry {

void follow_kept_slots(Carry& c) {
  follow_book_settings(c);
  follow_kept_controls(c);  // the parts held with slots (kept_controls.cpp)
  for (std::size_t i = 0; i < c.c.wb.sheets.size(); ++i) {
    const Sheet& now = c.c.wb.sheet(i);
    if (!now.kept || !has_slots(*now.kept)) continue;
    KeptContent next = *now.kept;
    bool changed = false;
    for (const SlottedList& list : slotted_lists(next)) {
      std::vector<KeptText> kept;
      kept.reserve(list.items->size());
      for (const KeptText& item : *list.items) {
        if (work::piece(item.markup().size())) {
          kept.push_back(item);
          continue;
        }
        std::vector<std::string> gone;
        auto moved = slots_carried(item, now.name, c, &gone);
        for (std::string& g : gone) c.dropped.push_back(std::move(g));
        if (moved && moved->empty()) {  // gone, and told by itself
          changed = true;
          continue;
        }
        if (!moved) {
          if (gone.empty()) c.dropped.emplace_back(list.element);
          changed = true;
          continue;
        }
        if (!(moved->markup().data() == item.markup().data())) changed = true;
        kept.push_back(std::move(*moved));
      }
      *list.items = std::move(kept);
    }
    if (!changed) continue;
    auto sh = c.c.sheet_mut(i);
    if (!sh) continue;
    (*sh)->kept = std::make_shared<const KeptContent>(std::move(next));
  }
  // An XML map's single cells, held with slots in their own part (kept_single_cells.cpp).
  follow_kept_single_cells(c);
}

void copy_kept_slots(Copying& c) {
  copy_kept_controls(c);  // controls and objects go along with their drawing (kept_controls.cpp)
  auto copy = c.c.sheet_mut(c.copy);
  if (!copy || !(*copy)->kept) return;
  Sheet& sh = **copy;
  const bool slotted = has_slots(*sh.kept);
  if (!slotted && sh.kept->cells.web_publish_items.empty()) return;
  // What the copy keeps is copied again to change: weighed first.
  if (!work::room_for(kept_content_bytes(*sh.kept))) return;
  KeptContent next = *sh.kept;
  if (slotted)
    for (const SlottedList& list : slotted_lists(next))
      for (KeptText& item : *list.items) item = slots_copied(item, c);
  // Its ranges published as web pages under ids no other item holds (kept_ids.cpp).
  publish_ids_copied(c.c.wb, c.copy, next);
  sh.kept = std::make_shared<const KeptContent>(std::move(next));
}

}  // namespace entry
}  // namespace quorvane::structure
