// What a copy of a sheet or of its defined names makes, in bytes, reckoned before it is made, so
// that the memory budget can refuse the copy rather than stop it once it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "model/kept_content/content.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace quorvane {

// The bytes a copy of `sheet` takes: its own lists of features (rules, validations, tables,
// notes, links, drawings, sparklines, PivotTables, ranges) with the texts they hold. Its cells,
// shared band by band, and what is kept as read, shared whole, cost nothing until written.
std::uint64_t sheet_copy_bytes(const Sheet& sheet);

// The bytes one item of those lists holds besides itself: what rewriting its formulas makes anew.
std::uint64_t item_bytes(const CondFormat& rule);
std::uint64_t item_bytes(const Validation& v);
std::uint64_t item_bytes(const Chart& chart);

// The bytes a copy of the markup kept as written takes: its lists of texts, copied whole (the
// items holding slots share their text).
std::uint64_t kept_cells_bytes(const KeptCells& cells);
// The same for a copy of all a sheet keeps as read (its parts' bytes are shared, not copied).
std::uint64_t kept_content_bytes(const KeptContent& kept);

// The bytes copies of the names scoped to the sheet `scope` take, with the workbook's list of names
// made anew to hold them.
std::uint64_t scoped_names_bytes(std::span<const DefinedName> names, std::size_t scope);

}  // namespace quorvane
