// The alignment commands: horizontal and vertical alignment, indent and text orientation.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/cmd/format/apply.h"
#include "engine/cmd/format/handlers.h"

namespace quorvane::cmd::format {
namespace {

constexpr int max_indent = 250;
// The rotation that stacks letters vertically.
constexpr std::int16_t vertical_text = 255;

struct NamedAngle {
  std::string_view name;
  std::int16_t rotation;
};
constexpr NamedAngle named_angles[] = {
    {"up", 90}, {"down", -90}, {"counterclockwise", 45}, {"clockwise", -45}, {"vertical", vertical_text},
};

// Indented text reads from an edge, so alignments without one become Left.
bool lacks_edge(HAlign h) {
  return h == HAlign::General || h == HAlign::Center || h == HAlign::Fill || h == HAlign::Justify ||
         h == HAlign::CenterAcross;
}

std::int16_t rotation_param(const Json& p) {
  const Json* angle = p.get("angle");
  if (!angle) return 0;
  if (const std::string* word = angle->as_string()) {
    for (const NamedAngle& a : named_angles)
      if (*word == a.name) return a.rotation;
    return 0;
  }
  if (angle->is_number()) return static_cast<std::int16_t>(std::trunc(std::clamp(*angle->as_f64(), -90.0, 90.0)));
  return 0;
}

}  // namespace

Reply halign(Session& s, const Json& p, HAlign align) {
  auto active = active_style(s);
  if (!active) return Err{std::move(active).error()};
  HAlign chosen = align;
  if (active->align.h == align && !p.get("on")) chosen = HAlign::General;
  return apply_style(s, p, [chosen](Style& st) { st.align.h = chosen; });
}

Reply valign(Session& s, const Json& p, VAlign align) {
  return apply_style(s, p, [align](Style& st) { st.align.v = align; });
}

Reply indent(Session& s, const Json& p, int step) {
  return apply_style(s, p, [step](Style& st) {
    const int sum = int{st.align.indent} + step;
    st.align.indent = static_cast<std::uint8_t>(std::clamp(sum, 0, max_indent));
    // Stepping down never moves the text away from where it was aligned.
    if (step > 0 && sum > 0 && lacks_edge(st.align.h)) st.align.h = HAlign::Left;
  });
}

Reply orientation(Session& s, const Json& p) {
  const std::int16_t rotation = rotation_param(p);
  return apply_style(s, p, [rotation](Style& st) { st.align.rotation = rotation; });
}

Reply align_left(Session& s, const Json& p) { return halign(s, p, HAlign::Left); }
Reply align_center(Session& s, const Json& p) { return halign(s, p, HAlign::Center); }
Reply align_right(Session& s, const Json& p) { return halign(s, p, HAlign::Right); }
Reply justify(Session& s, const Json& p) { return halign(s, p, HAlign::Justify); }
Reply align_top(Session& s, const Json& p) { return valign(s, p, VAlign::Top); }
Reply align_middle(Session& s, const Json& p) { return valign(s, p, VAlign::Center); }
Reply align_bottom(Session& s, const Json& p) { return valign(s, p, VAlign::Bottom); }
Reply increase_indent(Session& s, const Json& p) { return indent(s, p, +1); }
Reply decrease_indent(Session& s, const Json& p) { return indent(s, p, -1); }

}  // namespace quorvane::cmd::format
