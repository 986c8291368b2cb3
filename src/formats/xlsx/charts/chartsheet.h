// Chart sheets kept from a file: written back as the workbook part lists them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "formats/package/write_out.h"
#include "formats/xlsx/sheets/book_io.h"
#include "model/workbook.h"

namespace quorvane {

// A chart sheet kept from the file as the workbook part lists it: placed after the first `after`
// worksheets.
struct ChartsheetOut {
  std::string name;
  std::size_t after = 0;
  Visibility visibility = Visibility::Visible;
  std::string rid;
  std::size_t source = 0;  // its index in Workbook::chartsheets
};
// Writes the chart sheets' parts and adds their relationships to the workbook's.
std::vector<ChartsheetOut> write_chartsheets(const Workbook& book, BookOut& out, write::Rels& wb_rels);

}  // namespace quorvane
