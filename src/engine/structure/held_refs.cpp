// References held outside formulas, carried through edits as a formula's reference is.
#include "engine/structure/held_refs.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "core/sheet_name.h"
#include "core/text.h"
#include "engine/rewrite/rewrite.h"
#include "formula/adjust.h"
#include "formula/parser.h"
#include "formula/printer.h"

namespace quorvane::structure {
namespace {

Expr held_expr(const HeldRef& r) {
  if (!r.cells) return Expr::lost_ref(r.sheet);
  return Expr::ref(Reference{r.sheet, *r.cells});
}

// The reference a carried tree holds; none when it holds something else (it cannot, from a lone
// reference, but a map is free to answer anything).
std::optional<HeldRef> held_from_expr(const Expr& e, std::string host) {
  if (const auto* ref = e.as<Expr::Ref>()) {
    if (ref->ref.sheet.as_span()) return std::nullopt;
    return HeldRef{std::move(host), ref->ref.sheet, ref->ref.kind};
  }
  if (const auto* err = e.as<Expr::Error>(); err && err->value == CellError::Ref && !err->sheet.as_span())
    return HeldRef{std::move(host), err->sheet, std::nullopt};
  return std::nullopt;
}

RefAnchor held_anchor(CellRef at) { return RefAnchor{at.row, at.col}; }

// The kind that covers the rectangle, relative, in the shape a range of its size is written in.
RefKind range_kind(const RangeRef& r) {
  if (r.spans_all_cols()) return RefKind{RefKind::Rows{r.start.row, r.end.row, false, false}};
  if (r.spans_all_rows()) return RefKind{RefKind::Cols{r.start.col, r.end.col, false, false}};
  if (r.start == r.end) return RefKind{RefKind::Cell{held_anchor(r.start)}};
  return RefKind{RefKind::Range{held_anchor(r.start), held_anchor(r.end)}};
}

// Lines [first, last] of a range along an axis, and the same range with them replaced.
std::pair<std::uint32_t, std::uint32_t> lines_of(const RangeRef& r, Axis axis) {
  return axis == Axis::Row ? std::pair{r.start.row, r.end.row} : std::pair{r.start.col, r.end.col};
}
RangeRef with_lines(RangeRef r, Axis axis, std::uint32_t first, std::uint32_t last) {
  if (axis == Axis::Row) {
    r.start.row = first;
    r.end.row = last;
  } else {
    r.start.col = first;
    r.end.col = last;
  }
  return r;
}

// Lines `at` .. `at + count - 1` deleted along the axis: a range wholly inside them moves onto the
// line that took their place, as the active cell stays where the next line moves up to.
std::optional<RangeRef> collapse_lines(const RangeRef& r, Axis axis, std::uint32_t at, std::uint32_t count) {
  const auto [first, last] = lines_of(r, axis);
  if (first < at || std::uint64_t(last) >= std::uint64_t(at) + count) return std::nullopt;
  return with_lines(r, axis, at, at);
}

}  // namespace

std::optional<HeldRef> HeldRef::read(std::string_view text, std::string host) {
  const std::string_view t = trim(text);
  if (t.empty() || t.front() == '=') return std::nullopt;
  auto parsed = parse(t);
  if (!parsed) return std::nullopt;
  return held_from_expr(*parsed, std::move(host));
}

std::optional<HeldRef> HeldRef::read_given(std::string_view text) {
  const SheetPrefix prefix = split_sheet_prefix(trim(text));
  if (!prefix.sheet) return read(text);
  auto rest = read(prefix.rest);
  if (!rest || !rest->sheet.is_none()) return std::nullopt;
  rest->sheet = SheetSel::sheet(unquote_sheet(*prefix.sheet));
  rest->quoted = prefix.quoted;
  return rest;
}

HeldRef HeldRef::at(std::string host, const RangeRef& cells) {
  return HeldRef{std::move(host), SheetSel::none(), range_kind(cells)};
}

std::string HeldRef::text() const { return print(held_expr(*this)); }

std::string HeldRef::given_text() const {
  const auto* own = sheet.as_sheet();
  if (!own) return text();
  std::string out = quoted ? quote_sheet(own->name) : quote_sheet(own->name, SheetQuoting::Link);
  out += '!';
  out += print(held_expr(HeldRef{{}, SheetSel::none(), cells}));
  return out;
}

std::string HeldRef::sheet_name() const {
  if (const auto* s = sheet.as_sheet()) return s->name;
  return host;
}

std::optional<RangeRef> HeldRef::range() const {
  if (!cells) return std::nullopt;
  return Reference{sheet, *cells}.range();
}

std::optional<RangeRef> nearest_through(const RangeRef& cells, const Edit& edit) {
  // Cells a cut took to another sheet leave their places on this one, which the view keeps.
  if (std::holds_alternative<Edit::MoveToSheet>(edit.v)) return cells;
  if (auto moved = map_range(cells, edit)) return moved;
  if (const auto* e = std::get_if<Edit::DeleteLines>(&edit.v)) return collapse_lines(cells, e->axis, e->at, e->count);
  if (const auto* e = std::get_if<Edit::DeleteCells>(&edit.v)) {
    // Only cells inside the band that shifts were deleted: the rest of the sheet stays.
    const Axis across = e->axis == Axis::Row ? Axis::Column : Axis::Row;
    const auto [c1, c2] = lines_of(cells, across);
    const auto [b1, b2] = lines_of(e->rect, across);
    if (c1 < b1 || c2 > b2) return cells;
    const auto [at, end] = lines_of(e->rect, e->axis);
    return collapse_lines(cells, e->axis, at, end - at + 1);
  }
  // A block moved over it: the cells are where they were, holding what moved in.
  return cells;
}

HeldRef carried(const HeldRef& ref, const Carry& carry, OnDeleted mode) {
  if (ref.lost()) return ref;
  HeldRef out = ref;
  switch (carry.kind) {
    case EditKind::RenameTable:
    case EditKind::DeleteTableColumn:
    case EditKind::RenameTableColumn:
    case EditKind::ConvertTable:
    case EditKind::InsertSheet:
    case EditKind::MoveSheet:
    case EditKind::CopySheet:
      return out;
    case EditKind::RenameSheet:
      if (!out.host.empty() && iequals_ascii(out.host, carry.old_name)) out.host = carry.new_name;
      break;
    case EditKind::DeleteSheet:
      if (ref.sheet.is_none() && !out.host.empty() && iequals_ascii(out.host, carry.old_name)) {
        out.cells.reset();
        return out;
      }
      break;
    default:
      break;
  }
  if (!carry.map) return out;
  const std::string_view host = out.host.empty() ? no_host : std::string_view(out.host);
  auto moved = held_from_expr(carry.map(held_expr(out), host), out.host);
  if (!moved) return out;
  if (moved->lost() && mode == OnDeleted::Nearest && carry.edit && iequals_ascii(ref.sheet_name(), carry.edited)) {
    // A view stays, on the cells that took the deleted ones' place.
    if (auto near = nearest_through(*ref.range(), *carry.edit)) {
      out.cells = range_kind(*near);
      return out;
    }
    return out;
  }
  // A reference a cells edit deleted keeps naming its sheet, as a file writes it ("S1!#REF!").
  if (moved->lost() && moved->sheet.is_none() && carry.edit) moved->sheet = ref.sheet;
  moved->quoted = ref.quoted;
  return *moved;
}

HeldRef copied(const HeldRef& ref, const Copying& copy) {
  HeldRef out = ref;
  if (ref.sheet.is_none()) {
    if (!out.host.empty() && iequals_ascii(out.host, copy.source_name)) out.host = copy.copy_name;
    return out;
  }
  if (const auto* s = ref.sheet.as_sheet(); s && iequals_ascii(s->name, copy.source_name))
    out.sheet = SheetSel::sheet(copy.copy_name);
  return out;
}

std::optional<std::size_t> carried_place(std::size_t place, const Carry& carry) { return carry.place_of(place); }

std::size_t copied_place(std::size_t place, const Copying& copy) { return place >= copy.copy ? place + 1 : place; }

}  // namespace quorvane::structure
