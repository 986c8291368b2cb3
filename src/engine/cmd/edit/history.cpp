// Undo and redo: whole snapshots swapped between the two stacks. The watch list is kept out of
// the history, so stepping through it never brings an old watch list back: each snapshot holds
// the same watches, each in that snapshot's terms (an edit carried them; the watch command
// changes every snapshot alike), so the snapshot stepped to keeps its own.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "engine/cmd/edit/handlers.h"
#include "engine/state/history_bytes.h"
#include "engine/bus/session.h"
#include "engine/names/stash.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::edit_cmds {
namespace {

// The watch list lives in the workbook but is not part of the editing history.
constexpr std::string_view watch_name = stash_watch;

const DefinedName* find_watch(const Workbook& wb) {
  for (const auto& n : wb.names)
    if (n.name == watch_name) return &n;
  return nullptr;
}

// The number of watches a store holds (its texts; anything else drops out at the next write).
std::size_t watch_count(const Workbook& wb) {
  const Json store = stash_get(wb, stash_watch);
  const JsonArray* list = store.as_array();
  return list ? static_cast<std::size_t>(std::count_if(list->begin(), list->end(), [](const Json& j) { return j.is_string(); }))
              : 0;
}

void keep_watch_list(const Workbook& earlier, WorkbookSnapshot& restored) {
  const DefinedName* old_watch = find_watch(earlier);
  const DefinedName* new_watch = find_watch(*restored);
  if (!old_watch && !new_watch) return;
  if (old_watch && new_watch && *old_watch == *new_watch) return;
  // The same watches, named as the snapshot's cells stand.
  if (old_watch && new_watch && watch_count(earlier) == watch_count(*restored)) return;
  auto copy = std::make_shared<Workbook>(*restored);
  std::erase_if(copy->names, [](const DefinedName& n) { return n.name == watch_name; });
  if (old_watch) copy->names.push_back(*old_watch);
  restored = std::move(copy);
}

// Moves up to `steps` entries from `from` to `to`, swapping in their snapshots.
Reply travel(Session& s, const Params& p, bool backwards) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  DocState& doc = **d;
  auto& from = backwards ? doc.undo : doc.redo;
  auto& to = backwards ? doc.redo : doc.undo;
  const WorkbookSnapshot held = doc.wb;
  std::string label;
  // A negative number, a fraction or another type counts as absent; 0 means one step too.
  for (std::uint32_t n = std::max<std::uint32_t>(1, p.whole("steps").value_or(1)); n > 0 && !from.empty(); --n) {
    HistoryEntry entry = std::move(from.back());
    from.pop_back();
    to.push_back(HistoryEntry{entry.label, doc.selection, doc.wb, held_bytes(*doc.wb, *entry.wb)});
    doc.wb = std::move(entry.wb);
    doc.selection = std::move(entry.selection);
    label = std::move(entry.label);
  }
  keep_watch_list(*held, doc.wb);
  doc.calc->rebuild(*doc.wb);
  ++doc.edit_count;
  JsonObject out;
  out.set(backwards ? "undone" : "redone", Json(std::move(label)));
  return Json(std::move(out));
}

}  // namespace

Reply undo(Session& s, const Params& p) { return travel(s, p, true); }
Reply redo(Session& s, const Params& p) { return travel(s, p, false); }

}  // namespace quorvane::cmd::edit_cmds
