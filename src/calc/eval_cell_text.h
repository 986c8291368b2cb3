// The CELL format classes of number-format codes.
#pragma once

#include <string>
#include <string_view>

namespace quorvane::calc {

// Places after the first "." of the code: the "0"s that follow it directly.
int decimals(std::string_view code);
// "G", "F2", ",0", "C2", "P0", "S2", "D1", "D9", ...
std::string cell_format_code(std::string_view code);

}  // namespace quorvane::calc
