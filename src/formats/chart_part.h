// Chart parts, classic and extended, both ways.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/features/chart.h"
#include "model/workbook.h"
#include "formats/xml.h"

namespace quorvane {

// A classic chart part's root (c:chartSpace); none when it has no chart, plot area or known plot group.
std::optional<Chart> read_chart(const El& root);
// An extended chart part's root (cx:chartSpace).
std::optional<Chart> read_chartex(const El& root);

// The text of a classic chart part; references without a sheet name resolve against `sheet`.
std::string write_chart(const Workbook& book, std::size_t sheet, const Chart& chart);
// The text of an extended chart part; appends to `names` each formula it refers to by name.
std::string write_chartex(const Workbook& book, std::size_t sheet, const Chart& chart,
                          std::vector<std::string>& names);
// The fixed texts of an extended chart's style and colour-style parts.
std::string style_xml();
std::string colors_xml();

}  // namespace quorvane
