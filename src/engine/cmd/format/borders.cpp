// The borders command: a preset drawn over the target ranges in one edit.
#include "engine/typed/params.h"
#include "engine/cmd/format/handlers.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/style/borders.h"

namespace quorvane::cmd::format {

Reply borders(Session& s, const Params& p) {
  const auto preset = *p.choice<style::BorderPreset>("preset");
  const BorderLine line{*p.choice<BorderStyle>("style"), p.colour("color").value_or(Color::auto_())};
  const std::size_t sheet = p.sheet();
  auto done = edit(s, [&](Ctx& c) { return style::draw_borders(c, sheet, p.ranges(), preset, line); });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace quorvane::cmd::format
