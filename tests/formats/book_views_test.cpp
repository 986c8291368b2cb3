// The workbook's window through a save: the tab shown first (a chart sheet, a hidden sheet) while
// no command changed the active sheet, and the window's settings the model does not hold.
#include "formats/xlsx/workbook/book_views.h"

#include <gtest/gtest.h>

#include "rules_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Sheets A, a chart sheet C, a hidden sheet H and B, in that order, with the given window.
std::string book_package(const std::string& view) {
  test::Parts p = test::book(
      "<bookViews>" + view + "</bookViews><sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"C\" "
      "sheetId=\"2\" r:id=\"rId2\"/><sheet name=\"H\" sheetId=\"3\" state=\"hidden\" r:id=\"rId3\"/><sheet name=\"B\" "
      "sheetId=\"4\" r:id=\"rId4\"/></sheets>",
      {{"rId1", "worksheet", "worksheets/sheet1.xml"},
       {"rId2", "chartsheet", "chartsheets/sheet1.xml"},
       {"rId3", "worksheet", "worksheets/sheet2.xml"},
       {"rId4", "worksheet", "worksheets/sheet3.xml"}});
  for (const char* name : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/worksheets/sheet3.xml"})
    p.emplace_back(name, std::string("<worksheet xmlns=\"") + test::ns_main +
                             "\"><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews><sheetData/></worksheet>");
  p.emplace_back("xl/chartsheets/sheet1.xml", std::string("<chartsheet xmlns=\"") + test::ns_main +
                                                  "\"><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/>"
                                                  "</sheetViews></chartsheet>");
  return test::zip_parts(p);
}

std::string active_tab_text(const std::string& saved) {
  const std::string book = test::part_of(saved, "xl/workbook.xml");
  const std::size_t at = book.find("activeTab=\"");
  return at == std::string::npos ? "(none)" : book.substr(at + 11, book.find('"', at + 11) - at - 11);
}

// Which saved worksheets (1 to 3) are marked as the selected tab.
std::string selected_sheets(const std::string& saved) {
  std::string out;
  for (const char* n : {"1", "2", "3"}) {
    const std::string sheet = test::part_of(saved, std::string("xl/worksheets/sheet") + n + ".xml");
    if (sheet.find("tabSelected=\"1\"") != std::string::npos) out += n;
  }
  return out;
}

TEST(BookViews, TheTabShownFirstStaysWhileTheActiveSheetDoes) {
  struct Case {
    const char* what;
    const char* tab;                // activeTab in the file
    void (*change)(Workbook&);
    const char* saved_tab;          // activeTab in the saved file
    const char* selected;           // the saved worksheets selected
  };
  const Case cases[] = {
      {"chart sheet", "1", [](Workbook&) {}, "1", ""},
      {"chart sheet, then B activated", "1", [](Workbook& w) { w.active_sheet = 2; }, "3", "3"},
      {"hidden sheet", "2", [](Workbook&) {}, "2", "2"},
      {"hidden sheet, renamed", "2", [](Workbook& w) { w.sheet_mut(1)->name = "Hidden"; }, "0", "1"},
      {"hidden sheet, a sheet added", "2",
       [](Workbook& w) { w.sheets.push_back(Workbook::share(Sheet("D"))); }, "0", "1"},
      {"a sheet shown", "3", [](Workbook&) {}, "3", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Workbook wb = test::open_book(book_package(std::string("<workbookView activeTab=\"") + c.tab + "\"/>"));
    ASSERT_EQ(wb.sheets.size(), 3u);
    ASSERT_EQ(wb.chartsheets.size(), 1u);
    c.change(wb);
    const std::string saved = test::save_book(wb);
    EXPECT_EQ(active_tab_text(saved), c.saved_tab);
    EXPECT_EQ(selected_sheets(saved), c.selected);
    // The hidden sheet stays hidden whichever tab is shown.
    EXPECT_NE(test::part_of(saved, "xl/workbook.xml").find("state=\"hidden\""), std::string::npos);
  }
  // Read again, the saved file shows the same tab.
  const Workbook hidden = test::open_book(book_package("<workbookView activeTab=\"2\"/>"));
  const Workbook again = test::round_trip(hidden);
  EXPECT_EQ(again.active_sheet, 1u);
  EXPECT_EQ(active_tab_text(test::save_book(again)), "2");
}

TEST(BookViews, WindowSettingsAsRead) {
  const Workbook wb = test::open_book(book_package(
      "<workbookView xWindow=\"120\" yWindow=\"60\" windowWidth=\"20000\" windowHeight=\"9000\" tabRatio=\"300\" "
      "showHorizontalScroll=\"0\" showVerticalScroll=\"false\" showSheetTabs=\"0\" firstSheet=\"2\" "
      "activeTab=\"3\"/>"));
  const std::string book = test::part_of(test::save_book(wb), "xl/workbook.xml");
  EXPECT_NE(book.find("<bookViews><workbookView showHorizontalScroll=\"0\" showVerticalScroll=\"false\" "
                      "showSheetTabs=\"0\" xWindow=\"120\" yWindow=\"60\" windowWidth=\"20000\" windowHeight=\"9000\" "
                      "tabRatio=\"300\" firstSheet=\"2\" activeTab=\"3\"/></bookViews>"),
            std::string::npos)
      << book;
  // A first tab past the sheets written is left out.
  const Workbook past = test::open_book(book_package("<workbookView firstSheet=\"4\" activeTab=\"3\"/>"));
  EXPECT_NE(test::part_of(test::save_book(past), "xl/workbook.xml").find("<bookViews><workbookView activeTab=\"3\"/>"),
            std::string::npos);
  // A new workbook has no window of its own.
  EXPECT_NE(test::part_of(test::save_book(Workbook()), "xl/workbook.xml")
                .find("<bookViews><workbookView activeTab=\"0\"/>"),
            std::string::npos);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
