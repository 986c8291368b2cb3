// The header row a new table inserts above its block, with everything that points at the moved
// cells following them.
#pragma once

#include <cstddef>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/bus/services.h"
#include "engine/engine_error.h"

namespace quorvane::cmd::insert {

// Moves the cells of the block's columns, from its first row down, one row down, as inserting
// cells and shifting down does: formulas, chart series and sparkline sources of the workbook,
// and the sheet's merges, conditional-format and validation ranges, comments, links, cell
// pictures, floating objects and sparklines follow. Refused, with nothing changed, when
// something in the sheet's last row of those columns would be pushed off the sheet, or when
// an array formula straddles the moved columns.
Result<void, EngineError> insert_header_row(Ctx& c, std::size_t sheet, const RangeRef& block);

}  // namespace quorvane::cmd::insert
