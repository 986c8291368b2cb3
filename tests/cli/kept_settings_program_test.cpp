// The built program keeps the sheet elements the model holds nothing of through its edits: the
// sheet's own sort state, smart tags and ranges published as web pages name cells, which a row
// insert moves and a row delete may take away (the element then goes, and the command says so);
// a sheet copy keeps them naming the copy's cells, its published ranges under ids of their own; phonetic
// settings name none and always stay.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/kept_fixture.h"
#include "formats/ns_well_formed.h"
#include "formats/rules_fixture.h"
#include "formats/test_files.h"
#include "program.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::run_program;

std::string settings_book() {
  std::string rows;
  for (int r = 1; r <= 6; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r) +
            "</v></c><c r=\"B" + std::to_string(r) + "\"><v>" + std::to_string(10 - r) + "</v></c></row>";
  const std::string sheet =
      "<worksheet xmlns=\"" + std::string(test::ns_main) + "\"><sheetData>" + rows +
      "</sheetData><sortState ref=\"A2:B5\"><sortCondition descending=\"1\" ref=\"B2:B5\"/></sortState><phoneticPr "
      "fontId=\"1\" type=\"noConversion\"/><smartTags><cellSmartTags r=\"A3\"><cellSmartTag type=\"0\"/></cellSmartTags>"
      "</smartTags><webPublishItems count=\"1\"><webPublishItem id=\"1\" divId=\"d\" sourceType=\"range\" "
      "sourceRef=\"A1:B5\" destinationFile=\"page.htm\"/></webPublishItems></worksheet>";
  return test::kept::workbook({{"Sheet1", sheet, {}}}).zip();
}

TEST(KeptSettingsProgram, CellsNamedBySettingsFollowEveryEdit) {
  test::TempDir dir;
  const std::string in = dir.file("in.xlsx");
  test::write_file(in, settings_book());
  struct Road {
    const char* label;
    std::vector<std::string> args;
    const char* part;
    std::string after_rows;  // the sheet's text after its rows
    std::vector<std::string> warnings;
  };
  const std::string phonetic = "<phoneticPr fontId=\"1\" type=\"noConversion\"/>";
  const std::string publish = "<webPublishItems count=\"1\"><webPublishItem id=\"1\" divId=\"d\" sourceType=\"range\" sourceRef=\"";
  const std::string publish_end = "\" destinationFile=\"page.htm\"/></webPublishItems>";
  const auto sorted = [](const std::string& ref, const std::string& by) {
    return "<sortState ref=\"" + ref + "\"><sortCondition descending=\"1\" ref=\"" + by + "\"/></sortState>";
  };
  const auto tags = [](const std::string& r) {
    return "<smartTags><cellSmartTags r=\"" + r + "\"><cellSmartTag type=\"0\"/></cellSmartTags></smartTags>";
  };
  const Road roads[] = {
      {"plain save", {"convert"}, "xl/worksheets/sheet1.xml",
       sorted("A2:B5", "B2:B5") + phonetic + tags("A3") + publish + "A1:B5" + publish_end, {}},
      {"row insert", {"run", "--cmd", R"(home.insertRows={"rows":"1:1"})"}, "xl/worksheets/sheet1.xml",
       sorted("A3:B6", "B3:B6") + phonetic + tags("A4") + publish + "A2:B6" + publish_end, {}},
      {"row delete", {"run", "--cmd", R"(home.deleteRows={"rows":"2:6"})"}, "xl/worksheets/sheet1.xml",
       phonetic + publish + "A1:B1" + publish_end,
       {"the file's sortState markup named cells the edit deleted and was dropped",
        "the file's cellSmartTags markup named cells the edit deleted and was dropped"}},
      // The copy's published range takes an id of its own: two items of one id are one too many.
      {"sheet copy", {"run", "--quiet", "--cmd", R"(sheet.move={"to":1,"copy":true})"}, "xl/worksheets/sheet2.xml",
       sorted("A2:B5", "B2:B5") + phonetic + tags("A3") +
           "<webPublishItems count=\"1\"><webPublishItem id=\"2\" divId=\"d\" sourceType=\"range\" sourceRef=\"A1:B5" +
           publish_end,
       {}},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.label);
    const std::string out = dir.file(std::string(road.label) + ".xlsx");
    std::vector<std::string> args = road.args;
    if (args[0] == "convert") args.insert(args.end(), {in, out});
    else args.insert(args.begin() + 1, {"--in", in, "--out", out});
    const auto o = run_program(args);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string saved = test::read_file(out);
    EXPECT_EQ(test::ns_faults(saved), (std::map<std::string, std::string>{}));
    const std::string sheet = test::part_of(saved, road.part);
    const std::size_t rows_end = sheet.find("</sheetData>");
    ASSERT_NE(rows_end, std::string::npos) << sheet;
    EXPECT_EQ(sheet.substr(rows_end + 12), road.after_rows + "</worksheet>");
    for (const std::string& w : road.warnings) EXPECT_NE(o.err.find(w), std::string::npos) << o.err;
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
