// The MCP server loop, message dispatch and the JSON-RPC methods it answers.
#include "mcp/server.h"

#include <utility>

#include "mcp/command_names.h"
#include "core/text.h"
#include "json/json_reader.h"
#include "mcp/catalogue.h"
#include "mcp/raw_json.h"
#include "mcp/tools.h"

namespace quorvane {
namespace {

// Also the fallback in initialize, so it should stay one of the entries of the list below.
constexpr std::string_view default_version = "2025-06-18";
// Compared as exact text; a client that names one of these gets the same one back.
constexpr std::string_view versions[] = {"2025-06-18", "2025-03-26", "2024-11-05"};

// Ends with a full stop and no blank because initialize appends " Backend: " and the backend's own
// description.
constexpr std::string_view instructions =
    "Quorvane is a spreadsheet application; these tools drive its engine. Cells use A1 notation (\"B2\", "
    "\"A1:D10\", \"Sheet2!A1:B3\"). Every action is a command: find ids and parameters with list_commands and run "
    "any of them with execute_command. Convenience tools cover the common flow: write_range / set_cell to enter "
    "values and formulas (strings starting with = are formulas), read_range / get_cell to read computed values "
    "back, format_range, create_table, insert_chart, sort_range, filter, evaluate_formula (try a formula without "
    "changing the sheet), undo / redo, open_workbook / save_workbook. inspect_workbook summarizes sheets, used "
    "ranges, tables, charts and names. list_functions lists the worksheet functions.";

// One row serves both the listing and the reading of a resource. An empty command means the method
// is called with an empty object; otherwise the command's name is wrapped in the call's
// parameters.
struct Resource {
  std::string_view uri;
  std::string_view name;
  std::string_view title;
  std::string_view description;
  std::string_view method;   // backend method that reads it
  std::string_view command;  // for "engine.execute": the command run
};

constexpr Resource resources[] = {
    {"quorvane://workbook", "workbook", "Active workbook",
     "Sheets, used ranges, tables, charts, names, selection and undo history of the active workbook "
     "(document.inspect)",
     commands::inspect_document, ""},
    {"quorvane://commands", "commands", "Commands",
     "Every command: id, label, ribbon path, shortcut, params, enabled (engine.commands)", "engine.commands", ""},
    {"quorvane://functions", "functions", "Worksheet functions",
     "Every worksheet function: name, category, signature, description (formulas.functions)", "engine.execute",
     commands::functions},
};

RpcError rpc(int code, std::string message) { return RpcError{code, std::move(message)}; }

// Settles the protocol version: "2025-03-26" is echoed, while an absent, non-text or unknown
// version such as "2023-01-01" is answered with the default instead of an error. Nothing is stored
// here; the server's flag changes only when the later "notifications/initialized" arrives.
Json initialize(const Backend& backend, const Json& params) {
  std::string_view version = default_version;
  if (const Json* v = params.get("protocolVersion"); v && v->is_string()) {
    for (auto known : versions) {
      if (*v->as_string() == known) version = known;
    }
  }
  JsonObject capabilities{{"prompts", JsonObject{{"listChanged", false}}},
                          {"resources", JsonObject{{"listChanged", false}, {"subscribe", false}}},
                          {"tools", JsonObject{{"listChanged", false}}}};
  return JsonObject{
      {"protocolVersion", version},
      {"capabilities", std::move(capabilities)},
      {"serverInfo", JsonObject{{"name", "quorvane"}, {"title", "Quorvane"}, {"version", "0.5.0"}}},
      {"instructions", std::string(instructions) + " Backend: " + backend.describe() + "."}};
}

Result<Json, RpcError> tools_call(Backend& backend, const Json& params) {
  const Json* name = params.get("name");
  if (!name || !name->is_string()) return Err{rpc(-32602, "missing tool `name`")};
  // The arguments are read where they lie: a block of a million values is not copied to be read.
  static const Json none = Json::object();
  // Absent and null arguments both count as an empty object. The pointer refers either to the
  // static object or into the caller's params, so params must outlive the tool call.
  const Json* arguments = &none;
  if (const Json* a = params.get("arguments"); a && !a->is_null()) {
    if (!a->is_object()) return Err{rpc(-32602, "tool `arguments` must be an object")};
    arguments = a;
  }
  // Arguments are checked before the tool is called, so a refused call never reaches the backend
  // and is answered with a -32602 error.
  if (auto ok = check_arguments(*name->as_string(), *arguments); !ok) return Err{rpc(-32602, ok.error())};
  return call_tool(backend, *name->as_string(), *arguments).to_value();
}

// Publishes the descriptive fields only; the backend method and command of a row stay internal. A
// row added to the table is listed and readable without further code.
Json resource_list() {
  JsonArray list;
  for (const Resource& r : resources) {
    list.push_back(JsonObject{{"uri", r.uri},
                              {"name", r.name},
                              {"title", r.title},
                              {"description", r.description},
                              {"mimeType", "application/json"}});
  }
  return JsonObject{{"resources", std::move(list)}};
}

Result<Json, RpcError> resource_read(Backend& backend, const Json& params) {
  const Json* uri = params.get("uri");
  if (!uri || !uri->is_string()) return Err{rpc(-32602, "missing `uri`")};
  const std::string& u = *uri->as_string();
  for (const Resource& r : resources) {
    if (r.uri != u) continue;
    Json call_params = r.command.empty()
                           ? Json::object()
                           : Json(JsonObject{{"command", r.command}, {"params", Json::object()}});
    auto result = backend.call(r.method, std::move(call_params));
    if (!result) return Err{rpc(-32603, result.error())};
    // The result travels as JSON text inside a string, so the client has to parse it a second
    // time.
    JsonObject item{{"mimeType", "application/json"}, {"text", result->dump_pretty()}, {"uri", u}};
    return Json(JsonObject{{"contents", JsonArray{Json(std::move(item))}}});
  }
  return Err{rpc(-32002, "resource not found: " + u)};
}

}  // namespace

namespace mcp {

// with_raw_id looks for the id at the very start of the written reply, as in
// {"id":100,"jsonrpc":... . A member that sorts before "id" would stop a client's 1e2 from being
// restored.
Json response(Json id, Json result) {
  return JsonObject{{"id", std::move(id)}, {"jsonrpc", "2.0"}, {"result", std::move(result)}};
}

// Here with_raw_id expects the id and "jsonrpc" to close the text, so a new top-level member must
// sort before "id". Callers pass a null id when the request's own is unknown or unusable.
Json error(Json id, int code, std::string message) {
  return JsonObject{{"error", JsonObject{{"code", code}, {"message", std::move(message)}}},
                    {"id", std::move(id)},
                    {"jsonrpc", "2.0"}};
}

// The id found is a view into text, which must stay alive until the reply is built. When no id can
// be recovered the reply carries null.
std::string parse_error(std::string_view text, const std::string& reason) {
  std::string message = "parse error: " + reason;
  auto id = readable_id(text);
  if (!id) return error(nullptr, -32700, std::move(message)).dump();
  return with_raw_id(error(id->first, -32700, std::move(message)).dump(), id->first, id->second);
}

}  // namespace mcp

// The size limit applies after trimming, so surrounding blanks do not count. No value means
// nothing is to be written: a blank line, or a message that needs no reply. The threaded loop does
// these same steps itself and calls reply_to directly, so a change here belongs there too.
std::optional<std::string> Server::handle_line(std::string_view line) {
  const std::string_view text = trim(line);
  if (text.empty()) return std::nullopt;
  if (text.size() > mcp_max_message) return mcp::error(nullptr, -32600, "message too large (16 MB max)").dump();
  auto parsed = parse_json(text);
  if (!parsed) return mcp::parse_error(text, parsed.error().text());
  return reply_to(*parsed, text);
}

// text must be the very text message was parsed from, since number ids are copied out of it.
std::optional<std::string> Server::reply_to(const Json& message, std::string_view text) {
  // The reply to one message, its id spelled as the client spelled it.
  auto one = [&](const Json& m, std::string_view raw) -> std::optional<std::string> {
    auto reply = handle(m);
    if (!reply) return std::nullopt;
    std::string out = reply->dump();
    const Json* id = m.get("id");
    // Only numbers can come back in another spelling, 1e2 as 100 for instance. An empty raw means
    // the element's text could not be paired, and the writer's spelling stands.
    if (id && id->is_number() && !raw.empty()) {
      if (auto id_text = mcp::member_text(raw, "id")) out = mcp::with_raw_id(std::move(out), *id, *id_text);
    }
    return out;
  };
  if (const JsonArray* batch = message.as_array()) {
    // An empty batch gets one plain error object, not an array.
    if (batch->empty()) return mcp::error(nullptr, -32600, "empty batch").dump();
    const std::vector<std::string_view> texts = mcp::element_texts(text);
    // The array is joined from finished texts because parsing and writing the replies again would
    // lose the restored ids. For a request, a notification and a request it grows as "[" and the
    // first reply, nothing, then "," and the second. If no element replies it stays empty and
    // nothing is sent, not even "[]".
    std::string replies;
    for (std::size_t i = 0; i < batch->size(); ++i) {
      // Texts are matched to elements by position, which holds only when both counts agree.
      auto reply = one((*batch)[i], texts.size() == batch->size() ? texts[i] : std::string_view());
      if (!reply) continue;
      replies += replies.empty() ? "[" : ",";
      replies += *reply;
    }
    if (replies.empty()) return std::nullopt;
    return replies + "]";
  }
  return one(message, text);
}

// Checks run from the outside in: object, method, id, params. An error raised before the id is
// known to be usable carries null; later ones carry the id. Batch elements pass through here
// singly, so an array inside a batch is refused as a non-object.
std::optional<Json> Server::handle(const Json& message) {
  const JsonObject* m = message.as_object();
  if (!m) return mcp::error(nullptr, -32600, "message must be an object");
  const Json* id = m->find("id");
  const Json* method = m->find("method");
  if (method && method->is_string()) {
    const std::string& name = *method->as_string();
    // Only a missing id makes a notification; "id": null is present and is refused below. A
    // "tools/call" without an id therefore runs nothing.
    if (!id) {
      // Notifications get no reply; only "initialized" changes anything, and unknown ones are
      // dropped quietly since no logger is installed.
      if (name == "notifications/initialized") initialized_ = true;
      return std::nullopt;
    }
    if (!id->is_string() && !id->is_number()) {
      return mcp::error(nullptr, -32600, "`id` must be a string or number");
    }
    const Json* params = m->find("params");
    if (params && !params->is_null() && !params->is_object()) {
      return mcp::error(*id, -32602, "`params` must be an object");
    }
    // The handlers see either an object or null as params, never another type.
    auto result = request(backend_, name, params ? *params : Json());
    if (!result) return mcp::error(*id, result.error().code, result.error().message);
    return mcp::response(*id, std::move(*result));
  }
  // Reached only when "method" is absent or not text. This test must come before the error below,
  // or a client's response would itself be answered.
  if (m->contains("result") || m->contains("error")) return std::nullopt;  // a client's response
  return mcp::error(id ? *id : Json(), -32600, "missing `method`");
}

// Method names match exactly, case included. An error returned here is given the request's id by
// handle.
Result<Json, RpcError> Server::request(Backend& backend, std::string_view method, const Json& params) {
  if (method == "initialize") return initialize(backend, params);
  // A log level is accepted and ignored.
  if (method == "ping" || method == "logging/setLevel") return Json::object();
  if (method == "tools/list") return Json(JsonObject{{"tools", tool_definitions()}});
  if (method == "tools/call") return tools_call(backend, params);
  if (method == "resources/list") return resource_list();
  if (method == "resources/templates/list") return Json(JsonObject{{"resourceTemplates", Json::array()}});
  if (method == "resources/read") return resource_read(backend, params);
  if (method == "prompts/list") return Json(JsonObject{{"prompts", Json::array()}});
  // The prompt list is empty, so every name is refused here.
  if (method == "prompts/get") return Err{rpc(-32602, "no prompts are defined")};
  // Answers with no suggestions whatever is being completed, which spares the client a "method not
  // found" error.
  if (method == "completion/complete") {
    return Json(JsonObject{{"completion", JsonObject{{"hasMore", false}, {"values", Json::array()}}}});
  }
  return Err{rpc(-32601, "method not found: " + std::string(method))};
}

}  // namespace quorvane
