// The register's rows for references held inside the JSON of hidden names: the changing cells of
// scenarios, the watched cells, and the sheet and selection of the custom views made in the
// program. Each store is read, its references carried as values (held_refs.h), and written back
// in its own stored form only when one of them changed.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text.h"
#include "engine/edit/edit.h"
#include "engine/names/stash.h"
#include "engine/structure/entries.h"
#include "engine/structure/held_refs.h"
#include "engine/whatif/scenario_store.h"

namespace quorvane::structure::entry {
namespace {

// Edits that can change what a reference to cells names: table edits cannot.
bool moves_cells_or_sheets(EditKind kind) {
  return kind != EditKind::RenameTable && kind != EditKind::DeleteTableColumn && kind != EditKind::RenameTableColumn &&
         kind != EditKind::ConvertTable;
}

// The pieces of a list joined by ",".
std::vector<std::string_view> pieces(std::string_view text) {
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t comma = text.find(',');
    out.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return out;
    text.remove_prefix(comma + 1);
  }
}

constexpr std::string_view lost_text = "#REF!";

// A scenario's changing cells through the edit: each stays a cell of the scenario's sheet, written
// as the store writes them (A1 without "$" or sheet), or becomes "#REF!" once deleted. Cells a cut
// took to another sheet take the scenario there when they all went together; one left behind
// cannot follow and becomes "#REF!".
bool carry_scenario(whatif::Scenario& s, const Carry& c) {
  struct Piece {
    std::string text;
    std::optional<HeldRef> ref;
  };
  std::vector<Piece> list;
  bool changed = false;
  std::string host = s.sheet;
  for (std::string_view piece : pieces(s.changing)) {
    Piece p{std::string(piece), HeldRef::read(piece, s.sheet)};
    if (p.ref && !p.ref->lost()) {
      HeldRef moved = carried(*p.ref, c, OnDeleted::Error);
      if (moved != *p.ref) {
        changed = true;
        host = moved.host;
        p.ref = std::move(moved);
      }
    }
    list.push_back(std::move(p));
  }
  if (!changed) return false;
  // Where the cells stand now: the host's sheet, or the one sheet a cut took them all to.
  bool on_host = false;
  std::vector<std::string> others;
  for (const Piece& p : list) {
    if (!p.ref || p.ref->lost()) continue;
    const std::string at = p.ref->sheet_name();
    if (iequals_ascii(at, host)) on_host = true;
    else if (std::none_of(others.begin(), others.end(), [&](const std::string& o) { return iequals_ascii(o, at); }))
      others.push_back(at);
  }
  const std::string sheet = !on_host && others.size() == 1 ? others.front() : host;
  std::string changing;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Piece& p = list[i];
    if (i > 0) changing += ',';
    if (!p.ref) {
      changing += p.text;
      continue;
    }
    const auto range = p.ref->range();
    if (!range || !iequals_ascii(p.ref->sheet_name(), sheet)) {
      changing += lost_text;
      continue;
    }
    changing += range->start == range->end ? range->start.a1() : range->a1();
  }
  s.sheet = sheet;
  s.changing = std::move(changing);
  return true;
}

// The views saved in the program: a record's "sheet" names a sheet by its place, its "selection"
// the cells selected there. Each follows as the sheet's own view does.
enum class ViewFate : std::uint8_t { Same, Changed, Gone };

ViewFate carry_view(JsonObject& view, const Carry& c) {
  const Json* sheet = view.find("sheet");
  if (!sheet || sheet->kind() != Json::Kind::UInt) return ViewFate::Same;
  const std::size_t place = static_cast<std::size_t>(*sheet->as_u64());
  if (!c.places.empty()) {
    const auto now = carried_place(place, c);
    if (!now) return ViewFate::Gone;
    if (*now == place) return ViewFate::Same;
    view.set("sheet", Json(*now));
    return ViewFate::Changed;
  }
  if (!c.cells_edit() || place >= c.c.wb.sheets.size() || !iequals_ascii(c.c.wb.sheet(place).name, c.edited))
    return ViewFate::Same;
  const Json* selection = view.find("selection");
  if (!selection || !selection->is_string()) return ViewFate::Same;
  std::string text;
  for (std::string_view piece : pieces(*selection->as_string())) {
    if (!text.empty()) text += ',';
    const auto range = RangeRef::parse(piece);
    const auto moved = range ? nearest_through(*range, *c.edit) : std::nullopt;
    text += moved ? moved->a1() : std::string(piece);
  }
  if (text == *selection->as_string()) return ViewFate::Same;
  view.set("selection", Json(std::move(text)));
  return ViewFate::Changed;
}

}  // namespace

void follow_scenarios(Carry& c) {
  if (!moves_cells_or_sheets(c.kind) || c.kind == EditKind::InsertSheet || c.kind == EditKind::MoveSheet) return;
  std::vector<whatif::Scenario> list = whatif::load_scenarios(c.c.wb.names);
  bool changed = false;
  for (whatif::Scenario& s : list) changed |= carry_scenario(s, c);
  if (changed) whatif::store_scenarios(c.c.wb, list);
}

void copy_scenarios(Copying& c) {
  std::vector<whatif::Scenario> list = whatif::load_scenarios(c.c.wb.names);
  std::vector<whatif::Scenario> copies;
  for (const whatif::Scenario& s : list)
    if (iequals_ascii(s.sheet, c.source_name)) {
      whatif::Scenario copy = s;
      copy.sheet = c.copy_name;
      copies.push_back(std::move(copy));
    }
  if (copies.empty()) return;
  const std::size_t room = list.size() < whatif::scenario_limit ? whatif::scenario_limit - list.size() : 0;
  if (copies.size() > room) {
    c.c.told.push_back("sheet '" + c.copy_name + "': " + std::to_string(copies.size() - room) +
                       " of the scenarios of '" + c.source_name + "' were not copied: a workbook holds at most " +
                       std::to_string(whatif::scenario_limit) + " scenarios");
    copies.resize(room);
  }
  for (whatif::Scenario& s : copies) list.push_back(std::move(s));
  whatif::store_scenarios(c.c.wb, list);
}

void follow_watch(Carry& c) {
  if (!moves_cells_or_sheets(c.kind) || c.kind == EditKind::InsertSheet || c.kind == EditKind::MoveSheet) return;
  Json store = stash_get(c.c.wb, stash_watch);
  JsonArray* list = store.as_array();
  if (!list) return;
  bool changed = false;
  for (Json& item : *list) {
    const std::string* text = item.as_string();
    if (!text) continue;
    // A reference without a sheet is read on whichever sheet is active: it follows none.
    const auto ref = HeldRef::read_given(*text);
    if (!ref || ref->lost()) continue;
    const HeldRef moved = carried(*ref, c, OnDeleted::Error);
    if (moved == *ref) continue;
    item = Json(moved.given_text());
    changed = true;
  }
  if (changed) stash_set(c.c.wb, stash_watch, store);
}

void follow_custom_views(Carry& c) {
  if (!moves_cells_or_sheets(c.kind) || c.kind == EditKind::RenameSheet) return;
  Json store = stash_get(c.c.wb, stash_custom_views);
  JsonObject* views = store.as_object();
  if (!views) return;
  bool changed = false;
  std::vector<std::string> gone;
  for (auto& [name, view] : *views) {
    JsonObject* record = view.as_object();
    if (!record) continue;
    const ViewFate fate = carry_view(*record, c);
    if (fate == ViewFate::Gone) gone.push_back(name);
    changed |= fate != ViewFate::Same;
  }
  for (const std::string& name : gone) {
    views->erase(name);
    // The view showed the deleted sheet, as that sheet's own view did: it goes with it.
    c.c.told.push_back("custom view '" + name + "' showed the deleted sheet '" + c.old_name + "' and was deleted with it");
  }
  if (changed) stash_set(c.c.wb, stash_custom_views, store);
}

void copy_custom_views(Copying& c) {
  Json store = stash_get(c.c.wb, stash_custom_views);
  JsonObject* views = store.as_object();
  if (!views) return;
  bool changed = false;
  for (auto& [name, view] : *views) {
    JsonObject* record = view.as_object();
    const Json* sheet = record ? record->find("sheet") : nullptr;
    if (!sheet || sheet->kind() != Json::Kind::UInt) continue;
    const std::size_t place = static_cast<std::size_t>(*sheet->as_u64());
    const std::size_t now = copied_place(place, c);
    if (now == place) continue;
    record->set("sheet", Json(now));
    changed = true;
  }
  if (changed) stash_set(c.c.wb, stash_custom_views, store);
}

}  // namespace quorvane::structure::entry
