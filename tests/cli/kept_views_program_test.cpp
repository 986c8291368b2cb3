// A sheet's custom views kept as read, through `run`: each view's top-left cells, active cell,
// selection and filter range follow the sheet's cells, staying on the nearest cells where an edit
// deletes theirs; a page break follows the line it stands after and goes quietly with it, its
// list's counts kept true and an emptied list gone; a cut pasted, a rename, a copy and an undo
// leave the views as read.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../formats/test_files.h"
#include "../formats/xlsx_fixture.h"
#include "program_parts.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::parts_of;
using cli::testing::run_commands;

// Sheet S: numbers in A1:E30, one custom view (top-left B3, frozen at B3, C5:D6 selected, breaks
// after rows 10 and 20 and after column 3, a filter over A1:D20), shown by the workbook's view.
test::Parts views_book() {
  const std::string ct = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
  test::Parts p = test::book(
      "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets><customWorkbookViews><customWorkbookView "
      "name=\"Mine\" guid=\"{6F2C1B7A-0000-4000-8000-0000000000C1}\" windowWidth=\"800\" windowHeight=\"600\" "
      "activeSheetId=\"1\"/></customWorkbookViews>",
      {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  p.insert(p.begin(), {"[Content_Types].xml",
                       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
                       "Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" "
                       "ContentType=\"" + ct + "sheet.main+xml\"/><Override PartName=\"/xl/worksheets/sheet1.xml\" "
                       "ContentType=\"" + ct + "worksheet+xml\"/></Types>"});
  std::string rows;
  for (int r = 1; r <= 30; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\">";
    for (const char* col : {"A", "B", "C", "D", "E"}) rows += std::string("<c r=\"") + col + n + "\"><v>" + n + "</v></c>";
    rows += "</row>";
  }
  p.emplace_back("xl/worksheets/sheet1.xml",
                 std::string("<worksheet xmlns=\"") + test::ns_main + "\"><sheetData>" + rows +
                     "</sheetData><customSheetViews><customSheetView guid=\"{6F2C1B7A-0000-4000-8000-0000000000C1}\" "
                     "scale=\"90\" topLeftCell=\"B3\"><pane xSplit=\"1\" topLeftCell=\"B3\" activePane=\"bottomRight\" "
                     "state=\"frozen\"/><selection pane=\"bottomRight\" activeCell=\"C5\" sqref=\"C5:D6\"/>"
                     "<rowBreaks count=\"2\" manualBreakCount=\"2\"><brk id=\"10\" max=\"16383\" man=\"1\"/>"
                     "<brk id=\"20\" max=\"16383\" man=\"1\"/></rowBreaks><colBreaks count=\"1\" manualBreakCount=\"1\">"
                     "<brk id=\"3\" max=\"1048575\" man=\"1\"/></colBreaks><autoFilter ref=\"A1:D20\"/>"
                     "</customSheetView></customSheetViews></worksheet>");
  return p;
}

// The parts of a view: its top-left cell and its pane's, its selection, its row breaks, its
// column breaks and its filter, as written.
struct View {
  std::string top_left;
  std::string selection;  // activeCell and sqref
  std::string row_breaks;  // the whole list; empty: none
  std::string col_breaks;
  std::string filter;
};

std::string row_breaks(const std::string& count, const std::vector<int>& ids) {
  std::string s = "<rowBreaks count=\"" + count + "\" manualBreakCount=\"" + count + "\">";
  for (int id : ids) s += "<brk id=\"" + std::to_string(id) + "\" max=\"16383\" man=\"1\"/>";
  return s + "</rowBreaks>";
}

std::string col_breaks(int id) {
  return "<colBreaks count=\"1\" manualBreakCount=\"1\"><brk id=\"" + std::to_string(id) +
         "\" max=\"1048575\" man=\"1\"/></colBreaks>";
}

std::string view_markup(const View& v) {
  return "<customSheetViews><customSheetView guid=\"{6F2C1B7A-0000-4000-8000-0000000000C1}\" scale=\"90\" topLeftCell=\"" +
         v.top_left + "\"><pane xSplit=\"1\" topLeftCell=\"" + v.top_left +
         "\" activePane=\"bottomRight\" state=\"frozen\"/><selection pane=\"bottomRight\" " + v.selection + "/>" +
         v.row_breaks + v.col_breaks + "<autoFilter ref=\"" + v.filter + "\"/></customSheetView></customSheetViews>";
}

struct Case {
  const char* label;
  std::vector<std::string> cmds;
  View view;
  std::string part = "xl/worksheets/sheet1.xml";
};

TEST(KeptViewsProgram, AViewFollowsItsCellsAndABreakGoesWithItsLine) {
  test::TempDir dir;
  const std::string in = dir.file("views.xlsx");
  test::write_file(in, test::zip_parts(views_book()));
  const View as_read{"B3", "activeCell=\"C5\" sqref=\"C5:D6\"", row_breaks("2", {10, 20}), col_breaks(3), "A1:D20"};
  const Case cases[] = {
      {"a row inserted before the view", {R"(home.insertRows={"rows":"1:1"})"},
       {"B4", "activeCell=\"C6\" sqref=\"C6:D7\"", row_breaks("2", {11, 21}), col_breaks(3), "A2:D21"}},
      {"a column inserted before the view", {R"(home.insertColumns={"cols":"A:A"})"},
       {"C3", "activeCell=\"D5\" sqref=\"D5:E6\"", row_breaks("2", {10, 20}), col_breaks(4), "B1:E20"}},
      {"cells inserted above the view's cells", {R"(home.insertCells={"range":"B1:D2","shift":"down"})"},
       {"B5", "activeCell=\"C7\" sqref=\"C7:D8\"", row_breaks("2", {10, 20}), col_breaks(3), "A1:D20"}},
      // The selected rows are gone: the selection stands on the row that took their place.
      {"the selection's rows deleted", {R"(home.deleteRows={"rows":"5:6"})"},
       {"B3", "activeCell=\"C5\" sqref=\"C5:D5\"", row_breaks("2", {8, 18}), col_breaks(3), "A1:D18"}},
      {"the selection's cells deleted up", {R"(home.deleteCells={"range":"A4:E5","shift":"up"})"},
       {"B3", "activeCell=\"C4\" sqref=\"C4:D4\"", row_breaks("2", {10, 20}), col_breaks(3), "A1:D18"}},
      // The line of a break is gone: the break goes quietly, the counts say one.
      {"a break's line deleted", {R"(home.deleteRows={"rows":"11:11"})"},
       {"B3", "activeCell=\"C5\" sqref=\"C5:D6\"", row_breaks("1", {19}), col_breaks(3), "A1:D19"}},
      {"every row break's line deleted", {R"(home.deleteRows={"rows":"11:21"})"},
       {"B3", "activeCell=\"C5\" sqref=\"C5:D6\"", "", col_breaks(3), "A1:D10"}},
      {"the column break's line deleted", {R"(home.deleteColumns={"cols":"D:D"})"},
       {"B3", "activeCell=\"C5\" sqref=\"C5:C6\"", row_breaks("2", {10, 20}), "", "A1:C20"}},
      // Every cell of the view is gone: it stays on the first row left.
      {"every row deleted", {R"(home.deleteRows={"rows":"1:30"})"},
       {"B1", "activeCell=\"C1\" sqref=\"C1:D1\"", "", col_breaks(3), "A1:D1"}},
      {"the selection cut and pasted elsewhere",
       {R"(edit.cut={"range":"C5:D6"})", R"(edit.pasteSpecial={"what":"all","at":"H10"})"}, as_read},
      {"the sheet renamed", {R"(sheet.rename={"sheet":"S","name":"Renamed"})"}, as_read},
      {"the sheet copied: the source", {R"(sheet.move={"sheet":"S","to":1,"copy":true})"}, as_read},
      {"the sheet copied: the copy", {R"(sheet.move={"sheet":"S","to":1,"copy":true})"}, as_read,
       "xl/worksheets/sheet2.xml"},
      {"breaks deleted, then undone", {R"(home.deleteRows={"rows":"11:21"})", "edit.undo={}"}, as_read},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string out = dir.file("out.xlsx");
    const auto o = run_commands(in, c.cmds, out);
    ASSERT_EQ(o.status, 0) << o.err;
    // Nothing of the views is dropped, so nothing is told.
    EXPECT_EQ(o.err.find("customSheetView"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("brk"), std::string::npos) << o.err;
    const auto parts = parts_of(test::read_file(out));
    const auto p = parts.find(c.part);
    ASSERT_NE(p, parts.end()) << c.part;
    EXPECT_NE(p->second.find(view_markup(c.view)), std::string::npos) << view_markup(c.view) << "\n" << p->second;
    // The workbook's view still shows the sheet.
    EXPECT_NE(parts.at("xl/workbook.xml").find("<customWorkbookView name=\"Mine\""), std::string::npos);
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
