// "insert.sparkline": a small chart drawn in one cell of the active sheet.
#include <string>
#include <utility>

#include "engine/cmd/insert/objects.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::insert {
namespace {

// Theme colour 4 is the first accent colour.
constexpr std::uint8_t accent_1 = 4;

// Any other word is a line.
SparklineKind sparkline_kind(const Params& p) { return *p.choice<SparklineKind>("type"); }

}  // namespace

Reply insert_sparkline(Session& s, const Params& p) {
  const auto source = p.text("range");  // the row requires it, then `location`
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const std::size_t sheet = (*d)->wb->active_sheet;
  const std::optional<CellRef> cell = p.cell("location");

  Sparkline line;
  line.cell = *cell;
  // Kept as given: the text is read again whenever the sparkline is drawn or saved.
  line.source = std::string(*source);
  line.kind = sparkline_kind(p);
  line.color = Color::theme(accent_1, 0);
  line.markers = p.flag("markers").value_or(false);

  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto target = c.sheet_mut(sheet);
    if (!target) return Err{std::move(target).error()};
    auto& lines = (*target)->sparklines;
    std::erase_if(lines, [&](const Sparkline& x) { return x.cell == line.cell; });
    lines.push_back(line);
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace quorvane::cmd::insert
