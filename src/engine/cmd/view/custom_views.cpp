// Custom views: named records of the active sheet, the selection, the zoom and the frozen panes,
// kept in the workbook's "_zq_custom_views" store. Showing one is one user action: it switches the
// sheet, selects and zooms in one step, and leaves the frozen panes as they are.
#include <algorithm>
#include <string>
#include <utility>

#include "engine/cmd/view/handlers.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/names/stash.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::view {
namespace {

// The zoom a sheet may have, in percent.
constexpr std::uint64_t min_zoom = 10;
constexpr std::uint64_t max_zoom = 400;

Json record_of(const DocState& d) {
  const Workbook& wb = *d.wb;
  const Sheet& sheet = wb.sheet(wb.active_sheet);
  JsonObject view;
  const auto& freeze = sheet.view.freeze;
  view.set("freeze", freeze ? Json(JsonArray{Json(freeze->first), Json(freeze->second)}) : Json());
  view.set("selection", d.selection.a1());
  view.set("sheet", Json(wb.active_sheet));
  view.set("zoom", Json(unsigned{sheet.view.zoom}));
  return Json(std::move(view));
}

Result<void, EngineError> write_store(Session& s, JsonObject store) {
  return edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    stash_set(c.wb, stash_custom_views, Json(std::move(store)));
    return {};
  });
}

Result<void, EngineError> save(Session& s, DocState& d, const std::string& name) {
  auto store = stash_object_for_change(*d.wb, stash_custom_views);
  if (!store) return Err{damaged_stash("custom views", stash_custom_views)};
  store->set(name, record_of(d));
  return write_store(s, std::move(*store));
}

// A list of A1 ranges joined by ",", selected as "selection.set" selects them: the last range's
// top-left cell active, merged cells taken in whole.
Result<Selection, EngineError> selection_of(const Params& p, std::string_view text, const Sheet& sheet) {
  Selection sel;
  sel.ranges.clear();
  for (;;) {
    const auto comma = text.find(',');
    const std::string_view piece = text.substr(0, comma);
    auto r = RangeRef::parse(piece);
    if (!r) return Err{p.bad("not a range: `" + std::string(piece) + "`")};
    sel.ranges.push_back(*r);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  sel.active = sel.anchor = sel.ranges.back().start;
  sel.expand_merges(sheet);
  return sel;
}

// Each part of the record that is missing or of another type is passed over. The first part that
// fails ends the show; the parts before it stay done.
Result<void, EngineError> show_view(Session& s, DocState& d, const Params& p, const JsonObject& view) {
  if (const Json* sheet = view.find("sheet"); sheet && sheet->kind() == Json::Kind::UInt) {
    if (*sheet->as_u64() >= d.wb->sheets.size()) return Err{p.bad("no such sheet")};
    d.wb_switch_sheet(static_cast<std::size_t>(*sheet->as_u64()));
  }
  if (const Json* text = view.find("selection"); text && text->is_string()) {
    auto sel = selection_of(p, *text->as_string(), d.wb->sheet(d.wb->active_sheet));
    if (!sel) return Err{std::move(sel).error()};
    d.selection = std::move(*sel);
  }
  if (const Json* zoom = view.find("zoom"); zoom && zoom->kind() == Json::Kind::UInt) {
    const auto percent = static_cast<std::uint16_t>(std::clamp(*zoom->as_u64(), min_zoom, max_zoom));
    auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
      auto sh = c.sheet_mut(c.wb.active_sheet);
      if (!sh) return Err{std::move(sh).error()};
      (*sh)->view.zoom = percent;
      return {};
    });
    if (!done) return done;
  }
  return {};
}

}  // namespace

Reply custom_views(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  DocState& doc = **d;
  // One action per call, the first given of save, show and delete.
  if (auto name = p.text("save")) {
    if (auto done = save(s, doc, std::string(*name)); !done) return Err{std::move(done).error()};
  } else if (auto name = p.text("show")) {
    const Json store = stash_get(*doc.wb, stash_custom_views);
    const Json* view = store.is_object() ? store.get(*name) : nullptr;
    if (!view) return Err{p.bad("no such view")};
    // A record of another kind has none of the parts, so it shows nothing.
    if (const JsonObject* record = view->as_object()) {
      if (auto done = show_view(s, doc, p, *record); !done) return Err{std::move(done).error()};
    }
  } else if (auto name = p.text("delete")) {
    Json store = stash_get(*doc.wb, stash_custom_views);
    if (JsonObject* views = store.as_object()) views->erase(*name);
    auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
      stash_set(c.wb, stash_custom_views, store);
      return {};
    });
    if (!done) return Err{std::move(done).error()};
  }
  Json now = stash_get(*doc.wb, stash_custom_views);
  return now.is_object() ? now : Json::object();
}

}  // namespace quorvane::cmd::view
