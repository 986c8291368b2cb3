// Commands that move the cells a chart read from a file refers to (rows inserted, the sheet
// renamed) carry every reference of its part along, the ones the model does not hold too, so the
// chart is still saved as read; a command that changes the chart writes over that part. Drawing
// objects kept as read move with their cells.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "formats/chart_package.h"
#include "formats/package/package.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "sheet_fixture.h"

namespace quorvane::test {
namespace {

class KeptCharts : public SheetBook {
 protected:
  void SetUp() override {
    SheetBook::SetUp();
    load();
  }
  // Sheet1 with the formatted chart, and a chart sheet showing the same chart.
  void load() {
    auto read = read_xlsx(chart_package(formatted_chart, chart_sheet_data, formatted_chart));
    ASSERT_TRUE(read);
    reload(std::move(read->first));
  }
  std::string saved(const std::string& part) {
    auto bytes = write_xlsx(wb(), XlsxKind::Workbook);
    EXPECT_TRUE(bytes);
    if (!bytes) return {};
    auto pkg = Package::open(*bytes);
    if (!pkg) return "(no package)";
    auto text = pkg->read(part);
    return text && *text ? **text : "(missing)";
  }
  // The chart sheet's chart as it stands now.
  std::string chartsheet_chart() {
    for (const KeptPart& p : wb().chartsheets.at(0)->reached)
      if (p.name.starts_with("xl/charts/")) return *p.bytes;
    return "(missing)";
  }
};

std::string replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& moves) {
  for (const auto& [from, to] : moves)
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  return text;
}

TEST_F(KeptCharts, ReferencesFollowRowsAndRenamesWhileTheRestStaysAsRead) {
  struct Case {
    const char* command;
    const char* params;
    std::vector<std::pair<std::string, std::string>> moves;
  };
  const std::vector<Case> cases = {
      {"home.insertRows", R"({"rows":"1:1"})",
       {{"$B$1<", "$B$2<"}, {"$A$1<", "$A$2<"}, {"$A$2:$A$4", "$A$3:$A$5"}, {"$B$2:$B$4", "$B$3:$B$5"}}},
      {"sheet.rename", R"({"name":"Q1 Sales"})", {{"Sheet1!", "'Q1 Sales'!"}}},
  };
  for (const Case& c : cases) {
    load();
    ASSERT_TRUE(run(c.command, c.params)) << c.command;
    const std::string expected = replaced(formatted_chart, c.moves);
    ASSERT_NE(expected, formatted_chart);
    EXPECT_EQ(saved("xl/charts/chart1.xml"), expected) << c.command;
    // The chart sheet's chart, which no sheet's list holds, follows as well.
    EXPECT_EQ(chartsheet_chart(), expected) << c.command;
  }
}

TEST_F(KeptCharts, AChangeAfterAMoveIsWrittenOverTheMovedPart) {
  ASSERT_TRUE(run("home.insertRows", R"({"rows":"1:1"})"));
  ASSERT_TRUE(run("chart.set", R"({"title":"Revenue"})"));
  const std::string text = saved("xl/charts/chart1.xml");
  EXPECT_NE(text.find("<a:t>Revenue</a:t>"), std::string::npos) << text;
  EXPECT_NE(text.find("<c:f>Sheet1!$B$3:$B$5</c:f>"), std::string::npos) << text;
  EXPECT_NE(text.find("<c:f>Sheet1!$A$2</c:f>"), std::string::npos) << text;
  EXPECT_NE(text.find("<a:srgbClr val=\"FF0000\"/>"), std::string::npos) << text;
  EXPECT_NE(text.find("<c:delete val=\"1\"/>"), std::string::npos) << text;
  EXPECT_NE(text.find("<c:manualLayout>"), std::string::npos) << text;
}

// An object the model cannot hold moves with the cells it hangs from, as the model's objects do.
TEST_F(KeptCharts, ADrawingObjectKeptAsReadMovesWithItsCells) {
  const std::string linked = drawing_anchor(
      10, 1,
      "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"9\" name=\"Picture 8\"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill>"
      "<a:blip r:link=\"rId3\"/></xdr:blipFill><xdr:spPr/></xdr:pic>",
      "oneCell");
  auto read = read_xlsx(drawing_package(linked, {{"rId3", "image", "https://example.com/a.png", "external"}}, {}));
  ASSERT_TRUE(read);
  reload(std::move(read->first));
  ASSERT_EQ(sheet().kept_drawing.size(), 1u);
  ASSERT_TRUE(run("home.insertRows", R"({"rows":"1:3"})"));
  const std::string drawing = saved("xl/drawings/drawing1.xml");
  EXPECT_NE(drawing.find("<xdr:from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>13</xdr:row>"),
            std::string::npos)
      << drawing;
  EXPECT_NE(drawing.find("<xdr:row>15</xdr:row>"), std::string::npos) << drawing;
  EXPECT_NE(drawing.find("r:link=\"rId1\""), std::string::npos) << drawing;
}

// The tabs in the order a save writes them: every sheet's name in the workbook part.
std::string tab_order(const std::string& workbook_xml) {
  std::string out;
  const std::string tag = "<sheet name=\"";
  for (std::size_t at = workbook_xml.find(tag); at != std::string::npos; at = workbook_xml.find(tag, at + 1)) {
    const std::size_t from = at + tag.size();
    out += (out.empty() ? "" : ",") + workbook_xml.substr(from, workbook_xml.find('"', from) - from);
  }
  return out;
}

// A chart sheet the model does not hold keeps its place among the worksheets whatever is
// inserted, deleted or moved around it; a new sheet comes right after the worksheet before it.
TEST_F(KeptCharts, AChartSheetKeepsItsPlaceAmongTheTabs) {
  // A worksheet after the chart sheet, as a file could have it.
  Workbook book = wb();
  book.sheets.push_back(Workbook::share(Sheet("Tail")));
  reload(std::move(book));
  ASSERT_EQ(tab_order(saved("xl/workbook.xml")), "Sheet1,Chart,Tail");
  struct Step {
    const char* command;
    const char* params;
    const char* tabs;
  };
  const Step steps[] = {
      {"home.insertSheet", R"({"name":"First","before":0})", "First,Sheet1,Chart,Tail"},
      {"home.deleteSheet", R"({"sheet":"Sheet1"})", "First,Chart,Tail"},
      {"sheet.activate", R"({"sheet":"First"})", "First,Chart,Tail"},
      {"home.insertSheet", R"({"name":"Next"})", "First,Next,Chart,Tail"},
      {"sheet.move", R"({"sheet":"Tail","to":0})", "Tail,First,Next,Chart"},
      {"sheet.move", R"({"sheet":"Tail","to":2})", "First,Next,Tail,Chart"},
      {"sheet.move", R"({"sheet":"Next","to":0,"copy":true})", "Next (2),First,Next,Tail,Chart"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.command) + " " + s.params);
    ASSERT_TRUE(run(s.command, s.params));
    EXPECT_EQ(tab_order(saved("xl/workbook.xml")), s.tabs);
  }
}

}  // namespace
}  // namespace quorvane::test
