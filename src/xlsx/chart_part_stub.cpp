// Placeholders until the chart part codecs land.
#include "xlsx/chart_part.h"

namespace quorvane {
// Each function here ignores its arguments and returns an empty result: no chart from the two
// readers, an empty string from the rest.
std::optional<Chart> read_chart(const El&) { return std::nullopt; }
std::optional<Chart> read_chartex(const El&) { return std::nullopt; }
std::string write_chart(const Workbook&, std::size_t, const Chart&) { return {}; }
std::string write_chartex(const Workbook&, std::size_t, const Chart&, std::vector<std::string>&) { return {}; }
std::string style_xml() { return {}; }
std::string colors_xml() { return {}; }
}  // namespace quorvane
