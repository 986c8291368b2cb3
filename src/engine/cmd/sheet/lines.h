// Inserting and deleting whole rows and columns, and the helpers the other structural commands
// of the sheet family share with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/result.h"
#include "engine/command.h"
#include "engine/edit/edit.h"
#include "engine/engine_error.h"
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
// range of the selection; "count" replaces the count, 0 counting as 1.
Result<LineSpan, EngineError> lines(const Session& s, const Params& p, Axis axis);

// The refusal of a deletion on a protected sheet that allows deleting lines but holds a locked
// line style or locked cell in the span; none when the lines may go.
std::optional<EngineError> locked_lines_refusal(const Workbook& wb, std::size_t sheet, Axis axis, const LineSpan& span);

// Inserts or deletes the lines in one edit on the sheet and cancels the copy mode afterwards.
// The protection flags are the caller's (the bus's needs); a deletion still refuses locked lines.
Reply change_lines(Session& s, std::size_t sheet, Axis axis, const LineSpan& span, LineChange change);

// Empties the clipboard when it was copied or cut from the active document: its source cells
// may have moved.
void cancel_copy_mode(Session& s);

// The protected-sheet refusal the line and cell commands share.
EngineError protected_sheet();

}  // namespace quorvane::cmd::sheet
