// The workbook part's text on writing.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/xlsx/charts/chartsheet.h"
#include "formats/xlsx/sheets/book_io.h"
#include "model/workbook.h"

namespace quorvane {

// The workbook part: the absolute A1 text of print ranges and the part's text (the active tab is
// book_views.h's).
std::string abs_range(const RangeRef& range);
// `extensions` are the entries of the workbook's extension list (those of slicer caches, then
// those kept as read).
std::string workbook_xml(const Workbook& book, const std::vector<std::string>& sheet_rel_ids, const BookOut& out,
                         std::string_view kept_xml = {}, std::string_view pivot_caches_xml = {},
                         std::string_view extensions = {},
                         std::span<const ChartsheetOut> chartsheets = {});

}  // namespace quorvane
