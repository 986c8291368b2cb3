// Lists of cells kept as read: what they need beyond one slot through an edit.
#include "engine/structure/slot_lists.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "core/text.h"
#include "engine/edit/edit.h"
#include "engine/structure/held_refs.h"
#include "formats/package/xml.h"
#include "formats/package/xml_splice.h"
#include "formats/xlsx/kept/kept_lists.h"
#include "formats/xlsx/kept/kept_slots.h"

namespace quorvane::structure {
namespace {

using Id = xml::Spans::Id;

// The items of a list: the elements a lost slot takes away (a `scenario`, a `cellWatch`, a `dataRef`,
// a `singleXmlCell`).
struct ListItems {
  std::vector<Id> items;
  std::string_view kind;  // the list's element
};

ListItems items_of(const xml::Spans& s) {
  const std::string_view kind = s.at(s.root()).local();
  ListItems out{{}, kind};
  if (kind == "scenarios") out.items = s.kids(s.root(), "scenario");
  else if (kind == "cellWatches") out.items = s.kids(s.root(), "cellWatch");
  else if (kind == "singleXmlCells") out.items = s.kids(s.root(), "singleXmlCell");
  else if (kind == "webPublishItems") out.items = s.kids(s.root(), "webPublishItem");
  else if (kind == "dataConsolidate")
    if (const auto list = s.child(s.root(), "dataRefs")) out.items = s.kids(*list, "dataRef");
  return out;
}

// How the edit's message names an item that went: "the scenario 'Best'", "the watched cell B7",
// "the consolidation source S2!A1:B5", "the XML-mapped cell C3".
std::string item_named(const xml::Spans& s, std::string_view kind, Id item) {
  if (kind == "scenarios") return "the scenario '" + s.attr(item, "name").value_or("") + "'";
  if (kind == "cellWatches") return "the watched cell " + s.attr(item, "r").value_or("");
  if (kind == "singleXmlCells") return "the XML-mapped cell " + s.attr(item, "r").value_or("");
  if (kind == "webPublishItems") return "the file's webPublishItem markup";
  const auto sheet = s.attr(item, "sheet");
  return "the consolidation source " + (sheet ? *sheet + "!" : std::string()) + s.attr(item, "ref").value_or("");
}

// The list's counts through the loss of the items `gone` marks, as attributes to set on the list
// as it now stands (`now`): the scenario shown and the one last chosen counted among those left
// (the first one when theirs went), the number of sources left.
std::optional<std::string> counts_kept(const xml::Spans& was, const ListItems& items, const std::vector<bool>& gone,
                                       std::string_view now) {
  std::size_t left = 0;
  for (const bool g : gone) left += g ? 0 : 1;
  const auto spans = xml::Spans::parse(now);
  if (!spans) return std::nullopt;
  xml::Splice splice(*spans);
  if (items.kind == "scenarios") {
    for (const char* attr : {"current", "show"}) {
      const auto at = was.number(was.root(), attr);
      if (!at || *at >= gone.size()) continue;
      if (gone[*at]) {
        splice.set_attr(spans->root(), attr, "0");
        continue;
      }
      std::uint64_t before = 0;
      for (std::size_t i = 0; i < *at; ++i) before += gone[i] ? 1 : 0;
      if (before) splice.set_attr(spans->root(), attr, std::to_string(*at - before));
    }
  } else if (items.kind == "dataConsolidate") {
    if (const auto list = spans->child(spans->root(), "dataRefs"))
      if (spans->attr(*list, "count") != std::to_string(left)) splice.set_attr(*list, "count", std::to_string(left));
  } else if (items.kind == "webPublishItems") {
    if (spans->attr(spans->root(), "count") && spans->attr(spans->root(), "count") != std::to_string(left))
      splice.set_attr(spans->root(), "count", std::to_string(left));
  }
  if (!splice.changed()) return std::nullopt;
  return splice.result();
}

}  // namespace

std::vector<std::string> slot_hosts(const KeptText& item, std::string_view host) {
  const auto slots = item.slots();
  std::vector<std::string> out;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].kind != SlotKind::Ref || slots[i].drop_size == 0) continue;
    for (const KeptSlot& sheet : slots) {
      if (sheet.kind != SlotKind::Sheet || sheet.drop_at != slots[i].drop_at || sheet.drop_size != slots[i].drop_size)
        continue;
      if (out.empty()) out.assign(slots.size(), std::string(host));
      out[i] = kept::slot_plain(item.value(sheet));
      break;
    }
  }
  return out;
}

void list_values_settled(const KeptText& item, std::vector<std::optional<std::string>>& values,
                         const std::vector<std::string>& hosts) {
  const auto slots = item.slots();
  for (std::size_t i = 0; i < slots.size() && i < values.size(); ++i)
    if (slots[i].kind == SlotKind::Ranges && values[i] == "#REF!") values[i] = "A1";
  for (std::size_t i = 0; i < slots.size() && i < values.size() && i < hosts.size(); ++i) {
    if (slots[i].kind != SlotKind::Ref || !values[i]) continue;
    const auto moved = HeldRef::read(kept::slot_plain(*values[i]), hosts[i]);
    if (!moved || moved->sheet_name().empty() || iequals_ascii(moved->sheet_name(), hosts[i])) continue;
    const auto range = moved->range();
    if (!range) continue;
    for (std::size_t j = 0; j < slots.size() && j < values.size(); ++j)
      if (slots[j].kind == SlotKind::Sheet && slots[j].drop_at == slots[i].drop_at && slots[j].drop_size == slots[i].drop_size) {
        values[i] = range->a1();
        values[j] = xml::esc_attr(moved->sheet_name());
        break;
      }
  }
}

bool is_cell_list(const KeptText& item) {
  return !kept::cell_list_field(kept::list_element(item.markup())).empty();
}

KeptText cell_list_edited(const KeptText& item, std::span<const std::optional<std::string>> values,
                          const std::vector<bool>& lost, std::string_view host, const Carry& carry) {
  const auto slots = item.slots();
  std::unique_ptr<bool[]> lost_flags(new bool[slots.size()]);
  for (std::size_t i = 0; i < slots.size(); ++i) lost_flags[i] = i < lost.size() && lost[i];
  KeptText out = item.edited(values, std::span<const bool>(lost_flags.get(), slots.size()));
  const auto was = xml::Spans::parse(item.markup());
  if (!was) return out.slots().empty() ? KeptText() : out;
  const ListItems items = items_of(*was);
  // The items a lost slot takes away: those whose element it drops.
  std::vector<bool> gone(items.items.size(), false);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (!lost_flags[i]) continue;
    for (std::size_t k = 0; k < items.items.size(); ++k)
      if (was->at(items.items[k]).begin == slots[i].drop_at) gone[k] = true;
  }
  // The sheet as it is called after the edit.
  const std::string sheet =
      carry.kind == EditKind::RenameSheet && iequals_ascii(host, carry.old_name) ? carry.new_name : std::string(host);
  std::size_t left = items.items.size();
  for (std::size_t k = 0; k < items.items.size(); ++k) {
    if (!gone[k]) continue;
    --left;
    carry.c.told.push_back("sheet '" + sheet + "': " + item_named(*was, items.kind, items.items[k]) +
                           " named cells the edit deleted and was dropped");
  }
  // A list left without an item says nothing more: it goes (a consolidation left without a
  // source consolidates nothing).
  if (left == 0) return KeptText();
  if (auto counted = counts_kept(*was, items, gone, out.markup())) return kept::cell_list_with_slots(std::move(*counted));
  return out;
}

}  // namespace quorvane::structure
