// R1C1 reference text to A1 text, as INDIRECT reads it in R1C1 style.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::calc {

// Cells and cell ranges only, relative parts counted from (row, col); none when the text is
// not such a reference (whole rows and columns included).
std::optional<std::string> r1c1_to_a1(std::string_view text, std::uint32_t row, std::uint32_t col);

}  // namespace quorvane::calc
