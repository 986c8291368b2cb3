// Workbook Statistics and Check Accessibility: read-only reports on the active document.
#include "engine/cmd/review/handlers.h"

#include <cstdint>
#include <string>

#include "engine/bus/session.h"

namespace quorvane::cmd::review {
namespace {

Json issue(std::string_view sheet, std::string_view text) {
  JsonObject o;
  o.set("issue", Json(text));
  o.set("sheet", Json(sheet));
  return Json(std::move(o));
}

}  // namespace

Reply stats(Session& s, const Params&) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  if (wb.active_sheet >= wb.sheets.size()) return Err{EngineError::message("no such sheet")};
  const Sheet& sheet = wb.sheet(wb.active_sheet);

  std::uint64_t formulas = 0;
  std::uint64_t with_data = 0;
  // One walk counts both: a stored cell is either a value, a formula or a style.
  sheet.cells.for_each([&](CellRef, const Cell& c) {
    if (c.formula) ++formulas;
    if (!c.value.is_empty()) ++with_data;
  });
  const auto used = sheet.used_range();
  JsonObject one;
  one.set("cellsWithData", Json(with_data));
  one.set("charts", Json(sheet.charts.size()));
  one.set("comments", Json(sheet.comments.size()));
  one.set("endOfSheet", used ? Json(used->end.a1()) : Json());
  one.set("formulas", Json(formulas));
  one.set("name", Json(sheet.name));
  one.set("tables", Json(sheet.tables.size()));

  std::uint64_t cells = 0, tables = 0, charts = 0;
  for (const auto& sh : wb.sheets) {
    cells += sh->cells.len();  // kept by the store, so the totals cost no walk
    tables += sh->tables.size();
    charts += sh->charts.size();
  }
  JsonObject all;
  all.set("cellsWithData", Json(cells));
  all.set("charts", Json(charts));
  all.set("names", Json(wb.names.size()));
  all.set("sheets", Json(wb.sheets.size()));
  all.set("tables", Json(tables));

  JsonObject out;
  out.set("sheet", Json(std::move(one)));
  out.set("workbook", Json(std::move(all)));
  return Json(std::move(out));
}

Reply accessibility(Session& s, const Params&) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  JsonArray out;
  for (const auto& sh : wb.sheets) {
    for (const Image& image : sh->images) {
      // Only the empty text is missing: a space is a deliberate, if poor, description.
      if (!image.alt.empty()) continue;
      Json i = issue(sh->name, "Missing alternative text");
      i.as_object()->set("object", Json("Picture " + std::to_string(image.id)));
      out.push_back(std::move(i));
    }
    if (!sh->merges.empty()) {
      Json i = issue(sh->name, "Merged cells");
      i.as_object()->set("count", Json(sh->merges.size()));
      out.push_back(std::move(i));
    }
    if (std::string_view(sh->name).starts_with("Sheet")) out.push_back(issue(sh->name, "Default sheet name"));
  }
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::review
