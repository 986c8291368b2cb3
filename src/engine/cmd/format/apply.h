// Restyling the target ranges of a format command as one edit, and the state of the active cell
// that the toggling commands start from.
#pragma once

#include <cstddef>
#include <optional>

#include "core/result.h"
#include "engine/bus/command.h"
#include "engine/engine_error.h"
#include "engine/style/restyle.h"
#include "model/features/protection.h"
#include "model/style.h"

namespace quorvane {
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::format {

// Applies the tweak to the command's target ranges on its sheet, as one edit. Whole columns and
// whole rows become column and row styles; other ranges are restyled cell by cell. Null on
// success. The bus has already refused a protected sheet that does not allow formatting.
Reply apply_style(Session& s, const Params& p, const style::StyleTweak& tweak);

// A copy of the effective style of the active cell of the active sheet: the stored cell's own,
// else its row's, else its column's, else the default style.
Result<Style, EngineError> active_style(const Session& s);

}  // namespace quorvane::cmd::format
