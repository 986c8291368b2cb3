// Typed entry: one cell, a block of values from a corner, one input in every cell of the ranges,
// and the request to start editing the active cell.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "engine/cmd/edit/handlers.h"
#include "engine/bus/services.h"
#include "engine/edit/entry.h"
#include "engine/fill/shape_copies.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"
#include "formula/adjust.h"
#include "formula/ast.h"
#include "functions/calc_kernel.h"

namespace quorvane::cmd::edit_cmds {
namespace {

// Array entry clears at most this many cells of its area.
constexpr std::uint64_t max_array_clear = 1'000'000;
constexpr std::size_t max_value_rows = 1'048'576;
// "range.fill" refuses a target range of more cells than this.
constexpr std::uint64_t max_entry_fill_cells = 2'000'000;

void store(Sheet& sheet, std::uint32_t row, std::uint32_t col, std::optional<Cell> cell) {
  if (cell)
    sheet.set_cell(row, col, std::move(*cell));
  else
    sheet.remove_cell(row, col);
}

bool overlaps(const RangeRef& a, const RangeRef& b) { return a.intersection(b).has_value(); }

// The area an array entry fills: the selection's last range when it holds the target on the
// active sheet, else the target alone.
RangeRef array_area(const DocState& d, std::size_t sheet, CellRef target) {
  const RangeRef reference = d.selection.ranges.empty() ? RangeRef::cell(d.selection.active) : d.selection.ranges.back();
  const bool inside = target.row >= reference.start.row && target.row <= reference.end.row &&
                      target.col >= reference.start.col && target.col <= reference.end.col;
  if (sheet == d.wb->active_sheet && inside) return reference;
  return RangeRef::cell(target);
}

Result<void, EngineError> enter_array(Ctx& c, std::size_t sheet, RangeRef area, std::string_view input) {
  const bool multi = area.start != area.end;
  if (multi && sheet < c.wb.sheets.size()) {
    for (const auto& t : c.wb.sheet(sheet).tables)
      if (overlaps(t.range, area)) return Err{EngineError::message("Multi-cell array formulas aren't allowed in tables.")};
  }
  auto parsed = edit::input_to_cell(c.wb, sheet, area.start.row, area.start.col, input);
  if (!parsed) return Err{std::move(parsed).error()};
  Cell cell = parsed->value_or(Cell());
  if (cell.formula) {
    Formula f = cell.formula->formula();
    f.array = area;
    cell.formula = FormulaHandle::make(std::move(f));
  }
  auto target = c.sheet_mut(sheet);
  if (!target) return Err{std::move(target).error()};
  Sheet& sh = **target;
  // Every cell whose content the entry clears is reported, so the protection check sees it.
  std::uint64_t visited = 0;
  for (std::uint32_t r = area.start.row; r <= area.end.row && visited < max_array_clear; ++r) {
    for (std::uint32_t col = area.start.col; col <= area.end.col && visited < max_array_clear; ++col, ++visited) {
      const Cell* old = sh.cell(r, col);
      if (!old || (!old->formula && old->value.is_empty())) continue;
      sh.set_cell(r, col, Cell(Value(), old->style));
      c.touch(sheet, r, col);
    }
  }
  sh.set_cell(area.start.row, area.start.col, std::move(cell));
  c.touch(sheet, area.start.row, area.start.col);
  return {};
}

}  // namespace

Reply cell_set(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const std::size_t sheet = p.sheet();
  const CellRef target = p.cell("cell").value_or((*d)->selection.active);

  // The row requires one of the two.
  const std::string input = p.text("input") ? std::string(*p.text("input")) : edit::json_to_input(*p.json("value"));
  const bool array = p.flag("array").value_or(false);

  const RangeRef area = array_area(**d, sheet, target);
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    if (array) return enter_array(c, sheet, area, input);
    auto cell = edit::input_to_cell(c.wb, sheet, target.row, target.col, input);
    if (!cell) return Err{std::move(cell).error()};
    auto sh = c.sheet_mut(sheet);
    if (!sh) return Err{std::move(sh).error()};
    store(**sh, target.row, target.col, std::move(*cell));
    c.touch(sheet, target.row, target.col);
    return {};
  });
  if (!done) return Err{std::move(done).error()};

  auto after = s.doc();
  if (!after) return Err{std::move(after).error()};
  const Workbook& wb = *(*after)->wb;
  std::string shown = sheet < wb.sheets.size() ? wb.sheet(sheet).value(target.row, target.col).display() : "";
  JsonObject out;
  out.set("cell", Json(target.a1()));
  out.set("value", Json(std::move(shown)));
  return Json(std::move(out));
}

// `values` is read here rather than by its kind: anything but an array is reported as missing.
Reply range_set_values(Session& s, const Params& p) {
  const std::size_t sheet = p.sheet();
  const CellRef anchor = p.first_range().start;
  const Json* values = p.json("values");
  const JsonArray* rows = values ? values->as_array() : nullptr;
  if (!rows) return Err{p.bad("missing `values` (array of rows)")};
  if (rows->size() > max_value_rows) return Err{p.bad("too many rows")};

  auto written = edit(s, [&](Ctx& c) -> Result<std::uint64_t, EngineError> {
    auto target = c.sheet_mut(sheet);
    if (!target) return Err{std::move(target).error()};
    std::uint64_t count = 0;
    edit::CellBudget budget;
    for (std::size_t i = 0; i < rows->size(); ++i) {
      // A row of values is one block; a long one is looked at as it goes too.
      if (budget.wrote(1)) return Err{edit::budget_stopped()};
      const Json& row_json = (*rows)[i];
      const JsonArray* elements = row_json.as_array();
      const std::span<const Json> row = elements ? std::span<const Json>(*elements) : std::span<const Json>(&row_json, 1);
      const std::uint64_t r = std::uint64_t{anchor.row} + i;
      if (r > CellRef::max_row) break;
      for (std::size_t j = 0; j < row.size(); ++j) {
        const std::uint64_t col = std::uint64_t{anchor.col} + j;
        if (col > CellRef::max_col) break;
        const auto rr = static_cast<std::uint32_t>(r);
        const auto cc = static_cast<std::uint32_t>(col);
        const Json& v = row[j];
        std::optional<Cell> cell;
        if (v.is_bool()) {
          cell = Cell(Value::boolean(*v.as_bool()), (*target)->style_id(rr, cc));
        } else if (v.is_number()) {
          double x = v.as_f64().value_or(0);
          Value value = kernel::finish_number(x);
          cell = Cell(std::move(value), (*target)->style_id(rr, cc));
        } else {
          auto typed = edit::input_to_cell(c.wb, sheet, rr, cc, edit::json_to_input(v));
          if (!typed) return Err{std::move(typed).error()};
          cell = std::move(*typed);
        }
        store(**target, rr, cc, std::move(cell));
        c.touch(sheet, rr, cc);
        ++count;
        if (budget.wrote()) return Err{edit::budget_stopped()};
      }
    }
    return count;
  });
  if (!written) return Err{std::move(written).error()};
  JsonObject out;
  out.set("cells", Json(*written));
  return Json(std::move(out));
}

// The input is read once, at the active cell, or at the first cell of a range the caller names
// (the active cell may lie elsewhere then); every other cell gets the formula moved by its
// distance from there.
Reply range_fill(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const std::size_t sheet = p.sheet();
  const std::vector<RangeRef>& ranges = p.ranges();
  const std::string input(p.text("input").value_or(""));
  const CellRef anchor = p.given("range") && !ranges.empty() ? ranges.front().start : (*d)->selection.active;
  for (const RangeRef& r : ranges)
    if (r.cell_count() > max_entry_fill_cells) return Err{p.bad("range too large")};

  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto parsed = edit::input_to_cell(c.wb, sheet, anchor.row, anchor.col, input);
    if (!parsed) return Err{std::move(parsed).error()};
    auto target = c.sheet_mut(sheet);
    if (!target) return Err{std::move(target).error()};
    Sheet& sh = **target;
    const std::optional<Cell>& model = *parsed;
    FormulaPtr formula = model && model->formula ? model->formula.ptr() : nullptr;
    const std::optional<Expr> tree = formula ? formula->expr() : std::nullopt;
    // The plain form of the input, as a copy at the anchor has it: copies share its tree.
    std::optional<fill::ShapeCopies> copies;
    if (tree) copies.emplace(FormulaHandle::make(Formula::from_expr(*tree)));
    const Value value = model && !formula ? model->value : Value();
    const StyleId new_style = model ? model->style : 0;
    edit::CellBudget budget;
    for (const RangeRef& r : ranges) {
      const std::uint64_t width = std::uint64_t{r.end.col} - r.start.col + 1;
      for (std::uint32_t row = r.start.row; row <= r.end.row; ++row) {
        if (budget.wrote(width)) return Err{edit::budget_stopped()};
        for (std::uint32_t col = r.start.col; col <= r.end.col; ++col) {
          Cell cell;
          cell.value = value;
          if (formula) {
            const std::int64_t dr = std::int64_t{row} - anchor.row, dc = std::int64_t{col} - anchor.col;
            if (copies) cell.formula = copies->at(dr, dc);
            if (!cell.formula) {
              Formula f = tree ? Formula::from_expr(shift_relative(*tree, dr, dc)) : Formula::unparsed(formula->text());
              cell.formula = FormulaHandle::make(std::move(f));
            }
          }
          const Cell* old = sh.cell(row, col);
          cell.style = old ? old->style : new_style;
          sh.set_cell(row, col, std::move(cell));
        }
      }
      c.touch_area(sheet, r);
    }
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

Reply begin_edit(Session& s, const Params&) {
  s.requests.push_back(UiRequest{UiRequest::BeginEdit{}});
  return Json();
}

}  // namespace quorvane::cmd::edit_cmds
