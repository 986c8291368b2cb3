// The ink tools: which one is current, with the pen's colour and width. They live in the session
// and change no workbook.
#include <algorithm>
#include <string>

#include "engine/cmd/draw/draw.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::draw {
namespace {

// `on` true picks the tool, false clears any tool, and no `on` toggles this one.
void toggle(Session& s, const Params& p, std::string_view tool) {
  const std::optional<bool> on = p.flag("on");
  const bool pick = on ? *on : s.ink_tool != tool;
  s.ink_tool = pick ? std::string(tool) : std::string();
}

}  // namespace

Reply pen(Session& s, const Params& p) {
  toggle(s, p, "pen");
  if (auto color = p.text("color")) s.pen_color = std::string(*color);
  if (auto width = p.number("width")) s.pen_width = static_cast<float>(*width);
  JsonObject out;
  out.set("tool", Json(s.ink_tool));
  out.set("color", Json(s.pen_color));
  out.set("width", Json(static_cast<double>(s.pen_width)));
  return Json(std::move(out));
}

Reply eraser(Session& s, const Params& p) {
  toggle(s, p, "eraser");
  JsonObject out;
  out.set("tool", Json(s.ink_tool));
  return Json(std::move(out));
}

Reply lasso(Session& s, const Params&) {
  s.ink_tool.clear();
  return Json();
}

}  // namespace quorvane::cmd::draw
