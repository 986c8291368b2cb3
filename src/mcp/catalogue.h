// The MCP tool catalogue: names, titles, descriptions, input schemas and annotations.
#pragma once

#include "json/json_value.h"

namespace quorvane {

// The 21 tool records in catalogue order, built afresh on every call (nothing is cached).
Json tool_definitions();

}  // namespace quorvane
