// Shapes, text boxes and icons: new shapes take their kind's look unless told otherwise, and a
// text box's text is edited in place.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "engine/cmd/insert/objects.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::insert {
namespace {

// Counted in code points by code_points, not in bytes, so accented letters cost one each. The
// refusal message in shape_set_text spells the same number out and has to change with it.
constexpr std::size_t max_text_chars = 32767;

// Any other word is a rectangle.
ShapeKind shape_kind(const Params& p) { return *p.choice<ShapeKind>("kind"); }

// Unicode scalar values of valid UTF-8: every byte that does not continue a sequence.
std::size_t code_points(std::string_view text) {
  // Continuation bytes have the top bits 10. For "é", bytes C3 A9, C3 masks to C0 and is counted
  // while A9 masks to 80 and is not, which gives 1.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The new shape's id, its anchor cell and the sheet, read in the order the commands check them.
struct Placing {
  std::size_t sheet = 0;
  std::uint32_t id = 0;
  CellRef cell;
};

// This only reads the workbook: the id is not reserved, and it becomes taken when append stores
// the shape. A failure here therefore leaves nothing to undo. Without `at`, the shape is anchored
// to the active cell of the selection.
Result<Placing, EngineError> placing(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& wb = *(*d)->wb;
  Placing out;
  out.sheet = wb.active_sheet;
  const auto id = wb.next_object_id();
  if (!id) return Err{EngineError::message("The workbook holds too many objects to add a shape.")};
  out.id = *id;
  out.cell = p.cell("at").value_or((*d)->selection.active);
  return out;
}

Result<Json, EngineError> append(Session& s, std::size_t sheet, Shape shape) {
  // Copied before the edit because the lambda moves `shape` into the sheet; the reply still needs
  // the id.
  const std::uint32_t id = shape.id;
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sh = c.sheet_mut(sheet);
    if (!sh) return Err{std::move(sh).error()};
    (*sh)->shapes.push_back(std::move(shape));
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  JsonObject out;
  out.set("shape", Json(id));
  return Json(std::move(out));
}

}  // namespace

// shape_kind dereferences the parsed word without a test. That relies on shape_args supplying
// Rectangle for a missing or unknown kind.
Reply insert_shape(Session& s, const Params& p) { return add_shape(s, p, shape_kind(p)); }

// Every fallible read happens before append, so a bad width or height is reported with the sheet
// unchanged. Width is checked first and is the one reported when both are bad.
Reply add_shape(Session& s, const Params& p, ShapeKind kind) {
  auto place = placing(s, p);
  if (!place) return Err{std::move(place).error()};
  const bool box = kind == ShapeKind::TextBox;
  Shape shape;
  shape.id = place->id;
  shape.kind = kind;
  shape.fill = p.colour("fill").value_or(box ? Color::rgb(0xFFFFFF) : Color::theme(4));
  shape.line = p.colour("line").value_or(box ? Color::rgb(0x808080) : Color::theme(4, -250));
  auto width = anchor_number(p, "width");
  if (!width) return Err{std::move(width).error()};
  auto height = anchor_number(p, "height");
  if (!height) return Err{std::move(height).error()};
  shape.anchor.cell = place->cell;
  shape.anchor.width = width->value_or(144.0f);
  // A line defaults to height 0, which makes it horizontal; every other kind, arrows included,
  // starts 96 high.
  shape.anchor.height = height->value_or(kind == ShapeKind::Line ? 0.0f : 96.0f);
  shape.anchor.mode = p.choice<AnchorMode>("mode").value_or(AnchorMode::MoveAndSize);
  shape.text = std::string(p.text("text").value_or(""));
  return append(s, place->sheet, std::move(shape));
}

Reply insert_text_box(Session& s, const Params& p) {
  return add_shape(s, p, ShapeKind::TextBox);
}

// The name is kept in the shape's text, and one size serves as both width and height. A size of 5
// becomes 8 and one of 5000 becomes 1000.
Reply insert_icon(Session& s, const Params& p) {
  const std::string name(p.text("name").value_or("check"));
  // Clamped as a double, so no size from outside reaches the float unbounded.
  const float size = static_cast<float>(std::clamp(p.number("size").value_or(48.0), 8.0, 1000.0));
  auto place = placing(s, p);
  if (!place) return Err{std::move(place).error()};
  Shape shape;
  shape.id = place->id;
  shape.kind = ShapeKind::Icon;
  shape.anchor = Anchor{place->cell, 4, 4, size, size, p.choice<AnchorMode>("mode").value_or(AnchorMode::MoveAndSize)};
  shape.fill = p.colour("color").value_or(Color::theme(1));
  shape.line = Color::auto_();
  shape.text = name;
  return append(s, place->sheet, std::move(shape));
}

Reply shape_set_text(Session& s, const Params& p) {
  const auto id = p.integer("id");
  // The parameter is a signed 64-bit number while shape ids are 32-bit, so values that could not
  // be an id are refused before the search.
  if (!id || *id < 0 || *id > std::int64_t{std::numeric_limits<std::uint32_t>::max()})
    return Err{p.bad("`id` must be a text box id")};
  const auto text = p.text("text");
  if (!text) return Err{p.bad("`text` must be a string")};
  if (code_points(*text) > max_text_chars) return Err{p.bad("`text` is longer than 32,767 characters")};
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& wb = *(*d)->wb;
  const std::size_t sheet = wb.active_sheet;
  // The active index is checked against the sheet count before it is used to fetch the sheet.
  if (sheet >= wb.sheets.size()) return Err{EngineError::no_workbook()};
  const Sheet& sh = wb.sheet(sheet);
  const auto found = std::find_if(sh.shapes.begin(), sh.shapes.end(), [&](const Shape& x) { return x.id == *id; });
  if (found == sh.shapes.end()) return Err{p.bad("no such text box")};
  if (found->kind != ShapeKind::TextBox) return Err{p.bad("the shape is not a text box")};
  // Unchanged text succeeds without entering edit, so repeating the command makes no new change.
  if (found->text == *text) return Json();
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto target = c.sheet_mut(sheet);
    if (!target) return Err{std::move(target).error()};
    // The shape is searched for again because `found` belongs to the read-only view taken earlier;
    // the change has to go to the sheet that sheet_mut hands out.
    for (Shape& x : (*target)->shapes) {
      if (x.id != *id) continue;
      x.text = std::string(*text);
      return {};
    }
    return Err{p.bad("no such text box")};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace quorvane::cmd::insert
