// Moving, deleting and re-anchoring floating objects. None of these touches a cell, so a
// protected sheet does not stop them.
#include "engine/cmd/insert/objects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::insert {
namespace {

using List = ObjectList;

// Gives the anchor of the first object with this id, or null when the list has none. The pointer
// reaches into the vector, so it is good only until that vector grows or shrinks.
template <class T>
Anchor* anchor_in(std::vector<T>& objects, std::uint32_t id) {
  for (T& o : objects)
    if (o.id == id) return &o.anchor;
  return nullptr;
}

// Ids are looked up within the one list named, so an image id never matches a chart. Callers here
// run `holds` first and then dereference the result without a null test.
Anchor* find_anchor(Sheet& sh, List list, std::uint32_t id) {
  switch (list) {
    case List::Charts: return anchor_in(sh.charts, id);
    case List::Images: return anchor_in(sh.images, id);
    case List::Shapes: return anchor_in(sh.shapes, id);
    case List::Slicers: return anchor_in(sh.slicers, id);
  }
  return nullptr;
}

// The read-only twin of `find_anchor`: it works on a const sheet, so a command can refuse or do
// nothing before it asks for a mutable one. A new list kind needs a case in both, or `holds`
// answers false for it.
bool holds(const Sheet& sh, List list, std::uint32_t id) {
  const auto has = [id](const auto& objects) {
    return std::any_of(objects.begin(), objects.end(), [id](const auto& o) { return o.id == id; });
  };
  switch (list) {
    case List::Charts: return has(sh.charts);
    case List::Images: return has(sh.images);
    case List::Shapes: return has(sh.shapes);
    case List::Slicers: return has(sh.slicers);
  }
  return false;
}

// The list a kind written as text names, compared exactly; none for any other text.
std::optional<List> list_named(std::optional<std::string_view> kind) {
  if (!kind) return std::nullopt;
  return object_kinds.find(*kind);
}

std::string_view mode_text(AnchorMode m) {
  switch (m) {
    case AnchorMode::MoveAndSize: return "moveAndSize";
    case AnchorMode::MoveOnly: return "moveOnly";
    case AnchorMode::Absolute: return "absolute";
  }
  return "moveAndSize";
}

}  // namespace

// A missing key is a success holding no value, which callers read as "leave it alone" or "use the
// default"; only an unusable number is an error.
Result<std::optional<float>, EngineError> anchor_number(const Params& p, std::string_view key) {
  const std::optional<double> v = p.number(key);
  if (!v) return std::optional<float>();
  // Written as a negated `<=` so that NaN, which fails every comparison, is refused along with the
  // infinities. What passes is within float range, so the narrowing cast below is defined.
  if (!(std::fabs(*v) <= static_cast<double>(std::numeric_limits<float>::max())))
    return Err{p.bad("`" + std::string(key) + "` is too large")};
  return std::optional<float>(static_cast<float>(*v));
}

Reply object_move(Session& s, const Params& p) {
  const auto id = p.whole("id");
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const std::size_t sheet = (*d)->wb->active_sheet;
  const std::optional<CellRef> at = p.cell("at");
  std::optional<float> numbers[4];
  constexpr std::string_view keys[4] = {"dx", "dy", "width", "height"};
  // All four numbers are read before the edit begins, so a bad `height` refuses the move before
  // `dx` has been applied.
  for (int i = 0; i < 4; ++i) {
    auto n = anchor_number(p, keys[i]);
    if (!n) return Err{std::move(n).error()};
    numbers[i] = *n;
  }
  const std::optional<List> list = list_named(p.text("kind"));
  // A missing or unknown kind leaves `list` empty and gets the same answer as an unknown id.
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    if (!list || sheet >= c.wb.sheets.size() || !holds(c.wb.sheet(sheet), *list, *id))
      return Err{p.bad("no such object")};
    auto sh = c.sheet_mut(sheet);
    if (!sh) return Err{std::move(sh).error()};
    Anchor& a = *find_anchor(**sh, *list, *id);
    // Each part is written only if it was given, so a call with `dx` alone keeps the cell, the
    // other offset and the size.
    if (at) a.cell = *at;
    if (numbers[0]) a.dx = *numbers[0];
    if (numbers[1]) a.dy = *numbers[1];
    // Sizes are clamped rather than refused: a width of 0.25 becomes 1 and 20000 becomes 10000.
    // Height may go down to 0, as a flat line needs, while width may not.
    if (numbers[2]) a.width = std::clamp(*numbers[2], 1.0f, 10000.0f);
    if (numbers[3]) a.height = std::clamp(*numbers[3], 0.0f, 10000.0f);
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

Reply object_delete(Session& s, const Params& p) {
  const auto id = p.whole("id");
  // No kind means a shape (the row's fallback).
  const std::optional<List> list = p.choice<List>("kind");
  if (!list) return Err{p.bad("no such object")};
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const std::size_t sheet = (*d)->wb->active_sheet;
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    // Deleting an object that is not there succeeds and changes nothing, unlike moving one, which
    // is refused.
    if (sheet >= c.wb.sheets.size() || !holds(c.wb.sheet(sheet), *list, *id)) return {};
    auto sh = c.sheet_mut(sheet);
    if (!sh) return Err{std::move(sh).error()};
    const auto same = [&](const auto& o) { return o.id == *id; };
    switch (*list) {
      case List::Charts: std::erase_if((*sh)->charts, same); break;
      case List::Images: std::erase_if((*sh)->images, same); break;
      case List::Shapes: std::erase_if((*sh)->shapes, same); break;
      case List::Slicers: std::erase_if((*sh)->slicers, same); break;
    }
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

Reply object_set_anchor_mode(Session& s, const Params& p) {
  const auto id = p.whole("id");
  const std::optional<List> list = p.choice<List>("kind");
  if (!list) return Err{p.refuse_word("kind", "")};
  const std::optional<AnchorMode> mode = p.choice<AnchorMode>("mode");
  if (!mode) return Err{p.refuse_word("mode", "")};
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const std::size_t sheet = (*d)->wb->active_sheet;
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    if (sheet >= c.wb.sheets.size() || !holds(c.wb.sheet(sheet), *list, *id))
      return Err{p.bad("no such object")};
    auto sh = c.sheet_mut(sheet);
    if (!sh) return Err{std::move(sh).error()};
    // Only the mode changes; the anchor's cell, offsets and size stay as they were.
    find_anchor(**sh, *list, *id)->mode = *mode;
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  JsonObject out;
  // The reply spells the mode from the enum value, not from the caller's wording.
  out.set("mode", Json(mode_text(*mode)));
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::insert
