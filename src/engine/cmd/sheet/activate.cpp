// Switching the active sheet. These change only which sheet is shown, so they go through the
// document's sheet switch (each sheet keeps its selection) and push no undo step.
#include "engine/cmd/sheet/handlers.h"

#include <utility>

#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::sheet {
namespace {

// The nearest visible sheet in the direction; the active sheet itself when every sheet that
// way is hidden, so the step never lands on a hidden sheet.
Reply step(Session& s, int direction) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  DocState& doc = **d;
  const Workbook& wb = *doc.wb;
  const std::size_t active = wb.active_sheet;
  std::size_t target = active;
  for (std::size_t i = active; direction > 0 ? i + 1 < wb.sheets.size() : i > 0;) {
    i = direction > 0 ? i + 1 : i - 1;
    if (wb.sheet(i).visibility == Visibility::Visible) {
      target = i;
      break;
    }
  }
  doc.wb_switch_sheet(target);
  return Json();
}

}  // namespace

Reply activate(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const std::size_t index = p.sheet();
  (*d)->wb_switch_sheet(index);
  JsonObject out;
  out.set("name", Json((*d)->wb->sheet((*d)->wb->active_sheet).name));
  out.set("sheet", Json(index));
  return Json(std::move(out));
}

Reply next_sheet(Session& s, const Params&) { return step(s, 1); }
Reply previous_sheet(Session& s, const Params&) { return step(s, -1); }

}  // namespace quorvane::cmd::sheet
