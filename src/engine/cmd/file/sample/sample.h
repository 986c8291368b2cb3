// The built-in sample workbooks: each is built on demand by replaying a fixed script of commands
// on a private session, and handed over as a finished workbook.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "model/workbook.h"

namespace quorvane {
class Session;
}

namespace quorvane::sample {

// The finished sample, or none for an unknown name or a script with a failed step. Each failed
// step adds "ID failed: ERROR" to `failures` when given; nobody else ever sees it.
std::optional<Workbook> build(std::string_view name, std::vector<std::string>* failures = nullptr);

// "Household Budget", "Quarterly Sales Dashboard" or "Gradebook"; "Sample" for any other text.
std::string_view title(std::string_view name);

// The private session a script runs on. `run` runs one step: true when the command succeeded; a
// failure is added to `failures` when given, and the script goes on.
struct Steps {
  Session& s;
  std::vector<std::string>* failures = nullptr;

  bool run(std::string_view id, Json params);
};

// The scripts: each runs every step on the active document of the private session and answers
// whether all of them succeeded.
bool budget(Steps& steps);
bool sales(Steps& steps);
bool grades(Steps& steps);

}  // namespace quorvane::sample
