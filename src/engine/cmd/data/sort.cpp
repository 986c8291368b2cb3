// "data.sort" and the one-key sorts: the block, the keys and the reordering edit, which moves
// cells, formulas, cell pictures, row entries and floating objects to their lines' new places.
#include "engine/cmd/data/sort.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/work_budget.h"
#include "engine/cmd/data/block.h"
#include "engine/cmd/data/filter_eval.h"
#include "engine/cmd/data/handlers.h"
#include "engine/bus/services.h"
#include "engine/fill/shape_copies.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"
#include "formula/adjust.h"

namespace quorvane::cmd::data {
namespace {

constexpr std::string_view merged_refusal = "To do this, all the merged cells need to be the same size.";
constexpr std::string_view array_refusal = "You can't change part of an array.";

// An array formula anchored in the block, or spilling over it from outside.
bool array_in(const Sheet& sheet, const RangeRef& block) {
  bool found = false;
  sheet.cells.for_each_in(block, [&](CellRef, const Cell& c) {
    found = c.formula && c.formula->array;
    return !found;
  });
  if (found) return true;
  for (const auto& [anchor, range] : sheet.spill_ranges) {
    if (!range.intersection(block)) continue;
    const Cell* a = sheet.cell(anchor.row, anchor.col);
    if (a && a->formula && a->formula->array) return true;
  }
  return false;
}

// The cell as it reads at its new place: relative references follow the move.
Cell moved(const Cell& cell, std::int64_t dr, std::int64_t dc) {
  Cell out = cell;
  if (cell.formula && (dr != 0 || dc != 0)) {
    if (auto tree = cell.formula->expr()) {
      Formula f = Formula::from_expr(shift_relative(std::move(*tree), dr, dc));
      f.legacy = cell.formula->legacy;
      // Counted by its size, so that rows of long formulas look at the budgets as often as the
      // time they take; the row loop sees a stop.
      static_cast<void>(work::piece(f.text().size()));
      out.formula = FormulaHandle::make(std::move(f));
    }
  }
  return out;
}

// Moves formulas so that copies of one shape keep sharing its tree, each at its new offset,
// as a fill makes them; a formula that cannot share (a reference leaving the grid, whole rows or
// columns, no shared tree) gets a tree of its own as before.
class ShapeMover {
 public:
  Cell operator()(const Cell& cell, std::int64_t dr, std::int64_t dc) {
    FormulaPtr f = cell.formula.ptr();
    if (!f || (dr == 0 && dc == 0) || !f->shape_tree) return moved(cell, dr, dc);
    auto it = shapes_.find(f->shape_tree.get());
    if (it == shapes_.end())
      it = shapes_.emplace(f->shape_tree.get(), Shape{fill::ShapeCopies(cell.formula), f->row_offset, f->col_offset, f->legacy}).first;
    const Shape& shape = it->second;
    if (f->legacy != shape.legacy) return moved(cell, dr, dc);
    auto copy = shape.copies.at(f->row_offset + dr - shape.row_offset, f->col_offset + dc - shape.col_offset);
    if (!copy) return moved(cell, dr, dc);
    Cell out;
    out.value = cell.value;
    out.style = cell.style;
    out.formula = std::move(copy);
    return out;
  }

 private:
  struct Shape {
    fill::ShapeCopies copies;  // made from the first copy met, at its offset
    std::int64_t row_offset, col_offset;
    bool legacy;
  };
  std::unordered_map<const Expr*, Shape> shapes_;
};

struct Move {
  const Sheet& before;  // the sheet as it was: every read comes from here
  Sheet& sh;            // the sheet being written
  const RangeRef& block;
  bool columns;
  std::span<const std::uint32_t> order;    // source line of each new position
  std::span<const std::uint32_t> inverse;  // new position of each source line
  std::uint32_t first;

  // The stored cells within the cross extent of the line each new position takes, found in one
  // pass over the old bands: the lines are then read in their new order with no search, and
  // with no look-up whose miss the next read would wait on.
  std::vector<std::span<const CellEntry>> sources;
  // No row of the block holds cells outside its columns: the rows written replace whole rows.
  bool whole_rows = true;

  void index_rows() {
    sources.assign(order.size(), {});
    const std::uint32_t last = first + static_cast<std::uint32_t>(order.size()) - 1;
    for (const CellStore::Slot& slot : before.cells.bands()) {
      if (slot.index < (first >> CellStore::band_shift)) continue;
      if (slot.index > (last >> CellStore::band_shift)) break;
      for (const BandRow& r : slot.band->rows) {
        if (r.row < first || r.row > last) continue;
        auto lo = std::lower_bound(r.cells.begin(), r.cells.end(), block.start.col,
                                   [](const CellEntry& e, std::uint32_t col) { return e.col < col; });
        auto hi = std::upper_bound(lo, r.cells.end(), block.end.col,
                                   [](std::uint32_t col, const CellEntry& e) { return col < e.col; });
        sources[inverse[r.row - first]] = std::span<const CellEntry>(lo, hi);
        whole_rows = whole_rows && lo == r.cells.begin() && hi == r.cells.end();
      }
    }
  }

  // What keeps alive every band the moved cells come from or land in: the sheet's bands over the
  // block's rows, before and now. The rewritten bands borrow every moved text from it.
  std::shared_ptr<const void> lender() const {
    auto kept = std::make_shared<std::vector<std::shared_ptr<const Band>>>();
    const std::uint32_t lo = block.start.row >> CellStore::band_shift, hi = block.end.row >> CellStore::band_shift;
    for (const CellStore* store : std::initializer_list<const CellStore*>{&before.cells, &sh.cells})
      for (const CellStore::Slot& slot : store->bands())
        if (slot.index >= lo && slot.index <= hi) kept->push_back(slot.band);
    return kept;
  }

  // The cell at its new place: a formula moved as ShapeMover moves it, any other cell's text
  // borrowed from `lender` rather than counted.
  static void place_cell(ShapeMover& move, const std::shared_ptr<const void>& lender, const CellEntry& e,
                         std::uint32_t col, std::int64_t dr, std::int64_t dc, std::vector<CellEntry>& into) {
    if (e.cell.formula) {
      into.emplace_back(col, move(e.cell, dr, dc));
      return;
    }
    CellEntry& x = into.emplace_back();
    x.col = col;
    x.cell.style = e.cell.style;
    if (e.cell.value.is_text())
      x.cell.value = Value::lent_text(e.cell.value, lender);
    else
      x.cell.value = e.cell.value;
  }

  // Every moved row's cells within the block, built once and written a band at a time. Answers
  // whether any cell of the block holds a formula, found in the same reading of the rows.
  bool cells_by_rows() {
    const std::shared_ptr<const void> lent = lender();
    CellStore::RowWriter writer(sh.cells, lent);
    // Rows change places within the block, so each column keeps its cells.
    if (whole_rows) writer.replace_whole_rows();
    ShapeMover move;
    std::vector<CellEntry> cells;
    bool formulas = false;
    constexpr std::uint32_t rows_ahead = 16, formulas_ahead = 8;
    const auto n = static_cast<std::uint32_t>(order.size());
    for (std::uint32_t k = 0; k < n; ++k) {
      if (work::piece()) break;  // a stopped sort is dropped whole
      // The source rows lie all over the old bands: their cells, and then the formulas moved
      // with them, are asked of memory some rows ahead.
      if (k + rows_ahead < n) {
        const auto ahead = sources[k + rows_ahead];
        const char* from = reinterpret_cast<const char*>(ahead.data());
        const char* to = reinterpret_cast<const char*>(ahead.data() + ahead.size());
        for (; from < to; from += 64) __builtin_prefetch(from);
      }
      if (k + formulas_ahead < n) {
        for (const CellEntry& e : sources[k + formulas_ahead])
          if (e.cell.formula) e.cell.formula.ptr().prefetch();
      }
      if (order[k] == k) {
        for (const CellEntry& e : sources[k]) formulas = formulas || e.cell.formula;
        continue;
      }
      const std::uint32_t t = first + k, s = first + order[k];
      const std::int64_t dr = std::int64_t{t} - s;
      cells.clear();
      for (const CellEntry& e : sources[k]) {
        formulas = formulas || e.cell.formula;
        place_cell(move, lent, e, e.col, dr, 0, cells);
      }
      writer.put(t, block.start.col, block.end.col, cells);
    }
    writer.finish();
    return formulas;
  }

  // Every row of the block with its cells in their new columns, written a band at a time: each
  // row's cells within the block are read in place and put in their new order.
  void cells_by_columns() {
    const std::shared_ptr<const void> lent = lender();
    CellStore::RowWriter writer(sh.cells, lent);
    ShapeMover move;
    std::vector<CellEntry> cells;
    std::vector<std::uint64_t> places;
    for (const CellStore::Slot& slot : before.cells.bands()) {
      if (slot.index < (block.start.row >> CellStore::band_shift)) continue;
      if (slot.index > (block.end.row >> CellStore::band_shift)) break;
      for (const BandRow& r : slot.band->rows) {
        if (r.row < block.start.row || r.row > block.end.row) continue;
        if (work::piece()) break;  // a stopped sort is dropped whole
        auto lo = std::lower_bound(r.cells.begin(), r.cells.end(), block.start.col,
                                   [](const CellEntry& e, std::uint32_t col) { return e.col < col; });
        auto hi = std::upper_bound(lo, r.cells.end(), block.end.col,
                                   [](std::uint32_t col, const CellEntry& e) { return col < e.col; });
        const std::span<const CellEntry> span(lo, hi);
        bool moves = false;
        for (const CellEntry& e : span) moves = moves || order[e.col - first] != e.col - first;
        if (!moves) continue;
        // The cells' new columns, each with its place in the row, put in order as integers.
        places.clear();
        for (std::size_t i = 0; i < span.size(); ++i)
          places.push_back(std::uint64_t{first + inverse[span[i].col - first]} << 32 | i);
        std::sort(places.begin(), places.end());
        cells.clear();
        for (const std::uint64_t p : places) {
          const CellEntry& e = span[static_cast<std::uint32_t>(p)];
          const auto to = static_cast<std::uint32_t>(p >> 32);
          place_cell(move, lent, e, to, 0, std::int64_t{to} - e.col, cells);
        }
        writer.put(r.row, block.start.col, block.end.col, cells);
      }
    }
    writer.finish();
  }

  std::uint32_t line_of(CellRef at) const { return (columns ? at.col : at.row) - first; }

  void pictures() {
    std::vector<std::pair<CellRef, std::shared_ptr<const CellPicture>>> placed;
    for (const auto& [at, picture] : before.cell_pictures) {
      if (!block.contains(at)) continue;
      const std::uint32_t line = line_of(at);
      if (inverse[line] == line) continue;
      CellRef to = at;
      (columns ? to.col : to.row) = first + inverse[line];
      placed.emplace_back(to, picture);
    }
    std::erase_if(sh.cell_pictures, [&](const auto& entry) {
      if (!block.contains(entry.first)) return false;
      const std::uint32_t k = line_of(entry.first);
      return order[k] != k;
    });
    for (auto& [at, picture] : placed) sh.cell_pictures[at] = std::move(picture);
  }

  // Row entries travel with their rows, except the hidden flag, which stays with the position.
  void row_entries() {
    for (std::uint32_t k = 0; k < order.size(); ++k) {
      if (order[k] == k) continue;
      const std::uint32_t t = first + k, s = first + order[k];
      const auto src = before.rows.find(s);
      const auto dst = before.rows.find(t);
      if (src != before.rows.end()) {
        LineInfo entry = src->second;
        entry.hidden = dst != before.rows.end() && dst->second.hidden;
        sh.rows[t] = entry;
      } else if (dst != before.rows.end()) {
        sh.rows[t].size.reset();
      }
    }
  }

  void place(Anchor& a) const {
    const std::uint32_t cross = columns ? a.cell.row : a.cell.col;
    const std::uint32_t cross_first = columns ? block.start.row : block.start.col;
    const std::uint32_t cross_last = columns ? block.end.row : block.end.col;
    if (cross < cross_first || cross > cross_last) return;
    const double x = before.col_left(a.cell.col) + a.dx + std::max(a.width, 0.0f);
    const double y = before.row_top(a.cell.row) + a.dy + std::max(a.height, 0.0f);
    const CellRef far{before.row_at(y), before.col_at(x)};
    const Anchor after = sorted_anchor(sh, a, far, x - before.col_left(far.col), y - before.row_top(far.row), columns,
                                       first, first + static_cast<std::uint32_t>(order.size()) - 1, inverse);
    if (!(after == a)) a = after;
  }
};

// The hidden flags stay with the positions, so under a filter with criteria the sorted rows would
// show whatever rows landed on the visible positions: each filter over the sorted rows is applied
// again, so exactly the rows its criteria pass show. Without criteria, rows hidden by hand keep
// their positions.
void refilter(Ctx& c, std::size_t index, const RangeRef& block) {
  const std::shared_ptr<const Sheet> held = c.wb.sheets[index];
  const auto covers = [&](const RangeRef& r) {
    return r.end.row > r.start.row && RangeRef(r.start.row + 1, r.start.col, r.end.row, r.end.col).intersection(block);
  };
  if (const auto& f = held->autofilter; f && !f->criteria.empty() && covers(f->range)) apply_filter(c, index, *f);
  for (const Table& t : held->tables) {
    if (t.filter.empty() || !t.header_row) continue;
    AutoFilter applied{t.range, t.filter};
    if (t.totals_row && applied.range.end.row > applied.range.start.row) --applied.range.end.row;
    if (covers(applied.range)) apply_filter(c, index, applied);
  }
}

// The checks that refuse a sort, then the new order of the lines; read before any edit.
Result<std::vector<std::uint32_t>, EngineError> plan(const Workbook& wb, const Sheet& before, const RangeRef& block,
                                                     std::span<const SortKey> keys, bool columns, bool match_case) {
  for (const RangeRef& m : before.merges)
    if (m.cell_count() > 1 && m.intersection(block)) return Err{EngineError::message(std::string(merged_refusal))};
  if (array_in(before, block)) return Err{EngineError::message(std::string(array_refusal))};
  return sorted_lines(wb, before, block, keys, columns, match_case);
}

// The sort a file recorded for a filter or a table over the block no longer says how its rows lie
// (nor which keys put them so): it goes.
void sorted_blocks(Sheet& sh, const RangeRef& block) {
  if (sh.autofilter && sh.autofilter->range.intersection(block)) sh.autofilter->sorted();
  for (Table& t : sh.tables)
    if (t.range.intersection(block)) t.sorted();
}

// Whether the sheet holds a sort a file recorded over the block.
bool recorded_sort(const Sheet& sh, const RangeRef& block) {
  if (const auto& f = sh.autofilter; f && f->range.intersection(block))
    if (const auto read = f->kept.against(f->snapshot()); read && !read.markup->sort_state.empty()) return true;
  return std::any_of(sh.tables.begin(), sh.tables.end(), [&](const Table& t) {
    const auto read = t.kept.against(t);
    return read && !read.markup->sorted && read.markup->xml.find("sortState") != std::string::npos &&
           t.range.intersection(block);
  });
}

Result<void, EngineError> reorder(Ctx& c, std::size_t index, const RangeRef& block, std::span<const std::uint32_t> order,
                                  bool columns) {
  if (index >= c.wb.sheets.size()) return Err{EngineError::message("no such sheet")};
  const std::shared_ptr<const Sheet> held = c.wb.sheets[index];  // stays as it was while the copy changes
  const Sheet& before = *held;
  std::vector<std::uint32_t> inverse(order.size());
  for (std::uint32_t k = 0; k < order.size(); ++k) inverse[order[k]] = k;

  auto target = c.sheet_mut(index);
  if (!target) return Err{std::move(target).error()};
  Move m{before, **target, block, columns, order, inverse, columns ? block.start.col : block.start.row, {}};
  bool formulas = true;
  if (columns) {
    m.cells_by_columns();
  } else {
    m.index_rows();
    formulas = m.cells_by_rows();
  }
  if (work::stopped()) return Err{edit::budget_stopped()};
  m.pictures();
  if (!columns) m.row_entries();
  sorted_blocks(m.sh, block);
  for (Image& img : m.sh.images) m.place(img.anchor);
  for (Chart& chart : m.sh.charts) m.place(chart.anchor);
  for (Shape& shape : m.sh.shapes) m.place(shape.anchor);
  if (!columns) refilter(c, index, block);

  // A small sort names each moved cell, so that only the moved rows are re-fitted; a large one
  // (re-fitting nothing) names the rectangle from the first moved line to the last.
  std::uint64_t moved_lines = 0;
  for (std::uint32_t k = 0; k < order.size(); ++k) moved_lines += order[k] != k;
  const std::uint64_t cross = columns ? block.row_count() : block.col_count();
  if (moved_lines * cross <= edit::refit_limit) {
    for (std::uint32_t k = 0; k < order.size(); ++k) {
      if (order[k] == k) continue;
      const std::uint32_t line = m.first + k;
      if (columns) {
        for (std::uint32_t r = block.start.row; r <= block.end.row; ++r) c.touch(index, r, line);
      } else {
        for (std::uint32_t col = block.start.col; col <= block.end.col; ++col) c.touch(index, line, col);
      }
    }
    if (formulas) c.full_recalc = true;
    return {};
  }
  std::uint32_t lo = 0, hi = static_cast<std::uint32_t>(order.size()) - 1;
  while (order[lo] == lo) ++lo;  // the order is not the identity: some line moved
  while (order[hi] == hi) --hi;
  RangeRef area = block;
  (columns ? area.start.col : area.start.row) = m.first + lo;
  (columns ? area.end.col : area.end.row) = m.first + hi;
  c.touch_area(index, area);
  // Formulas moving in numbers rebuild the graph at once; a block of values only changes what
  // reads it.
  if (formulas) c.full_recalc = true;
  return {};
}

}  // namespace

Anchor sorted_anchor(const Sheet& sheet, const Anchor& anchor, CellRef far, double far_dx, double far_dy, bool columns,
                     std::uint32_t first, std::uint32_t last, std::span<const std::uint32_t> inverse) {
  if (anchor.mode == AnchorMode::Absolute) return anchor;
  const std::uint32_t line = columns ? anchor.cell.col : anchor.cell.row;
  if (line < first || line > last) return anchor;
  Anchor out = anchor;
  (columns ? out.cell.col : out.cell.row) = first + inverse[line - first];
  const std::uint32_t far_line = columns ? far.col : far.row;
  if (anchor.mode == AnchorMode::MoveOnly || far_line < first || far_line > last) return out;
  (columns ? far.col : far.row) = first + inverse[far_line - first];
  const double width = sheet.col_left(far.col) + far_dx - (sheet.col_left(out.cell.col) + anchor.dx);
  const double height = sheet.row_top(far.row) + far_dy - (sheet.row_top(out.cell.row) + anchor.dy);
  out.width = static_cast<float>(std::max(width, 0.0));
  out.height = static_cast<float>(std::max(height, 0.0));
  return out;
}

Result<Json, EngineError> do_sort(Session& s, RangeRef block, bool header, std::span<const SortKey> keys, bool columns,
                                  bool match_case) {
  if (header) {
    if (!columns && block.row_count() >= 2) ++block.start.row;
    if (columns && block.col_count() >= 2) ++block.start.col;
  }
  // The bus names the running command's subject: every sort reports for the Sort command.
  if (block.cell_count() > max_sort_cells) return Err{EngineError::invalid_params({}, "range too large")};
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& wb = *(*d)->wb;
  const std::size_t index = wb.active_sheet;
  auto order = plan(wb, wb.sheet(index), block, keys, columns, match_case);
  if (!order) return Err{std::move(order).error()};
  if (work::stopped()) return Err{edit::budget_stopped()};
  bool identity = true;
  for (std::uint32_t k = 0; k < order->size() && identity; ++k) identity = (*order)[k] == k;
  // Lines already in order: no edit at all, so no undo step and no recalculation, unless a sort the
  // file recorded over them must go (this sort is the one they were last put in now).
  if (!identity) {
    auto done = edit(s, [&](Ctx& c) { return reorder(c, index, block, *order, columns); });
    if (!done) return Err{std::move(done).error()};
  } else if (recorded_sort(wb.sheet(index), block)) {
    auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
      auto sheet = c.sheet_mut(index);
      if (!sheet) return Err{std::move(sheet).error()};
      sorted_blocks(**sheet, block);
      return {};
    });
    if (!done) return Err{std::move(done).error()};
  }
  JsonObject out;
  out.set("sorted", Json(block.a1()));
  return Json(std::move(out));
}

// Without keys the Sort dialog is asked for, holding the block and the header guess.
Reply sort(Session& s, const Params& p) {
  auto block = data_range(s, p);
  if (!block) return Err{std::move(block).error()};
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& wb = *(*d)->wb;
  const bool header = p.flag("header").value_or(guess_header(wb.styles, wb.sheet(wb.active_sheet), *block));
  const bool columns = p.choice<SortLines>("orientation") == SortLines::Columns;
  const bool match_case = p.flag("matchCase").value_or(false);
  const std::vector<SortKey> keys = read_keys(p.records("keys"), *block, columns, max_sort_keys + 1);
  if (keys.empty()) {
    JsonObject ask;
    ask.set("header", Json(header));
    ask.set("range", Json(block->a1()));
    s.requests.push_back(UiRequest{UiRequest::Dialog{"sort", Json(std::move(ask))}});
    return Json();
  }
  if (keys.size() > max_sort_keys) return Err{p.bad("too many sort levels (64 max)")};
  return do_sort(s, *block, header, keys, columns, match_case);
}

namespace {

// The key column: `column` as letters, or as an offset from the block's first column; else the
// active cell's column. Either way it is held inside the block.
Reply quick_sort(Session& s, const Params& p, bool ascending) {
  auto block = data_range(s, p);
  if (!block) return Err{std::move(block).error()};
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& wb = *(*d)->wb;
  std::uint64_t col = (*d)->selection.active.col;
  if (const auto given = p.column("column")) {
    if (given->form == ColumnPick::Form::Letters) col = given->index;
    else if (given->form == ColumnPick::Form::Offset)
      col = std::uint64_t{block->start.col} + std::min<std::uint64_t>(given->index, CellRef::max_col);
  }
  col = std::clamp<std::uint64_t>(col, block->start.col, block->end.col);
  SortKey key;
  key.line = static_cast<std::uint32_t>(col);
  key.descending = !ascending;
  const bool header = guess_header(wb.styles, wb.sheet(wb.active_sheet), *block);
  return do_sort(s, *block, header, std::span<const SortKey>(&key, 1), false, false);
}

}  // namespace

Reply sort_ascending(Session& s, const Params& p) { return quick_sort(s, p, true); }
Reply sort_descending(Session& s, const Params& p) { return quick_sort(s, p, false); }

}  // namespace quorvane::cmd::data
