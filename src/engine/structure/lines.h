// Inserting and deleting whole rows or columns and blocks of cells inside a running edit, for the
// structural commands and the commands built from several steps in one edit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/engine_error.h"
#include "formula/adjust.h"

namespace quorvane::edit {
class Ctx;
}

namespace quorvane::structure {

// Inserts `count` whole rows or columns before line `at` of the context's sheet: the cells and
// every sheet feature move, new lines take the size and style of the line before them, new table
// columns get header names, every formula follows (an insertion through a PivotTable report is
// refused), and the edit asks for full recalculation and
// skips the locked-cell check (inserting lines changes no cell's content). Refuses with "To
// prevent possible loss of data, …" when non-blank cells would leave the sheet.
Result<void, EngineError> insert_lines_at(edit::Ctx& c, std::size_t sheet, Axis axis, std::uint32_t at, std::uint32_t count);

// Inserts one whole row or column before each of `lines` (ascending; a line given twice gets two
// new lines before it), as the single insertions from the last line up would, with the cells
// moved in one pass: the way to insert many lines that are not next to each other.
Result<void, EngineError> insert_lines_before(edit::Ctx& c, std::size_t sheet, Axis axis, std::span<const std::uint32_t> lines);

// Deletes `count` whole rows or columns from line `at` of the context's sheet (lines past the
// sheet's edge are not there to delete): their cells go, the cells after them move back, every
// sheet feature and formula follows, and the edit asks for full recalculation and skips the
// locked-cell check. Whether the lines may go on a protected sheet is the caller's to decide.
Result<void, EngineError> delete_lines_at(edit::Ctx& c, std::size_t sheet, Axis axis, std::uint32_t at, std::uint32_t count);

// Inserts a block of empty cells at `block` of the context's sheet, moving the cells of the band
// below it down (Axis::Row) or of the band to its right right (Axis::Column), with the features
// inside that band, and every formula following; the edit asks for full recalculation. Refuses what
// a feature cannot follow (a shift of part of a table, a PivotTable report cut through), and a
// shift that would push a stored cell off the sheet.
Result<void, EngineError> insert_cells_at(edit::Ctx& c, std::size_t sheet, const RangeRef& block, Axis axis);
// Deletes the block's cells and moves the band below it up (Axis::Row) or to its right left.
Result<void, EngineError> delete_cells_at(edit::Ctx& c, std::size_t sheet, const RangeRef& block, Axis axis);

}  // namespace quorvane::structure
