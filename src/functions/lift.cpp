// Calling a registry row and running it element by element over arrays in lifted positions.
#include "functions/lift.h"

#include <vector>

#include "core/work_budget.h"
#include "functions/error_order.h"
#include "functions/util.h"

namespace quorvane {

Value call(const FnSpec& spec, Args args, Ctx& ctx) {
  if (!spec.accepts(args.size())) return Value::error(CellError::Value);
  return lift::call_lifted(spec, args, ctx);
}

namespace lift {

namespace {

// One run of the implementation, after the errors its row reads ahead of everything else.
Value run(const FnSpec& spec, Args args, Ctx& ctx) {
  if (!spec.errors.empty())
    if (auto e = errors::ahead(spec.errors, args)) return Value::error(*e);
  return spec.func(args, ctx);
}

}  // namespace

Value call_lifted(const FnSpec& spec, Args args, Ctx& ctx) {
  if (args.empty() || spec.lift.empty()) return run(spec, args, ctx);

  std::vector<std::size_t> lifted;
  std::size_t rows = 0, cols = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!spec.lifts(i) || !args[i].value.is_array()) continue;
    lifted.push_back(i);
    const Array& a = args[i].value.as_array();
    if (a.rows() > rows) rows = a.rows();
    if (a.cols() > cols) cols = a.cols();
  }
  if (lifted.empty()) return run(spec, args, ctx);
  // Checked before anything runs, so a huge request costs nothing.
  if (rows != 0 && cols > util::max_array_cells / rows) return Value::error(CellError::Num);

  // Copied once; only the lifted positions change between runs, and values share their
  // payloads, so a whole range in another position is never copied per element.
  std::vector<Arg> work(args.begin(), args.end());
  // The result's size is the input's choice: the memory budget is asked before the room is taken.
  if (!memory_budget::allow(std::uint64_t(rows) * cols * sizeof(Value))) return Value::error(CellError::Calc);
  std::vector<Value> results;
  results.reserve(rows * cols);  // at most max_array_cells
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      for (std::size_t i : lifted) {
        const Array& a = args[i].value.as_array();
        const std::size_t ri = a.rows() == 1 ? 0 : r;
        const std::size_t ci = a.cols() == 1 ? 0 : c;
        if (ri >= a.rows() || ci >= a.cols()) {
          work[i].value = Value::error(CellError::NA);
        } else {
          work[i].value = a.at(ri, ci).scalar();
        }
      }
      Value v = run(spec, work, ctx);
      results.push_back(v.is_array() ? v.scalar() : std::move(v));
    }
  }
  if (rows == 1 && cols == 1) return std::move(results.front());
  auto out = Array::create(rows, cols, std::move(results));
  if (!out) return Value::error(CellError::Calc);
  return Value::array(std::move(*out));
}

}  // namespace lift
}  // namespace quorvane
