// The block a data command works on, whether its first row is a header, and column parameters.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"
#include "model/sheet.h"
#include "model/style_table.h"

namespace quorvane {
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::data {

// The block on the active sheet: the command's `range`; else the table under the active cell
// less its total row; else the selection's last range when it covers more than one cell (cut to
// the used range); else the current region around the active cell. (The `range` row refuses a
// sheet prefix naming another sheet rather than reading it on the active sheet.)
Result<RangeRef, EngineError> data_range(const Session& s, const Params& p);
// The same without a `range`.
Result<RangeRef, EngineError> default_block(const Session& s);

// Whether the block's first row is a header row: a table's own flag, else decided from the
// values and bold flags of the first two rows.
bool guess_header(const StyleTable& styles, const Sheet& sheet, const RangeRef& block);

}  // namespace quorvane::cmd::data
