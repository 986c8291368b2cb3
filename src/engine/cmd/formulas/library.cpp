// The function-library menus, each a list of the function catalogue's functions of one category,
// and starting a formula with a defined name.
#include <string>
#include <string_view>

#include "engine/cmd/formulas/handlers.h"
#include "engine/cmd/formulas/formulas.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::formulas {
namespace {

// The catalogue's functions of the category, sorted by name; none for no_category.
Json functions_in(Category category) {
  JsonArray out;
  if (category == no_category) return Json(std::move(out));
  const std::string_view name = category_name(category);
  for (Json& row : cmd::formulas::function_list()) {
    const Json* c = row.get("category");
    if (c && c->is_string() && *c->as_string() == name) out.push_back(std::move(row));
  }
  return Json(std::move(out));
}

}  // namespace

Reply financial(Session&, const Params&) { return functions_in(Category::Financial); }
Reply logical(Session&, const Params&) { return functions_in(Category::Logical); }
Reply text(Session&, const Params&) { return functions_in(Category::Text); }
Reply date_time(Session&, const Params&) { return functions_in(Category::DateTime); }
Reply lookup_reference(Session&, const Params&) { return functions_in(Category::Lookup); }
Reply math_trig(Session&, const Params&) { return functions_in(Category::MathTrig); }

// Any category name of the catalogue works, not only those the menu shows.
Reply more_functions(Session&, const Params& p) {
  return functions_in(p.choice<Category>("category").value_or(Category::Statistical));
}

// The name is not looked up: the user may be about to define it.
Reply use_in_formula(Session& s, const Params& p) {
  s.requests.push_back(UiRequest{UiRequest::BeginEdit{"=" + std::string(*p.text("name"))}});
  return Json();
}

}  // namespace quorvane::cmd::formulas
