// JSON form of a sheet and of its row and column entries, as the workbook file holds them.
#pragma once

#include "json/json.h"
#include "model/sheet.h"

namespace quorvane {

// {"size", "hidden", "outline", "collapsed", "style", "custom"}; a size that is not finite is
// written as null (the default size), so the file always reads back.
void write_json(JsonWriter& w, const LineInfo& line);
JsonStatus read_json(JsonReader& r, LineInfo& line);

// The 35 keys in field order; "cell_pictures" and "edit_ranges" only when not empty. Default
// sizes that are not finite are written as the new-sheet defaults.
void write_json(JsonWriter& w, const Sheet& sheet);
// Besides the shapes, the reader refuses what would point outside the grid: row and column
// entries past the last row or column and merged ranges that are reversed or leave the sheet.
// View cells outside the grid are held to its edge. Run-time fields come back empty.
JsonStatus read_json(JsonReader& r, Sheet& sheet);

}  // namespace quorvane
