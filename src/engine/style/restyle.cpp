// Restyling cell ranges through a per-command memo of derived styles.
#include "engine/style/restyle.h"

#include <cstddef>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/edit/edit.h"

namespace quorvane::style {
namespace {

enum class RangeClass : std::uint8_t { Columns, Rows, Block };

// A range spanning every row is whole columns, even when it spans every column too.
RangeClass range_class(const RangeRef& r) {
  if (r.start.row == 0 && r.end.row == CellRef::max_row) return RangeClass::Columns;
  if (r.start.col == 0 && r.end.col == CellRef::max_col) return RangeClass::Rows;
  return RangeClass::Block;
}

std::uint64_t cell_count(const RangeRef& r) {
  return (std::uint64_t{r.end.row} - r.start.row + 1) * (std::uint64_t{r.end.col} - r.start.col + 1);
}

EngineError too_large() { return EngineError::invalid_params("format", "selection too large to format cell by cell"); }

// Old style id to new, deriving each distinct old style once per command.
class Memo {
 public:
  Memo(StyleTable& table, const StyleTweak& tweak) : table_(table), tweak_(tweak) {}

  StyleId operator()(StyleId old) {
    // Neighbouring cells mostly share a style, so the last answer is kept at hand.
    if (last_ && last_->first == old) return last_->second;
    auto it = map_.find(old);
    if (it == map_.end()) it = map_.emplace(old, table_.derive(old, tweak_)).first;
    last_ = *it;
    return it->second;
  }

 private:
  StyleTable& table_;
  const StyleTweak& tweak_;
  std::unordered_map<StyleId, StyleId> map_;
  std::optional<std::pair<StyleId, StyleId>> last_;
};

class Restyler {
 public:
  Restyler(edit::Ctx& ctx, std::size_t sheet, const StyleTweak& tweak)
      : ctx_(ctx), sheet_(sheet), memo_(ctx.wb.styles, tweak) {}

  Result<void, EngineError> run(const std::vector<RangeRef>& ranges) {
    // The blocks of all ranges count together, so repeating a block cannot multiply the work.
    std::uint64_t blocks = 0;
    for (const RangeRef& r : ranges) {
      if (range_class(r) != RangeClass::Block) continue;
      blocks += cell_count(r);
      if (blocks > max_format_cells) return Err{too_large()};
    }
    budget_ = max_format_cells - blocks;
    for (const RangeRef& r : ranges) {
      Result<void, EngineError> done = {};
      switch (range_class(r)) {
        case RangeClass::Columns: done = columns(r); break;
        case RangeClass::Rows: done = rows(r); break;
        case RangeClass::Block: done = block(r); break;
      }
      if (!done) return done;
    }
    return {};
  }

 private:
  const Sheet& read() const { return ctx_.wb.sheet(sheet_); }
  Result<Sheet*, EngineError> write() { return ctx_.sheet_mut(sheet_); }

  // Cells not yet stored that the command must create besides its blocks draw on what the
  // blocks left of the limit.
  Result<void, EngineError> spend(std::uint64_t cells) {
    if (cells > budget_) return Err{too_large()};
    budget_ -= cells;
    return {};
  }

  // Sets every line's entry from first to last to its mapped style, creating missing entries.
  void restyle_lines(LineMap& lines, std::uint32_t first, std::uint32_t last) {
    auto it = lines.lower_bound(first);
    for (std::uint64_t i = first; i <= last; ++i) {
      const auto at = static_cast<std::uint32_t>(i);
      if (it == lines.end() || it->first != at) it = lines.emplace_hint(it, at, LineInfo{});
      it->second.style = memo_(it->second.style.value_or(0));
      ++it;
    }
  }

  // Every stored cell of the range gets its own style mapped.
  void restyle_stored(Sheet& sh, const RangeRef& r) {
    stored_.clear();
    sh.cells.for_each_in(r, [&](CellRef at, const Cell& c) { stored_.emplace_back(at, c.style); });
    for (const auto& [at, old] : stored_) {
      const StyleId now = memo_(old);
      if (now != old) put_style(sh, at.row, at.col, now);
    }
  }

  Result<void, EngineError> columns(const RangeRef& r) {
    auto sh = write();
    if (!sh) return Err{std::move(sh).error()};
    Sheet& s = **sh;
    restyle_lines(s.cols, r.start.col, r.end.col);
    restyle_stored(s, r);
    // A row style outranks a column style in cells that are not stored, so where a styled row
    // crosses these columns its cells would keep the row's look. Across the whole width the row
    // entry itself carries the change; across part of it those cells are stored.
    if (r.start.col == 0 && r.end.col == CellRef::max_col) {
      for (auto& [row, info] : s.rows)
        if (info.style) info.style = memo_(*info.style);
      return {};
    }
    const std::uint64_t width = std::uint64_t{r.end.col} - r.start.col + 1;
    std::uint64_t styled = 0;
    for (const auto& [row, info] : s.rows) styled += info.style ? 1 : 0;
    if (auto ok = spend(styled * width); !ok) return ok;
    for (const auto& [row, info] : s.rows) {
      if (!info.style) continue;
      const StyleId now = memo_(*info.style);
      for (std::uint32_t col = r.start.col; col <= r.end.col; ++col)
        if (!s.cells.get(row, col)) put_style(s, row, col, now);
    }
    return {};
  }

  Result<void, EngineError> rows(const RangeRef& r) {
    auto sh = write();
    if (!sh) return Err{std::move(sh).error()};
    Sheet& s = **sh;
    // Unstored cells of a row without a style show their column's style; once the row has one,
    // that would hide the column's look, so those crossings are stored.
    std::vector<std::pair<std::uint32_t, StyleId>> styled_cols;
    for (const auto& [col, info] : s.cols)
      if (info.style) styled_cols.emplace_back(col, *info.style);
    std::vector<std::uint32_t> styled_rows;
    if (!styled_cols.empty()) {
      for (auto it = s.rows.lower_bound(r.start.row); it != s.rows.end() && it->first <= r.end.row; ++it)
        if (it->second.style) styled_rows.push_back(it->first);
      const std::uint64_t bare = std::uint64_t{r.end.row} - r.start.row + 1 - styled_rows.size();
      if (auto ok = spend(bare * styled_cols.size()); !ok) return ok;
    }
    restyle_lines(s.rows, r.start.row, r.end.row);
    restyle_stored(s, r);
    if (styled_cols.empty()) return {};
    auto skip = styled_rows.begin();
    for (std::uint64_t i = r.start.row; i <= r.end.row; ++i) {
      const auto row = static_cast<std::uint32_t>(i);
      if (skip != styled_rows.end() && *skip == row) {
        ++skip;
        continue;
      }
      for (const auto& [col, style] : styled_cols)
        if (!s.cells.get(row, col)) put_style(s, row, col, memo_(style));
    }
    return {};
  }

  Result<void, EngineError> block(const RangeRef& r) {
    const std::uint64_t height = std::uint64_t{r.end.row} - r.start.row + 1;
    if (height <= max_fit_rows)
      for (std::uint64_t i = r.start.row; i <= r.end.row; ++i)
        ctx_.rows.emplace_back(sheet_, static_cast<std::uint32_t>(i));
    const std::uint32_t width = r.end.col - r.start.col + 1;
    col_styles_.assign(width, 0);
    const Sheet& first = read();
    for (auto it = first.cols.lower_bound(r.start.col); it != first.cols.end() && it->first <= r.end.col; ++it)
      col_styles_[it->first - r.start.col] = it->second.style.value_or(0);

    Sheet* sh = nullptr;  // the context's own copy, taken at the first real change
    for (std::uint64_t i = r.start.row; i <= r.end.row; ++i) {
      const auto row = static_cast<std::uint32_t>(i);
      const Sheet& s = sh ? *sh : read();
      std::optional<StyleId> row_style;
      if (auto it = s.rows.find(row); it != s.rows.end()) row_style = it->second.style;
      const std::span<const CellEntry> stored = s.cells.row(row, r.start.col, r.end.col);
      pending_.clear();
      std::size_t k = 0;
      for (std::uint32_t j = 0; j < width; ++j) {
        const std::uint32_t col = r.start.col + j;
        StyleId old;
        if (k < stored.size() && stored[k].col == col) {
          old = stored[k++].cell.style;
        } else {
          old = row_style ? *row_style : col_styles_[j];
        }
        const StyleId now = memo_(old);
        if (now != old) pending_.emplace_back(col, now);
      }
      if (pending_.empty()) continue;
      if (!sh) {
        auto w = write();
        if (!w) return Err{std::move(w).error()};
        sh = *w;
      }
      for (const auto& [col, style] : pending_) put_style(*sh, row, col, style);
    }
    return {};
  }

  edit::Ctx& ctx_;
  std::size_t sheet_;
  Memo memo_;
  std::uint64_t budget_ = max_format_cells;  // cells left for stored crossings
  std::vector<std::pair<CellRef, StyleId>> stored_;
  std::vector<std::pair<std::uint32_t, StyleId>> pending_;
  std::vector<StyleId> col_styles_;
};

}  // namespace

void put_style(Sheet& sh, std::uint32_t row, std::uint32_t col, StyleId style) {
  if (Cell* c = sh.cells.get_mut(row, col); c && (style != 0 || c->formula || !c->value.is_empty())) {
    c->style = style;
    return;
  }
  sh.set_style(row, col, style);
}

Result<void, EngineError> restyle(edit::Ctx& c, std::size_t sheet, const std::vector<RangeRef>& ranges,
                                  const StyleTweak& tweak) {
  return Restyler(c, sheet, tweak).run(ranges);
}

}  // namespace quorvane::style
