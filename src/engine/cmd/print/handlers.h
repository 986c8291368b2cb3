// The handlers of the print family's rows; only the family's table and its tests name them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::print {

using Outcome = Result<Json, EngineError>;

// export.cpp
struct PdfBuild {
  std::vector<std::uint8_t> bytes;    // the whole file
  std::uint64_t pages = 0;            // pages drawn
  std::vector<std::string> warnings;  // what the page limits left out
};
// The active document's PDF by the print options of `params`; option errors name `command`.
Result<PdfBuild, EngineError> build_pdf(Session& s, const Json& params, std::string_view command);
Outcome export_pdf(Session& s, const Json& params);
Outcome print(Session& s, const Json& params);

// preview.cpp
Outcome print_preview(Session& s, const Json& params);

// page_setup.cpp
Outcome page_setup(Session& s, const Json& params);

}  // namespace quorvane::cmd::print
