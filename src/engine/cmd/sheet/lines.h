// Inserting and deleting whole rows and columns, and the helpers the other structural commands
// of the sheet family share with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/result.h"
#include "engine/bus/command.h"
#include "engine/bus/services.h"
#include "engine/engine_error.h"
#include "engine/typed/params.h"
#include "engine/structure/shift_features.h"
#include "formula/adjust.h"

namespace quorvane {
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::sheet {

struct LineSpan {
  std::uint32_t first = 0;
  std::uint32_t count = 1;  // at least 1
};

// The lines a command means: its "rows" (or "cols") text, else its "range" text, else the last
// range of the selection; "count" replaces the count, 0 counting as 1. A text that is no range
// is refused for its key, `rows` or `cols`.
Result<LineSpan, EngineError> lines(const Session& s, const Params& p, Axis axis);

// What deleting the lines needs on a protected sheet besides the permission to delete them: every
// line and every cell in them unlocked.
NeedsOn unlocked_lines(std::size_t sheet, Axis axis, const LineSpan& span);

// Inserts or deletes the lines in one edit on the sheet and cancels the copy mode afterwards.
// Whether the lines may change on a protected sheet is the row's needs' to say.
Reply change_lines(Session& s, std::size_t sheet, Axis axis, const LineSpan& span, structure::LineChange change);

// Empties the clipboard when it was copied or cut from the active document: its source cells
// may have moved.
void cancel_copy_mode(Session& s);

}  // namespace quorvane::cmd::sheet
