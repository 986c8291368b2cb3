// Sorting a block: "data.sort", the one-key sorts, and how floating objects follow their lines.
#pragma once

#include <cstdint>
#include <span>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/cmd/data/sort_order.h"
#include "engine/engine_error.h"
#include "json/json.h"
#include "model/features/anchor.h"
#include "model/sheet.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::data {

// More cells than this in a block are never sorted.
inline constexpr std::uint64_t max_sort_cells = 20'000'000;
inline constexpr std::size_t max_sort_keys = 64;

// Sorts the block of the active sheet (less its header line) by the keys; {"sorted": block}.
// A block of more than max_sort_cells cells is refused as invalid parameters of the running
// command.
Result<Json, EngineError> do_sort(Session& s, RangeRef block, bool header, std::span<const SortKey> keys, bool columns,
                                  bool match_case);

// Where an object anchored in the block goes once its lines have moved: `sheet` is the sheet
// after the move, `far` and `far_dx`/`far_dy` the anchor's bottom-right cell and offsets before
// it, `inverse` the new position of each old line offset.
Anchor sorted_anchor(const Sheet& sheet, const Anchor& anchor, CellRef far, double far_dx, double far_dy, bool columns,
                     std::uint32_t first, std::uint32_t last, std::span<const std::uint32_t> inverse);

}  // namespace quorvane::cmd::data
