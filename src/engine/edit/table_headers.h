// Table header upkeep, run by the edit wrapper after every handler: header cells and column names
// kept equal, formulas following renames. It sits beside the wrapper that runs it; making tables
// (tables/) stands above the edit.
#pragma once

namespace quorvane::edit {
class Ctx;
}

namespace quorvane::tables {

// Whatever an edit wrote into a table's header cell becomes that column's name, made unique
// within the table, and structured references to the old name follow. Never fails.
void sync_headers(edit::Ctx& ctx);

}  // namespace quorvane::tables
