// Inserting and deleting whole rows and columns, and the helpers the other structural commands
// of the sheet family share with them.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/result.h"
#include "engine/cmd/edit.h"
#include "engine/cmd/sheet/shift_features.h"
#include "engine/engine_error.h"
#include "formula/adjust.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::sheet {

struct LineSpan {
  std::uint32_t first = 0;
  std::uint32_t count = 1;  // at least 1
};

// The lines a command means: "rows" (or "cols") as A1 text, else "range", else the last range
// of the selection; "count" replaces the count, 0 counting as 1.
Result<LineSpan, EngineError> lines(const Session& s, const Json& params, Axis axis);

// The refusal of a protected sheet: insertions need their flag; deletions their flag and no
// locked line style or locked cell in the span.
Result<void, EngineError> check_lines_protection(const Session& s, const Json& params, Axis axis,
                                                 const LineSpan& span, LineChange change);

Result<Json, EngineError> insert_lines(Session& s, const Json& params, Axis axis);
Result<Json, EngineError> delete_lines(Session& s, const Json& params, Axis axis);

// The registry's handlers.
Result<Json, EngineError> insert_rows(Session& s, const Json& p);
Result<Json, EngineError> insert_columns(Session& s, const Json& p);
Result<Json, EngineError> delete_rows(Session& s, const Json& p);
Result<Json, EngineError> delete_columns(Session& s, const Json& p);

// Every formula of the workbook and every chart series and sparkline source text follows the
// structural edit of the named sheet.
void rewrite(Ctx& c, std::string_view edited_sheet, const Edit& edit);

// Empties the clipboard when it was copied or cut from the active document: its source cells
// may have moved.
void cancel_copy_mode(Session& s);

// "To prevent possible loss of data, Rediz cannot shift nonblank cells off of the worksheet."
EngineError shift_off_sheet();

}  // namespace quorvane::cmd::sheet
