// Steps of the run subcommand and the line forms of its script files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "json/json_value.h"

namespace quorvane::cli {

struct Step {
  std::string id;
  Json params;
  std::string source;  // "--cmd" or "PATH:LINE"
};

// One script line or `--cmd` value: no step for a blank or comment line, else a step without
// a source, or the refusal text.
Result<std::optional<Step>, std::string> parse_command(std::string_view line);

}  // namespace quorvane::cli
