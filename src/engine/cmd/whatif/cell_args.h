// Cell arguments of the what-if commands: one cell given by text, a list of up to N cells, and a
// cell value as a plain JSON result. Faults are invalid parameters naming the calling command.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cell_ref.h"
#include "core/result.h"
#include "core/value.h"
#include "engine/engine_error.h"
#include "json/json.h"
#include "model/workbook.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::whatif {

using SheetCell = std::pair<std::size_t, CellRef>;

// One cell, "B5" or "Sheet2!$B$5", read from the text parameter `key`: "missing `{key}`" when
// it is absent or not a text, "`{key}` is not a cell: `{text}`" when it is not one cell.
Result<SheetCell, EngineError> cell_arg(const Session& s, std::optional<std::string_view> text, std::string_view key,
                                        std::string_view what);

struct CellList {
  std::size_t sheet = 0;
  std::vector<CellRef> cells;  // without repeats, in the order given, ranges row by row
};

// Comma-separated cells and ranges ("B2:B4, B3, D1") on one sheet, at most `max` cells; an
// empty text gives the active sheet and no cells.
Result<CellList, EngineError> cell_list(const Workbook& wb, std::string_view text, std::string_view what,
                                        std::size_t max);

// A cell value as a result: Empty null, numbers (null when not finite), texts, booleans, an
// error as its text, an array as its top-left element.
Json value_json(const Value& v);

}  // namespace quorvane::cmd::whatif
