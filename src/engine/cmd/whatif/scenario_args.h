// What the scenario commands share: a scenario's result form and the choice of a scenario by
// the `name` parameter.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/result.h"
#include "engine/engine_error.h"
#include "engine/whatif/scenario_store.h"
#include "json/json.h"

namespace quorvane {
class Params;
}

namespace quorvane::cmd::whatif {

// A scenario's cells are at most this many.
inline constexpr std::size_t changing_limit = 32;

// {"changing", "comment", "name", "sheet", "values"}.
Json scenario_json(const Scenario& sc);

struct Found {
  std::vector<Scenario> list;  // the stored list
  std::size_t index = 0;       // the chosen scenario in it
};

// The scenario named by `name` (as given, not trimmed; ASCII case ignored): the first on the
// active sheet, else the first on any sheet; "no scenario named `{}`" when none is.
Result<Found, EngineError> find_scenario(const Workbook& wb, const Params& p);

// The refusal for a scenario an edit left naming deleted cells ("#REF!" among its changing cells,
// as a formula's reference becomes): showing or summarising it would write or read other cells
// than it was made for. None for a scenario whose cells all stand.
std::optional<EngineError> deleted_cells(const Scenario& sc, const Params& p);

}  // namespace quorvane::cmd::whatif
