// Sheet names as they stand before "!" in reference texts, and the link texts of pivot charts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The formula printer has its own quote_sheet, which also quotes names that read as cells;
// link texts keep such names bare, so these live in their own namespace.
namespace quorvane::link {

// Bare when made of letters, digits, "." and "_" and not starting with an ASCII digit; else
// in single quotes with inner quotes doubled.
std::string quote_sheet(std::string_view name);
// The quoted sheet name, "!" and the pivot table's name.
std::string chart_link(std::string_view sheet, std::string_view pivot);
// The sheet name and the pivot table's name of a link; none when the text is not a link.
std::optional<std::pair<std::string, std::string>> parse_chart_link(std::string_view text);

}  // namespace quorvane::link
