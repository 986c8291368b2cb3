// Sort keys, how two lines of a block compare, and the stable order of the lines.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_ref.h"
#include "engine/typed/params.h"
#include "json/json.h"
#include "model/workbook.h"

namespace quorvane::cmd::data {

// What a sort level compares: values (through a custom list when it has one), fill colours, font
// colours, or nothing (a level that never decides).
enum class SortBy : std::uint8_t { Values, CellColor, FontColor, None };
enum class SortOrder : std::uint8_t { Asc, Desc };

// One sort level.
struct SortKey {
  SortBy by = SortBy::Values;
  std::optional<std::vector<std::string>> custom_list;
  std::uint32_t line = 0;  // the key's column (rows sorted) or row (columns sorted), absolute
  bool descending = false;
};

// The keys of a `keys` list; items that are not objects or name no line are skipped. Reading
// stops after `limit` keys, so the caller can tell that there were more.
std::vector<SortKey> read_keys(std::span<const Params> keys, const RangeRef& block, bool columns, std::size_t limit);

// Tie-break of two texts equal without regard to letter case: at the first character whose
// lower-case flags differ, the lower-case one comes first. Negative: a first; 0: tie.
int case_order(std::string_view a, std::string_view b);

// The lines of the block (rows, or columns when `columns`) in their sorted order: entry k is the
// offset of the line that goes to position k. Stable; key values are read once per line.
std::vector<std::uint32_t> sorted_lines(const Workbook& wb, const Sheet& sheet, const RangeRef& block,
                                        std::span<const SortKey> keys, bool columns, bool match_case);

}  // namespace quorvane::cmd::data
