// Formula rewriting for structural edits, and the range mapping that follows the same rules.
#include "engine/rewrite/rewrite.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/text.h"
#include "core/work_budget.h"
#include "engine/edit/edit.h"
#include "engine/rewrite/shape_lines.h"
#include "formula/parser.h"
#include "formula/printer.h"
#include "model/cell.h"

namespace quorvane {
namespace {

bool is_line_or_cell_edit(const Edit& edit) {
  return std::holds_alternative<Edit::InsertLines>(edit.v) || std::holds_alternative<Edit::DeleteLines>(edit.v) ||
         std::holds_alternative<Edit::InsertCells>(edit.v) || std::holds_alternative<Edit::DeleteCells>(edit.v);
}

// A sheet name that no sheet can have (names never hold a colon), so that only references naming
// the edited sheet follow the edit.
constexpr std::string_view no_sheet = ":";

std::optional<Expr> tree_of(const FormulaView& f) {
  return f.expr();
}

// The cell at (row, col) of the sheet, looked for first near a cell of a band the caller walks
// (row `ri` of `band`): a copy moving along mostly lends from the next cell of its column or row.
const Cell* cell_near(const CellStore& cells, const Band& band, std::size_t ri, std::uint32_t row, std::uint32_t col) {
  const auto in_row = [col](const CellRow& r) -> const Cell* {
    auto e = std::lower_bound(r.begin(), r.end(), col, [](const CellEntry& x, std::uint32_t c) { return x.col < c; });
    return e != r.end() && e->col == col ? &e->cell : nullptr;
  };
  if ((row >> CellStore::band_shift) != (band.rows[ri].row >> CellStore::band_shift)) return cells.get(row, col);
  // Rows of a band mostly follow each other without gaps: the row sought is as many places on.
  const std::int64_t guess = std::int64_t(ri) + (std::int64_t(row) - band.rows[ri].row);
  if (guess >= 0 && std::size_t(guess) < band.rows.size() && band.rows[std::size_t(guess)].row == row)
    return in_row(band.rows[std::size_t(guess)].cells);
  auto r = std::lower_bound(band.rows.begin(), band.rows.end(), row, [](const BandRow& x, std::uint32_t v) { return x.row < v; });
  return r != band.rows.end() && r->row == row ? in_row(r->cells) : nullptr;
}

// What the rewrite made of the formula objects met last: the last one of all (one object across
// a row) and the last one of each column (one object down a whole column, such as a formula
// without relative references read or filled there, whatever other columns lie between its
// cells in the row-by-row walk).
class Remembered {
 public:
  const FormulaHandle* find(std::uint32_t col, FormulaPtr f) const {
    if (f == last_formula_) return &by_col_[last_col_].out;
    if (col < by_col_.size() && by_col_[col].formula == f) return &by_col_[col].out;
    return nullptr;
  }
  const FormulaHandle& put(std::uint32_t col, FormulaPtr f, FormulaHandle out) {
    if (col >= by_col_.size()) by_col_.resize(std::size_t{col} + 1);
    by_col_[col] = Seen{f, std::move(out)};
    last_formula_ = f;
    last_col_ = col;
    return by_col_[col].out;
  }

 private:
  struct Seen {
    FormulaPtr formula;
    FormulaHandle out;
  };
  FormulaPtr last_formula_;  // held in its column's entry
  std::uint32_t last_col_ = 0;
  std::vector<Seen> by_col_;  // at most a sheet's columns
};

template <class SheetWriter>
void rewrite_with(Workbook& wb, std::string_view edited_sheet, const Edit& edit, SheetWriter&& writable) {
  const bool line_edit = is_line_or_cell_edit(edit);
  std::optional<ShapeLineMover> shapes;
  if (line_edit) shapes.emplace(edited_sheet, edit);
  std::vector<CellStore::FormulaAt> changes;
  for (std::size_t index = 0; index < wb.sheets.size(); ++index) {
    const Sheet& sheet = *wb.sheets[index];
    const bool edited = iequals_ascii(sheet.name, edited_sheet);
    changes.clear();
    if (shapes) shapes->start_sheet(sheet.name);
    // The formula after the edit, or none when it stays as it is. It follows from the formula
    // object alone (its tree, offset and block), so cells holding one object (a formula without
    // relative references, read or filled down a column) share the answer of the first.
    // `band` and `ri`: where the walk found the cell, to look for a lent copy near it.
    auto rewritten = [&](CellRef at, const FormulaView& f, const Band& band, std::size_t ri) -> FormulaHandle {
      // A stopped edit is dropped whole: the formulas left are passed over.
      if (work::piece()) return nullptr;
      if (shapes) {
        FormulaHandle moved;
        auto outcome = shapes->move(f, moved);
        if (outcome == ShapeLineMover::Outcome::Along) {
          // A copy moving with every cell it reads is the copy the cell as many lines on holds,
          // mostly: sharing that one keeps the column's formulas as they were, none made anew.
          const std::int64_t row = std::int64_t{at.row} + shapes->along_rows();
          const std::int64_t col = std::int64_t{at.col} + shapes->along_cols();
          if (row >= 0 && row <= CellRef::max_row && col >= 0 && col <= CellRef::max_col) {
            const Cell* there =
                cell_near(sheet.cells, band, ri, static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col));
            if (there && there->formula && shapes->lends(f, *there->formula)) return there->formula;
          }
          outcome = shapes->finish(f, moved);
        }
        if (outcome == ShapeLineMover::Outcome::Unchanged) return nullptr;
        if (outcome == ShapeLineMover::Outcome::Moved) return moved;
      }
      if (work::piece(f.text().size())) return nullptr;
      auto tree = tree_of(f);
      if (!tree) return nullptr;
      Expr moved = adjust(std::move(*tree), sheet.name, edited_sheet, edit);
      std::string text = print(moved);
      std::optional<RangeRef> array = f.array;
      if (line_edit && edited && array) array = map_range(*array, edit);
      if (text == f.text() && array == f.array) return nullptr;
      Formula out = Formula::from_expr(std::move(moved));
      out.array = array;
      out.legacy = f.legacy;
      return FormulaHandle::make(std::move(out));
    };
    // The changes are written a band at a time, so they never stand listed for a whole sheet
    // (16 bytes a cell: 16 MB for a million). A copy moving along takes the formula a cell
    // `along` lines on still holds, so the bands go in the direction that reaches those cells
    // before they are written: downwards for an insertion, upwards for a deletion. The bands'
    // count is read once: writing formulas into stored cells adds and drops no band.
    // A cell not visited yet holds a formula that was alive when the pass began (what the pass
    // makes goes into cells already visited), so an object met again at the same address is the
    // same formula and takes the answer it had.
    Remembered seen;
    Sheet* target = nullptr;
    const std::size_t band_count = sheet.cells.bands().size();
    const bool upwards = shapes && shapes->along_rows() < 0;
    for (std::size_t i = 0; i < band_count; ++i) {
      const std::size_t b = upwards ? band_count - 1 - i : i;
      changes.clear();
      // The band as this sheet holds it now: a band written already may have been copied.
      const Band& band = *sheet.cells.bands()[b].band;
      for (std::size_t ri = 0; ri < band.rows.size(); ++ri) {
        const BandRow& r = band.rows[ri];
        for (std::size_t ei = 0; ei < r.cells.size(); ++ei) {
          const CellEntry& e = r.cells[ei];
          if (!e.cell.formula) continue;
          const FormulaView f = *e.cell.formula;
          const FormulaHandle* out = seen.find(e.col, e.cell.formula.ptr());
          if (!out) out = &seen.put(e.col, e.cell.formula.ptr(), rewritten(CellRef{r.row, e.col}, f, band, ri));
          if (*out)
            changes.push_back({static_cast<std::uint32_t>(ri), static_cast<std::uint32_t>(ei), *out});
        }
      }
      if (changes.empty()) continue;
      if (!target) target = writable(index);
      if (!target) break;
      // The sheet written is this one, or a copy of it sharing its bands: the band keeps its
      // places either way.
      target->cells.set_formulas(b, changes);
    }
  }
}

}  // namespace

void rewrite_name_formulas(std::vector<DefinedName>& names, std::string_view edited_sheet, const Edit& edit) {
  for (DefinedName& name : names) {
    // A stopped edit is dropped whole: the names left are passed over.
    if (work::piece(name.formula.size())) break;
    // Read as names are (a union written bare stays bare), and written only when the edit moved
    // something: a name it did not touch keeps its text as it was.
    auto parsed = parse_name_formula(name.formula);
    if (!parsed) continue;
    const Expr before = *parsed;
    Expr moved = adjust(std::move(*parsed), no_sheet, edited_sheet, edit);
    if (moved == before) continue;
    name.formula = print(moved);
  }
}

std::optional<RangeRef> map_range(const RangeRef& range, const Edit& edit) {
  RefKind kind;
  if (range.spans_all_cols()) {
    kind.v = RefKind::Rows{range.start.row, range.end.row, false, false};
  } else if (range.spans_all_rows()) {
    kind.v = RefKind::Cols{range.start.col, range.end.col, false, false};
  } else {
    kind.v = RefKind::Range{RefAnchor{range.start.row, range.start.col}, RefAnchor{range.end.row, range.end.col}};
  }
  auto out = adjust_ref(Reference{SheetSel::none(), std::move(kind)}, edit);
  if (!out) return std::nullopt;
  return out->range();
}

void rewrite_all_formulas(Workbook& wb, std::string_view edited_sheet, const Edit& edit) {
  rewrite_with(wb, edited_sheet, edit, [&](std::size_t i) { return wb.sheet_mut(i); });
  rewrite_name_formulas(wb.names, edited_sheet, edit);
}

void rewrite_cell_formulas(edit::Ctx& ctx, std::string_view edited_sheet, const Edit& edit) {
  rewrite_with(ctx.wb, edited_sheet, edit, [&](std::size_t i) -> Sheet* {
    auto sheet = ctx.sheet_mut(i);
    return sheet ? *sheet : nullptr;
  });
}

}  // namespace quorvane
