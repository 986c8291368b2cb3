// The handlers of the formulas family's rows, one topic per source file; only the family's
// table and its tests name them.
#pragma once

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::formulas {

using Outcome = Result<Json, EngineError>;

// catalogue.cpp
Outcome list_functions(Session& s, const Json& p);
Outcome insert_function(Session& s, const Json& p);

// evaluate.cpp
Outcome evaluate(Session& s, const Json& p);
Outcome evaluate_formula(Session& s, const Json& p);

// auditing.cpp
Outcome trace_precedents(Session& s, const Json& p);
Outcome trace_dependents(Session& s, const Json& p);
Outcome error_checking(Session& s, const Json& p);
Outcome remove_arrows(Session& s, const Json& p);

}  // namespace quorvane::cmd::formulas
