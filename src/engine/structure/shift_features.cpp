// Moving a sheet's features with inserted or deleted rows and columns. Every stored range
// follows map_range, so a feature moves exactly as a formula reference to its cells would.
#include "engine/structure/shift_features.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/text.h"
#include "engine/rewrite/rewrite.h"
#include "engine/structure/kept_cells.h"
#include "engine/structure/rule_formulas.h"
#include "model/geometry.h"

namespace quorvane::structure {
namespace {

constexpr std::uint64_t u32_max = 4'294'967'295;

std::uint32_t line_limit(const LineEdit& e) { return e.cols() ? Sheet::col_limit : Sheet::row_limit; }

// One past the last deleted line; saturates like the line count does.
std::uint64_t deleted_end(const LineEdit& e) { return std::min<std::uint64_t>(std::uint64_t(e.at) + e.count, u32_max); }

// The line after the edit; none when the deletion removed it or the insertion pushed it to or
// past `limit`.
std::optional<std::uint32_t> moved_line(std::uint32_t line, const LineEdit& e, std::uint64_t limit) {
  if (line < e.at) return line;
  if (e.inserting()) {
    const std::uint64_t n = std::uint64_t(line) + e.count;
    if (n > u32_max || n >= limit) return std::nullopt;
    return static_cast<std::uint32_t>(n);
  }
  if (line < deleted_end(e)) return std::nullopt;
  return line - e.count;
}

std::uint32_t& edited(CellRef& c, const LineEdit& e) { return e.cols() ? c.col : c.row; }

void move_line_map(LineMap& map, const LineEdit& e) {
  if (map.empty() || map.rbegin()->first < e.at) return;
  LineMap in = std::move(map);
  map.clear();
  for (auto& [line, info] : in) {
    // The new keys keep their order, so each goes in at the end.
    if (auto n = moved_line(line, e, line_limit(e))) map.emplace_hint(map.end(), *n, std::move(info));
  }
}

// Re-keys records by cell; the moved keys keep their order (the move is monotone on its axis).
template <class T>
void move_cell_map(std::map<CellRef, T>& map, const LineEdit& e) {
  if (map.empty()) return;
  std::map<CellRef, T> in = std::move(map);
  map.clear();
  for (auto& [cell, record] : in) {
    CellRef at = cell;
    auto n = moved_line(edited(at, e), e, line_limit(e));
    if (!n) continue;
    edited(at, e) = *n;
    map.emplace_hint(map.end(), at, std::move(record));
  }
}

// Maps every range, dropping those that vanish; true when any is left.
bool map_ranges(std::vector<RangeRef>& ranges, const Edit& edit) {
  std::size_t kept = 0;
  for (const RangeRef& r : ranges) {
    if (auto m = map_range(r, edit)) ranges[kept++] = *m;
  }
  ranges.resize(kept);
  return kept > 0;
}

template <class T, class Keep>
void keep_if(std::vector<T>& items, Keep keep) {
  items.erase(std::remove_if(items.begin(), items.end(), [&](T& item) { return !keep(item); }), items.end());
}

struct Layouts {
  LineLayout rows;
  LineLayout cols;
  explicit Layouts(const Sheet& s)
      : rows(s.rows, s.default_row_height, Sheet::row_limit), cols(s.cols, s.default_col_width, Sheet::col_limit) {}
};

Corner corner_in(const Layouts& g, const Anchor& a) {
  const double x = g.cols.offset(a.cell.col) + double(a.dx) + std::max(0.0, double(a.width));
  const double y = g.rows.offset(a.cell.row) + double(a.dy) + std::max(0.0, double(a.height));
  Corner c;
  c.col = g.cols.line_at(x);
  c.row = g.rows.line_at(y);
  c.dx = static_cast<float>(x - g.cols.offset(c.col));
  c.dy = static_cast<float>(y - g.rows.offset(c.row));
  return c;
}

Anchor shift_anchor_in(const Layouts& g, const Anchor& a, const Corner& corner, const LineEdit& e) {
  if (a.mode == AnchorMode::Absolute) return a;
  const std::uint32_t last = line_limit(e) - 1;
  // Lines that fall in the deleted span or overflow take the fallback; an insertion never
  // pushes an object off the grid, it stops at the last line.
  const auto move = [&](std::uint32_t line, std::uint32_t fallback) -> std::uint32_t {
    if (line < e.at) return line;
    if (e.inserting()) {
      const std::uint64_t n = std::uint64_t(line) + e.count;
      if (n > u32_max) return fallback;
      return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, last));
    }
    if (line < deleted_end(e)) return fallback;
    return line - e.count;
  };
  Anchor out = a;
  const std::uint32_t anchor_line = move(e.cols() ? a.cell.col : a.cell.row, e.at);
  if (e.cols()) {
    out.cell.col = anchor_line;
  } else {
    out.cell.row = anchor_line;
  }
  if (a.mode != AnchorMode::MoveAndSize) return out;
  if (e.cols()) {
    const std::uint32_t col = move(corner.col, anchor_line);
    const double size = g.cols.offset(col) + double(corner.dx) - (g.cols.offset(anchor_line) + double(a.dx));
    out.width = static_cast<float>(std::max(0.0, size));
  } else {
    const std::uint32_t row = move(corner.row, anchor_line);
    const double size = g.rows.offset(row) + double(corner.dy) - (g.rows.offset(anchor_line) + double(a.dy));
    out.height = static_cast<float>(std::max(0.0, size));
  }
  return out;
}

// Print areas are mapped like any range; the title lines and the manual page breaks go with their
// lines, so the same rows and columns repeat and start pages after the edit.
void shift_print_settings(PrintSettings& print, const LineEdit& e) {
  const Edit edit = e.edit();
  map_ranges(print.print_areas, edit);
  auto& titles = e.cols() ? print.title_cols : print.title_rows;
  if (titles) {
    const RangeRef lines = e.cols() ? RangeRef::cols(titles->first, titles->second) : RangeRef::rows(titles->first, titles->second);
    if (auto m = map_range(lines, edit)) {
      titles = e.cols() ? std::pair{m->start.col, m->end.col} : std::pair{m->start.row, m->end.row};
    } else {
      titles.reset();
    }
  }
  // A break above a deleted line goes with it; the breaks keep their order.
  std::vector<std::uint32_t>& breaks = e.cols() ? print.col_breaks : print.row_breaks;
  keep_if(breaks, [&](std::uint32_t& line) {
    auto n = moved_line(line, e, line_limit(e));
    if (!n) return false;
    line = *n;
    return true;
  });
}

// A block of whole lines that moves takes along the title lines lying wholly in it and the page
// breaks before its lines: they name lines, and a column move (insert, move the block, delete the
// emptied lines) would otherwise delete them with the source lines.
void move_print_lines(PrintSettings& print, const Edit::MoveBlock& b) {
  const RangeRef& src = b.source;
  using Lines = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
  const auto carry = [](Lines& titles, std::vector<std::uint32_t>& breaks, std::uint32_t first, std::uint32_t last,
                        std::uint32_t dest) {
    const auto to = [&](std::uint32_t line) { return dest + (line - first); };
    if (titles && titles->first >= first && titles->second <= last)
      titles = std::pair{to(titles->first), to(titles->second)};
    for (std::uint32_t& line : breaks)
      if (line >= first && line <= last) line = to(line);
  };
  if (src.start.row == 0 && src.end.row == CellRef::max_row)
    carry(print.title_cols, print.col_breaks, src.start.col, src.end.col, b.dest.col);
  if (src.start.col == 0 && src.end.col == CellRef::max_col)
    carry(print.title_rows, print.row_breaks, src.start.row, src.end.row, b.dest.row);
}

// Notes moved to other cells keep the shapes they were read with, bound to their new cells.
void rebind_notes(std::map<CellRef, Comment>& comments) {
  for (auto& [at, c] : comments) {
    if (const auto read = c.kept_shape.against(NotePlace{at, c.visible}); read && !read.holds)
      c.kept_shape = note_moved(c.kept_shape, at);
  }
}

// Whether the cell lies where the block lands.
bool lands_in(const Edit::MoveBlock& b, const CellRef& c) {
  return c.row >= b.dest.row && c.col >= b.dest.col && std::uint64_t(c.row) - b.dest.row < b.source.row_count() &&
         std::uint64_t(c.col) - b.dest.col < b.source.col_count();
}

}  // namespace

Edit LineEdit::edit() const {
  if (inserting()) return Edit{Edit::InsertLines{at, count, axis}};
  return Edit{Edit::DeleteLines{at, count, axis}};
}

void shift_table_columns(Table& table, std::uint32_t at, std::uint32_t count, LineChange change) {
  const std::uint32_t first = table.range.start.col;
  const std::uint32_t last = table.range.end.col;
  auto& cols = table.columns;
  if (change == LineChange::Delete) {
    const std::uint64_t lo = std::max(at, first);
    const std::uint64_t hi = std::min<std::uint64_t>(std::uint64_t(last) + 1, std::uint64_t(at) + count);
    if (lo >= hi) return;
    const std::size_t a = std::min<std::size_t>(lo - first, cols.size());
    const std::size_t b = std::min<std::size_t>(hi - first, cols.size());
    cols.erase(cols.begin() + static_cast<std::ptrdiff_t>(a), cols.begin() + static_cast<std::ptrdiff_t>(b));
    return;
  }
  if (!(first < at && last >= at)) return;
  // Only columns that land on the sheet can become table columns, which also bounds the work.
  const std::uint32_t fits = std::min<std::uint32_t>(count, Sheet::col_limit - std::min(at, Sheet::col_limit));
  std::unordered_set<std::string> used;
  used.reserve(cols.size() + fits);
  for (const TableColumn& c : cols) used.insert(ascii_lower(c.name));
  std::uint64_t number = cols.size() + 1;
  std::vector<TableColumn> added;
  added.reserve(fits);
  for (std::uint32_t i = 0; i < fits; ++i) {
    std::string name;
    do {
      name = "Column" + std::to_string(number++);
    } while (used.contains(ascii_lower(name)));
    used.insert(ascii_lower(name));
    TableColumn column;
    column.name = std::move(name);
    added.push_back(std::move(column));
  }
  const std::size_t pos = std::min<std::size_t>(at - first, cols.size());
  cols.insert(cols.begin() + static_cast<std::ptrdiff_t>(pos), std::make_move_iterator(added.begin()),
              std::make_move_iterator(added.end()));
}

void shift_sheet_features(Sheet& sheet, const LineEdit& e, std::vector<std::string>* told) {
  const Edit edit = e.edit();

  // Corners first, over the lines as they were.
  std::vector<Corner> corners;
  corners.reserve(sheet.charts.size() + sheet.images.size() + sheet.shapes.size() + sheet.preserved_drawing.size());
  if (corners.capacity() > 0) {
    const Layouts before(sheet);
    for (const Chart& c : sheet.charts) corners.push_back(corner_in(before, c.anchor));
    for (const Image& i : sheet.images) corners.push_back(corner_in(before, i.anchor));
    for (const Shape& s : sheet.shapes) corners.push_back(corner_in(before, s.anchor));
    for (const PreservedDrawingObject& k : sheet.preserved_drawing) corners.push_back(corner_in(before, k.anchor));
  }

  move_line_map(e.cols() ? sheet.cols : sheet.rows, e);

  keep_if(sheet.merges, [&](RangeRef& r) {
    auto m = map_range(r, edit);
    if (!m || m->is_single()) return false;
    r = *m;
    return true;
  });
  carry_rules(sheet, edit);
  std::vector<std::string> dropped;  // kept elements that could not follow
  follow_kept_markup(sheet, edit, dropped);
  if (told) told->insert(told->end(), dropped.begin(), dropped.end());
  keep_if(sheet.edit_ranges, [&](EditRange& er) { return map_ranges(er.ranges, edit); });

  keep_if(sheet.tables, [&](Table& t) {
    auto m = map_range(t.range, edit);
    if (!m) return false;
    if (e.cols()) shift_table_columns(t, e.at, e.count, e.change);
    t.range = *m;
    return !t.columns.empty();
  });
  if (sheet.autofilter) {
    if (auto m = map_range(sheet.autofilter->range, edit)) {
      sheet.autofilter->range = *m;
    } else {
      sheet.autofilter.reset();
    }
  }

  move_cell_map(sheet.cell_pictures, e);
  move_cell_map(sheet.comments, e);
  rebind_notes(sheet.comments);
  move_cell_map(sheet.hyperlinks, e);

  if (!corners.empty()) {
    const Layouts after(sheet);
    std::size_t i = 0;
    for (Chart& c : sheet.charts) c.anchor = shift_anchor_in(after, c.anchor, corners[i++], e);
    for (Image& im : sheet.images) im.anchor = shift_anchor_in(after, im.anchor, corners[i++], e);
    for (Shape& s : sheet.shapes) s.anchor = shift_anchor_in(after, s.anchor, corners[i++], e);
    for (PreservedDrawingObject& k : sheet.preserved_drawing) k.anchor = shift_anchor_in(after, k.anchor, corners[i++], e);
  }

  // A sparkline goes with its cell: one in deleted lines goes too, so that the sparklines moved
  // up never land on a cell that still holds one, and so does one an insertion pushes off the grid.
  keep_if(sheet.sparklines, [&](Sparkline& s) {
    std::uint32_t& line = edited(s.cell, e);
    auto n = moved_line(line, e, line_limit(e));
    if (!n) return false;
    line = *n;
    return true;
  });

  shift_print_settings(sheet.print, e);
}

void shift_cell_features(Sheet& sheet, const Edit& edit, std::vector<std::string>* told) {
  keep_if(sheet.merges, [&](RangeRef& r) {
    auto m = map_range(r, edit);
    if (!m || m->is_single()) return false;
    r = *m;
    return true;
  });
  carry_rules(sheet, edit);
  std::vector<std::string> dropped;  // kept elements that could not follow
  follow_kept_markup(sheet, edit, dropped);
  if (told) told->insert(told->end(), dropped.begin(), dropped.end());
  keep_if(sheet.edit_ranges, [&](EditRange& er) { return map_ranges(er.ranges, edit); });

  // Cells shifted sideways inside a table's rows add or remove table columns.
  std::optional<std::pair<RangeRef, LineChange>> sideways;
  if (auto* ins = std::get_if<Edit::InsertCells>(&edit.v); ins && ins->axis == Axis::Column) {
    sideways.emplace(ins->rect, LineChange::Insert);
  } else if (auto* del = std::get_if<Edit::DeleteCells>(&edit.v); del && del->axis == Axis::Column) {
    sideways.emplace(del->rect, LineChange::Delete);
  }
  keep_if(sheet.tables, [&](Table& t) {
    if (sideways) {
      const RangeRef& e = sideways->first;
      if (t.range.start.row >= e.start.row && t.range.end.row <= e.end.row)
        shift_table_columns(t, e.start.col, e.col_count(), sideways->second);
    }
    auto m = map_range(t.range, edit);
    if (!m) return false;
    t.range = *m;
    return !t.columns.empty();
  });
  if (sheet.autofilter) {
    if (auto m = map_range(sheet.autofilter->range, edit)) {
      sheet.autofilter->range = *m;
    } else {
      sheet.autofilter.reset();
    }
  }

  const auto remap = [&](auto& map) {
    if (map.empty()) return;
    auto in = std::move(map);
    map.clear();
    for (auto& [cell, record] : in) {
      if (auto m = map_range(RangeRef::cell(cell), edit)) map.insert_or_assign(m->start, std::move(record));
    }
  };
  remap(sheet.cell_pictures);
  remap(sheet.comments);
  rebind_notes(sheet.comments);
  remap(sheet.hyperlinks);
  // Sparklines go with their cells: those on deleted cells go, and a moved block's sparklines
  // replace those where it lands, as its cells do.
  const auto* block = std::get_if<Edit::MoveBlock>(&edit.v);
  keep_if(sheet.sparklines, [&](Sparkline& s) {
    auto m = map_range(RangeRef::cell(s.cell), edit);
    if (!m) return false;
    if (block && m->start == s.cell && !block->source.contains(s.cell) && lands_in(*block, s.cell)) return false;
    s.cell = m->start;
    return true;
  });
  map_ranges(sheet.print.print_areas, edit);
  if (block) move_print_lines(sheet.print, *block);
}

}  // namespace quorvane::structure
