// Named cell styles and Format Cells: whole styles, and partial styles laid over each target.
#include <string>

#include "core/text.h"
#include "engine/typed/params.h"
#include "engine/cmd/format/apply.h"
#include "engine/cmd/format/builtin_styles.h"
#include "engine/cmd/format/handlers.h"
#include "engine/bus/session.h"

namespace quorvane::cmd::format {
namespace {

// The workbook's own style of that name (ASCII case ignored), else the built-in one.
std::optional<Style> named_style(const Workbook& wb, std::string_view name) {
  const std::string want = ascii_lower(name);
  for (const auto& [n, st] : wb.cell_styles)
    if (ascii_lower(n) == want) return st;
  return builtin_cell_style(name, wb.theme, wb.styles.get(0));
}

}  // namespace

Reply cell_style(Session& s, const Params& p) {
  const std::string name(*p.text("name"));
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  auto found = named_style(*(*d)->wb, name);
  if (!found) return Err{p.bad("unknown cell style `" + name + "`")};
  const Style style = std::move(*found);
  if (number_format_only(name)) return apply_style(s, p, [&style](Style& st) { st.num_fmt = style.num_fmt; });
  return apply_style(s, p, [&style](Style& st) {
    st.font = style.font;
    st.align = style.align;
    st.borders = style.borders;
    st.fill = style.fill;
    st.protection = style.protection;
    // A style without a number format of its own leaves the target's alone.
    if (style.num_fmt.text() != "General") st.num_fmt = style.num_fmt;
  });
}

Reply format_cells(Session& s, const Params& p) {
  const StylePatch* patch = p.style("style");
  if (!patch) {
    s.requests.push_back(UiRequest{UiRequest::Dialog{"formatCells", Json::object()}});
    return Json();
  }
  // Each target style keeps what the patch does not name.
  return apply_style(s, p, [patch](Style& st) { patch->apply(st); });
}

}  // namespace quorvane::cmd::format
