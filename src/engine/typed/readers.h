// The shared readers of command parameters and targets, and the parameter error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"
#include "model/color.h"
#include "model/features/anchor.h"

namespace quorvane {
class SessionState;
}

namespace quorvane::typed {

// The scalar readers treat a missing key, a non-object and a value of the wrong JSON type alike:
// they give none.
std::optional<bool> bool_param(const Json& params, std::string_view key);
std::optional<std::string_view> str_param(const Json& params, std::string_view key);
// A whole number written without fraction or exponent; above 4,294,967,295 it saturates.
std::optional<std::uint32_t> u32_param(const Json& params, std::string_view key);
std::optional<double> f64_param(const Json& params, std::string_view key);

// "invalid parameters for `{what}`: {message}".
EngineError bad(std::string_view what, std::string_view message);

struct SheetSplit {
  std::optional<std::string> sheet;  // the name with its quotes undone
  std::string_view rest;
};
// Splits "Sheet1!A1:B2" or "'Bob''s'!C3" where the sheet prefix ends (`split_sheet_prefix`);
// never fails.
SheetSplit split_sheet(std::string_view text);

// A cell given as A1 text, optionally naming the sheet the command works on.
Result<std::optional<CellRef>, EngineError> cell_param_on(const SessionState& s, const Json& params, std::string_view key,
                                                          std::size_t sheet);
// The same for a text a command has already read (none: no cell).
Result<std::optional<CellRef>, EngineError> cell_text_on(const SessionState& s, std::optional<std::string_view> text,
                                                         std::string_view key, std::size_t sheet);
// The sheet a command works on: "sheet", else the sheet named in "range" or "cell", else the
// active sheet.
Result<std::size_t, EngineError> target_sheet(const SessionState& s, const Json& params);
// The ranges of "range" (else "cell"), comma-separated; else the selection's ranges.
Result<std::vector<RangeRef>, EngineError> target_ranges(const SessionState& s, const Json& params);

// "mode", else "anchorMode", in any of the accepted spellings.
std::optional<AnchorMode> anchor_mode_param(const Json& params);
// "#RRGGBB", "none"/"auto"/"automatic", or {"theme", "tint"}; none for anything else.
std::optional<Color> color_param(const Json* value);
// The patch laid over the base: objects merge key by key, anything else replaces.
Json merge_json(const Json& base, const Json& patch);

}  // namespace quorvane::typed
