// Reference adjustment: rewriting formulas after rows, columns, cells or sheets change, or copies.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/cell_ref.h"
#include "formula/ast.h"

namespace quorvane {

enum class Axis : std::uint8_t { Row, Column };

// A structural change of one sheet.
struct Edit {
  struct InsertLines {  // `count` new lines before line `at`
    std::uint32_t at = 0;
    std::uint32_t count = 0;
    Axis axis = Axis::Row;
  };
  struct DeleteLines {  // lines at .. at+count-1 removed
    std::uint32_t at = 0;
    std::uint32_t count = 0;
    Axis axis = Axis::Row;
  };
  struct MoveBlock {  // source's top-left cell goes to dest
    RangeRef source;
    CellRef dest;
  };
  struct InsertCells {  // Row: cells below move down; Column: cells to the right move right
    RangeRef rect;
    Axis axis = Axis::Row;
  };
  struct DeleteCells {  // Row: cells below move up; Column: cells to the right move left
    RangeRef rect;
    Axis axis = Axis::Row;
  };
  struct MoveToSheet {  // source on the edited sheet to dest on sheet `sheet`
    std::string sheet;
    RangeRef source;
    CellRef dest;
  };

  std::variant<InsertLines, DeleteLines, MoveBlock, InsertCells, DeleteCells, MoveToSheet> v;
};

// The reference after the edit, or none when its cells are gone or pushed off the grid.
// "$" marks do not stop a reference from following its cells.
std::optional<Reference> adjust_ref(const Reference& ref, const Edit& edit);

// Every reference of the formula into edited_sheet rewritten by adjust_ref ("#REF!" when gone).
// A reference without a sheet points into own_sheet; 3-D spans are never changed.
Expr adjust(Expr expr, std::string_view own_sheet, std::string_view edited_sheet, const Edit& edit);

// References to the deleted sheet become "#REF!"; spans that end on it are narrowed. A lost
// reference ("Sheet2!#REF!") that named the deleted sheet names none.
// sheet_names is the workbook's sheet order with the deleted sheet still in it.
Expr delete_sheet(Expr expr, std::string_view deleted, std::span<const std::string> sheet_names);

// References, lost references and sheet-qualified names on `old_name` (ASCII case ignored,
// quoted or bare) are moved to `new_name`.
Expr rename_sheet(Expr expr, std::string_view old_name, std::string_view new_name);

// The formula copied by the offsets: relative coordinates move, a reference leaving the grid
// becomes "#REF!".
Expr shift_relative(Expr expr, std::int64_t row_offset, std::int64_t col_offset);
// The same, with coordinates wrapping around the grid; never "#REF!".
Expr shift_relative_wrapping(Expr expr, std::int64_t row_offset, std::int64_t col_offset);

// True when any reference has a coordinate without "$".
bool has_relative_refs(const Expr& expr);

}  // namespace quorvane
