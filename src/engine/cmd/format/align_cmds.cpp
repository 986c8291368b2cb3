// The alignment commands: horizontal and vertical alignment, indent and text orientation.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/typed/params.h"
#include "engine/cmd/format/apply.h"
#include "engine/cmd/format/handlers.h"
#include "engine/cmd/format/words.h"

namespace quorvane::cmd::format {
namespace {

constexpr int max_indent = 250;

// Indented text reads from an edge, so alignments without one become Left.
bool lacks_edge(HAlign h) {
  return h == HAlign::General || h == HAlign::Center || h == HAlign::Fill || h == HAlign::Justify ||
         h == HAlign::CenterAcross;
}

// The alignment, or General when the active cell already has it; given `on` (of any value), the
// alignment always.
Reply halign(Session& s, const Params& p, HAlign align) {
  auto active = active_style(s);
  if (!active) return Err{std::move(active).error()};
  HAlign chosen = align;
  if (active->align.h == align && !p.given("on")) chosen = HAlign::General;
  return apply_style(s, p, [chosen](Style& st) { st.align.h = chosen; });
}

Reply valign(Session& s, const Params& p, VAlign align) {
  return apply_style(s, p, [align](Style& st) { st.align.v = align; });
}

// Each style steps from its own level.
Reply indent(Session& s, const Params& p, int step) {
  return apply_style(s, p, [step](Style& st) {
    const int sum = int{st.align.indent} + step;
    st.align.indent = static_cast<std::uint8_t>(std::clamp(sum, 0, max_indent));
    // Stepping down never moves the text away from where it was aligned.
    if (step > 0 && sum > 0 && lacks_edge(st.align.h)) st.align.h = HAlign::Left;
  });
}

}  // namespace

Reply align_left(Session& s, const Params& p) { return halign(s, p, HAlign::Left); }
Reply align_center(Session& s, const Params& p) { return halign(s, p, HAlign::Center); }
Reply align_right(Session& s, const Params& p) { return halign(s, p, HAlign::Right); }
Reply justify(Session& s, const Params& p) { return halign(s, p, HAlign::Justify); }
Reply align_top(Session& s, const Params& p) { return valign(s, p, VAlign::Top); }
Reply align_middle(Session& s, const Params& p) { return valign(s, p, VAlign::Center); }
Reply align_bottom(Session& s, const Params& p) { return valign(s, p, VAlign::Bottom); }
Reply increase_indent(Session& s, const Params& p) { return indent(s, p, +1); }
Reply decrease_indent(Session& s, const Params& p) { return indent(s, p, -1); }

// A named angle, else a number of degrees (clamped to -90..90 by the row, cut toward zero), else
// horizontal text.
Reply orientation(Session& s, const Params& p) {
  std::int16_t rotation = 0;
  if (auto named = p.choice<NamedAngle>("angle")) rotation = static_cast<std::int16_t>(*named);
  else if (auto degrees = p.number("angle")) rotation = static_cast<std::int16_t>(std::trunc(*degrees));
  return apply_style(s, p, [rotation](Style& st) { st.align.rotation = rotation; });
}

}  // namespace quorvane::cmd::format
