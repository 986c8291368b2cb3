// "Goal Seek": the search on a trial copy, then one edit writing the best value found.
#include "engine/cmd/whatif/goal_seek.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/num.h"
#include "core/text.h"
#include "core/typed_input.h"
#include "engine/cmd/whatif/cell_args.h"
#include "engine/cmd/whatif/handlers.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"
#include "engine/whatif/trial.h"

namespace quorvane::cmd::whatif {

// The family works on the what-if service's scenarios and trials by their own names.
using namespace ::quorvane::whatif;
namespace {

// Upper bound on the iterations, whatever limit the workbook sets.
constexpr std::uint32_t step_cap = 10'000;
constexpr double default_tolerance = 0.001;

// A tried input and the signed distance of its result from the target, NaN when the result was no
// number.
struct Point {
  double x = 0;
  double f = 0;
};

bool finite(double v) { return std::isfinite(v); }
// Sides of the target: below it, or at or above it.
bool below(double f) { return f < 0; }

// The target given as a number, or as text that reads as one ("25%", "1,000", "$12.50").
std::optional<double> target(const Json* to) {
  if (!to) return std::nullopt;
  std::optional<double> x = to->as_f64();
  // A text is read in place of a JSON number; one that does not parse leaves the target absent,
  // and the command refuses it.
  if (const std::string* text = to->as_string()) {
    const auto read = parse_numeric(trim(*text), DateSystem::D1900);
    if (read) x = read->value;
  }
  if (!x || !std::isfinite(*x)) return std::nullopt;
  return x;
}

// Negative zero is written as zero.
double plain(double x) { return unsigned_zero(x); }

}  // namespace

// Tries x0 and a point close by, then steps along the line through the last two points until a
// result is within tolerance. Once two successive points lie on opposite sides of the target, the
// search stays between them. The closest point is tracked separately, since the last one tried
// need not be the best.
SeekResult seek(double x0, const std::function<double(double)>& f, std::uint32_t limit, double tolerance) {
  const double tol = finite(tolerance) && tolerance > 0 ? tolerance : default_tolerance;
  const std::uint32_t cap = std::min(limit, step_cap);
  auto within = [&](double v) { return finite(v) && std::fabs(v) <= tol; };
  auto result = [&](Point best, std::uint32_t iterations) {
    // Convergence is judged from the best point alone, not from the way the loop ended.
    return SeekResult{best.x, best.f, iterations, within(best.f)};
  };

  if (!finite(x0)) x0 = 0;
  const double f0 = f(x0);
  if (within(f0)) return SeekResult{x0, f0, 0, true};
  // The second point lies 1% above the start: 200 gives 202 and -50 gives -49.5. Zero has no 1%,
  // so it gives 0.01.
  const double x1 = x0 != 0 ? x0 + 0.01 * std::fabs(x0) : 0.01;
  const double f1 = f(x1);
  // A point with a number beats one without; on a tie the start stays.
  Point best = finite(f1) && (!finite(f0) || std::fabs(f1) < std::fabs(f0)) ? Point{x1, f1} : Point{x0, f0};
  std::uint32_t iterations = 1;
  if (limit < 2) return result(best, iterations);

  // `a` and `b` are the last two points tried, which give the secant. `e1` and `e2` are the ends
  // of the bracket, with the target between them, and are meaningful only once `bracketed` is set.
  Point a{x0, f0};
  Point b{x1, f1};
  bool bracketed = false;
  Point e1;
  Point e2;
  std::uint32_t stall = 0;
  for (;;) {
    if (within(b.f)) break;
    if (!bracketed && finite(a.f) && finite(b.f) && below(a.f) != below(b.f)) {
      bracketed = true;
      e1 = a;
      e2 = b;
    }
    // Where the line through `a` and `b` meets zero: (100, -50) and (101, -48) give 125. A flat
    // line or a missing number gives NaN, which the branches below must handle.
    const double s = finite(a.f) && finite(b.f) && b.f != a.f ? b.x - (b.x - a.x) * b.f / (b.f - a.f)
                                                               : std::numeric_limits<double>::quiet_NaN();
    double x;
    if (bracketed) {
      const double lo = std::min(e1.x, e2.x);
      const double hi = std::max(e1.x, e2.x);
      // The secant point is used only strictly inside the bracket; NaN fails both comparisons.
      // After two steps in a row that did not halve the bracket, the midpoint is taken instead.
      x = stall <= 1 && s > lo && s < hi ? s : (e1.x + e2.x) / 2;
    } else if (!finite(b.f)) {
      // The last point gave no number, so the search goes back halfway towards the one before it.
      x = (a.x + b.x) / 2;
    } else if (!finite(s)) {
      // No usable slope: go on in the same direction with twice the last step, so 100 and 101 lead
      // to 103.
      x = b.x + 2 * (b.x - a.x);
    } else {
      // Without a bracket a nearly flat line could throw the search very far, so the step is
      // capped. After 100 and 101 the reach is 101, and a secant point of 500 is cut to 202.
      const double w = std::max(std::fabs(b.x - a.x), std::numeric_limits<double>::min());
      const double reach = 100 * w + 1;
      x = std::fabs(s - b.x) <= reach ? s : b.x + (s > b.x ? reach : -reach);
    }
    if (!finite(x)) break;

    const double fx = f(x);
    if (finite(fx) && (!finite(best.f) || std::fabs(fx) < std::fabs(best.f))) best = Point{x, fx};
    if (bracketed) {
      const double before = std::fabs(e1.x - e2.x);
      // The new point replaces the end on its own side of the target, so the two ends stay on
      // opposite sides.
      if (finite(fx)) {
        (below(e1.f) == below(fx) ? e1 : e2) = Point{x, fx};
      } else {
        // The end that was further from the target moves; its stored distance stays.
        (std::fabs(e2.f) > std::fabs(e1.f) ? e2 : e1).x = x;
      }
      const double after = std::fabs(e1.x - e2.x);
      stall = after <= before / 2 ? 0 : stall + 1;
      // The bracket is too narrow for further steps to matter. The bound grows with the size of
      // the ends, and the +1 keeps it above zero near x = 0. The iteration is counted here because
      // the break skips the count below.
      if (after <= 2.220446049250313e-16 * (std::max(std::fabs(e1.x), std::fabs(e2.x)) + 1)) {
        ++iterations;
        break;
      }
    }
    ++iterations;
    a = b;
    b = Point{x, fx};
    if (iterations >= cap) break;
  }
  return result(best, iterations);
}

Reply goal_seek(Session& s, const Params& p) {
  auto set = cell_arg(s, p.text("set"), "set", p.subject());
  if (!set) return Err{std::move(set).error()};
  auto changing = cell_arg(s, p.text("changing"), "changing", p.subject());
  if (!changing) return Err{std::move(changing).error()};
  const std::optional<double> to = target(p.json("to"));
  if (!to) return Err{p.bad("`to` must be a number")};

  // Both `cell_arg` calls have succeeded, so there is an open document.
  DocState& doc = **s.doc();
  const Workbook& wb = *doc.wb;
  // Named one by one: lambdas below use them, and not every compiler lets a lambda take a
  // structured binding.
  const std::size_t set_sheet = set->first;
  const CellRef set_cell = set->second;
  const std::size_t in_sheet = changing->first;
  const CellRef in_cell = changing->second;
  const Cell* formula = wb.sheet(set_sheet).cell(set_cell.row, set_cell.col);
  if (!formula || !formula->formula) return Err{EngineError::message("Cell must contain a formula.")};
  const Cell* input = wb.sheet(in_sheet).cell(in_cell.row, in_cell.col);
  // A changing cell that does not exist yet is accepted; only one holding a formula is refused, as
  // the edit would overwrite it.
  if (input && input->formula) return Err{EngineError::message("Cell must contain a value.")};
  const Value start = wb.sheet(in_sheet).value(in_cell.row, in_cell.col);
  // An empty or text cell starts the search from 0.
  const double x0 = start.is_number() ? start.as_number() : 0.0;

  Trial trial(doc);
  TrialInput in{in_sheet, in_cell, Value()};
  const TrialOutput out{set_sheet, set_cell};
  std::vector<Value> shown;
  std::optional<EngineError> stopped;
  // The function the search drives: put x in the changing cell of the trial, recompute, and return
  // result minus target. With a target of 1000, a result of 950 gives -50.
  const auto f = [&](double x) {
    // Past the budget the rest of the search costs nothing and its result is never used.
    if (!stopped) stopped = budget_stop();
    if (stopped) return std::numeric_limits<double>::quiet_NaN();
    in.value = Value::number(plain(x));
    trial.run({&in, 1}, {&out, 1}, shown);
    return shown[0].is_number() ? shown[0].as_number() - *to : std::numeric_limits<double>::quiet_NaN();
  };
  const SeekResult found = seek(x0, f, wb.calc.max_iterations, wb.calc.max_change);
  // Must come before the edit: after a stop the search ran on NaN answers, and its point must not
  // reach the sheet.
  if (stopped) return Err{std::move(*stopped)};

  // The best point is written even when the search did not converge; `converged` in the reply
  // tells the caller which it was.
  auto written = cmd::edit(s, [&](cmd::Ctx& c) -> Result<void, EngineError> {
    auto sheet = c.sheet_mut(in_sheet);
    if (!sheet) return Err{std::move(sheet).error()};
    (*sheet)->set_value(in_cell.row, in_cell.col, Value::number(plain(found.x)));
    c.touch(in_sheet, in_cell.row, in_cell.col);
    return {};
  });
  if (!written) return Err{std::move(written).error()};

  // The workbook is fetched again because `wb` was bound before the edit. The reply thus shows the
  // set cell as it stands in the document, not as the trial left it.
  const Workbook& after = *(**s.doc()).wb;
  JsonObject result;
  result.set("converged", Json(found.converged));
  result.set("iterations", Json(found.iterations));
  result.set("result", value_json(after.sheet(set_sheet).value(set_cell.row, set_cell.col)));
  result.set("value", std::isfinite(found.x) ? Json(plain(found.x)) : Json());
  return Json(std::move(result));
}

}  // namespace quorvane::cmd::whatif
