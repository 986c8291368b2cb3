// Trial runs: write the inputs into a copy that shares the base's sheets, recalculate their
// dependents, read the outputs, then hand the sheets back.
#include "engine/whatif/trial.h"

#include "core/work_budget.h"
#include "engine/state/document.h"

namespace quorvane::whatif {
namespace {

Workbook automatic(const Workbook& wb) {
  Workbook out = wb;
  out.calc.mode = CalcMode::Automatic;
  return out;
}

}  // namespace

Trial::Trial(const DocState& doc) : calc_(doc.calc->copy()), base_(automatic(*doc.wb)), work_(base_) {
  // A port that cannot copy itself (a test's stand-in) leaves the trial an engine of its own.
  if (!calc_) {
    calc_ = make_calc();
    calc_->rebuild(base_);
  }
}

std::vector<Value> Trial::run(std::span<const TrialInput> inputs, std::span<const TrialOutput> outputs) {
  std::vector<Value> out;
  run(inputs, outputs, out);
  return out;
}

void Trial::run(std::span<const TrialInput> inputs, std::span<const TrialOutput> outputs, std::vector<Value>& out) {
  changed_.clear();
  overwritten_.clear();
  const std::size_t sheets = work_.sheets.size();
  for (const TrialInput& in : inputs) {
    if (in.sheet >= sheets) continue;
    const Cell* was = base_.sheet(in.sheet).cell(in.cell.row, in.cell.col);
    if (was && was->formula) overwritten_.push_back(ChangedCell{in.sheet, in.cell});
    work_.sheet_mut(in.sheet)->set_value(in.cell.row, in.cell.col, in.value);
    changed_.push_back(ChangedCell{in.sheet, in.cell});
  }
  if (!changed_.empty()) calc_->cells_changed(work_, changed_);

  out.clear();
  out.reserve(outputs.size());
  for (const TrialOutput& o : outputs)
    out.push_back(o.sheet < sheets ? work_.sheet(o.sheet).value(o.cell.row, o.cell.col) : Value());

  // The written sheets go; the next run starts from the base's own again. Recalculation writes
  // only into sheets, so the rest of the copy is still the base's.
  for (std::size_t i = 0; i < sheets; ++i)
    if (work_.sheets[i] != base_.sheets[i]) work_.sheets[i] = base_.sheets[i];
  // The calculation state carries over from run to run; a formula cell that a run overwrote
  // lost its node, which must come back before a later run leaves that formula in place.
  if (!overwritten_.empty()) calc_->resync(base_, overwritten_);
}

std::optional<EngineError> budget_stop() {
  if (!work::current || !work::current->check()) return std::nullopt;
  return EngineError::message(work::current->stop_message());
}

}  // namespace quorvane::whatif
