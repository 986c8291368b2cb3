// Table header upkeep, run by the edit wrapper after every handler: header cells and column names
// kept equal. What names a renamed column follows it through the register of what names cells,
// which the wrapper runs with the renames (structure/edit_wrapper.h).
#pragma once

#include <vector>

#include "formula/table_adjust.h"

namespace quorvane::edit {
class Ctx;
}

namespace quorvane::tables {

// Whatever an edit wrote into a table's header cell becomes that column's name, made unique
// within the table; the columns whose names changed (not only in letter case), for what names
// them to follow. Never fails.
std::vector<TableColumnRename> sync_headers(edit::Ctx& ctx);

}  // namespace quorvane::tables
