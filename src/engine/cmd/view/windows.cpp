// Windows and view modes. A window is a document of the session: a new window is a second
// document on a copy of the workbook, and hiding, unhiding and switching work on the session's
// list of hidden document positions. The sheet view modes are written straight into the current
// snapshot: they change how a sheet is looked at, not its content, so they take no undo step and
// leave a clean document clean.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "engine/cmd/view/handlers.h"
#include "core/work_budget.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::view {
namespace {

Reply set_view_mode(Session& s, const Params& p, SheetViewMode mode) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  DocState& doc = **d;
  const bool clean = !doc.dirty();
  auto copy = std::make_shared<Workbook>(*doc.wb);
  Sheet* sheet = copy->sheet_mut(p.sheet());
  if (!sheet) return Err{p.bad("no such sheet")};
  sheet->view.mode = mode;
  doc.wb = std::move(copy);
  if (clean) doc.saved = doc.wb;
  JsonObject out;
  out.set("view", view_mode_text(mode));
  return Json(std::move(out));
}

bool hidden(const Session& s, std::size_t index) {
  return std::find(s.hidden_windows.begin(), s.hidden_windows.end(), index) != s.hidden_windows.end();
}

}  // namespace

Reply normal_view(Session& s, const Params& p) { return set_view_mode(s, p, SheetViewMode::Normal); }
Reply page_layout_view(Session& s, const Params& p) { return set_view_mode(s, p, SheetViewMode::PageLayout); }
Reply page_break_view(Session& s, const Params& p) { return set_view_mode(s, p, SheetViewMode::PageBreakPreview); }

// A split shows as frozen panes: a frozen sheet unfreezes, any other freezes the rows above and
// the columns left of the active cell (nothing at A1).
Reply split(Session& s, const Params&) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const DocState& doc = **d;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> freeze;
  if (!doc.wb->sheet(doc.wb->active_sheet).view.freeze) {
    const CellRef at = doc.selection.active;
    if (at.row != 0 || at.col != 0) freeze = std::pair{at.row, at.col};
  }
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sh = c.sheet_mut(c.wb.active_sheet);
    if (!sh) return Err{std::move(sh).error()};
    (*sh)->set_panes(freeze);
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  JsonObject out;
  out.set("freeze", freeze ? Json(JsonArray{Json(freeze->first), Json(freeze->second)}) : Json());
  return Json(std::move(out));
}

// The new window shares the workbook's sheets until either document changes them; from then on
// the two are independent. It keeps the path, so saving either writes the same file.
Reply new_window(Session& s, const Params&) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  Workbook copy = *(*d)->wb;
  std::optional<std::string> path = (*d)->path;
  std::string name = (*d)->display_title() + ":2";
  Selection selection = (*d)->selection;
  DocState window(std::move(copy), std::move(path), std::move(name));
  // Its own first calculation stopped: no window shows cells it never computed.
  if (work::stopped()) return Err{quorvane::edit::budget_stopped()};
  const std::size_t index = s.add_document(std::move(window));
  s.documents[index].selection = std::move(selection);
  JsonObject out;
  out.set("index", Json(index));
  return Json(std::move(out));
}

Reply hide_window(Session& s, const Params&) {
  s.hidden_windows.push_back(s.active);
  if (s.documents.size() > 1) {
    std::size_t next = 0;
    for (std::size_t i = 0; i < s.documents.size(); ++i)
      if (!hidden(s, i)) {
        next = i;
        break;
      }
    s.active = next;
  }
  return Json();
}

// Without an index, the most recently hidden window; a position past the last document only
// leaves the list.
Reply unhide_window(Session& s, const Params& p) {
  std::optional<std::size_t> at;
  if (auto index = p.whole("index"))
    at = *index;
  else if (!s.hidden_windows.empty())
    at = s.hidden_windows.back();
  if (!at) return Json();
  std::erase(s.hidden_windows, *at);
  if (*at < s.documents.size()) s.active = *at;
  return Json();
}

Reply switch_windows(Session& s, const Params&) {
  JsonArray out;
  for (std::size_t i = 0; i < s.documents.size(); ++i) {
    JsonObject w;
    w.set("active", i == s.active);
    w.set("hidden", hidden(s, i));
    w.set("index", Json(i));
    w.set("title", s.documents[i].display_title());
    out.push_back(Json(std::move(w)));
  }
  return Json(std::move(out));
}

Reply ruler(Session& s, const Params& p) {
  if (auto on = p.flag("on"))
    s.rulers_hidden = !*on;
  else
    s.rulers_hidden = !s.rulers_hidden;
  JsonObject out;
  out.set("on", !s.rulers_hidden);
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::view
