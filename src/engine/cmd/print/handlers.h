// The handlers of the print family's rows; only the family's table and its tests name them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "engine/bus/command.h"
#include "engine/engine_error.h"
#include "engine/print/options.h"
#include "pdf/document.h"
#include "json/json.h"

namespace quorvane {
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::print {

// export.cpp
// Which sheets a print takes: the active one, or every visible one.
enum class PrintSheets : std::uint8_t { Active, All };
struct PdfBuild {
  pdf::PdfFile file;                  // the whole file, in pieces
  std::uint64_t pages = 0;            // pages drawn
  std::vector<std::string> warnings;  // what the page limits, or printing one sheet, left out
};
// The print options of a print, export or preview row: `sheets`, `range` (a text, its sheet
// prefix ignored, blank meaning none) and `fitToPage`.
Result<quorvane::print::PrintOptions, EngineError> print_options(const Params& p);
// The active document's PDF by the print options; `note_left_out` asks a print of the active
// sheet to note the other sheets it left out (when nobody chose the sheets by name).
Result<PdfBuild, EngineError> build_pdf(Session& s, const quorvane::print::PrintOptions& options, bool note_left_out);
Reply export_pdf(Session& s, const Params& p);
Reply print(Session& s, const Params& p);

// preview.cpp
Reply print_preview(Session& s, const Params& p);

}  // namespace quorvane::cmd::print
