// The Calculation group and Show Formulas: the workbook's calculation settings, a full
// recalculation on request, and the sheet's switch between values and formulas.
#include "engine/cmd/formulas/handlers.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

#include "calc/calc_state.h"
#include "core/work_budget.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::formulas {
namespace {

// Any other word leaves the mode alone.
std::optional<CalcMode> mode_param(const Params& p) { return p.choice<CalcMode>("mode"); }

// A non-negative whole number (written as an integer or as a whole float); none otherwise.
std::optional<std::uint32_t> iterations_param(const Params& p) {
  const auto given = p.number("maxIterations");
  if (!given) return std::nullopt;
  const double x = *given;
  if (!std::isfinite(x) || x < 0 || std::floor(x) != x) return std::nullopt;
  return x > CalcSettings::max_iterations_limit ? CalcSettings::max_iterations_limit
                                                : std::max<std::uint32_t>(1, static_cast<std::uint32_t>(x));
}

Json settings_json(const CalcSettings& c) {
  JsonObject out;
  out.set("mode", Json(calc_mode_text(c.mode)));
  out.set("iterative", Json(c.iterative));
  out.set("maxIterations", Json(std::uint64_t{c.max_iterations}));
  out.set("maxChange", std::isfinite(c.max_change) ? Json(c.max_change) : Json());
  return Json(std::move(out));
}

}  // namespace

Reply calc_options(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const CalcSettings before = (*d)->wb->calc;
  CalcSettings after = before;
  const std::optional<CalcMode> mode = mode_param(p);
  if (mode) after.mode = *mode;
  if (auto iterative = p.flag("iterative")) after.iterative = *iterative;
  if (auto count = iterations_param(p)) after.set_max_iterations(*count);
  if (auto change = p.number("maxChange"); change && std::isfinite(*change)) after.max_change = std::fabs(*change);

  const bool tuned = after.iterative != before.iterative || after.max_iterations != before.max_iterations ||
                     after.max_change != before.max_change;
  const bool recalc = mode == CalcMode::Automatic || (tuned && after.mode != CalcMode::Manual);
  // Nothing to store and nothing to recalculate: no edit, so no empty undo step.
  if (after == before && !recalc) return settings_json(after);
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    c.wb.calc = after;
    c.full_recalc = recalc;
    return {};
  });
  if (!done) return Err{done.error()};
  return settings_json(after);
}

Reply calc_now(Session& s, const Params&) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  DocState& doc = **d;
  // Outside the edit wrapper and in every mode: a recalculated copy becomes the snapshot, with
  // no undo step, and the document differs from its saved state.
  auto copy = std::make_shared<Workbook>(*doc.wb);
  doc.calc->recalc_all(*copy);
  // A recalculation that stopped left cells it never computed: the document stays as it was.
  if (work::stopped()) {
    quorvane::edit::rebuild_after_stop(doc);
    return Err{quorvane::edit::budget_stopped()};
  }
  std::uint64_t formulas = 0;
  for (const auto& sheet : copy->sheets)
    sheet->cells.for_each([&](CellRef, const Cell& cell) {
      if (cell.formula) ++formulas;
    });
  doc.wb = std::move(copy);
  ++doc.edit_count;
  JsonObject out;
  out.set("cells", Json(formulas));
  if (const calc::Calc* state = doc.calc->engine_state(); state && state->iteration_note) {
    JsonArray warnings;
    warnings.emplace_back(*state->iteration_note);
    out.set("warnings", Json(std::move(warnings)));
  }
  return Json(std::move(out));
}

Reply show_formulas(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  const std::size_t index = wb.active_sheet;
  if (index >= wb.sheets.size()) return Err{EngineError::message("no such sheet")};
  const bool current = wb.sheet(index).view.show_formulas;
  const bool on = p.flag("on").value_or(!current);
  if (on != current) {
    auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
      auto sheet = c.sheet_mut(index);
      if (!sheet) return Err{sheet.error()};
      (*sheet)->view.show_formulas = on;
      return {};
    });
    if (!done) return Err{done.error()};
  }
  JsonObject out;
  out.set("on", Json(on));
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::formulas
