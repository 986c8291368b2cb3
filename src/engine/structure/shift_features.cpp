// The places a sheet's features hold on its own cells, moved with inserted or deleted rows,
// columns and cells and with moved blocks. Every stored range follows map_range, so a feature
// moves exactly as a formula reference to its cells would.
#include "engine/structure/shift_features.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/assert.h"
#include "core/text.h"
#include "core/work_budget.h"
#include "engine/rewrite/rewrite.h"
#include "engine/structure/entries.h"
#include "engine/structure/kept_cells.h"
#include "engine/structure/rule_formulas.h"
#include "engine/structure/table_shift.h"
#include "formats/xlsx/tables/table_part.h"
#include "formats/xlsx/tables/table_query.h"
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
    if (work::piece()) return;  // a stopped edit is dropped whole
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
    if (work::piece()) return;  // a stopped edit is dropped whole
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
  // A stopped edit is dropped whole: the items left are kept as they are.
  items.erase(std::remove_if(items.begin(), items.end(), [&](T& item) { return !work::piece() && !keep(item); }),
              items.end());
}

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
  // A far corner in the deleted lines goes to where they began: the object keeps the part of it
  // that stood on the lines left, rather than shrinking to nothing at its own first line.
  const std::uint32_t corner_line = e.cols() ? corner.col : corner.row;
  const bool cut = !e.inserting() && corner_line >= e.at && corner_line < deleted_end(e);
  const std::uint32_t line = cut ? e.at : move(corner_line, anchor_line);
  const double inside = cut ? 0.0 : double(e.cols() ? corner.dx : corner.dy);
  const LineLayout& axis = e.cols() ? g.cols : g.rows;
  const double size = axis.offset(line) + inside - (axis.offset(anchor_line) + double(e.cols() ? a.dx : a.dy));
  (e.cols() ? out.width : out.height) = static_cast<float>(std::max(0.0, size));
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
    // The query keeps step with the columns while it still names one per column.
    if (const TableQuery* q = table_part::written_query(table))
      table.query.query = table_query::deleted(*q, a, b - a);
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
  if (const TableQuery* q = table_part::written_query(table))
    table.query.query = table_query::inserted(*q, pos, added.size());
  cols.insert(cols.begin() + static_cast<std::ptrdiff_t>(pos), std::make_move_iterator(added.begin()),
              std::make_move_iterator(added.end()));
}


std::optional<LineEdit> LineEdit::of(const Edit& edit) {
  if (const auto* ins = std::get_if<Edit::InsertLines>(&edit.v)) return LineEdit{ins->axis, ins->at, ins->count, LineChange::Insert};
  if (const auto* del = std::get_if<Edit::DeleteLines>(&edit.v)) return LineEdit{del->axis, del->at, del->count, LineChange::Delete};
  return std::nullopt;
}

Layouts::Layouts(const Sheet& s)
    : rows(s.rows, s.default_row_height, Sheet::row_limit), cols(s.cols, s.default_col_width, Sheet::col_limit) {}

Moving::Moving(Sheet& sheet, const Edit& edit) : sheet(sheet), edit(edit), lines(LineEdit::of(edit)) {
  // Corners are measured over the lines as they were, before their entries move.
  const bool floating = !sheet.charts.empty() || !sheet.images.empty() || !sheet.shapes.empty() ||
                        !sheet.slicers.empty() || !sheet.kept_drawing.empty();
  if (lines && floating) before_.emplace(sheet);
}

Corner Moving::corner_before(const Anchor& a) const {
  QV_ASSERT(before_.has_value(), "corners are measured only for line edits of sheets with floating objects");
  return corner_in(*before_, a);
}

const Layouts& Moving::after() {
  if (!after_) after_.emplace(sheet);
  return *after_;
}

namespace entry {
namespace {

// Re-keys records by cell through any cells edit: a line edit moves them along their lines (and
// drops those an insertion pushes off the grid), another edit as map_range moves the cell.
template <class T>
void move_keyed(Moving& m, std::map<CellRef, T>& map) {
  if (m.lines) {
    move_cell_map(map, *m.lines);
    return;
  }
  if (map.empty()) return;
  auto in = std::move(map);
  map.clear();
  for (auto& [cell, record] : in)
    if (auto moved = map_range(RangeRef::cell(cell), m.edit)) map.insert_or_assign(moved->start, std::move(record));
}

// Floating objects follow whole lines by their anchor mode; a moved block of whole lines (a
// column move) takes those anchored in it; a cell edit leaves them where they stand.
template <class Objects>
void move_anchors(Moving& m, Objects& objects) {
  if (objects.empty()) return;
  if (m.lines) {
    std::vector<Corner> corners;
    corners.reserve(objects.size());
    for (const auto& o : objects) corners.push_back(m.corner_before(o.anchor));
    const Layouts& after = m.after();
    std::size_t i = 0;
    for (auto& o : objects) o.anchor = shift_anchor_in(after, o.anchor, corners[i++], *m.lines);
    return;
  }
  const auto* block = std::get_if<Edit::MoveBlock>(&m.edit.v);
  if (!block) return;
  for (auto& o : objects) {
    Anchor& a = o.anchor;
    if (a.mode == AnchorMode::Absolute || !block->source.contains(a.cell)) continue;
    a.cell.row = block->dest.row + (a.cell.row - block->source.start.row);
    a.cell.col = block->dest.col + (a.cell.col - block->source.start.col);
  }
}

// A calculated column's formula is written for the column's first data cell and a custom total's
// for its total cell: each follows the edit as a rule's formulas do, for its own cell.
void rebase_table_formulas(Moving& m, Table& t, const RangeRef& moved) {
  const std::uint32_t header = t.header_row ? 1 : 0;
  if (std::uint64_t(t.range.start.row) + header > CellRef::max_row || std::uint64_t(moved.start.row) + header > CellRef::max_row)
    return;
  for (std::size_t k = 0; k < t.columns.size(); ++k) {
    TableColumn& column = t.columns[k];
    const bool custom = t.totals_row && column.totals == TotalsFn::Custom && column.totals_label;
    if (!column.formula && !custom) continue;
    const std::uint64_t col = std::uint64_t(t.range.start.col) + k;
    if (col > CellRef::max_col) break;
    const auto rebase = [&](std::string& text, std::uint32_t old_row, std::uint32_t new_row) {
      const CellRef old_base{old_row, static_cast<std::uint32_t>(col)};
      CellRef new_base{new_row, old_base.col};
      if (auto there = map_range(RangeRef::cell(old_base), m.edit)) new_base = there->start;
      if (auto out = remap_text(text, rebased_map(m.sheet.name, old_base, new_base, m.edit))) text = std::move(*out);
    };
    if (column.formula) rebase(*column.formula, t.range.start.row + header, moved.start.row + header);
    if (custom) rebase(*column.totals_label, t.range.end.row, moved.end.row);
  }
}

// Columns inserted or deleted across the rows `rows`: whole columns, or cells shifted sideways.
struct Sideways {
  RangeRef rows;
  std::uint32_t at = 0;
  std::uint32_t count = 0;
  LineChange change = LineChange::Insert;
};
std::optional<Sideways> sideways_of(const Moving& m) {
  if (m.lines && m.lines->cols()) return Sideways{RangeRef::rows(0, CellRef::max_row), m.lines->at, m.lines->count, m.lines->change};
  if (auto* ins = std::get_if<Edit::InsertCells>(&m.edit.v); ins && ins->axis == Axis::Column)
    return Sideways{ins->rect, ins->rect.start.col, ins->rect.col_count(), LineChange::Insert};
  if (auto* del = std::get_if<Edit::DeleteCells>(&m.edit.v); del && del->axis == Axis::Column)
    return Sideways{del->rect, del->rect.start.col, del->rect.col_count(), LineChange::Delete};
  return std::nullopt;
}

// Filter criteria and hidden buttons name their columns by offset from the filter's first column
// `first`: they stay on their columns as columns come and go before or inside the range, and those
// of deleted columns go. `offset` gives an item's offset.
template <class T, class Offset>
void shift_filter_columns(std::vector<T>& criteria, std::uint32_t first, const Sideways& s, Offset offset) {
  if (criteria.empty()) return;
  const std::uint64_t end = std::uint64_t(s.at) + s.count;
  const auto moved = [&](std::uint64_t col) -> std::optional<std::uint64_t> {
    if (col < s.at) return col;
    if (s.change == LineChange::Insert) return col + s.count;
    if (col < end) return std::nullopt;
    return col - s.count;
  };
  const std::uint64_t new_first = moved(first).value_or(s.at);
  std::erase_if(criteria, [&](T& e) {
    std::uint32_t& at = offset(e);
    auto col = moved(std::uint64_t(first) + at);
    if (!col || *col < new_first || *col - new_first > CellRef::max_col) return true;
    at = static_cast<std::uint32_t>(*col - new_first);
    return false;
  });
}

void shift_filter_columns(std::vector<FilterEntry>& criteria, std::vector<FilterButton>& buttons, std::uint32_t first,
                          const Sideways& s) {
  shift_filter_columns(criteria, first, s, [](FilterEntry& e) -> std::uint32_t& { return e.first; });
  shift_filter_columns(buttons, first, s, [](FilterButton& b) -> std::uint32_t& { return b.col; });
}

}  // namespace

void move_line_entries(Moving& m) {
  if (m.lines) move_line_map(m.lines->cols() ? m.sheet.cols : m.sheet.rows, *m.lines);
}

void move_cell_pictures(Moving& m) { move_keyed(m, m.sheet.cell_pictures); }

void move_merges(Moving& m) {
  keep_if(m.sheet.merges, [&](RangeRef& r) {
    auto moved = map_range(r, m.edit);
    if (!moved || moved->is_single()) return false;
    r = *moved;
    return true;
  });
}

void move_edit_ranges(Moving& m) {
  keep_if(m.sheet.edit_ranges, [&](EditRange& er) { return map_ranges(er.ranges, m.edit); });
}

std::optional<EngineError> refuse_table_shift(const Workbook& wb, std::size_t sheet, const Edit& edit) {
  if (sheet >= wb.sheets.size()) return std::nullopt;
  auto ok = check_table_shift(wb.sheet(sheet).tables, edit);
  if (ok) return std::nullopt;
  return ok.error();
}

void move_tables(Moving& m) {
  const auto sideways = sideways_of(m);
  keep_if(m.sheet.tables, [&](Table& t) {
    auto moved = map_range(t.range, m.edit);
    if (!moved) return false;
    rebase_table_formulas(m, t, *moved);
    // The columns it loses are told apart from those it moved once every row moved its places
    // (tables::settle_lost_columns, in cells_moved), and what named them follows with the edit.
    if (sideways && t.range.start.row >= sideways->rows.start.row && t.range.end.row <= sideways->rows.end.row) {
      shift_filter_columns(t.filter, t.filter_buttons, t.range.start.col, *sideways);
      shift_table_columns(t, sideways->at, sideways->count, sideways->change);
    }
    t.range = *moved;
    // The part as read goes along, naming the cells the table now stands on. Its columns and
    // formulas stay as read: where the edit changed those, the part no longer says the table,
    // which a save then writes from the model over the part.
    t.kept = t.kept.rewritten([&](Table& read, TableMarkup& markup) {
      auto there = map_range(read.range, m.edit);
      if (!there) return false;
      read.range = *there;
      auto xml = refs_moved(markup.xml, m.edit);
      // A sort of cells the edit deleted says nothing of the rows left.
      if (!xml) xml = refs_moved(table_part::without_sort_states(markup.xml), m.edit);
      if (!xml) return false;
      markup.xml = std::move(*xml);
      return true;
    });
    return !t.columns.empty();
  });
}

void move_autofilter(Moving& m) {
  auto& filter = m.sheet.autofilter;
  if (!filter) return;
  auto moved = map_range(filter->range, m.edit);
  if (!moved) {
    filter.reset();
    return;
  }
  const auto sideways = sideways_of(m);
  const auto across = [&](const RangeRef& r) {
    return sideways && r.start.row >= sideways->rows.start.row && r.end.row <= sideways->rows.end.row;
  };
  if (across(filter->range)) shift_filter_columns(filter->criteria, filter->buttons, filter->range.start.col, *sideways);
  filter->range = *moved;
  // What the file wrote beside the filter goes along: the filter as read and the sort state on the
  // cells they now stand on, a criterion's attributes on its column.
  filter->kept = filter->kept.rewritten([&](AutoFilterSnapshot& read, AutoFilterMarkup& markup) {
    auto there = map_range(read.range, m.edit);
    if (!there) return false;
    if (across(read.range)) {
      const std::uint32_t first = read.range.start.col;
      shift_filter_columns(read.criteria, first, *sideways, [](FilterEntry& e) -> std::uint32_t& { return e.first; });
      shift_filter_columns(markup.criterion_attrs, first, *sideways,
                           [](std::pair<std::uint32_t, std::string>& a) -> std::uint32_t& { return a.first; });
    }
    read.range = *there;
    if (!markup.sort_state.empty()) {
      if (auto sort = refs_moved(markup.sort_state, m.edit)) {
        markup.sort_state = std::move(*sort);
      } else {
        // A sort of cells the edit deleted says nothing of the rows left.
        markup.sort_state.clear();
        markup.sort_dxfs.clear();
      }
    }
    return !markup.sort_state.empty() || !markup.criterion_attrs.empty();
  });
}

void move_comments(Moving& m) {
  move_keyed(m, m.sheet.comments);
  rebind_notes(m.sheet.comments);
}

void copy_comments(Copying& c) {
  // A document task names the source's threads by their ids: the copy's threads take their own.
  auto copy = c.c.sheet_mut(c.copy);
  if (!copy) return;
  for (auto& [at, record] : (*copy)->comments)
    if (record.kept_ids) record.copied();
}

void move_hyperlinks(Moving& m) { move_keyed(m, m.sheet.hyperlinks); }

void move_charts(Moving& m) { move_anchors(m, m.sheet.charts); }
void move_images(Moving& m) { move_anchors(m, m.sheet.images); }
void move_shapes(Moving& m) { move_anchors(m, m.sheet.shapes); }
void move_slicers(Moving& m) { move_anchors(m, m.sheet.slicers); }
void move_kept_drawing(Moving& m) { move_anchors(m, m.sheet.kept_drawing); }

void move_sparklines(Moving& m) {
  if (m.lines) {
    // A sparkline goes with its cell: one in deleted lines goes too, so that the sparklines moved
    // up never land on a cell that still holds one, and so does one an insertion pushes off the grid.
    const LineEdit& e = *m.lines;
    keep_if(m.sheet.sparklines, [&](Sparkline& s) {
      std::uint32_t& line = edited(s.cell, e);
      auto n = moved_line(line, e, line_limit(e));
      if (!n) return false;
      line = *n;
      return true;
    });
    return;
  }
  // Those on deleted cells go, and a moved block's sparklines replace those where it lands, as
  // its cells do.
  const auto* block = std::get_if<Edit::MoveBlock>(&m.edit.v);
  keep_if(m.sheet.sparklines, [&](Sparkline& s) {
    auto moved = map_range(RangeRef::cell(s.cell), m.edit);
    if (!moved) return false;
    if (block && moved->start == s.cell && !block->source.contains(s.cell) && lands_in(*block, s.cell)) return false;
    s.cell = moved->start;
    return true;
  });
}

void move_print(Moving& m) {
  if (m.lines) {
    shift_print_settings(m.sheet.print, *m.lines);
    return;
  }
  map_ranges(m.sheet.print.print_areas, m.edit);
  if (const auto* block = std::get_if<Edit::MoveBlock>(&m.edit.v)) move_print_lines(m.sheet.print, *block);
}

}  // namespace entry
}  // namespace quorvane::structure
