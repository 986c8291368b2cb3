// Drawing one block of cells: which cells need drawing, then gridlines, fills and data bars,
// borders, and pictures or text, all clipped to the block.
#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "core/value.h"
#include "core/work_budget.h"
#include "engine/print/block.h"
#include "engine/print/render.h"
#include "engine/tables/table_look.h"
#include "model/sheet.h"
#include "model/workbook.h"
#include "pdf/document.h"

namespace quorvane::print {
namespace {

// Blocks of at least this many cells are not scanned cell by cell.
constexpr std::uint64_t scan_limit = 60'000;
constexpr render::Rgba grid_ink = render::Rgba::hex(0xB0B0B0);
constexpr render::Rgba white = render::Rgba::hex(0xFFFFFF);

// A missing value and an empty one count alike, so a cell that carries only a style has no value
// here.
bool has_value(const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  const Value* v = sheet.value_ref(row, col);
  return v && !v->is_empty();
}

// A side with a colour but no line style counts as a border too, so the filter in draw_block keeps
// such a cell rather than dropping it.
bool any_border(const Borders& b) {
  for (const BorderLine* line : {&b.left, &b.right, &b.top, &b.bottom, &b.diag_down, &b.diag_up})
    if (line->style != BorderStyle::None || !line->color.is_auto()) return true;
  return false;
}

// One thing to draw: a single cell, or a whole merged range held by its start cell. The look is
// kept as an index because the list of looks grows while items are gathered, which would leave
// pointers into it dangling.
struct Item {
  CellRef at;
  std::uint32_t look = 0;    // index into the block's looks
  std::int32_t merge = -1;   // index of the merge this cell anchors, or -1
};

// The looks of one block. Cells outside tables that no conditional format speaks of look exactly
// like their style, so they share one look per style id; table cells no conditional format speaks
// of share one look per table and place (`TableStyler::place_key`).
class Looks {
 public:
  // One slot more than there are styles, each -1 until its look is first asked for.
  Looks(const Block& b, cf::CfCache* cf) : b_(b), cf_(cf) { by_style_.assign(b.workbook->styles.size() + 1, -1); }

  // Returns an index into `looks`. A cell with a conditional look gets an entry of its own, since
  // that look may differ from cell to cell; other cells reuse the entry of their table place or
  // style id.
  std::uint32_t look_of(std::uint32_t row, std::uint32_t col) {
    const Sheet& sheet = *b_.sheet;
    const Workbook& wb = *b_.workbook;
    std::optional<cf::CfLook> conditional;
    if (cf_) conditional = cf_->look(wb, b_.sheet_index, row, col);
    if (const Table* table = sheet.table_at(row, col)) {
      // This reference holds only until the next call of `of`, which may grow the vector it points
      // into.
      TableLooks& t = of(*table);
      if (conditional) return add(t.styler.cell_style(wb, b_.sheet_index, row, col), std::move(conditional));
      // The 0 is a placeholder: a fresh key gets its real index on the next line, so the table
      // style is worked out once per place.
      const auto [it, fresh] = t.by_place.try_emplace(t.styler.place_key(wb, b_.sheet_index, row, col), 0);
      if (fresh) it->second = add(t.styler.cell_style(wb, b_.sheet_index, row, col), std::nullopt);
      return it->second;
    }
    if (conditional) return add(wb.styles.get(sheet.style_id(row, col)), std::move(conditional));
    StyleId id = sheet.style_id(row, col);
    // Ids past the table share the last slot: with 40 styles there are 41 slots, and id 57 is
    // looked up as 40 instead of indexing past the end.
    if (id >= wb.styles.size()) id = static_cast<StyleId>(wb.styles.size());
    std::int32_t& slot = by_style_[id];
    if (slot < 0) slot = static_cast<std::int32_t>(add(wb.styles.get(id), std::nullopt));
    return static_cast<std::uint32_t>(slot);
  }

  std::vector<Look> looks;

 private:
  // A table's look is worked out once per block, not once per cell.
  struct TableLooks {
    tables::TableStyler styler;
    std::unordered_map<std::uint64_t, std::uint32_t> by_place;  // place key to look
  };

  // Tables are told apart by address, so the sheet's tables must stay where they are while this
  // object lives. The search is linear over the tables met so far in this block.
  TableLooks& of(const Table& table) {
    for (TableLooks& t : tables_)
      if (&t.styler.table() == &table) return t;
    return tables_.emplace_back(TableLooks{tables::TableStyler(*b_.workbook, table), {}});
  }

  std::uint32_t add(Style style, std::optional<cf::CfLook> conditional) {
    looks.push_back(make_look(std::move(style), std::move(conditional), b_.workbook->theme));
    return static_cast<std::uint32_t>(looks.size() - 1);
  }

  const Block& b_;
  cf::CfCache* cf_;
  std::vector<std::int32_t> by_style_;  // style id (the last slot: ids past the table) to look
  std::vector<TableLooks> tables_;
};

// The cells worth a closer look, in row order and without those inside a merge, which draw_block
// adds itself as one item per range. A block of 300 rows by 201 columns, 60,300 cells, takes the
// first branch and visits only stored cells and spilled values; one of 50 by 20 lists every cell.
std::vector<CellRef> candidates(const Block& b, const BlockMerges& merges) {
  const Sheet& sheet = *b.sheet;
  const RangeRef area{CellRef{b.first_row, b.first_col}, CellRef{b.last_row, b.last_col}};
  std::vector<CellRef> out;
  if (area.cell_count() > scan_limit) {
    sheet.cells.for_each_in(area, [&](CellRef at, const Cell&) { out.push_back(at); });
    // The map is walked from the block's first cell until a row below the block; entries in
    // between but outside its columns are passed over by the `contains` test.
    for (auto it = sheet.spilled_values.lower_bound(area.start); it != sheet.spilled_values.end(); ++it) {
      if (it->first.row > area.end.row) break;
      if (area.contains(it->first)) out.push_back(it->first);
    }
    // A cell can come from both sources, and `unique` drops only neighbouring duplicates, so the
    // sort has to come first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    std::erase_if(out, [&](const CellRef& c) { return merges.covers(c.row, c.col); });
    return out;
  }
  out.reserve(static_cast<std::size_t>(area.cell_count()));
  for (std::uint32_t r = b.first_row; r <= b.last_row; ++r)
    for (std::uint32_t c = b.first_col; c <= b.last_col; ++c)
      if (!merges.covers(r, c)) out.push_back(CellRef{r, c});
  return out;
}

// Whether a cell may show anything before its look is known.
bool may_draw(const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  // A cheap test that spares most blank cells the cost of a look. Once the sheet has any
  // conditional format, every cell passes, because a format may colour an empty cell.
  return !sheet.cond_formats.empty() || has_value(sheet, row, col) || sheet.style_id(row, col) != 0 ||
         sheet.table_at(row, col) != nullptr;
}

// Reads the side from the cell's own style, without table or conditional formatting.
const BorderLine& plain_side(const Workbook& wb, const Sheet& sheet, std::uint32_t row, std::uint32_t col,
                             BorderLine Borders::*side) {
  return wb.styles.get(sheet.style_id(row, col)).borders.*side;
}

}  // namespace

// Each pass runs over all items before the next begins. Drawing cell by cell instead would let a
// neighbour's fill cover a border on the shared edge, or text that runs over from the cell before
// it.
void draw_block(pdf::Page& page, const Block& b, const PrintSettings& settings, cf::CfCache* cf,
                const ZeroColumns* zero_cols) {
  if (!b.sheet || !b.workbook || b.last_row < b.first_row || b.last_col < b.first_col) return;
  // The positions are edges, one more than the columns or rows: columns 0 to 2 need 4 entries. The
  // lookups of `c + 1` and `r + 1` in `rect_of` rely on this.
  if (b.xs.size() < std::size_t{b.last_col - b.first_col} + 2 || b.ys.size() < std::size_t{b.last_row - b.first_row} + 2)
    return;
  const Sheet& sheet = *b.sheet;
  const Workbook& wb = *b.workbook;
  const double s = b.unit;
  const double left = b.xs.front(), right = b.xs.back(), top = b.ys.front(), bottom = b.ys.back();
  page.save();
  page.clip_rect(left, top, right - left, bottom - top);

  const BlockMerges merges(sheet, b);
  // The line width follows the print scale within limits: scale 1 gives 0.35, scale 2 is held at
  // 0.5, and scale 0.2 is raised from 0.07 to 0.1.
  const double grid = std::clamp(b.scale * 0.35, 0.1, 0.5);
  if (settings.gridlines) {
    for (double x : b.xs) page.stroke_line(x, top, x, bottom, grid, grid_ink);
    for (double y : b.ys) page.stroke_line(left, y, right, y, grid, grid_ink);
  }

  Looks looks(b, cf);
  std::vector<Item> items;
  {
    const std::vector<CellRef> cells = candidates(b, merges);
    items.reserve(cells.size() + merges.list().size());
    for (const CellRef& at : cells) {
      if (!may_draw(sheet, at.row, at.col)) continue;
      items.push_back(Item{at, looks.look_of(at.row, at.col), -1});
    }
    // A merge may start above or left of the block, so its start cell is used only to find the
    // look and never to index the block's edges.
    for (std::size_t m = 0; m < merges.list().size(); ++m) {
      const CellRef at = merges.list()[m].start;
      items.push_back(Item{at, looks.look_of(at.row, at.col), static_cast<std::int32_t>(m)});
    }
    // Second filter, now that looks are known: a cell stays only if something of it can show.
    // Merges stay regardless, as their outline and white ground depend on the gridline setting.
    std::erase_if(items, [&](const Item& it) {
      const Look& l = looks.looks[it.look];
      return !(l.fill || l.cf || it.merge >= 0 || has_value(sheet, it.at.row, it.at.col) || any_border(l.style.borders));
    });
  }

  // Single cells come from `candidates` and so lie inside the block, which keeps the subtractions
  // from wrapping. With first column 3, column 5 spans `xs[2]` to `xs[3]`.
  const auto rect_of = [&](const Item& it) {
    if (it.merge >= 0) return b.rect(merges.list()[static_cast<std::size_t>(it.merge)]);
    const std::size_t c = it.at.col - b.first_col, r = it.at.row - b.first_row;
    return Block::Rect{b.xs[c], b.ys[r], b.xs[c + 1] - b.xs[c], b.ys[r + 1] - b.ys[r]};
  };
  // Cells in hidden rows or columns have no extent and are skipped in every pass; a NaN size fails
  // the comparison as well.
  const auto drawable = [](const Block::Rect& r) { return r.w > 0 && r.h > 0; };

  for (const Item& it : items) {
    const Block::Rect r = rect_of(it);
    if (!drawable(r)) continue;
    const Look& l = looks.looks[it.look];
    const bool outline = it.merge >= 0 && settings.gridlines;
    if (l.fill) {
      page.fill_rect(r.x, r.y, r.w, r.h, rgba(*l.fill));
    } else if (outline) {
      page.fill_rect(r.x, r.y, r.w, r.h, white);  // hides the gridlines inside the merged range
    }
    if (outline) page.rect_stroke(r.x, r.y, r.w, r.h, grid, grid_ink);
    if (l.cf && l.cf->bar) {
      const Block::Rect bar = data_bar_rect(r, l.cf->bar->len, s);
      page.fill_rect(bar.x, bar.y, bar.w, bar.h, rgba(l.cf->bar->rgb));
    }
  }

  for (const Item& it : items) {
    const Block::Rect r = rect_of(it);
    if (!drawable(r)) continue;
    const Borders& own = looks.looks[it.look].style.borders;
    const BorderLine* bottom_side = &own.bottom;
    const BorderLine* right_side = &own.right;
    if (it.merge >= 0) {
      // The far sides of a merged range belong to the cells on those edges.
      const RangeRef& m = merges.list()[static_cast<std::size_t>(it.merge)];
      // For a merge of B2:D4 the right side is read from D2 and the bottom side from B4, while
      // top, left and diagonals come from the look of B2.
      right_side = &plain_side(wb, sheet, m.start.row, m.end.col, &Borders::right);
      bottom_side = &plain_side(wb, sheet, m.end.row, m.start.col, &Borders::bottom);
    }
    const double x2 = r.x + r.w, y2 = r.y + r.h;
    draw_border(page, own.top.color, own.top.style, wb, r.x, r.y, x2, r.y, s);
    draw_border(page, bottom_side->color, bottom_side->style, wb, r.x, y2, x2, y2, s);
    draw_border(page, own.left.color, own.left.style, wb, r.x, r.y, r.x, y2, s);
    draw_border(page, right_side->color, right_side->style, wb, x2, r.y, x2, y2, s);
    draw_border(page, own.diag_down.color, own.diag_down.style, wb, r.x, r.y, x2, y2, s);
    draw_border(page, own.diag_up.color, own.diag_up.style, wb, r.x, y2, x2, r.y, s);
  }

  std::optional<ZeroColumns> own_zero;
  // The caller may hand in the runs to save building them again; otherwise they are built here and
  // kept in `own_zero`, which must outlive `ctx` because that holds a reference.
  if (!zero_cols) zero_cols = &own_zero.emplace(sheet);
  BlockContext ctx{b, merges, *zero_cols, {}};
  for (const Item& it : items) {
    // A page of many cells (or of pictures) is long enough that a stop must not wait for its
    // end: the page is dropped with the rest of the document anyway.
    if (work::step()) break;
    const Block::Rect r = rect_of(it);
    if (!drawable(r)) continue;
    // An entry in the picture map replaces the cell's text, even when the entry holds no picture.
    if (auto pic = sheet.cell_pictures.find(it.at); pic != sheet.cell_pictures.end()) {
      if (pic->second) {
        const auto& data = pic->second->data;
        draw_cell_picture(page, b, r, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        // Decoding a picture is work of its own size: the clock is read after each one.
        if (work::check_now()) break;
      }
      continue;
    }
    draw_cell_text(page, ctx, it.at.row, it.at.col, r, it.merge >= 0, looks.looks[it.look]);
  }
  // Reached after an early `break` too, so the `save` above is always matched.
  page.restore();
}

// With unit 1, a cell 103 wide and 23 high and fraction 0.5, the inset is 1.5 and the bar is 50
// wide and 20 high. A cell smaller than its two insets gives size 0, not a negative one.
Block::Rect data_bar_rect(const Block::Rect& r, double fraction, double unit) {
  const double p = 1.5 * unit;
  const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
  return Block::Rect{r.x + p, r.y + p, std::max(f * (r.w - 2 * p), 0.0), std::max(r.h - 2 * p, 0.0)};
}

// --- merges and zero-width columns ---

BlockMerges::BlockMerges(const Sheet& sheet, const Block& b) : first_row_(b.first_row), last_row_(b.last_row) {
  const RangeRef area{CellRef{b.first_row, b.first_col}, CellRef{b.last_row, b.last_col}};
  for (const RangeRef& m : sheet.merges)
    if (m.start.row <= area.end.row && m.end.row >= area.start.row && m.start.col <= area.end.col &&
        m.end.col >= area.start.col)
      merges_.push_back(m);

  // Spans per block row, counted first so that they sit in one array.
  const std::size_t rows = std::size_t{last_row_ - first_row_} + 1;
  // Counts go one place to the right, so that the running sum turns them into starts: rows with 2,
  // 0 and 1 spans give 0, 2, 0, 1 and then 0, 2, 2, 3. An empty row has equal start and end.
  row_start_.assign(rows + 1, 0);
  for (const RangeRef& m : merges_) {
    // Rows are cut to the block because a merge may reach past it, and the row index below counts
    // from the block's first row.
    const std::uint32_t r0 = std::max(m.start.row, first_row_), r1 = std::min(m.end.row, last_row_);
    for (std::uint32_t r = r0; r <= r1; ++r) ++row_start_[r - first_row_ + 1];
  }
  for (std::size_t i = 1; i <= rows; ++i) row_start_[i] += row_start_[i - 1];
  spans_.resize(row_start_[rows]);
  // A copy of the starts that moves on as spans are placed; `row_start_` itself must stay
  // unchanged for lookups.
  std::vector<std::uint32_t> fill(row_start_.begin(), row_start_.end() - 1);
  for (const RangeRef& m : merges_) {
    const std::uint32_t r0 = std::max(m.start.row, first_row_), r1 = std::min(m.end.row, last_row_);
    for (std::uint32_t r = r0; r <= r1; ++r) spans_[fill[r - first_row_]++] = Span{m.start.col, m.end.col, 0};
  }
  for (std::size_t i = 0; i < rows; ++i) {
    const auto first = spans_.begin() + row_start_[i], last = spans_.begin() + row_start_[i + 1];
    // `covers` searches by first column, and `reach` is a running maximum over that order, so it
    // can only be filled in after sorting.
    std::sort(first, last, [](const Span& x, const Span& y) { return x.first < y.first; });
    std::uint32_t reach = 0;
    for (auto it = first; it != last; ++it) it->reach = reach = std::max(reach, it->last);
  }
}

bool BlockMerges::covers(std::uint32_t row, std::uint32_t col) const {
  if (merges_.empty()) return false;
  if (row < first_row_ || row > last_row_) {
    for (const RangeRef& m : merges_)
      if (row >= m.start.row && row <= m.end.row && col >= m.start.col && col <= m.end.col) return true;
    return false;
  }
  const auto first = spans_.begin() + row_start_[row - first_row_];
  const auto last = spans_.begin() + row_start_[row - first_row_ + 1];
  // The last span starting at or before the column: some span up to it reaches the column when
  // their largest end does.
  auto it = std::upper_bound(first, last, col, [](std::uint32_t c, const Span& s) { return c < s.first; });
  if (it == first) return false;
  // With spans 2-9 and 4-5, column 7 finds 4-5, which ends too early by itself, but its reach of 9
  // shows that the earlier span covers the column.
  return std::prev(it)->reach >= col;
}

// Walks the stored columns in ascending order and gives the gaps between them the default width.
// With default width 0, column 2 sized 8 and column 5 sized 0, the runs are 0-1 and 3 to the last
// column.
ZeroColumns::ZeroColumns(const Sheet& sheet) {
  const bool zero_default = !(sheet.default_col_width > 0);
  std::uint32_t next = 0;  // the first column not yet looked at
  // Joins a run that touches the one before, so a single lookup passes the whole stretch. This
  // needs calls in ascending column order.
  const auto add = [&](std::uint32_t first, std::uint32_t last) {
    if (!runs_.empty() && runs_.back().second + 1 == first) {
      runs_.back().second = last;
    } else {
      runs_.emplace_back(first, last);
    }
  };
  for (const auto& [col, info] : sheet.cols) {
    if (col >= Sheet::col_limit) break;
    if (zero_default && col > next) add(next, col - 1);
    if (!(effective_size(info, sheet.default_col_width) > 0)) add(col, col);
    next = col + 1;
  }
  if (zero_default && next < Sheet::col_limit) add(next, Sheet::col_limit - 1);
}

// Runs are disjoint, so only the last one starting at or before the column can hold it. With runs
// 2-4 and 7-7, column 3 gives 4 and column 5 gives none.
std::optional<std::uint32_t> ZeroColumns::run_end(std::uint32_t col) const {
  auto it = std::upper_bound(runs_.begin(), runs_.end(), col,
                             [](std::uint32_t c, const std::pair<std::uint32_t, std::uint32_t>& r) { return c < r.first; });
  if (it == runs_.begin() || std::prev(it)->second < col) return std::nullopt;
  return std::prev(it)->second;
}

// The same lookup for walks to the left: with a run 2-4, column 4 gives 2, and the walk goes on at
// column 1.
std::optional<std::uint32_t> ZeroColumns::run_start(std::uint32_t col) const {
  auto it = std::upper_bound(runs_.begin(), runs_.end(), col,
                             [](std::uint32_t c, const std::pair<std::uint32_t, std::uint32_t>& r) { return c < r.first; });
  if (it == runs_.begin() || std::prev(it)->second < col) return std::nullopt;
  return std::prev(it)->first;
}

}  // namespace quorvane::print
