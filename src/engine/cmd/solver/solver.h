// The Solver family: "data.solver", which finds values of variable cells that maximise,
// minimise or reach a target for an objective cell under constraints, searching on a trial copy
// and writing the solution and the model in one undoable edit.
#pragma once

#include <span>

#include "engine/cmd/solver/model.h"
#include "engine/bus/command.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::solver {

// The family's one row.
std::span<const CommandSpec> specs();

// Solves the model as stated, laid over the sheet's saved model when `use_saved` is set.
Result<Json, EngineError> run(Session& s, const Stated& stated, bool use_saved, const RunOptions& options);

}  // namespace quorvane::cmd::solver
