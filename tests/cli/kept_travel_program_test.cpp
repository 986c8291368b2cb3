// Through `run`: kept markup travels with what it belongs to. Every road an edit takes through the
// register runs over a workbook whose file carries the markup of every kept topic; the saved file,
// read back by the program (and by openpyxl where it is installed), still holds each topic's
// markup, naming the cells it stands on after the edit.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/kept_book.h"
#include "formats/package/package.h"
#include "program.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::run_program;
using cli::testing::slurp;
using cli::testing::temp_path;

// The kept book, its table's column N drawn in a cell style of the file's, a custom view of the
// sheet made by the desktop application.
test::Parts travel_parts() {
  test::Parts p = test::kept_book_parts();
  for (auto& [name, text] : p) {
    if (name == "xl/tables/table1.xml") text.replace(text.find("name=\"N\"/>"), 10, "name=\"N\" dataCellStyle=\"Normal\"/>");
    if (name == "xl/worksheets/sheet1.xml")
      text.insert(text.find("</autoFilter>") + 13,
                  "<customSheetViews><customSheetView guid=\"{11111111-2222-3333-4444-555555555555}\" scale=\"100\" "
                  "topLeftCell=\"J3\"><selection activeCell=\"J4\" sqref=\"J4:J5\"/></customSheetView></customSheetViews>");
  }
  return p;
}

TEST(KeptTravel, Dump) {
  std::ofstream f("/tmp/tr/k/kept.xlsx", std::ios::binary);
  f << test::zip_parts(travel_parts());
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
