// Reference adjustment: line, cell, block and sheet edits, renames and relative shifts.
#include "formula/adjust.h"

#include <algorithm>

#include "core/sheet_name.h"
#include "core/text.h"
#include "formula/printer.h"

namespace quorvane {
namespace {

// Rewrites the references inside a formula when a sheet changes or the formula is copied. The
// rewriting entry points pass a lambda to Expr::map, which changes a reference node in place or
// swaps it for a #REF! error. Structural edits go through adjust_ref, which picks line_edit or
// move_block by the kind of edit and returns none when the cells are lost. Copies go through
// shift_kind, which, unlike the edits, leaves coordinates marked absolute alone. Coordinates are
// unsigned, so sums are done in signed 64 bits, where a negative or oversized result can be
// noticed before it is narrowed.
constexpr std::int64_t last_line(Axis axis) { return axis == Axis::Row ? CellRef::max_row : CellRef::max_col; }

struct Extent {
  std::uint32_t r1, r2, c1, c2;
};

// Flattens each kind of reference to one rectangle with inclusive bounds, so that containment
// takes four comparisons.
Extent extent_of(const Reference& ref) {
  RangeRef r = ref.range();
  return Extent{r.start.row, r.end.row, r.start.col, r.end.col};
}

std::uint32_t& coord(RefAnchor& a, Axis axis) { return axis == Axis::Row ? a.row : a.col; }

// A single coordinate under a line edit; none when it is deleted or pushed off.
std::optional<std::uint32_t> line_point(std::uint32_t v, bool insert, std::uint32_t at, std::uint32_t count,
                                        Axis axis) {
  std::int64_t x = v;
  if (insert) {
    // The line at `at` moves too, because new lines go before it: inserting 2 lines at 5 sends 5
    // to 7 and leaves 4 alone.
    if (x >= at) x += count;
    if (x > last_line(axis)) return std::nullopt;
    return static_cast<std::uint32_t>(x);
  }
  // The end is exclusive. Deleting 2 lines at 5 keeps 4, drops 5 and 6 and turns 7 into 5.
  std::int64_t end = std::int64_t(at) + count;
  if (x < at) return v;
  if (x < end) return std::nullopt;
  return static_cast<std::uint32_t>(x - count);
}

// A span s..t (s <= t) under a line edit; none when it is wholly deleted or pushed off.
std::optional<std::pair<std::uint32_t, std::uint32_t>> line_span(std::uint32_t s, std::uint32_t t, bool insert,
                                                                 std::uint32_t at, std::uint32_t count, Axis axis) {
  std::int64_t a = at, n = count, e = std::min<std::int64_t>(a + n, UINT32_MAX);
  std::int64_t s2, t2;
  if (insert) {
    // An insert at or before the start moves the whole span, while one further in moves only the
    // end, so 3..6 with 2 lines inserted at 5 grows to 3..8. An end pushed past the grid is cut to
    // the last line; the span is lost only when its start is pushed off as well.
    s2 = s >= a ? s + n : s;
    t2 = std::min<std::int64_t>(t >= a ? t + n : t, last_line(axis));
    if (s2 > t2) return std::nullopt;
  } else {
    if (s >= a && t < e) return std::nullopt;
    // A start among the deleted lines moves to the first line after them, which now sits at `at`,
    // and an end among them falls back to the line before. Deleting 2 lines at 5 turns 3..6 into
    // 3..4 and 6..9 into 5..7.
    s2 = s < a ? s : s < e ? a : s - n;
    t2 = t < a ? t : t < e ? (a == 0 ? 0 : a - 1) : t - n;
    t2 = std::max(t2, s2);
  }
  return std::pair{static_cast<std::uint32_t>(s2), static_cast<std::uint32_t>(t2)};
}

std::optional<RefKind> line_edit(const RefKind& kind, bool insert, std::uint32_t at, std::uint32_t count, Axis axis) {
  if (const auto* c = std::get_if<RefKind::Cell>(&kind.v)) {
    RefKind::Cell out = *c;
    auto v = line_point(coord(out.anchor, axis), insert, at, count, axis);
    if (!v) return std::nullopt;
    // coord returns a reference into the copy, so this write leaves the other axis and the "$"
    // marks as they were.
    coord(out.anchor, axis) = *v;
    return RefKind{out};
  }
  if (const auto* r = std::get_if<RefKind::Range>(&kind.v)) {
    RefKind::Range out = *r;
    std::uint32_t x = coord(out.first, axis), y = coord(out.second, axis);
    // The two corners may be stored in either order, but line_span needs the smaller first. The
    // edited axis is therefore written back in ascending order, while the other axis keeps the
    // order it had.
    auto span = line_span(std::min(x, y), std::max(x, y), insert, at, count, axis);
    if (!span) return std::nullopt;
    coord(out.first, axis) = span->first;
    coord(out.second, axis) = span->second;
    return RefKind{out};
  }
  if (const auto* r = std::get_if<RefKind::Rows>(&kind.v)) {
    // Whole rows have no column coordinates, so a column edit cannot change them.
    if (axis != Axis::Row) return kind;
    RefKind::Rows out = *r;
    auto span = line_span(std::min(r->first, r->last), std::max(r->first, r->last), insert, at, count, axis);
    if (!span) return std::nullopt;
    out.first = span->first;
    out.last = span->second;
    return RefKind{out};
  }
  const auto& c = std::get<RefKind::Cols>(kind.v);
  if (axis != Axis::Column) return kind;
  RefKind::Cols out = c;
  auto span = line_span(std::min(c.first, c.last), std::max(c.first, c.last), insert, at, count, axis);
  if (!span) return std::nullopt;
  out.first = span->first;
  out.last = span->second;
  return RefKind{out};
}

std::optional<RefKind> move_block(const Reference& ref, const RangeRef& source, CellRef dest) {
  Extent x = extent_of(ref);
  // Only a reference lying wholly inside the source follows the block; one that merely overlaps it
  // keeps pointing where it did.
  if (x.r1 < source.start.row || x.r2 > source.end.row || x.c1 < source.start.col || x.c2 > source.end.col) {
    return ref.kind;
  }
  // Signed, since a block can move up or left: source B2 with dest A5 gives dr 3 and dc -1.
  const std::int64_t dr = std::int64_t(dest.row) - source.start.row;
  const std::int64_t dc = std::int64_t(dest.col) - source.start.col;
  bool ok = true;
  auto move = [&](std::uint32_t v, std::int64_t d, std::int64_t limit) {
    std::int64_t r = std::int64_t(v) + d;
    // The lambda cannot return from move_block itself, so it records the failure; `out` may then
    // be half moved and is thrown away at the end.
    if (r < 0 || r > limit) {
      ok = false;
      return v;
    }
    return static_cast<std::uint32_t>(r);
  };
  auto move_anchor = [&](RefAnchor& a) {
    a.row = move(a.row, dr, CellRef::max_row);
    a.col = move(a.col, dc, CellRef::max_col);
  };
  RefKind out = ref.kind;
  if (auto* c = std::get_if<RefKind::Cell>(&out.v)) {
    move_anchor(c->anchor);
  } else if (auto* r = std::get_if<RefKind::Range>(&out.v)) {
    move_anchor(r->first);
    move_anchor(r->second);
  } else if (auto* r = std::get_if<RefKind::Rows>(&out.v)) {
    r->first = move(r->first, dr, CellRef::max_row);
    r->last = move(r->last, dr, CellRef::max_row);
  } else {
    auto& c = std::get<RefKind::Cols>(out.v);
    c.first = move(c.first, dc, CellRef::max_col);
    c.last = move(c.last, dc, CellRef::max_col);
  }
  if (!ok) return std::nullopt;
  return out;
}

bool within_source(const Reference& ref, const RangeRef& source) {
  Extent x = extent_of(ref);
  return x.r1 >= source.start.row && x.r2 <= source.end.row && x.c1 >= source.start.col && x.c2 <= source.end.col;
}

bool points_into(const SheetSel& sel, std::string_view own_sheet, std::string_view edited_sheet) {
  if (sel.is_none()) return iequals_ascii(own_sheet, edited_sheet);
  if (const auto* s = sel.as_sheet()) return iequals_ascii(s->name, edited_sheet);
  // Spans end up here, which is how adjust leaves them untouched.
  return false;
}

// One coordinate copied by an offset: absolute ones stay; none when it leaves the grid.
template <bool Wrap>
std::optional<std::uint32_t> shift(std::uint32_t v, bool abs, std::int64_t d, std::int64_t size) {
  if (abs) return v;
  if constexpr (Wrap) {
    // Reducing d first keeps the sum small even for a huge offset. The % operator keeps the sign
    // of its left side, so a negative result is lifted by one size: with size 100, v 2 and d -205,
    // m is -5, r is -3 and the result 97.
    std::int64_t m = d % size;
    std::int64_t r = (std::int64_t(v) + m) % size;
    if (r < 0) r += size;
    return static_cast<std::uint32_t>(r);
  } else {
    std::int64_t r;
    // The offset is any 64-bit value, so the addition itself may overflow; that counts as leaving
    // the grid. `size` is a count, so r must stay below it.
    if (__builtin_add_overflow(std::int64_t(v), d, &r) || r < 0 || r >= size) return std::nullopt;
    return static_cast<std::uint32_t>(r);
  }
}

template <bool Wrap>
std::optional<RefKind> shift_kind(const RefKind& kind, std::int64_t dr, std::int64_t dc) {
  // Counts, one above the highest index, as shift expects; the move lambda in move_block takes the
  // highest index instead.
  constexpr std::int64_t rows = std::int64_t(CellRef::max_row) + 1;
  constexpr std::int64_t cols = std::int64_t(CellRef::max_col) + 1;
  bool ok = true;
  // One lost coordinate loses the whole reference. The steps after a failure still run, but they
  // touch only the copy.
  auto apply = [&](std::uint32_t& v, bool abs, std::int64_t d, std::int64_t size) {
    auto r = shift<Wrap>(v, abs, d, size);
    if (r) {
      v = *r;
    } else {
      ok = false;
    }
  };
  auto anchor = [&](RefAnchor& a) {
    apply(a.row, a.row_abs, dr, rows);
    apply(a.col, a.col_abs, dc, cols);
  };
  RefKind out = kind;
  if (auto* c = std::get_if<RefKind::Cell>(&out.v)) {
    anchor(c->anchor);
  } else if (auto* r = std::get_if<RefKind::Range>(&out.v)) {
    anchor(r->first);
    anchor(r->second);
  } else if (auto* r = std::get_if<RefKind::Rows>(&out.v)) {
    // Each end has its own "$" mark, so one can move while the other stays: $2:5 copied one row
    // down becomes $2:6.
    apply(r->first, r->first_abs, dr, rows);
    apply(r->last, r->last_abs, dr, rows);
  } else {
    auto& c = std::get<RefKind::Cols>(out.v);
    apply(c.first, c.first_abs, dc, cols);
    apply(c.last, c.last_abs, dc, cols);
  }
  if (!ok) return std::nullopt;
  return out;
}

template <bool Wrap>
Expr shift_impl(Expr expr, std::int64_t dr, std::int64_t dc) {
  return std::move(expr).map([dr, dc](Expr e) {
    if (auto* r = e.as_mut<Expr::Ref>()) {
      auto kind = shift_kind<Wrap>(r->ref.kind, dr, dc);
      if (!kind) return Expr::error(CellError::Ref);
      r->ref.kind = std::move(*kind);
    }
    return e;
  });
}

}  // namespace

std::optional<Reference> adjust_ref(const Reference& ref, const Edit& edit) {
  std::optional<RefKind> kind;
  // Every edit except MoveToSheet keeps this sheet part.
  SheetSel sheet = ref.sheet;
  if (const auto* e = std::get_if<Edit::InsertLines>(&edit.v)) {
    kind = line_edit(ref.kind, true, e->at, e->count, e->axis);
  } else if (const auto* e = std::get_if<Edit::DeleteLines>(&edit.v)) {
    kind = line_edit(ref.kind, false, e->at, e->count, e->axis);
  } else if (const auto* e = std::get_if<Edit::MoveBlock>(&edit.v)) {
    kind = move_block(ref, e->source, e->dest);
  } else if (std::holds_alternative<Edit::InsertCells>(edit.v) || std::holds_alternative<Edit::DeleteCells>(edit.v)) {
    // Both cell edits share one path; the flag picks the alternative to read, as std::get throws
    // on the wrong one.
    bool insert = std::holds_alternative<Edit::InsertCells>(edit.v);
    const RangeRef& rect = insert ? std::get<Edit::InsertCells>(edit.v).rect : std::get<Edit::DeleteCells>(edit.v).rect;
    Axis axis = insert ? std::get<Edit::InsertCells>(edit.v).axis : std::get<Edit::DeleteCells>(edit.v).axis;
    Extent x = extent_of(ref);
    // Only references lying wholly within the band that shifts follow it.
    if (axis == Axis::Row) {
      if (x.c1 >= rect.start.col && x.c2 <= rect.end.col) {
        // Inside the band a cell edit works like a line edit. Inserting cells at B3:B4 with the
        // Row axis acts as two new rows at index 2 for references within column B, so B5 becomes
        // B7.
        kind = line_edit(ref.kind, insert, rect.start.row, rect.row_count(), Axis::Row);
      } else {
        kind = ref.kind;
      }
    } else {
      if (x.r1 >= rect.start.row && x.r2 <= rect.end.row) {
        kind = line_edit(ref.kind, insert, rect.start.col, rect.col_count(), Axis::Column);
      } else {
        kind = ref.kind;
      }
    }
  } else {
    const auto& e = std::get<Edit::MoveToSheet>(edit.v);
    // move_block hands back an outside reference unchanged, which cannot be told from a moved one,
    // and its sheet would then be switched by mistake; hence this early return.
    if (!within_source(ref, e.source)) return ref;
    kind = move_block(ref, e.source, e.dest);
    sheet = SheetSel::sheet(e.sheet);
  }
  if (!kind) return std::nullopt;
  return Reference{std::move(sheet), std::move(*kind)};
}

Expr adjust(Expr expr, std::string_view own_sheet, std::string_view edited_sheet, const Edit& edit) {
  return std::move(expr).map([&](Expr e) {
    if (auto* r = e.as_mut<Expr::Ref>()) {
      if (!points_into(r->ref.sheet, own_sheet, edited_sheet)) return e;
      auto out = adjust_ref(r->ref, edit);
      if (!out) return Expr::error(CellError::Ref);
      r->ref = std::move(*out);
    }
    return e;
  });
}

Expr delete_sheet(Expr expr, std::string_view deleted, std::span<const std::string> sheet_names) {
  auto position = [&](std::string_view name) -> std::optional<std::int64_t> {
    for (std::size_t i = 0; i < sheet_names.size(); ++i)
      if (iequals_ascii(sheet_names[i], name)) return std::int64_t(i);
    return std::nullopt;
  };
  return std::move(expr).map([&](Expr e) {
    if (auto* lost = e.as_mut<Expr::Error>()) {
      // A lost reference that named the deleted sheet, or a span ending on it, names none.
      const SheetSel& sel = lost->sheet;
      const auto* one = sel.as_sheet();
      const auto* span = sel.as_span();
      if ((one && iequals_ascii(one->name, deleted)) ||
          (span && (iequals_ascii(span->first, deleted) || iequals_ascii(span->last, deleted))))
        lost->sheet = SheetSel::none();
      return e;
    }
    auto* r = e.as_mut<Expr::Ref>();
    if (!r) return e;
    if (const auto* s = r->ref.sheet.as_sheet()) {
      if (iequals_ascii(s->name, deleted)) return Expr::error(CellError::Ref);
      return e;
    }
    const auto* span = r->ref.sheet.as_span();
    // A reference without a sheet part is left alone, as this function is not told which sheet the
    // formula is on.
    if (!span) return e;
    bool first_gone = iequals_ascii(span->first, deleted);
    bool last_gone = iequals_ascii(span->last, deleted);
    if (!first_gone && !last_gone) return e;
    auto i = position(span->first);
    auto j = position(span->last);
    // A span with an end that sheet_names does not list cannot be narrowed and stays as it is.
    if (!i || !j) return e;
    // At least one end is the deleted sheet, so equal positions mean that both are and nothing of
    // the span remains.
    if (*i == *j) return Expr::error(CellError::Ref);
    // The lost end steps one sheet towards the other, whichever way round the span is written. In
    // the order A, B, C, deleting A turns A:C into B:C and C:A into C:B.
    if (first_gone) {
      *i += *i < *j ? 1 : -1;
    } else {
      *j += *j < *i ? 1 : -1;
    }
    auto n = std::int64_t(sheet_names.size());
    if (*i < 0 || *i >= n || *j < 0 || *j >= n) return Expr::error(CellError::Ref);
    const std::string& a = sheet_names[std::size_t(*i)];
    const std::string& b = sheet_names[std::size_t(*j)];
    // A span narrowed to one sheet becomes a plain sheet reference: deleting A from A:B leaves B.
    r->ref.sheet = iequals_ascii(a, b) ? SheetSel::sheet(a) : SheetSel::span(a, b);
    return e;
  });
}

Expr rename_sheet(Expr expr, std::string_view old_name, std::string_view new_name) {
  const std::string replacement = quote_sheet(new_name) + "!";
  const auto rename = [&](SheetSel& sel) {
    if (auto* s = std::get_if<SheetSel::Sheet>(&sel.v)) {
      // Selectors take the new name as given; only names kept as text need the form built by
      // quote_sheet.
      if (iequals_ascii(s->name, old_name)) s->name = std::string(new_name);
    } else if (auto* sp = std::get_if<SheetSel::Span>(&sel.v)) {
      // Both ends are tested, since a span may start and end on the same sheet.
      if (iequals_ascii(sp->first, old_name)) sp->first = std::string(new_name);
      if (iequals_ascii(sp->last, old_name)) sp->last = std::string(new_name);
    }
  };
  return std::move(expr).map([&](Expr e) {
    if (auto* r = e.as_mut<Expr::Ref>()) {
      rename(r->ref.sheet);
    } else if (auto* lost = e.as_mut<Expr::Error>()) {
      rename(lost->sheet);
    } else if (auto* n = e.as_mut<Expr::Name>()) {
      // Names keep their sheet part as text, written quoted or bare.
      const SheetPrefix p = split_sheet_prefix(n->name);
      if (p.sheet && !p.rest.empty() && iequals_ascii(unquote_sheet(*p.sheet), old_name))
        n->name = replacement + std::string(p.rest);
    }
    return e;
  });
}

Expr shift_relative(Expr expr, std::int64_t row_offset, std::int64_t col_offset) {
  return shift_impl<false>(std::move(expr), row_offset, col_offset);
}

Expr shift_relative_wrapping(Expr expr, std::int64_t row_offset, std::int64_t col_offset) {
  return shift_impl<true>(std::move(expr), row_offset, col_offset);
}

bool has_relative_refs(const Expr& expr) {
  bool found = false;
  expr.walk([&](const Expr& e) {
    const auto* r = e.as<Expr::Ref>();
    // walk cannot be stopped early, so after a hit the remaining nodes are skipped here. Without
    // the test on `found`, a later reference with "$" everywhere would set it back to false.
    if (!r || found) return;
    const auto& k = r->ref.kind.v;
    if (const auto* c = std::get_if<RefKind::Cell>(&k)) {
      found = !c->anchor.row_abs || !c->anchor.col_abs;
    } else if (const auto* g = std::get_if<RefKind::Range>(&k)) {
      found = !g->first.row_abs || !g->first.col_abs || !g->second.row_abs || !g->second.col_abs;
    } else if (const auto* rows = std::get_if<RefKind::Rows>(&k)) {
      found = !rows->first_abs || !rows->last_abs;
    } else {
      const auto& cols = std::get<RefKind::Cols>(k);
      found = !cols.first_abs || !cols.last_abs;
    }
  });
  return found;
}

}  // namespace quorvane
