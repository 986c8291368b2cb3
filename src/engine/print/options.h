// The options of one print, export or preview run, and the paper sizes the printer knows.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane::print {

struct PrintOptions {
  std::optional<RangeRef> range;      // replaces the print area of the sheet it applies to
  bool all_sheets = false;            // every visible sheet instead of the active one
  std::optional<bool> fit_to_page;    // none: the sheet's own fit setting applies

  // `sheets` (active | all | workbook), `range` (A1 text, a sheet prefix ignored) and
  // `fitToPage` (boolean); values of another JSON type count as absent. A bad `sheets` or
  // `range` text is an invalid-parameters error naming `command`.
  static Result<PrintOptions, EngineError> from_params(const Json& params, std::string_view command);
};

// A paper size in points, width by height, as the table stores it (portrait, but for Ledger).
struct PaperSize {
  float width = 0;
  float height = 0;
};

// The size of a paper name, compared trimmed, in ASCII lower case and without spaces, "-" and
// "_" ("US Letter", "a4", "11 x 17"); none for a name the table does not hold.
std::optional<PaperSize> known_paper(std::string_view name);

}  // namespace quorvane::print
