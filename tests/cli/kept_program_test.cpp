// Through `run`: a command that changes a topic whose markup the file carries reaches the saved
// file, where the file's copy used to stand in its place.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/corpus.h"
#include "engine/kept_book.h"
#include "formats/package/package.h"
#include "program.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::run_program;
using cli::testing::slurp;
using cli::testing::temp_path;

std::string part_of(const std::string& bytes, const std::string& name) {
  auto pkg = Package::open(bytes);
  if (!pkg) return "(no package)";
  auto text = pkg->read(name);
  return text && *text ? **text : "(missing " + name + ")";
}

// The fill element the format of a cell of the first sheet names.
std::string fill_of(const std::string& bytes, const std::string& cell) {
  const std::string sheet = part_of(bytes, "xl/worksheets/sheet1.xml");
  const std::string styles = part_of(bytes, "xl/styles.xml");
  const std::size_t at = sheet.find("r=\"" + cell + "\"");
  const std::size_t s = sheet.find(" s=\"", at);
  if (at == std::string::npos || s == std::string::npos || s > sheet.find('>', at)) return "(no format)";
  std::size_t xf = std::stoul(sheet.substr(s + 4));
  std::size_t x = styles.find("<xf ", styles.find("<cellXfs"));
  while (x != std::string::npos && xf-- > 0) x = styles.find("<xf ", x + 1);
  if (x == std::string::npos) return "(no xf)";
  const std::size_t id = styles.find("fillId=\"", x);
  std::size_t fill = std::stoul(styles.substr(id + 8));
  std::size_t f = styles.find("<fills");
  for (f = styles.find("<fill>", f); fill-- > 0;) f = styles.find("<fill>", f + 1);
  return styles.substr(f, styles.find("</fill>", f) + 7 - f);
}

TEST(KeptProgram, ACommandsChangeReachesTheFileOverTheFilesCopy) {
  const std::string in = temp_path("kept_book.xlsx");
  const std::string out = temp_path("kept_out.xlsx");
  {
    std::ofstream f(in, std::ios::binary);
    f << test::zip_parts(test::kept_book_parts());
  }
  struct Case {
    std::string command;
    std::string look;  // a part, or "fill D1"
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const std::vector<Case> cases = {
      {R"(home.formatCells={"range":"D1","style":{"fill":{"pattern":"Solid","fg":"#FFFFFF"}}})", "fill D1",
       {"patternType=\"solid\"", "FFFFFFFF"}, {"gradientFill"}},
      {R"(home.clearRules={"sheet":true})", "xl/worksheets/sheet1.xml", {}, {"conditionalFormatting", "3Stars"}},
      {R"(pageLayout.background={"clear":true})", "xl/worksheets/sheet1.xml", {}, {"<picture"}},
      {R"(pageLayout.size={"paper":"Letter"})", "xl/worksheets/sheet1.xml", {"<pageSetup", "blackAndWhite=\"1\""},
       {"paperHeight", "paperSize=\"9\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const auto o = run_program({"run", "--in", in, "--cmd", c.command, "--out", out, "--quiet"});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string bytes = slurp(out);
    const std::string text = c.look == "fill D1" ? fill_of(bytes, "D1") : part_of(bytes, c.look);
    for (const std::string& s : c.present) EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    for (const std::string& s : c.absent) EXPECT_EQ(text.find(s), std::string::npos) << s << "\n" << text;
  }
  std::filesystem::remove(in);
  std::filesystem::remove(out);
}

// The file of another program whose sheet holds rules only its extension list holds: clearing the
// sheet's rules leaves none in the saved sheet, as the program's own listing says.
TEST(KeptProgram, ClearingASheetsRulesClearsThoseOnlyTheExtensionListHolds) {
  const std::string file =
      std::string(QV_CORPUS_DIR) + "/poi/test-data/spreadsheet/NewStyleConditionalFormattings.xlsx";
  if (!std::filesystem::exists(file)) QV_CORPUS_MISSING("corpus not present");
  const std::string out = temp_path("cleared_rules.xlsx");
  const auto o = run_program({"run", "--in", file, "--cmd", R"(home.clearRules={"sheet":true})", "--cmd",
                              "home.manageRules={}", "--out", out});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find(R"({"command":"home.manageRules","result":{"rules":[]}})"), std::string::npos) << o.out;
  const std::string sheet = part_of(slurp(out), "xl/worksheets/sheet1.xml");
  EXPECT_EQ(sheet.find("conditionalFormatting"), std::string::npos) << sheet;
  EXPECT_EQ(sheet.find("iconSet"), std::string::npos) << sheet;
  std::filesystem::remove(out);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
