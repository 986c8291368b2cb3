// One-off evaluation, the clock and fit_to_range.
#include "calc/evaluate.h"

#include "calc/evaluator.h"
#include "calc/shown_host.h"
#include "core/clock.h"
#include "formula/parser.h"

namespace quorvane::calc {

Value evaluate(const Workbook& wb, std::size_t sheet, std::uint32_t row, std::uint32_t col, std::string_view text) {
  if (!text.empty() && text.front() == '=') text.remove_prefix(1);
  auto tree = parse_syntax(text, false);
  if (!tree) return Value::error(CellError::Name);
  return evaluate_expr(wb, sheet, row, col, *tree);
}

Value evaluate_expr(const Workbook& wb, std::size_t sheet, std::uint32_t row, std::uint32_t col, const Expr& expr) {
  // Nothing is recomputed: every read sees what the workbook shows now.
  ShownHost host(wb, one_off_seed, now_serial());
  Evaluator ev(host, sheet, row, col);
  return ev.deref(ev.eval_inner(expr));
}

double serial_from_unix(std::int64_t seconds, std::int64_t nanos) {
  if (seconds < 0) return 46302.5;  // a clock set before 1970 is not believed
  const double ms = double(seconds) * 1000.0 + double(nanos) / 1'000'000.0;
  return ms / 86'400'000.0 + 25'569.0;
}

double now_serial() {
  // Through the project clock, so tests can fix the time.
  auto ms = unix_now_ms();
  if (!ms) return 46'302.5;  // a clock set before 1970 is not believed
  return *ms / 86'400'000.0 + 25'569.0;
}

Value fit_to_range(Value v, const RangeRef& range) {
  const std::size_t rows = range.row_count(), cols = range.col_count();
  if (range.cell_count() > 16'000'000) return Value::error(CellError::Num);
  if (rows == 1 && cols == 1) return v.is_array() ? v.scalar() : v;
  std::vector<Value> out;
  out.reserve(rows * cols);
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t c = 0; c < cols; ++c) out.push_back(v.is_array() ? v.as_array().get_broadcast(r, c) : v);
  auto arr = Array::create(rows, cols, std::move(out));
  return arr ? Value::array(std::move(*arr)) : Value::error(CellError::Value);
}

}  // namespace quorvane::calc
