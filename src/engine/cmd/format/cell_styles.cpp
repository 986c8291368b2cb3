// Drawing borders on an edge or a grid, and named cell styles taken from a cell.
#include <algorithm>
#include <string>
#include <utility>

#include "core/text.h"
#include "engine/cmd/format/handlers.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/style/borders.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::format {

Reply draw_border(Session& s, const Params& p) {
  const style::BorderPreset preset = *p.choice<style::BorderPreset>("edge");
  const BorderLine line{*p.choice<BorderStyle>("style"), p.colour("color").value_or(Color::auto_())};
  const std::size_t sheet = p.sheet();
  auto done = edit(s, [&](Ctx& c) { return style::draw_borders(c, sheet, p.ranges(), preset, line); });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

// The style a cell shows: its own, else its row's, else its column's, else the default. Names
// are unique without regard to ASCII letter case; a new style under a taken name replaces the
// old one and moves to the end.
Reply new_cell_style(Session& s, const Params& p) {
  const std::string name(*p.text("name"));
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& wb = *(*d)->wb;
  const CellRef at = p.cell("fromCell").value_or((*d)->selection.active);
  Style style = wb.styles.get(wb.sheet(wb.active_sheet).style_id(at.row, at.col));
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    std::erase_if(c.wb.cell_styles, [&](const NamedStyle& n) { return iequals_ascii(n.first, name); });
    c.wb.cell_styles.emplace_back(name, std::move(style));
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  JsonObject out;
  out.set("name", name);
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::format
