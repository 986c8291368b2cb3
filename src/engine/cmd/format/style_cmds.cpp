// Named cell styles and Format Cells: whole styles, and partial styles merged into each target.
#include <string>

#include "core/text.h"
#include "engine/cmd/format/apply.h"
#include "engine/cmd/format/builtin_styles.h"
#include "engine/cmd/format/handlers.h"
#include "engine/cmd/params.h"
#include "engine/session.h"
#include "model/style_json.h"

namespace quorvane::cmd::format {
namespace {

// The workbook's own style of that name (ASCII case ignored), else the built-in one.
std::optional<Style> named_style(const Workbook& wb, std::string_view name) {
  const std::string want = ascii_lower(name);
  for (const auto& [n, st] : wb.cell_styles)
    if (ascii_lower(n) == want) return st;
  return builtin_cell_style(name, wb.theme);
}

// The style with the patch laid over its JSON form, or none when the result is no style.
std::optional<Style> patched(const Style& st, const Json& patch) {
  auto read = style_from_json(merge_json(to_json(st), patch));
  if (!read) return std::nullopt;
  return std::move(*read);
}

}  // namespace

Reply cell_style(Session& s, const Json& p) {
  const std::string name(str_param(p, "name").value_or("Normal"));
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  auto found = named_style(*(*d)->wb, name);
  if (!found) return Err{bad("home.cellStyle", "unknown cell style `" + name + "`")};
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

Reply format_cells(Session& s, const Json& p) {
  const Json* given = p.get("style");
  if (!given) {
    s.requests.push_back(UiRequest{UiRequest::Dialog{"formatCells", Json::object()}});
    return Json();
  }
  const Json patch = *given;
  auto active = active_style(s);
  if (!active) return Err{std::move(active).error()};
  if (auto checked = style_from_json(merge_json(to_json(*active), patch)); !checked)
    return Err{bad("home.formatCells", checked.error().text())};
  // Each target style gets the patch itself; one it does not fit stays as it was.
  return apply_style(s, p, [&patch](Style& st) {
    if (auto next = patched(st, patch)) st = std::move(*next);
  });
}

}  // namespace quorvane::cmd::format
