// TRIMRANGE and the trim operators: cutting empty outer rows and columns off references and arrays.
#include "calc/eval_trim.h"

#include <algorithm>

#include "calc/eval_ops.h"
#include "calc/evaluator.h"

namespace quorvane::calc {

namespace trimrange {

// Cuts empty outer rows and columns off a reference or an array. trimrange turns its two mode
// arguments into leading and trailing flags through trim_mode, while trim_ref derives one pair of
// flags from an operator's mode and uses it for both axes; both pass the evaluated target to
// trim_ev. There bounds finds the box around the non-empty values, and only the sides whose flag
// is set move in to it. A trimmed reference stays a reference and a trimmed array is a new copy,
// with failures carried as CellError until the two entry points turn them into an Ev.
std::optional<Bounds> bounds(std::span<const Value> values, std::size_t cols) {
  if (cols == 0) cols = 1;
  std::optional<Bounds> b;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i].is_empty()) continue;
    const std::size_t r = i / cols, c = i % cols;
    if (!b) {
      b = Bounds{r, r, c, c};
    } else {
      b->min_row = std::min(b->min_row, r);
      b->max_row = std::max(b->max_row, r);
      b->min_col = std::min(b->min_col, c);
      b->max_col = std::max(b->max_col, c);
    }
  }
  return b;
}

}  // namespace trimrange

// The pair is leading, then trailing. A mode left out or left empty trims both sides, like 3. A
// number that equals none of the four modes, such as 2.7 or 4, falls through to the final #VALUE!.
Result<std::pair<bool, bool>, CellError> Evaluator::trim_mode(ExprList args, std::size_t pos) {
  if (pos >= args.size() || is_missing(args, pos)) return std::pair{true, true};
  // One whole number is wanted: an array, or a fraction (2.7, the text "3.3"), is refused.
  const Value v = value(args[pos]);
  if (v.is_array()) return Err{CellError::Value};
  auto n = kernel::arith_number(v);
  if (!n) return Err{n.error()};
  const double m = *n;
  if (m == 0) return std::pair{false, false};
  if (m == 1) return std::pair{true, false};
  if (m == 2) return std::pair{false, true};
  if (m == 3) return std::pair{true, true};
  return Err{CellError::Value};
}

Result<Ev, CellError> Evaluator::trim_ev(const Ev& ev, bool rl, bool rt, bool cl, bool ct) {
  const bool trimming = rl || rt || cl || ct;
  if (ev.is_lambda()) return Err{CellError::Value};
  if (ev.is_ref()) {
    if (ev.areas().size() != 1) return Err{CellError::Value};
    if (!trimming) return ev;
    const Area a = ev.areas()[0];
    // Only the far edges of scan are pulled in, so it starts at the same cell as the area and the
    // offsets from bounds can be added to a.first_row and a.first_col.
    Area scan = a;
    if (has_sheet(a.sheet)) {
      auto used = host.used_range(a.sheet);
      if (!used) {
        scan.last_row = a.first_row;
        scan.last_col = a.first_col;
      } else {
        // The lower limit matters when the area starts beyond the used range: one row or column is
        // still scanned, rather than the last falling before the first.
        scan.last_row = std::clamp(used->end.row, a.first_row, a.last_row);
        scan.last_col = std::clamp(used->end.col, a.first_col, a.last_col);
      }
    }
    if (scan.cells() > max_array_cells) return Err{CellError::Num};
    const auto values = host.area(scan.sheet, scan.range(), AreaNeed::Array).array();
    if (!values) return Err{CellError::Calc};
    // A range holding nothing trims to no cells at all, which no reference can name.
    auto b = trimrange::bounds(values->data(), scan.cols());
    if (!b) return Err{CellError::Ref};
    auto add = [](std::uint32_t base, std::size_t off) {
      const std::uint64_t s = std::uint64_t(base) + off;
      return s > 0xFFFFFFFFull ? 0xFFFFFFFFu : std::uint32_t(s);
    };
    // An untrimmed end is taken from a, not from the shortened scan, so it keeps the extent as
    // given. With values only in A3 to A7 of A1:A100, trimming the leading side gives A3:A100 and
    // trimming both gives A3:A7.
    std::uint32_t r1 = rl ? add(a.first_row, b->min_row) : a.first_row;
    std::uint32_t r2 = rt ? add(a.first_row, b->max_row) : a.last_row;
    std::uint32_t c1 = cl ? add(a.first_col, b->min_col) : a.first_col;
    std::uint32_t c2 = ct ? add(a.first_col, b->max_col) : a.last_col;
    return Ev::ref(Area{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2), a.sheet});
  }
  const Value& v = ev.value();
  if (v.is_error()) return Err{v.as_error()};
  if (!trimming) return ev;
  // Tested after the early return above, so an empty value passes unchanged when no side is to be
  // trimmed.
  if (v.is_empty()) return Err{CellError::Calc};
  if (!v.is_array()) return ev;
  const Array& arr = v.as_array();
  auto b = trimrange::bounds(arr.data(), arr.cols());
  if (!b) return Err{CellError::Calc};
  const std::size_t r1 = rl ? b->min_row : 0, r2 = rt ? b->max_row : arr.rows() - 1;
  const std::size_t c1 = cl ? b->min_col : 0, c2 = ct ? b->max_col : arr.cols() - 1;
  std::vector<Value> out;
  for (std::size_t r = r1; r <= r2; ++r)
    for (std::size_t c = c1; c <= c2; ++c) out.push_back(arr.at(r, c));
  auto kept = Array::create(r2 - r1 + 1, c2 - c1 + 1, std::move(out));
  if (!kept) return Err{CellError::Value};
  return Ev(Value::array(std::move(*kept)));
}

Ev Evaluator::trimrange(ExprList args) {
  if (args.empty() || args.size() > 3) return Ev::error(CellError::Value);
  auto rows = trim_mode(args, 1);
  if (!rows) return Ev::error(rows.error());
  auto cols = trim_mode(args, 2);
  if (!cols) return Ev::error(cols.error());
  // The modes are read before the target is evaluated, so a bad mode gives its error first.
  Ev target = eval(args[0]);
  auto out = trim_ev(target, rows->first, rows->second, cols->first, cols->second);
  if (!out) return Ev::error(out.error());
  return std::move(*out);
}

Ev Evaluator::trim_ref(TrimMode mode, const Expr& operand) {
  const bool lead = mode != TrimMode::Trailing, trail = mode != TrimMode::Leading;
  Ev target = eval(operand);
  auto out = trim_ev(target, lead, trail, lead, trail);
  if (!out) return Ev::error(out.error());
  return std::move(*out);
}

}  // namespace quorvane::calc
