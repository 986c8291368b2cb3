// The watch window: reference texts kept in the workbook's "_zq_watch" store and answered with
// the current value and formula of each. The list is written straight into the current snapshot,
// outside the editing history, and undo and redo carry it over, so taking back an edit never
// takes back a watch.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "engine/cmd/formulas/handlers.h"
#include "engine/bus/session.h"
#include "engine/names/stash.h"
#include "engine/typed/params.h"
#include "engine/bus/services.h"

namespace quorvane::cmd::formulas {
namespace {

// The texts of the stored list; elements of another kind drop out at the next write.
std::vector<std::string> watch_list(const Workbook& wb) {
  std::vector<std::string> out;
  const Json store = stash_get(wb, stash_watch);
  if (const JsonArray* list = store.as_array())
    for (const Json& item : *list)
      if (const std::string* text = item.as_string()) out.push_back(*text);
  return out;
}

// A watched reference whose cells an edit deleted ("S1!#REF!", "#REF!"): it shows that error and
// never another cell.
bool deleted_cells(std::string_view reference) {
  constexpr std::string_view lost = "#REF!";
  if (!reference.ends_with(lost)) return false;
  reference.remove_suffix(lost.size());
  return reference.empty() || reference.back() == '!';
}

// A reference is resolved anew each time it is shown: a sheet it does not name, or names but the
// workbook lacks, is the active sheet; anything but one whole cell reference is A1.
Json watched(const Workbook& wb, const std::string& reference) {
  if (deleted_cells(reference)) {
    JsonObject out;
    out.set("cell", reference);
    out.set("formula", Json());
    out.set("value", "#REF!");
    return Json(std::move(out));
  }
  const SheetSplit split = split_sheet(reference);
  std::size_t sheet = wb.active_sheet;
  if (split.sheet)
    for (std::size_t i = 0; i < wb.sheets.size(); ++i)
      if (iequals_ascii(wb.sheet(i).name, *split.sheet)) {
        sheet = i;
        break;
      }
  CellRef at;
  if (auto a1 = parse_a1_prefix(split.rest); a1 && a1->rest.empty()) at = CellRef{a1->row, a1->col};
  JsonObject out;
  out.set("cell", reference);
  if (sheet >= wb.sheets.size()) {
    out.set("formula", Json());
    out.set("value", Json());
    return Json(std::move(out));
  }
  const Sheet& sh = wb.sheet(sheet);
  const Cell* cell = sh.cell(at.row, at.col);
  out.set("formula", cell && cell->formula ? Json("=" + cell->formula->text()) : Json());
  out.set("value", sh.value(at.row, at.col).display());
  return Json(std::move(out));
}

JsonArray stored(std::vector<std::string> list) {
  JsonArray out;
  for (std::string& text : list) out.emplace_back(std::move(text));
  return out;
}

// The watches follow the edits (the register carries them), so each snapshot of the history holds
// the list in its own terms, entry by entry in the same order: taking back an edit takes its
// watches back to the cells they named then. A change of the list is made in every snapshot
// alike, position by position; a snapshot whose list does not line up takes the new list whole.
void change_history(DocState& doc, const std::vector<std::string>& before, const std::vector<std::string>& after,
                    const std::optional<std::string>& appended, const std::vector<std::size_t>& removed) {
  for (auto* stack : {&doc.undo, &doc.redo})
    for (HistoryEntry& entry : *stack) {
      std::vector<std::string> list = watch_list(*entry.wb);
      if (list.size() == before.size()) {
        if (appended) list.push_back(*appended);
        for (auto at = removed.rbegin(); at != removed.rend(); ++at) list.erase(list.begin() + static_cast<std::ptrdiff_t>(*at));
      } else {
        list = after;
      }
      if (list == watch_list(*entry.wb)) continue;
      auto copy = std::make_shared<Workbook>(*entry.wb);
      stash_set(*copy, stash_watch, Json(stored(std::move(list))));
      entry.wb = std::move(copy);
    }
}

}  // namespace

Reply watch_window(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  DocState& doc = **d;
  const auto add = p.text("add");
  const auto remove = p.text("remove");
  if (add || remove) {
    const std::vector<std::string> before = watch_list(*doc.wb);
    std::vector<std::string> list = before;
    // The same text once; another letter case is another entry.
    std::optional<std::string> appended;
    if (add && std::find(list.begin(), list.end(), *add) == list.end()) {
      appended = std::string(*add);
      list.push_back(*appended);
    }
    std::vector<std::size_t> removed;
    if (remove)
      for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == *remove) removed.push_back(i);
    if (remove) std::erase(list, *remove);
    change_history(doc, before, list, appended, removed);
    auto copy = std::make_shared<Workbook>(*doc.wb);
    stash_set(*copy, stash_watch, Json(stored(list)));
    doc.wb = std::move(copy);
  }
  const Workbook& wb = *doc.wb;
  JsonArray out;
  for (const std::string& reference : watch_list(wb)) out.push_back(watched(wb, reference));
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::formulas
