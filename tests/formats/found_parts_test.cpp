// Parts a reader finds by looking further than the relationships: sheets the workbook lists
// without a relationship id (read from the worksheet part in their place among the package's),
// and entry names and targets written with backslashes. The fixtures are made by
// fixtures/make_found_parts.py.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "model/workbook.h"

namespace quorvane {
namespace {

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(QV_SOURCE_DIR) + "/tests/formats/fixtures/" + name, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// What each sheet shows: its name, charts, pictures and notes.
std::string shown(const Workbook& wb) {
  std::string out;
  for (const auto& s : wb.sheets)
    out += s->name + ": " + std::to_string(s->charts.size()) + " chart " + std::to_string(s->images.size()) +
           " picture " + std::to_string(s->comments.size()) + " note\n";
  return out;
}

TEST(FoundParts, SheetsAndTheirDrawingsAndNotesAreRead) {
  struct Case {
    std::string file;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      {"unlisted_sheets.xlsx",
       {"sheet \"Data\" names no part; read xl/worksheets/sheet1.xml, the worksheet part in its place in the package",
        "sheet \"Notes\" names no part; read xl/worksheets/sheet2.xml, the worksheet part in its place in the package",
        "sheet \"Lost\" has no part; skipped"}},
      {"backslash_names.xlsx", {}},
  };
  const std::string expected = "Data: 1 chart 1 picture 1 note\nNotes: 0 chart 0 picture 1 note\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = fixture(c.file);
    ASSERT_FALSE(bytes.empty());
    auto read = read_xlsx(bytes);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(read->second.warnings(), c.warnings);
    const Workbook& wb = read->first;
    EXPECT_EQ(shown(wb), expected);
    ASSERT_EQ(wb.sheets.size(), 2u);
    EXPECT_EQ(wb.sheet(0).value(1, 0).display(), "5");
    EXPECT_EQ(wb.sheet(1).value(0, 0).display(), "two");
    // Saved with relationships of their own, they read back alike and without a word.
    auto saved = write_xlsx(wb, XlsxKind::Workbook);
    ASSERT_TRUE(saved) << saved.error().text();
    auto back = read_xlsx(*saved);
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(back->second.warnings(), std::vector<std::string>{});
    EXPECT_EQ(shown(back->first), expected);
  }
}

}  // namespace
}  // namespace quorvane
