// The function-library menus, each a list of the function catalogue's functions of one category,
// and starting a formula with a defined name.
#include <string>
#include <string_view>

#include "core/text.h"
#include "engine/cmd/formulas/handlers.h"
#include "engine/cmd/formulas/handlers.h"
#include "engine/cmd/formulas/formulas.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::formulas {
namespace {

// The catalogue's functions whose category name equals `category` without regard to ASCII
// letter case, sorted by name; an unknown or empty name gives none.
Json functions_in(std::string_view category) {
  JsonArray out;
  for (Json& row : cmd::formulas::function_list()) {
    const Json* c = row.get("category");
    if (c && c->is_string() && iequals_ascii(*c->as_string(), category)) out.push_back(std::move(row));
  }
  return Json(std::move(out));
}

}  // namespace

Reply financial(Session&, const Params&) { return functions_in("Financial"); }
Reply logical(Session&, const Params&) { return functions_in("Logical"); }
Reply text(Session&, const Params&) { return functions_in("Text"); }
Reply date_time(Session&, const Params&) { return functions_in("DateTime"); }
Reply lookup_reference(Session&, const Params&) { return functions_in("Lookup"); }
Reply math_trig(Session&, const Params&) { return functions_in("MathTrig"); }

// Any category name of the catalogue works, not only those the menu shows.
Reply more_functions(Session&, const Params& p) { return functions_in(p.text("category").value_or("Statistical")); }

// The name is not looked up: the user may be about to define it.
Reply use_in_formula(Session& s, const Params& p) {
  s.requests.push_back(UiRequest{UiRequest::BeginEdit{"=" + std::string(*p.text("name"))}});
  return Json();
}

}  // namespace quorvane::cmd::formulas
