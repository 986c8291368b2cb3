// The MCP tool catalogue: names, titles, descriptions, input schemas and annotations.
#pragma once

#include <span>
#include <string_view>

#include "json/json_value.h"

namespace quorvane {

// The 21 tool records in catalogue order, built afresh on every call (nothing is cached). The
// properties that a tool passes on to a typed command take their schema from its parameter row.
Json tool_definitions();

// A tool property that the tool passes on to a command's parameter.
struct ToolParam {
  std::string_view tool, property, command, param;
};
std::span<const ToolParam> tool_params();

}  // namespace quorvane
