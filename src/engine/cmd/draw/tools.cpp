// The ink tools: which one is current, with the pen's colour and width. They live in the session
// and change no workbook.
#include <algorithm>
#include <string>

#include "engine/cmd/draw/draw.h"
#include "engine/cmd/params.h"
#include "engine/session.h"

namespace quorvane::cmd::draw {
namespace {

// `on` true picks the tool, false clears any tool, and no `on` toggles this one.
void toggle(Session& s, const Json& p, std::string_view tool) {
  const std::optional<bool> on = bool_param(p, "on");
  const bool pick = on ? *on : s.ink_tool != tool;
  s.ink_tool = pick ? std::string(tool) : std::string();
}

}  // namespace

Result<Json, EngineError> pen(Session& s, const Json& p) {
  toggle(s, p, "pen");
  if (auto color = str_param(p, "color")) s.pen_color = std::string(*color);
  if (auto width = f64_param(p, "width")) s.pen_width = static_cast<float>(std::clamp(*width, 0.5, 40.0));
  JsonObject out;
  out.set("tool", Json(s.ink_tool));
  out.set("color", Json(s.pen_color));
  out.set("width", Json(static_cast<double>(s.pen_width)));
  return Json(std::move(out));
}

Result<Json, EngineError> eraser(Session& s, const Json& p) {
  toggle(s, p, "eraser");
  JsonObject out;
  out.set("tool", Json(s.ink_tool));
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::draw
