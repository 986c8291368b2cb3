// Subtotals: a total row after every run of rows sharing a key, and a grand total, written in one
// edit: the rows are inserted in one pass, then filled in.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/cmd/data/block.h"
#include "engine/cmd/data/duplicates.h"
#include "engine/cmd/data/handlers.h"
#include "engine/bus/services.h"
#include "engine/edit/entry.h"
#include "engine/outline/groups.h"
#include "engine/bus/session.h"
#include "engine/structure/lines.h"
#include "engine/style/restyle.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::data {
namespace {

// The SUBTOTAL function number and the label of a summary line.
struct Function {
  int number;
  std::string_view label;
};

// Any other function word is the sum.
Function function_param(const Params& p) {
  switch (*p.choice<SubtotalFn>("function")) {
    case SubtotalFn::Sum: return {9, "Total"};
    case SubtotalFn::Count: return {3, "Count"};
    case SubtotalFn::Average: return {1, "Average"};
    case SubtotalFn::Max: return {4, "Max"};
    case SubtotalFn::Min: return {5, "Min"};
    case SubtotalFn::Product: return {6, "Product"};
  }
  return {9, "Total"};
}

// Column letters, or an offset from the block's first column; anything else is that column.
std::uint32_t group_by_param(const Params& p, const RangeRef& block) {
  const auto given = p.column("groupBy");
  if (!given) return block.start.col;
  if (given->form == ColumnPick::Form::Letters) return given->index;
  if (given->form == ColumnPick::Form::Offset && given->index <= CellRef::max_col - block.start.col)
    return block.start.col + given->index;
  return block.start.col;
}

std::string key_text(const Value& v) {
  if (v.is_error()) return v.display();
  auto text = v.to_text();
  return text ? std::move(*text) : v.display();
}

struct Run {
  std::uint32_t first, last;  // data rows, zero-based
  std::string key;
};

std::string formula(const Function& fn, std::uint32_t first, std::uint32_t last, std::uint32_t col) {
  return "=SUBTOTAL(" + std::to_string(fn.number) + "," + RangeRef(first, col, last, col).a1() + ")";
}

// The subtotal rows and the grand total row inserted in one pass, then filled in at their final
// places: the total row of the k-th group (from the top) stands k rows below where its group ended.
Result<void, EngineError> write_totals(Ctx& c, std::size_t sheet, const RangeRef& block, const std::vector<Run>& runs,
                                       const Function& fn, std::uint32_t key_col, const std::vector<std::uint32_t>& columns) {
  std::vector<std::uint32_t> below;
  below.reserve(runs.size() + 1);
  for (const Run& run : runs) below.push_back(run.last + 1);
  below.push_back(block.end.row + 1);  // the grand total, after the last group's total
  if (auto r = structure::insert_lines_before(c, sheet, Axis::Row, below); !r) return r;

  std::vector<RangeRef> total_rows;
  total_rows.reserve(runs.size());
  for (std::uint32_t k = 0; k < runs.size(); ++k) {
    const std::uint32_t first = runs[k].first + k, last = runs[k].last + k, row = last + 1;
    if (auto r = edit::set_input(c, sheet, CellRef{row, key_col}, runs[k].key + " " + std::string(fn.label)); !r) return r;
    for (std::uint32_t col : columns)
      if (auto r = edit::set_input(c, sheet, CellRef{row, col}, formula(fn, first, last, col)); !r) return r;
    total_rows.push_back(RangeRef(row, block.start.col, row, block.end.col));
    auto sh = c.sheet_mut(sheet);
    if (!sh) return Err{std::move(sh).error()};
    outline::group((*sh)->rows, first, last);
  }
  if (auto r = style::restyle(c, sheet, total_rows, [](Style& st) { st.font.bold = true; }); !r) return r;

  const std::uint32_t last = block.end.row + static_cast<std::uint32_t>(runs.size());  // last data or subtotal row
  const std::uint32_t total = last + 1;
  if (auto r = edit::set_input(c, sheet, CellRef{total, key_col}, "Grand " + std::string(fn.label)); !r) return r;
  for (std::uint32_t col : columns)
    if (auto r = edit::set_input(c, sheet, CellRef{total, col}, formula(fn, block.start.row + 1, last, col)); !r) return r;
  return {};
}

}  // namespace

// The block's first row is always the header (`header` is accepted and not read). Each subtotal
// row is bold across the block and its group's rows gain an outline level; the grand total row
// is neither. The row's needs cover inserting rows and formatting them; the cells written are
// checked one by one, since inserting rows skips the edit's own check of locked cells.
Reply subtotal(Session& s, const Params& p) {
  auto found = data_range(s, p);
  if (!found) return Err{std::move(found).error()};
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const RangeRef block = *found;
  const std::size_t sheet = (*d)->wb->active_sheet;
  const Function fn = function_param(p);
  const std::uint32_t key_col = group_by_param(p, block);
  std::vector<std::uint32_t> columns;
  if (p.given("columns")) {
    for (std::uint64_t c : column_list(p.records("columns"), block.start.col))
      if (c <= CellRef::max_col) columns.push_back(static_cast<std::uint32_t>(c));
  } else {
    columns.push_back(block.end.col);
  }

  // Runs of neighbouring rows whose keys equal the run's first key exactly.
  std::vector<Run> runs;
  {
    const Sheet& data = (*d)->wb->sheet(sheet);
    for (std::uint32_t r = block.start.row + 1; r <= block.end.row && block.end.row > block.start.row; ++r) {
      std::string key = key_text(data.value(r, key_col));
      if (runs.empty() || runs.back().key != key) runs.push_back(Run{r, r, std::move(key)});
      else runs.back().last = r;
    }
  }
  // Every run and the grand total add one row each; they must all stay on the grid.
  if (std::uint64_t{block.end.row} + runs.size() + 1 > CellRef::max_row)
    return Err{EngineError::message("Subtotal would push rows past the last row of the sheet")};

  auto done = edit(s, [&](Ctx& c) { return write_totals(c, sheet, block, runs, fn, key_col, columns); });
  if (!done) return Err{std::move(done).error()};
  return Json(JsonObject{{"groups", Json(static_cast<std::uint64_t>(runs.size()))}});
}

}  // namespace quorvane::cmd::data
