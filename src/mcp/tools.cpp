// Tool calls: argument checking, the mapping of tools onto backend calls, and tool results.
#include "mcp/tools.h"

#include <utility>

#include "core/work_budget.h"
#include "mcp/command_names.h"
#include "mcp/catalogue.h"

namespace quorvane {
namespace {

// Maps a tool name and its JSON arguments to backend calls and wraps the answer as a ToolResult.
// call_tool clears old warnings, lets dispatch choose a handler, then collects the warnings raised
// meanwhile; they are state held in the backend, so the order matters. Handlers copy the arguments
// they know with mcp::pick, and many go through mcp::exec, which wraps a command in
// "engine.execute". check_arguments tests arguments against the catalogue's schema as a separate
// step: call_tool does not run it, so a caller that wants the check makes it first.
std::string quoted(std::string_view s) { return "`" + std::string(s) + "`"; }

// The result points into `catalogue`, which must be an array and must outlive the pointer; null
// when no entry has the name.
const Json* find_tool(const Json& catalogue, std::string_view name) {
  for (const Json& t : *catalogue.as_array()) {
    const Json* n = t.get("name");
    if (n && n->is_string() && *n->as_string() == name) return &t;
  }
  return nullptr;
}

// A schema's type is one name or a list of names: with ["string", "null"] a null value passes on
// the second entry. An empty list matches nothing, while a type that is neither string nor array
// sets no limit.
bool schema_type_matches(const Json& type, const Json& value) {
  if (const std::string* one = type.as_string()) return type_matches(*one, value);
  if (const JsonArray* list = type.as_array()) {
    for (const Json& t : *list) {
      if (t.is_string() && type_matches(*t.as_string(), value)) return true;
    }
    return false;
  }
  return true;
}

using Outcome = Result<Json, std::string>;

Outcome execute_command(Backend& backend, const Json& args) {
  auto command = mcp::req_str(args, "command");
  if (!command) return Err{command.error()};
  Json params = Json::object();
  // A null `params` counts as left out, so the command then gets the empty object.
  if (const Json* p = args.get("params"); p && !p->is_null()) {
    if (!p->is_object()) return Err{std::string("`params` must be an object")};
    params = *p;
  }
  auto result = mcp::exec(backend, *command, std::move(params));
  // A read answers in parts here as through read_range.
  if (result && *command == commands::read_range) return mcp::page_read(std::move(*result));
  return result;
}

// Calls the backend method directly instead of through "engine.execute", then cuts the answer to
// whole rows with page_read. A failed call returns before the cut.
Outcome read_range(Backend& backend, const Json& args) {
  auto result = backend.call(commands::read_range, mcp::pick(args, {"range", "sheet", "formulas", "formatted"}));
  if (!result) return result;
  return mcp::page_read(std::move(*result));
}

Outcome open_workbook(Backend& backend, const Json& args) {
  auto result = mcp::exec(backend, commands::file_open, mcp::pick(args, {"path", "password"}));
  if (result) return result;
  // The engine's refusal asks a person at a dialog; here the password is an argument.
  std::string error = std::move(result).error();
  // The leading space belongs to the match, so the sentence is swapped as a whole. An error with
  // any other ending passes through unchanged.
  constexpr std::string_view asked = " Enter its password to open it.";
  if (error.ends_with(asked)) error.replace(error.size() - asked.size(), asked.size(), " Give its password in `password`.");
  return Err{std::move(error)};
}

Outcome create_table(Backend& backend, const Json& args) {
  // pick drops a null `header`, so null gets the default too; an explicit false is kept, because
  // the test below asks for presence and not for truth.
  Json params = mcp::pick(args, {"range", "style", "header", "name"});
  // The first row is the header row unless `header` is false, as the tool's schema says.
  if (!params.get("header")) params.as_object()->set("header", Json(true));
  return mcp::exec(backend, commands::insert_table, std::move(params));
}

// Reads go out as compact JSON: a large range would be mostly indentation otherwise.
bool compact_result(std::string_view name, const Json& args) {
  if (name == "read_range") return true;
  const Json* command = name == "execute_command" ? args.get("command") : nullptr;
  return command && command->is_string() && *command->as_string() == commands::read_range;
}

Outcome evaluate_formula(Backend& backend, const Json& args) {
  auto formula = mcp::req_str(args, "formula");
  if (!formula) return Err{formula.error()};
  std::string f = std::move(*formula);
  // "A1+1" becomes "=A1+1" and text that already starts with "=" stays as it is. The answer
  // carries this completed form, not the caller's spelling.
  if (f.empty() || f.front() != '=') f = "=" + f;
  Json params = mcp::pick(args, {"cell"});
  params.as_object()->set("formula", f);
  auto result = mcp::exec(backend, commands::evaluate, std::move(params));
  if (!result) return Err{result.error()};
  return Json(JsonObject{{"formula", f}, {"result", std::move(*result)}});
}

// A client may write a large block, but not one that would outgrow the memory budget in one
// request: past this it writes in parts.
constexpr std::uint64_t max_write_cells = 1'000'000;

Outcome write_range(Backend& backend, const Json& args) {
  if (const JsonArray* rows = args.get("values") ? args.get("values")->as_array() : nullptr) {
    std::uint64_t cells = 0;
    // A row that is not an array counts as one cell: [[1, 2, 3], [4, 5], 6] gives 3 + 2 + 1 = 6.
    // Exactly 1,000,000 cells still pass, and `values` that is no array skips the count and is
    // left to the command.
    for (const Json& row : *rows) cells += row.is_array() ? row.as_array()->size() : 1;
    if (cells > max_write_cells) return Err{std::string("values larger than 1,000,000 cells; write them in parts")};
  }
  return mcp::exec(backend, commands::set_values, mcp::pick(args, {"range", "values"}));
}

// Names are compared exactly, and one that matches nothing ends in the error at the bottom.
// Arguments outside a pick list are dropped silently here; only check_arguments reports them.
Outcome dispatch(Backend& backend, std::string_view name, const Json& a) {
  using mcp::exec;
  using mcp::pick;
  if (name == "execute_command") return execute_command(backend, a);
  if (name == "list_commands") return backend.call("engine.commands", pick(a, {"search"}));
  if (name == "inspect_workbook") return backend.call(commands::inspect_document, Json::object());
  if (name == "read_range") return read_range(backend, a);
  if (name == "write_range") return write_range(backend, a);
  if (name == "set_cell") return exec(backend, commands::set_cell, pick(a, {"cell", "input"}));
  if (name == "get_cell") return exec(backend, commands::get_cell, pick(a, {"cell"}));
  if (name == "evaluate_formula") return evaluate_formula(backend, a);
  if (name == "select") return exec(backend, commands::select, pick(a, {"range", "active"}));
  if (name == "format_range") return mcp::format_range(backend, a);
  if (name == "insert_chart") return exec(backend, commands::insert_chart, pick(a, {"range", "type", "subtype", "title", "at"}));
  if (name == "create_table") return create_table(backend, a);
  if (name == "sort_range") return mcp::sort_range(backend, a);
  if (name == "filter") return mcp::filter(backend, a);
  if (name == "open_workbook") return open_workbook(backend, a);
  if (name == "save_workbook") return mcp::save_workbook(backend, a);
  if (name == "new_workbook") return exec(backend, commands::file_new, pick(a, {"sample"}));
  if (name == "undo") return exec(backend, commands::undo, pick(a, {"steps"}));
  if (name == "redo") return exec(backend, commands::redo, pick(a, {"steps"}));
  if (name == "screenshot") return mcp::screenshot(backend, a);
  if (name == "list_functions") return exec(backend, commands::functions, pick(a, {"search", "category"}));
  return Err{"unknown tool " + quoted(name)};
}

}  // namespace

ToolResult ToolResult::json(const Json& value) { return {value.dump_pretty(), false, {}}; }

// Warnings do not touch `isError`: a failed call can carry them as well, in the second item.
Json ToolResult::to_value() const {
  JsonArray content{JsonObject{{"type", "text"}, {"text", text}}};
  if (!warnings.empty()) {
    JsonArray list;
    for (const std::string& w : warnings) list.emplace_back(w);
    content.push_back(JsonObject{{"type", "text"}, {"text", Json(JsonObject{{"warnings", Json(std::move(list))}}).dump_pretty()}});
  }
  return JsonObject{{"content", std::move(content)}, {"isError", is_error}};
}

bool type_matches(std::string_view type, const Json& value) {
  if (type == "string") return value.is_string();
  if (type == "number") return value.is_number();
  if (type == "integer") return value.is_integer();
  if (type == "boolean") return value.is_bool();
  if (type == "object") return value.is_object();
  if (type == "array") return value.is_array();
  if (type == "null") return value.is_null();
  return true;
}

// Stops at the first problem, in the order tool name, argument object, required members, then each
// given argument. Null `arguments` are refused here, though call_tool takes them as an empty
// object.
Result<void, std::string> check_arguments(std::string_view name, const Json& arguments) {
  // `tool`, `schema` and the pointers read from them below point into this local, so it has to
  // live until the function returns.
  const Json catalogue = tool_definitions();
  const Json* tool = find_tool(catalogue, name);
  if (!tool) return Err{"unknown tool " + quoted(name)};
  const Json* schema = tool->get("inputSchema");
  const JsonObject* args = arguments.as_object();
  if (!args) return Err{std::string("tool arguments must be an object")};
  const std::string tool_name(name);
  if (const Json* required = schema->get("required"); required && required->is_array()) {
    for (const Json& r : *required->as_array()) {
      const std::string* key = r.as_string();
      if (!key) continue;
      const Json* v = args->find(*key);
      // A required argument given as null counts as missing, whatever its schema type says.
      if (!v || v->is_null()) return Err{tool_name + ": missing required argument " + quoted(*key)};
    }
  }
  const Json* props = schema->get("properties");
  for (const auto& [key, value] : *args) {
    // Without "properties" in the schema, any argument is unknown. An optional argument given as
    // null still has to pass the type test below, so it is refused where the type is just
    // "string".
    const Json* prop = props ? props->get(key) : nullptr;
    if (!prop) return Err{tool_name + ": unknown argument " + quoted(key)};
    if (const Json* type = prop->get("type"); type && !schema_type_matches(*type, value)) {
      return Err{tool_name + ": argument " + quoted(key) + " must be of type " + type->dump()};
    }
    if (const Json* list = prop->get("enum"); list && list->is_array()) {
      // The value must equal a listed entry as JSON, so null passes only when the list holds it.
      bool found = false;
      for (const Json& e : *list->as_array()) found = found || e == value;
      if (!found) return Err{tool_name + ": " + quoted(key) + " must be one of " + list->dump()};
    }
  }
  return {};
}

ToolResult call_tool(Backend& backend, std::string_view name, const Json& arguments) {
  if (!arguments.is_object() && !arguments.is_null()) {
    return ToolResult::failure("tool arguments must be a JSON object");
  }
  // A request the memory budget refused before it ran does nothing.
  if (work::stopped()) return ToolResult::failure(std::string(name) + ": " + work::current->stop_message());
  // A static empty object gives the reference below something lasting to bind to when the
  // arguments are null.
  static const Json none = Json::object();
  const Json& args = arguments.is_null() ? none : arguments;
  // Only this call's warnings go with its result.
  backend.take_warnings();
  auto result = dispatch(backend, name, args);
  // Errors get the tool's name in front, as in "undo: ..."; successes are compact for range reads
  // and indented for the rest.
  ToolResult out = !result                        ? ToolResult::failure(std::string(name) + ": " + result.error())
                   : compact_result(name, args) ? ToolResult{result->dump(), false, {}}
                                                : ToolResult::json(*result);
  // Taken after dispatch and for failures too, so warnings raised before an error still reach the
  // client.
  out.warnings = backend.take_warnings();
  return out;
}

namespace mcp {

// Only null and absent members are left out; false, 0 and empty text are copied, so a handler can
// tell them from a missing argument.
Json pick(const Json& arguments, std::initializer_list<std::string_view> keys) {
  JsonObject out;
  for (auto key : keys) {
    const Json* v = arguments.get(key);
    if (v && !v->is_null()) out.set(std::string(key), *v);
  }
  return out;
}

Result<Json, std::string> exec(Backend& backend, std::string_view command, Json params) {
  return backend.call("engine.execute", JsonObject{{"command", command}, {"params", std::move(params)}});
}

// Absent, null and wrongly typed arguments all give the same error, while an empty string is
// accepted.
Result<std::string, std::string> req_str(const Json& arguments, std::string_view key) {
  const Json* v = arguments.get(key);
  if (!v || !v->is_string()) return Err{"missing string argument " + quoted(key)};
  return *v->as_string();
}

}  // namespace mcp
}  // namespace quorvane
