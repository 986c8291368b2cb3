// Floating objects of the active sheet arranged: stacking order, alignment, grouping, turning, the
// selection pane, and a shape's fill and outline colours.
#include <algorithm>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/cmd/arrange/arrange.h"
#include "engine/cmd/chart/design.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"
#include "model/geometry.h"
#include "model/sheet_stacking.h"

namespace quorvane::cmd::arrange {
namespace {

ObjectKind kind_of(const Params& p) { return *p.choice<ObjectKind>("kind"); }

// An object's id and anchor, writable, in list order.
struct Anchored {
  std::uint32_t id;
  Anchor* anchor;
};

template <class T>
void collect(std::vector<T>& list, std::vector<Anchored>& out) {
  for (T& object : list) out.push_back({object.id, &object.anchor});
}

std::vector<Anchored> anchors_of(Sheet& sheet, ObjectKind kind) {
  std::vector<Anchored> out;
  if (kind == ObjectKind::Chart) collect(sheet.charts, out);
  else if (kind == ObjectKind::Image) collect(sheet.images, out);
  else collect(sheet.shapes, out);
  return out;
}

// The object's place in the one stacking order, if the sheet has it.
template <class T>
std::optional<std::size_t> place_of(const std::vector<T>& list, StackList kind,
                                    std::span<const Stacked> order, std::uint32_t id) {
  const auto it = std::find_if(list.begin(), list.end(), [&](const T& o) { return o.id == id; });
  if (it == list.end()) return std::nullopt;
  const Stacked at{static_cast<std::size_t>(kind), static_cast<std::size_t>(it - list.begin())};
  const auto p = std::find(order.begin(), order.end(), at);
  if (p == order.end()) return std::nullopt;
  return static_cast<std::size_t>(p - order.begin());
}

// Moves the object one step, or to the end, towards the front (the order's end) or the back (its
// start) of the one stacking order over every kind; the others keep their order, and each list
// follows the new order.
void reorder(Sheet& sheet, ObjectKind kind, std::uint32_t id, bool forward, bool to_end) {
  std::vector<Stacked> order = stacking_order(sheet);
  const auto index = kind == ObjectKind::Chart   ? place_of(sheet.charts, StackList::Charts, order, id)
                     : kind == ObjectKind::Image ? place_of(sheet.images, StackList::Images, order, id)
                                                 : place_of(sheet.shapes, StackList::Shapes, order, id);
  if (!index) return;
  const std::size_t last = order.size() - 1;
  const std::size_t to =
      forward ? (to_end ? last : std::min(*index + 1, last)) : (to_end || *index == 0 ? 0 : *index - 1);
  const Stacked moved = order[*index];
  order.erase(order.begin() + static_cast<std::ptrdiff_t>(*index));
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(to), moved);
  restack(sheet, order);
}

// Both directions read both end flags: `toFront` when given, else `toBack`.
Reply arrange(Session& s, const Params& p, bool forward) {
  const ObjectKind kind = kind_of(p);
  const auto id = p.whole("id");  // the row requires it
  const bool to_end = p.flag("toFront").value_or(p.flag("toBack").value_or(false));
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const std::size_t index = (*d)->wb->active_sheet;
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sheet = c.sheet_mut(index);
    if (!sheet) return Err{std::move(sheet).error()};
    reorder(**sheet, kind, *id, forward, to_end);
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

// One object to align, where it stands in pixels.
struct ObjectBox {
  std::uint32_t id = 0;
  double x = 0;
  double y = 0;
  float width = 0;
  float height = 0;
};

// The ids of `ids`; a number past the largest 32-bit id names no object.
std::vector<std::uint32_t> ids_of(const Params& p) {
  std::vector<std::uint32_t> out;
  const Json* list = p.json("ids");
  if (!list || !list->is_array()) return out;
  for (const Json& item : *list->as_array())
    if (item.kind() == Json::Kind::UInt && *item.as_u64() <= std::numeric_limits<std::uint32_t>::max())
      out.push_back(static_cast<std::uint32_t>(*item.as_u64()));
  return out;
}

// The boxes align to the rectangle that holds them all; each object's new anchor cell is the
// cell under its new corner, with what remains as offsets.
Reply align_to(Session& s, const Params& p, Align align) {
  const ObjectKind kind = kind_of(p);
  const std::vector<std::uint32_t> ids = ids_of(p);
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const std::size_t index = (*d)->wb->active_sheet;
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto target = c.sheet_mut(index);
    if (!target) return Err{std::move(target).error()};
    Sheet& sh = **target;
    std::vector<ObjectBox> boxes;
    for (const Anchored& a : anchors_of(sh, kind))
      if (std::find(ids.begin(), ids.end(), a.id) != ids.end())
        boxes.push_back({a.id, sh.col_left(a.anchor->cell.col) + a.anchor->dx, sh.row_top(a.anchor->cell.row) + a.anchor->dy,
                         a.anchor->width, a.anchor->height});
    if (boxes.size() < 2) return {};
    double left = boxes[0].x, right = boxes[0].x + boxes[0].width;
    double top = boxes[0].y, bottom = boxes[0].y + boxes[0].height;
    for (const ObjectBox& b : boxes) {
      left = std::min(left, b.x);
      right = std::max(right, b.x + b.width);
      top = std::min(top, b.y);
      bottom = std::max(bottom, b.y + b.height);
    }
    const double centre = (left + right) * 0.5, middle = (top + bottom) * 0.5;
    for (ObjectBox& b : boxes) {
      switch (align) {
        case Align::Left: b.x = left; break;
        case Align::Center: b.x = centre - b.width * 0.5; break;
        case Align::Right: b.x = right - b.width; break;
        case Align::Top: b.y = top; break;
        case Align::Bottom: b.y = bottom - b.height; break;
        case Align::Middle: b.y = middle - b.height * 0.5; break;
      }
    }
    // Only anchors change, so the sheet's lines measure the same before and after.
    for (const Anchored& a : anchors_of(sh, kind)) {
      const auto box = std::find_if(boxes.begin(), boxes.end(), [&](const ObjectBox& b) { return b.id == a.id; });
      if (box == boxes.end()) continue;
      const std::uint32_t row = line_at(box->y, sh.default_row_height, sh.rows, Sheet::row_limit);
      const std::uint32_t col = line_at(box->x, sh.default_col_width, sh.cols, Sheet::col_limit);
      a.anchor->cell = CellRef{row, col};
      a.anchor->dx = static_cast<float>(box->x - sh.col_left(col));
      a.anchor->dy = static_cast<float>(box->y - sh.row_top(row));
    }
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

// The shape `id` names, else the sheet's last (front) shape, changed in one edit.
template <class F>
Reply with_shape(Session& s, std::optional<std::uint32_t> id, F change) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const std::size_t index = (*d)->wb->active_sheet;
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    if (index >= c.wb.sheets.size()) return Err{EngineError::message("no such sheet")};
    const auto& view = c.wb.sheet(index).shapes;
    std::optional<std::size_t> found;
    if (id) {
      for (std::size_t k = 0; k < view.size() && !found; ++k)
        if (view[k].id == *id) found = k;
    } else if (!view.empty()) {
      found = view.size() - 1;
    }
    if (!found) return Err{EngineError::invalid_params("shape", "no such shape")};
    auto sheet = c.sheet_mut(index);
    if (!sheet) return Err{std::move(sheet).error()};
    change((*sheet)->shapes[*found]);
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

// A hex colour, or the automatic colour for anything else.
Color colour_of(const Params& p) {
  const auto text = p.text("color");
  if (!text) return Color::auto_();
  return Color::from_hex(*text).value_or(Color::auto_());
}

std::string_view anchor_mode_name(AnchorMode m) {
  switch (m) {
    case AnchorMode::MoveAndSize: return "moveAndSize";
    case AnchorMode::MoveOnly: return "moveOnly";
    case AnchorMode::Absolute: return "absolute";
  }
  return "moveAndSize";
}

Json pane_entry(std::string_view kind, std::uint32_t id, std::string name, const Anchor& anchor) {
  JsonObject o;
  o.set("anchorMode", Json(anchor_mode_name(anchor.mode)));
  o.set("at", Json(anchor.cell.a1()));
  o.set("id", Json(id));
  o.set("kind", Json(kind));
  o.set("name", Json(std::move(name)));
  return Json(std::move(o));
}

}  // namespace

Reply arrange_bring_forward(Session& s, const Params& p) { return arrange(s, p, true); }
Reply arrange_send_backward(Session& s, const Params& p) { return arrange(s, p, false); }

Reply arrange_align(Session& s, const Params& p) { return align_to(s, p, *p.choice<Align>("align")); }

// Grouping lines the objects' left edges up; an `align` given is not read.
Reply arrange_group(Session& s, const Params& p) { return align_to(s, p, Align::Left); }

// A quarter turn swaps the box's sides, whatever `flip` says; the corner stays.
Reply arrange_rotate(Session& s, const Params& p) {
  return with_shape(s, p.whole("id"), [](Shape& shape) { std::swap(shape.anchor.width, shape.anchor.height); });
}

// Every object in the one stacking order, back to front, under its own name or one made of its
// kind and id.
Reply arrange_selection_pane(Session& s, const Params&) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& wb = *(*d)->wb;
  JsonArray out;
  if (wb.active_sheet >= wb.sheets.size()) return Json(std::move(out));
  const Sheet& sheet = wb.sheet(wb.active_sheet);
  const auto named = [](const std::string& own, std::string made) { return own.empty() ? made : own; };
  for (const Stacked& at : stacking_order(sheet)) {
    switch (static_cast<StackList>(at.list)) {
      case StackList::Shapes: {
        const Shape& shape = sheet.shapes[at.index];
        out.push_back(pane_entry("shape", shape.id,
                                 named(shape.name, std::string(label(shape.kind)) + " " + std::to_string(shape.id)),
                                 shape.anchor));
        break;
      }
      case StackList::Images: {
        const Image& image = sheet.images[at.index];
        out.push_back(pane_entry("image", image.id, named(image.name, "Picture " + std::to_string(image.id)), image.anchor));
        break;
      }
      case StackList::Charts: {
        const Chart& chart = sheet.charts[at.index];
        Json entry = pane_entry("chart", chart.id, named(chart.name, "Chart " + std::to_string(chart.id)), chart.anchor);
        entry.as_object()->set("title", chart.title ? Json(*chart.title) : Json());
        out.push_back(std::move(entry));
        break;
      }
      case StackList::Kept: break;  // the model holds nothing of them to select
    }
  }
  return Json(std::move(out));
}

// `kind` "shape" fills a shape; anything else colours a chart series as Format Selection does.
Reply shape_fill(Session& s, const Params& p) {
  if (kind_of(p) != ObjectKind::Shape) return chart::chart_format_selection(s, p);
  const Color colour = colour_of(p);
  return with_shape(s, p.whole("id"), [&](Shape& shape) { shape.fill = colour; });
}

Reply shape_outline(Session& s, const Params& p) {
  const Color colour = colour_of(p);
  return with_shape(s, p.whole("id"), [&](Shape& shape) { shape.line = colour; });
}

}  // namespace quorvane::cmd::arrange
