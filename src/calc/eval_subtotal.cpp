// SUBTOTAL and AGGREGATE: gathering the cells of their references with the options applied.
#include <algorithm>
#include <cmath>

#include "calc/evaluator.h"
#include "core/num.h"
#include "core/text.h"
#include "functions/stat_aggregate.h"

namespace quorvane::calc {

namespace {

std::uint32_t whole(double x) { return saturating_cast<std::uint32_t>(x); }

bool is_nested_total(const Cell* cell) {
  if (!cell || !cell->formula) return false;
  const std::string up = ascii_upper(cell->formula->text());
  return up.find("SUBTOTAL(") != std::string::npos || up.find("AGGREGATE(") != std::string::npos;
}

}  // namespace

Ev Evaluator::subtotal(ExprList args, bool is_aggregate) {
  if (args.size() < 2) return Ev::error(CellError::Value);
  auto fn_num = arg_num(args, 0, 0);
  if (!fn_num) return Ev::error(fn_num.error());
  std::uint32_t number = whole(*fn_num);
  std::uint32_t options = 0;
  bool skip_filtered = false;
  std::size_t first_ref = 1;
  if (is_aggregate) {
    auto opt = arg_num(args, 1, 0);
    if (!opt) return Ev::error(opt.error());
    options = whole(*opt);
    if (number < 1 || number > 19) return Ev::error(CellError::Value);
    first_ref = 2;
  } else {
    // Codes from 101 also leave out hidden rows; every code leaves out nested totals, so a
    // table's total row or a group subtotal inside the reference is never counted twice.
    if (number >= 101) {
      number -= 100;
      options = 1;
    } else {
      skip_filtered = true;
    }
    if (number < 1 || number > 11) return Ev::error(CellError::Value);
  }
  const bool skip_hidden = options == 1 || options == 3 || options == 5 || options == 7;
  const bool skip_errors = options == 2 || options == 3 || options == 6 || options == 7;
  const bool skip_totals = options < 4;
  std::size_t last_ref = args.size();
  std::optional<Value> k;
  if (is_aggregate && number >= 14 && args.size() >= first_ref + 2) {
    k = one_value(args[first_ref + 1]);
    last_ref = first_ref + 1;
  }
  const Workbook& wb = host.workbook();
  std::vector<Value> gathered;
  std::optional<CellError> given_error;  // the first error given in place of a reference
  for (std::size_t i = first_ref; i < last_ref; ++i) {
    // The array form reads its array whole, also in a formula that intersects.
    const bool was_intersecting = intersect;
    if (last_ref == first_ref + 1) intersect = false;
    Ev ev = eval(args[i]);
    intersect = was_intersecting;
    if (ev.is_lambda()) return Ev::error(CellError::Value);
    if (ev.is_value()) {
      const Value& v = ev.value();
      if (!v.is_array()) {
        if (v.is_error() && !given_error) given_error = v.as_error();
        gathered.push_back(v);
        continue;
      }
      for (const Value& e : v.as_array().data())
        if (!(skip_errors && e.is_error())) gathered.push_back(e);
      continue;
    }
    for (const Area& area : ev.areas()) {
      Area a = area;
      auto used = host.used_range(a.sheet);
      if (!used) {
        a.last_row = a.first_row;
        a.last_col = a.first_col;
      } else {
        a.last_row = std::max(std::min(a.last_row, used->end.row), a.first_row);
        a.last_col = std::max(std::min(a.last_col, used->end.col), a.first_col);
      }
      const Sheet* sh = has_sheet(a.sheet) ? &wb.sheet(a.sheet) : nullptr;
      for (std::uint32_t r = a.first_row; r <= a.last_row; ++r) {
        // Codes 1 to 11 leave out only the rows a filter hid, those inside the data rows of a
        // filter with a criterion: rows hidden by hand beside a filtered list still count.
        if (sh && skip_hidden && sh->is_row_hidden(r)) continue;
        if (sh && !skip_hidden && skip_filtered && sh->is_row_filtered(r)) continue;
        for (std::uint32_t c = a.first_col; c <= a.last_col; ++c) {
          if (sh && skip_totals && is_nested_total(sh->cell(r, c))) continue;
          Value v = read_cell(a.sheet, r, c);
          if (skip_errors && v.is_error()) continue;
          gathered.push_back(std::move(v));
        }
        if (gathered.size() > max_array_cells) return Ev::error(CellError::Num);
      }
    }
  }
  // SUBTOTAL's COUNTA counts error cells as COUNTA does (SUBTOTAL(3,E1:E2) over #DIV/0! and a
  // number is 2), where every other statistic answers with the error; an error given in place
  // of a reference is no cell to count but the answer (SUBTOTAL(3,#REF!) is #REF!).
  if (!is_aggregate && number == 3) {
    if (given_error) return Ev::error(*given_error);
    const auto filled = std::count_if(gathered.begin(), gathered.end(), [](const Value& v) { return !v.is_empty(); });
    return Value::number(static_cast<double>(filled));
  }
  if (k) return stat::aggregate_values_k(number, gathered, *k);
  return stat::aggregate_values(number, gathered);
}

}  // namespace quorvane::calc
