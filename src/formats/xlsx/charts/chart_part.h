// Chart parts, classic and extended, both ways.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/package/xml.h"
#include "model/features/chart.h"
#include "model/workbook.h"

namespace quorvane {

// A classic chart part's root (c:chartSpace); none when it has no chart, plot area or known plot group.
std::optional<Chart> read_chart(const El& root);
// The same, for a part kept as read: a plot of surfaces alone is read as lines, which stand in
// for it in the model while the part keeps what it shows.
std::optional<Chart> read_kept_chart(const El& root);
// An extended chart part's root (cx:chartSpace).
std::optional<Chart> read_chartex(const El& root);
// What a classic chart part's root says of the look the model does not hold (ChartLook).
ChartLook read_chart_look(const El& root);

// A formula of the model (a chart's data reference) to the text an edit makes of it; none when
// the edit leaves it as it is.
using FormulaMap = std::function<std::optional<std::string>(std::string_view)>;
// A chart's copy as read after an edit that moved what formulas refer to (rows inserted, a sheet
// renamed): every formula of its part mapped, and its series as read mapped alike, so that a
// chart the edit changed in no other way is still written as read; null when nothing changed.
std::shared_ptr<const ChartAsRead> remap_kept(const ChartAsRead& read, const FormulaMap& map);

// The text of a classic chart part; references without a sheet name resolve against `sheet`.
std::string write_chart(const Workbook& book, std::size_t sheet, const Chart& chart);
// The text of an extended chart part; appends to `names` each formula it refers to by name.
std::string write_chartex(const Workbook& book, std::size_t sheet, const Chart& chart,
                          std::vector<std::string>& names);
// The fixed texts of an extended chart's style and colour-style parts.
std::string style_xml();
std::string colors_xml();

}  // namespace quorvane
