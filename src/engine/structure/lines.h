// Inserting whole rows or columns inside a running edit, for the commands that insert lines and
// the commands built from several steps in one edit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/result.h"
#include "engine/engine_error.h"
#include "formula/adjust.h"

namespace quorvane::cmd {

class Ctx;

// Inserts `count` whole rows or columns before line `at` of the context's sheet: the cells and
// every sheet feature move, new lines take the size and style of the line before them, new table
// columns get header names, every formula follows, and the edit asks for full recalculation and
// skips the locked-cell check (inserting lines changes no cell's content). Refuses with "To
// prevent possible loss of data, …" when non-blank cells would leave the sheet.
Result<void, EngineError> insert_lines_at(Ctx& c, std::size_t sheet, Axis axis, std::uint32_t at, std::uint32_t count);

}  // namespace quorvane::cmd
