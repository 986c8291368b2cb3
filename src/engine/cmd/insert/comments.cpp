// Notes and threaded comments on cells: one record per cell, replies, resolving, deleting and
// the always-shown flag. These change records only, never a cell, so protection never refuses.
#include <map>
#include <string>

#include "engine/cmd/insert/annotations.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::insert {
namespace {

// Keeps the notes and threaded comments of a sheet, stored in its map from cell to record.
// Handlers for one cell settle the sheet and cell first, then change the record inside an edit;
// deletion works on whole ranges instead. Notes and comments share one record type and one adding
// path, told apart by a flag. Resolving and showing pass quietly over a cell with no record, while
// replying reports an error.
struct Target {
  std::size_t sheet = 0;
  CellRef cell;
};

// `sheet` (or the prefix of `cell`), then `cell`, else the active cell's row and column there.
Result<Target, EngineError> target(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  return Target{p.sheet(), p.cell("cell").value_or((*d)->selection.active)};
}

std::string author(const Session& s, const Params& p) {
  return std::string(p.text("author").value_or(s.prefs.user_name));
}

// Runs `change` on the record at the target, when there is one; nothing otherwise.
template <class F>
Result<Json, EngineError> on_record(Session& s, const Params& p, F&& change) {
  auto at = target(s, p);
  if (!at) return Err{std::move(at).error()};
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    // Looked up on the read-only sheet first, so a cell without a record succeeds before a
    // writable sheet is asked for. The `at` below relies on this check, as it throws for a missing
    // key.
    if (!c.wb.sheet(at->sheet).comments.contains(at->cell)) return {};
    auto sh = c.sheet_mut(at->sheet);
    if (!sh) return Err{std::move(sh).error()};
    change((*sh)->comments.at(at->cell));
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

Result<Json, EngineError> add(Session& s, const Params& p, bool threaded) {
  auto at = target(s, p);
  if (!at) return Err{std::move(at).error()};
  // A fresh record replaces whatever the cell held, so the replies and flags of an earlier note or
  // comment go with it. A missing text is stored as an empty one.
  Comment record;
  record.author = author(s, p);
  record.text = std::string(p.text("text").value_or(""));
  record.threaded = threaded;
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sh = c.sheet_mut(at->sheet);
    if (!sh) return Err{std::move(sh).error()};
    (*sh)->comments.insert_or_assign(at->cell, std::move(record));
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  JsonObject out;
  // Tells the caller which cell was used, since the request may have left it to the active cell.
  out.set("cell", Json(at->cell.a1()));
  return Json(std::move(out));
}

}  // namespace

Reply new_note(Session& s, const Params& p) { return add(s, p, false); }
Reply new_comment(Session& s, const Params& p) { return add(s, p, true); }

Reply reply_comment(Session& s, const Params& p) {
  auto at = target(s, p);
  if (!at) return Err{std::move(at).error()};
  // Checked before the edit starts, so a refused reply changes nothing and the `at` inside the
  // edit finds its record. The document can be dereferenced here because `target` has already
  // failed if there is none.
  if (!(*s.doc())->wb->sheet(at->sheet).comments.contains(at->cell))
    return Err{EngineError::message("There's no comment in this cell.")};
  std::pair<std::string, std::string> reply{author(s, p), std::string(p.text("text").value_or(""))};
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sh = c.sheet_mut(at->sheet);
    if (!sh) return Err{std::move(sh).error()};
    (*sh)->comments.at(at->cell).replies.push_back(std::move(reply));
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

Reply resolve_comment(Session& s, const Params& p) {
  // Sets the state rather than flipping it, so repeating the command is harmless; false reopens
  // the comment.
  const bool resolved = p.flag("resolved").value_or(true);
  return on_record(s, p, [&](Comment& c) { c.resolved = resolved; });
}

// Flips the flag, so a second call undoes the first.
Reply show_note(Session& s, const Params& p) {
  return on_record(s, p, [](Comment& c) { c.visible = !c.visible; });
}

Reply delete_comment(Session& s, const Params& p) {
  const std::size_t sheet = p.sheet();
  const auto inside = [&](const CellRef& at) {
    for (const RangeRef& r : p.ranges())
      if (r.contains(at)) return true;
    return false;
  };
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    bool any = false;
    // A first pass over the read-only records lets a delete that hits nothing end without asking
    // for a writable sheet.
    for (const auto& [at, record] : c.wb.sheet(sheet).comments) any = any || inside(at);
    if (!any) return {};
    auto sh = c.sheet_mut(sheet);
    if (!sh) return Err{std::move(sh).error()};
    // Walks the records, not the cells of the ranges, so a very large range costs no more than a
    // small one.
    std::erase_if((*sh)->comments, [&](const auto& entry) { return inside(entry.first); });
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace quorvane::cmd::insert
