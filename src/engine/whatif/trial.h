// Trial: a private copy of a document's workbook and calculation state on which the what-if
// tools (goal seek, data tables, the scenario summary) and the Solver ask "what would these
// cells show if those cells held these values", as often as they like, without touching the
// document. The command that used a trial changes the document afterwards in one edit.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/cell_ref.h"
#include "core/value.h"
#include "engine/state/calc_port.h"
#include "engine/engine_error.h"
#include "model/workbook.h"

namespace quorvane {
class DocState;
}

namespace quorvane::whatif {

// A value written into a cell for one run (a sheet index past the last sheet is skipped).
struct TrialInput {
  std::size_t sheet = 0;
  CellRef cell;
  Value value;
};

// A cell read after a run (a sheet index past the last sheet reads as Empty).
struct TrialOutput {
  std::size_t sheet = 0;
  CellRef cell;
};

class Trial {
 public:
  // Copies the document's calculation state and its current workbook, the copy set to
  // Automatic calculation so that runs recalculate even when the document is in Manual mode.
  // The document is only read.
  explicit Trial(const DocState& doc);

  // Writes the inputs as constants (each cell keeping its effective style, losing any formula
  // and picture; a cell named twice takes the later value) into a fresh copy of the base
  // workbook, recalculates what depends on them and answers the value shown at each output, in
  // order. Never fails: a formula error comes back as an error value. Runs never see each
  // other's inputs; random functions move on from run to run.
  std::vector<Value> run(std::span<const TrialInput> inputs, std::span<const TrialOutput> outputs);
  // The same into `out` (cleared first), for callers that run many times.
  void run(std::span<const TrialInput> inputs, std::span<const TrialOutput> outputs, std::vector<Value>& out);

  // The workbook every run starts from.
  const Workbook& base() const { return base_; }

 private:
  std::unique_ptr<CalcPort> calc_;
  Workbook base_;
  // The run's copy: between runs its sheets are the base's own, shared until a run writes.
  Workbook work_;
  std::vector<ChangedCell> changed_;
  // Inputs that overwrote a formula of the base: their nodes go back after the run.
  std::vector<ChangedCell> overwritten_;
};

// The stop of the work's budget (its time, the memory budget, a cancel) with its message, read
// between trial runs: loops of many runs of a small model may never reach the evaluator's own
// looks at the clock, so without this a budget of N seconds would stop them long after. None
// while the work may go on. The clock is read each time (a few tens of nanoseconds a run).
std::optional<EngineError> budget_stop();

}  // namespace quorvane::whatif
