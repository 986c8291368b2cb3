// The function catalogue: every function the engine knows with its category, signature and
// description, and Insert Function, which hands a function name to the user interface.
#include "engine/cmd/formulas/handlers.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "core/text.h"
#include "engine/cmd/formulas/formulas.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"
#include "functions/fn_spec.h"
#include "functions/registry.h"

namespace quorvane::cmd::formulas {
namespace {

// One row of the table below. The fields are views, which works because the table fills them from
// string literals that live as long as the program.
struct CatalogueRow {
  std::string_view name;
  std::string_view category;
  std::string_view signature;
  std::string_view description;
};

// Functions the evaluator handles itself and that may have no registry row; a registry row of
// the same name wins.
constexpr CatalogueRow evaluator_functions[] = {
    {"IF", "Logical", "IF(logical_test, [value_if_true], [value_if_false])",
     "Returns one value if a condition is true and another if it's false."},
    {"IFS", "Logical", "IFS(test1, value1, ...)", "Returns the value of the first true condition."},
    {"IFERROR", "Logical", "IFERROR(value, value_if_error)", "Returns a fallback when a value is an error."},
    {"IFNA", "Logical", "IFNA(value, value_if_na)", "Returns a fallback when a value is #N/A."},
    {"CHOOSE", "Lookup", "CHOOSE(index_num, value1, [value2], ...)", "Picks a value from a list by position."},
    {"SWITCH", "Logical", "SWITCH(expression, value1, result1, ..., [default])",
     "Matches a value against a list of cases."},
    {"ROW", "Lookup", "ROW([reference])", "Row number of a reference."},
    {"COLUMN", "Lookup", "COLUMN([reference])", "Column number of a reference."},
    {"ROWS", "Lookup", "ROWS(array)", "Number of rows in a reference or array."},
    {"COLUMNS", "Lookup", "COLUMNS(array)", "Number of columns in a reference or array."},
    {"OFFSET", "Lookup", "OFFSET(reference, rows, cols, [height], [width])",
     "A reference shifted from a starting point."},
    {"INDIRECT", "Lookup", "INDIRECT(ref_text, [a1])", "The reference named by a text string."},
    {"INDEX", "Lookup", "INDEX(array, row_num, [column_num], [area_num])", "The value or reference at a position."},
    {"SUBTOTAL", "MathTrig", "SUBTOTAL(function_num, ref1, ...)", "A subtotal that can skip hidden rows."},
    {"AGGREGATE", "MathTrig", "AGGREGATE(function_num, options, ref1, ...)",
     "An aggregate that can skip hidden rows and errors."},
    {"TEXT", "Text", "TEXT(value, format_text)", "Formats a number as text."},
    {"LET", "Logical", "LET(name1, value1, ..., calculation)", "Names intermediate results."},
    {"LAMBDA", "Logical", "LAMBDA([parameter1, ...], calculation)", "Creates a reusable custom function."},
    {"MAP", "Logical", "MAP(array1, ..., lambda)", "Applies a LAMBDA to each value."},
    {"REDUCE", "Logical", "REDUCE(initial_value, array, lambda)", "Accumulates an array into one value."},
    {"SCAN", "Logical", "SCAN(initial_value, array, lambda)", "Running accumulation of an array."},
    {"BYROW", "Logical", "BYROW(array, lambda)", "Applies a LAMBDA to each row."},
    {"BYCOL", "Logical", "BYCOL(array, lambda)", "Applies a LAMBDA to each column."},
    {"MAKEARRAY", "Logical", "MAKEARRAY(rows, cols, lambda)", "Builds an array from a LAMBDA."},
    {"CELL", "Information", "CELL(info_type, [reference])", "Information about a cell."},
    {"ISREF", "Information", "ISREF(value)", "TRUE for references."},
    {"ISFORMULA", "Information", "ISFORMULA(reference)", "TRUE when the cell has a formula."},
    {"FORMULATEXT", "Lookup", "FORMULATEXT(reference)", "The formula of a cell as text."},
    {"SHEET", "Information", "SHEET([value])", "Sheet number."},
    {"SHEETS", "Information", "SHEETS([reference])", "Number of sheets."},
    {"AREAS", "Lookup", "AREAS(reference)", "Number of areas in a reference."},
    {"TRIMRANGE", "Lookup", "TRIMRANGE(range, [trim_rows], [trim_cols])",
     "A range or array without its blank outer rows and columns."},
    {"ISOMITTED", "Information", "ISOMITTED(argument)", "TRUE when a LAMBDA argument was left out."},
};

// Builds the one JSON shape used for registry rows and evaluator rows alike. The keys set here are
// the ones `member_text` is asked for when the list is filtered, merged and sorted, so renaming
// one means changing those calls too.
Json entry(std::string_view name, std::string_view category, std::string_view signature,
           std::string_view description) {
  JsonObject o;
  o.set("name", Json(name));
  o.set("category", Json(category));
  o.set("signature", Json(signature));
  o.set("description", Json(description));
  return Json(std::move(o));
}

// A missing member or one that is not a string reads as empty text, so callers can compare without
// checking first. The result is a view, to be used while the row is still in place.
std::string_view member_text(const Json& row, std::string_view key) {
  const Json* v = row.get(key);
  return v && v->is_string() ? std::string_view(*v->as_string()) : std::string_view();
}

}  // namespace

// Filters a freshly built catalogue. A row must pass both the category and the search when both
// are given, and the rows that remain keep the name order of `function_list`.
Reply list_functions(Session&, const Params& p) {
  // Values of another JSON type count as absent: this command never fails on them.
  std::optional<std::string_view> category;
  std::optional<std::string> search;
  // `no_category` becomes an empty text, which is not the same as no filter: the optional is then
  // set, and only rows whose category text is empty pass.
  if (auto c = p.choice<Category>("category")) category = *c == no_category ? std::string_view() : category_name(*c);
  if (auto s = p.text("search")) search = ascii_lower(*s);
  JsonArray out;
  for (Json& row : function_list()) {
    if (category && member_text(row, "category") != *category) continue;
    // The search is a substring match on either text, with ASCII case folded on both sides. For
    // example, "lambda" finds the evaluator row BYROW through its description, "Applies a LAMBDA
    // to each row." An empty search is found at position 0 and so keeps every row.
    if (search && ascii_lower(member_text(row, "name")).find(*search) == std::string::npos &&
        ascii_lower(member_text(row, "description")).find(*search) == std::string::npos)
      continue;
    // Moving is fine here: the list is a temporary of this loop, and the filters have finished
    // reading the row.
    out.push_back(std::move(row));
  }
  return Json(std::move(out));
}

// Edits nothing itself: it queues a request for the user interface and replies with an empty
// value.
Reply insert_function(Session& s, const Params& p) {
  // The name is neither trimmed nor looked up: the user may be typing a function still unknown.
  if (auto name = p.text("name")) {
    // The parenthesis is left open for the arguments: "vlookup" starts the edit with "=VLOOKUP(".
    s.requests.push_back(UiRequest{UiRequest::BeginEdit{"=" + ascii_upper(*name) + "("}});
  } else {
    s.requests.push_back(UiRequest{UiRequest::Dialog{"insertFunction", Json::object()}});
  }
  return Json();
}

// Joins the registry with the evaluator's own table, one entry for each evaluator name, and
// returns a new list that the caller may take apart.
JsonArray function_list() {
  JsonArray list;
  const Registry& reg = registry::all();
  // An upper bound, since evaluator rows already known are skipped.
  list.reserve(reg.rows.size() + std::size(evaluator_functions));
  // Registry rows must go in first: the check below looks for names already in the list, and that
  // is what lets them win.
  for (const FnSpec& f : reg.rows) list.push_back(entry(f.name, category_name(f.category), f.signature, f.description));
  for (const CatalogueRow& r : evaluator_functions) {
    const bool known = std::any_of(list.begin(), list.end(), [&](const Json& e) { return member_text(e, "name") == r.name; });
    if (!known) list.push_back(entry(r.name, r.category, r.signature, r.description));
  }
  // Sorted only after the merge, because evaluator rows were appended at the end. Names compare by
  // character code, so ISFORMULA comes before ISREF, and equal names keep the order they were
  // added in.
  std::stable_sort(list.begin(), list.end(),
                   [](const Json& a, const Json& b) { return member_text(a, "name") < member_text(b, "name"); });
  return list;
}

}  // namespace quorvane::cmd::formulas
