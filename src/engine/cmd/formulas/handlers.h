// The handlers of the formulas family's rows, one topic per source file; only the family's
// table and its tests name them.
#pragma once

#include <string_view>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::formulas {

using Outcome = Result<Json, EngineError>;

// The block a Formulas-tab command works on: the first range of `range`, else the selection's
// first or last range, else the active cell, always on the active sheet. A `range` whose sheet prefix
// names another sheet is refused (invalid parameters for `id`) rather than read on the active one.
enum class Pick : bool { First, Last };
Result<RangeRef, EngineError> active_block(const Session& s, const Json& p, std::string_view id, Pick pick);

// autosum.cpp
Outcome auto_sum(Session& s, const Json& p);

// catalogue.cpp
Outcome list_functions(Session& s, const Json& p);
Outcome insert_function(Session& s, const Json& p);

// evaluate.cpp
Outcome evaluate(Session& s, const Json& p);
Outcome evaluate_formula(Session& s, const Json& p);

// names.cpp
Outcome define_name(Session& s, const Json& p);
Outcome delete_name(Session& s, const Json& p);
Outcome name_manager(Session& s, const Json& p);

// names_from_selection.cpp
Outcome create_from_selection(Session& s, const Json& p);

// auditing.cpp
Outcome trace_precedents(Session& s, const Json& p);
Outcome trace_dependents(Session& s, const Json& p);
Outcome error_checking(Session& s, const Json& p);
Outcome remove_arrows(Session& s, const Json& p);

// calculation.cpp
Outcome show_formulas(Session& s, const Json& p);
Outcome calc_now(Session& s, const Json& p);
Outcome calc_options(Session& s, const Json& p);

}  // namespace quorvane::cmd::formulas
