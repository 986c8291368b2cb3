// The handlers of the formulas family's rows, one topic per source file; only the family's
// table and its tests name them.
#pragma once

#include <string_view>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/bus/command.h"
#include "engine/engine_error.h"
#include "functions/fn_spec.h"
#include "json/json.h"

namespace quorvane {
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::formulas {

// The block a Formulas-tab command works on: the first range of `range`, else the selection's
// first or last range, else the active cell, always on the active sheet. A `range` whose sheet
// prefix names another sheet is refused rather than read on the active one.
enum class Pick : bool { First, Last };
Result<RangeRef, EngineError> active_block(const Session& s, const Params& p, Pick pick);

// autosum.cpp
Reply auto_sum(Session& s, const Params& p);

// The category a `category` word that names none stands for: no function has it.
inline constexpr Category no_category = static_cast<Category>(0xFF);

// catalogue.cpp
Reply list_functions(Session& s, const Params& p);
Reply insert_function(Session& s, const Params& p);

// evaluate.cpp
Reply evaluate(Session& s, const Params& p);
Reply evaluate_formula(Session& s, const Params& p);

// names.cpp
Reply define_name(Session& s, const Params& p);
Reply delete_name(Session& s, const Params& p);
Reply name_manager(Session& s, const Params& p);

// names_from_selection.cpp
Reply create_from_selection(Session& s, const Params& p);

// auditing.cpp
Reply trace_precedents(Session& s, const Params& p);
Reply trace_dependents(Session& s, const Params& p);
Reply error_checking(Session& s, const Params& p);
Reply remove_arrows(Session& s, const Params& p);

// calculation.cpp
Reply show_formulas(Session& s, const Params& p);
Reply calc_now(Session& s, const Params& p);
Reply calc_options(Session& s, const Params& p);

// library.cpp: the function-library menus, each a list of the catalogue's functions of one
// category, and starting a formula with a defined name.
Reply financial(Session& s, const Params& p);
Reply logical(Session& s, const Params& p);
Reply text(Session& s, const Params& p);
Reply date_time(Session& s, const Params& p);
Reply lookup_reference(Session& s, const Params& p);
Reply math_trig(Session& s, const Params& p);
Reply more_functions(Session& s, const Params& p);
Reply use_in_formula(Session& s, const Params& p);

// recently_used.cpp
Reply recently_used(Session& s, const Params& p);

// watch.cpp
Reply watch_window(Session& s, const Params& p);

}  // namespace quorvane::cmd::formulas
