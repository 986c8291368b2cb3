// Tool calls: argument checking against the catalogue, the mapping of each tool onto backend
// calls, and the tool result.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "json/json_value.h"
#include "mcp/backend.h"

namespace quorvane {

// The outcome of one tool call: one text item and an error flag, and the warnings of the
// commands it ran, which stand in a content item of their own after the result's.
struct ToolResult {
  std::string text;
  bool is_error = false;
  std::vector<std::string> warnings;

  // A success whose text is the value written as two-space indented JSON.
  static ToolResult json(const Json& value);
  static ToolResult failure(std::string text) { return {std::move(text), true, {}}; }
  // {"content": [{"text": ..., "type": "text"}], "isError": ...}; with warnings a second text
  // item holds {"warnings": [...]} as two-space indented JSON.
  Json to_value() const;
};

// Whether a value fits one JSON Schema type name; an unknown name admits every value.
bool type_matches(std::string_view type, const Json& value);

// Checks a call's top-level arguments against the tool's input schema: required members,
// unknown members, types and enumerations. The error text goes out as a -32602 error.
Result<void, std::string> check_arguments(std::string_view name, const Json& arguments);

// Runs a tool on the backend. Never fails: every failure is a result with is_error set.
ToolResult call_tool(Backend& backend, std::string_view name, const Json& arguments);

namespace mcp {

// A fresh object with the listed arguments that are present and not null.
Json pick(const Json& arguments, std::initializer_list<std::string_view> keys);
// Runs one engine command through "engine.execute".
Result<Json, std::string> exec(Backend& backend, std::string_view command, Json params);
// The text of a required string argument, or "missing string argument `key`".
Result<std::string, std::string> req_str(const Json& arguments, std::string_view key);

// The tools that do more than forward their arguments to one command.
Result<Json, std::string> format_range(Backend& backend, const Json& arguments);
Result<Json, std::string> sort_range(Backend& backend, const Json& arguments);
Result<Json, std::string> filter(Backend& backend, const Json& arguments);
Result<Json, std::string> save_workbook(Backend& backend, const Json& arguments);
Result<Json, std::string> screenshot(Backend& backend, const Json& arguments);

// Cells and bytes one read answers at most.
inline constexpr std::size_t max_read_cells = 10'000;
inline constexpr std::size_t max_read_bytes = 1'000'000;

// A "sheet.read" answer cut to whole rows within max_read_cells and max_read_bytes (at least one
// row): `range` then covers the rows kept and `next` the rest of the range, to read next.
Result<Json, std::string> page_read(Json answer);

}  // namespace mcp
}  // namespace quorvane
