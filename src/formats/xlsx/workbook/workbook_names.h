// The workbook's defined names on reading, and the texts of the built-in print names, which the
// other formats' readers share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/package/xml.h"
#include "model/workbook.h"

namespace quorvane {

// Built-in print names: the areas of a print-area text, in order (a sheet name in quotes may hold
// "," and doubled quotes), its first area, and the title rows and columns.
std::vector<RangeRef> parse_print_areas(std::string_view text);
std::optional<RangeRef> parse_print_area(std::string_view text);
std::pair<std::optional<std::pair<std::uint32_t, std::uint32_t>>, std::optional<std::pair<std::uint32_t, std::uint32_t>>>
parse_print_titles(std::string_view text);

// The workbook's definedNames into its names and the sheets' print settings. `positions` maps
// each file sheet position to the model sheet it produced.
void read_defined_names(const El& root, std::span<const std::optional<std::size_t>> positions, Workbook& book);

}  // namespace quorvane
