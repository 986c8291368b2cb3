// The handlers of the sheet family's tab commands: adding, deleting, renaming, moving, copying,
// hiding, unhiding, colouring and activating sheets.
#pragma once

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::sheet {

// sheets.cpp
Result<Json, EngineError> insert_sheet(Session& s, const Json& p);
Result<Json, EngineError> delete_sheet(Session& s, const Json& p);

// tabs.cpp
Result<Json, EngineError> rename_sheet(Session& s, const Json& p);
Result<Json, EngineError> move_sheet(Session& s, const Json& p);
Result<Json, EngineError> tab_color(Session& s, const Json& p);
Result<Json, EngineError> hide_sheet(Session& s, const Json& p);
Result<Json, EngineError> unhide_sheet(Session& s, const Json& p);

// activate.cpp
Result<Json, EngineError> activate(Session& s, const Json& p);
Result<Json, EngineError> next_sheet(Session& s, const Json& p);
Result<Json, EngineError> previous_sheet(Session& s, const Json& p);

// The refusal of a structural change when the workbook's structure is protected.
EngineError structure_protected();

}  // namespace quorvane::cmd::sheet
