// The font commands and on/off formats: bold to subscript, font name and size, colours, wrap,
// shrink and the cell lock.
#include <array>
#include <cmath>
#include <string>

#include "engine/typed/params.h"
#include "engine/cmd/format/apply.h"
#include "engine/cmd/format/handlers.h"

namespace quorvane::cmd::format {
namespace {

// The sizes the step commands move between; 1 is reached only downwards.
constexpr std::array<float, 17> size_ladder = {1, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72, 96, 409};

// The final state goes back to the caller, who may have left `on` out and cannot otherwise tell
// which way the toggle went.
Json on_reply(bool on) {
  JsonObject out;
  out.set("on", Json(on));
  return Json(std::move(out));
}

// A failed restyle is passed on unchanged, so a state is reported only when it was really applied.
Reply with_on(Reply applied, bool on) {
  if (!applied) return applied;
  return on_reply(on);
}

// The size is captured by value because the returned tweak outlives this call's parameter.
style::StyleTweak set_size(float size) {
  return [size](Style& st) { st.font.size = size; };
}

using StyleFlag = bool (*)(const Style&);
using SetStyleFlag = void (*)(Style&, bool);

// The shared body of the plain on/off formats.
Reply toggle(Session& s, const Params& p, StyleFlag get, SetStyleFlag set) {
  // An explicit `on` wins and the active cell is not read. Without it the active cell alone
  // decides: if it is bold, every target loses bold, even those that were not bold.
  std::optional<bool> on = p.flag("on");
  if (!on) {
    auto active = active_style(s);
    if (!active) return Err{std::move(active).error()};
    on = !get(*active);
  }
  // The state is settled before the edit starts, so restyling the active cell along the way cannot
  // flip it for later targets.
  const bool state = *on;
  return with_on(apply_style(s, p, [&](Style& st) { set(st, state); }), state);
}

// The state is `on` when given, else whether the active cell's underline differs from the kind.
Reply underline_as(Session& s, const Params& p, Underline kind) {
  // Read first even when `on` is given, so a missing workbook is reported from here in both cases.
  auto active = active_style(s);
  if (!active) return Err{std::move(active).error()};
  // Comparing kinds, not just underlined or not, lets a double underline on a singly underlined
  // cell switch the kind. Only a second call with the same kind removes the line.
  const bool on = p.flag("on").value_or(active->font.underline != kind);
  const Underline applied = on ? kind : Underline::None;
  return with_on(apply_style(s, p, [applied](Style& st) { st.font.underline = applied; }), on);
}

// The next font size of the ladder above (+1) or below (-1) the active cell's size, applied to
// every target.
Reply step_font(Session& s, const Params& p, int direction) {
  auto active = active_style(s);
  if (!active) return Err{std::move(active).error()};
  const float current = active->font.size;
  // The end of the ladder is the answer when the loops find no step: 409 going up from 96 or more,
  // 1 going down from 8 or less.
  float next = direction > 0 ? size_ladder.back() : size_ladder.front();
  if (direction > 0) {
    // Takes the first rung above the current size, so a size between rungs moves to the nearest
    // one: 11.5 becomes 12. Starting at index 1 leaves out the 1, and a size of 5 goes to 8.
    for (std::size_t i = 1; i + 1 < size_ladder.size(); ++i)
      if (size_ladder[i] > current) {
        next = size_ladder[i];
        break;
      }
  } else {
    // Searches from the top for the first rung below: 11.5 becomes 11. Stopping at index 1 also
    // keeps the unsigned index from wrapping below zero.
    for (std::size_t i = size_ladder.size() - 1; i >= 1; --i)
      if (size_ladder[i] < current) {
        next = size_ladder[i];
        break;
      }
  }
  auto applied = apply_style(s, p, set_size(next));
  if (!applied) return applied;
  JsonObject out;
  out.set("size", Json(static_cast<double>(next)));
  return Json(std::move(out));
}

}  // namespace

Reply bold(Session& s, const Params& p) {
  return toggle(s, p, [](const Style& st) { return st.font.bold; }, [](Style& st, bool on) { st.font.bold = on; });
}

Reply italic(Session& s, const Params& p) {
  return toggle(s, p, [](const Style& st) { return st.font.italic; }, [](Style& st, bool on) { st.font.italic = on; });
}

Reply strikethrough(Session& s, const Params& p) {
  return toggle(s, p, [](const Style& st) { return st.font.strike; }, [](Style& st, bool on) { st.font.strike = on; });
}

// Superscript and subscript share one field, so turning either on replaces the other, and turning
// either off puts the target on the baseline whichever it had.
Reply superscript(Session& s, const Params& p) {
  return toggle(
      s, p, [](const Style& st) { return st.font.vert == VertAlign::Superscript; },
      [](Style& st, bool on) { st.font.vert = on ? VertAlign::Superscript : VertAlign::Baseline; });
}

Reply subscript(Session& s, const Params& p) {
  return toggle(
      s, p, [](const Style& st) { return st.font.vert == VertAlign::Subscript; },
      [](Style& st, bool on) { st.font.vert = on ? VertAlign::Subscript : VertAlign::Baseline; });
}

Reply wrap_text(Session& s, const Params& p) {
  return toggle(s, p, [](const Style& st) { return st.align.wrap; }, [](Style& st, bool on) { st.align.wrap = on; });
}

Reply shrink_to_fit(Session& s, const Params& p) {
  return toggle(
      s, p, [](const Style& st) { return st.align.shrink; }, [](Style& st, bool on) { st.align.shrink = on; });
}

// This sets only the cell's locked flag; it does not protect the sheet.
Reply lock_cell(Session& s, const Params& p) {
  return toggle(
      s, p, [](const Style& st) { return st.protection.locked; },
      [](Style& st, bool on) { st.protection.locked = on; });
}

// The parameter row has a default and maps unknown words to it, so the choice is present and can
// be dereferenced.
Reply underline(Session& s, const Params& p) { return underline_as(s, p, *p.choice<Underline>("style")); }

// Always double, whatever `style` says.
Reply double_underline(Session& s, const Params& p) { return underline_as(s, p, Underline::Double); }

Reply font_name(Session& s, const Params& p) {
  const std::string chosen(*p.text("name"));
  return apply_style(s, p, [&chosen](Style& st) { st.font.name = chosen; });
}

// Doubling, rounding and halving gives the half points: 10.25 becomes 20.5, then 21, then 10.5.
// The row has already held the size to 1 to 409, and rounding cannot leave that range.
Reply font_size(Session& s, const Params& p) {
  // Half points, halves rounded away from zero.
  return apply_style(s, p, set_size(static_cast<float>(std::round(*p.number("size") * 2.0) / 2.0)));
}

Reply increase_font_size(Session& s, const Params& p) { return step_font(s, p, +1); }
Reply decrease_font_size(Session& s, const Params& p) { return step_font(s, p, -1); }

Reply font_color(Session& s, const Params& p) {
  const Color c = *p.colour("color");
  return apply_style(s, p, [c](Style& st) { st.font.color = c; });
}

// The automatic colour means no fill here, so it removes the pattern; a solid pattern would paint
// the cell instead of clearing it.
Reply fill_color(Session& s, const Params& p) {
  const Color c = *p.colour("color");
  return apply_style(s, p, [c](Style& st) { st.fill.set(c.is_auto() ? PatternType::None : PatternType::Solid, c, Color::auto_()); });
}

}  // namespace quorvane::cmd::format
