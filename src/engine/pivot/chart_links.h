// The link texts of pivot charts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

// A link names its sheet as links do (SheetQuoting::Link): a name that reads as a cell stays bare.
namespace quorvane::pivot {

// The quoted sheet name, "!" and the pivot table's name.
std::string chart_link(std::string_view sheet, std::string_view pivot);
// The sheet name and the pivot table's name of a link; none when the text is not a link.
std::optional<std::pair<std::string, std::string>> parse_chart_link(std::string_view text);

}  // namespace quorvane::pivot
