// The saved Solver model: a family of hidden names scoped to the objective's sheet
// ("solver_opt", "solver_typ", ... "solver_ver"), written by the Solver's final edit and read
// back as a parameter object. The name texts are a file format and never change.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "engine/cmd/solver/model.h"
#include "json/json.h"
#include "model/workbook.h"

namespace quorvane::cmd::solver {

// Replaces the sheet's whole "solver_" family, so a model with fewer constraints leaves no stale
// names; names of the workbook and of other sheets stay.
void save_model(Workbook& wb, const Model& model);

// The saved model as stated (every part present, the constraints as texts); none without a
// "solver_opt" naming a reference.
std::optional<Stated> saved_model(const Workbook& wb, std::size_t sheet);
// The same in the form of the command's parameters: {objective, goal, value, variables,
// constraints, nonNegative, method}.
Json stated_json(const Stated& model);

}  // namespace quorvane::cmd::solver
