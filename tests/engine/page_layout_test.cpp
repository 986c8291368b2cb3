// Page layout commands: orientation, paper, margins, print area, titles, scaling and breaks.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "view_fixture.h"

namespace quorvane {
namespace {

using view_testing::ViewFixture;

using Pair = std::pair<std::uint32_t, std::uint32_t>;

// Runs the page layout commands one after another on a sheet and reads the stored print settings
// after each. Many tables rely on this: a row starts from what the row before it left, so rows
// cannot be reordered or removed without working out the later results again. Most bad values are
// cut to a limit, ignored or replaced by a default, while unreadable ranges and cells are refused.
// The last tests cover what a command does to settings kept from a file, and undo.
class PageLayout : public ViewFixture {};

TEST_F(PageLayout, OrientationAndPaperAreForgiving) {
  // Landscape comes before each portrait row, so a row that wrote nothing would show up. A wrong
  // type or a missing value both give portrait.
  struct Case {
    const char* params;
    Orientation want;
  } cases[] = {{R"({"orientation":"landscape"})", Orientation::Landscape},
               {R"({"orientation":1})", Orientation::Portrait},
               {R"({"orientation":"landscape"})", Orientation::Landscape},
               {R"({})", Orientation::Portrait}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    EXPECT_TRUE(run("pageLayout.orientation", view_testing::json(c.params)).is_null());
    EXPECT_EQ(print().orientation, c.want);
  }
  // The words the page setup takes: the orientation command takes another spelling as portrait,
  // the page setup refuses it in the text its callers compare and changes nothing.
  run("pageLayout.orientation", view_testing::json(R"({"orientation":"landscape"})"));
  // The spelling is not refused: portrait is set and a note says so. The literal needs its x
  // delimiter because the text itself contains a closing parenthesis followed by a quote.
  EXPECT_EQ(with_told(run("pageLayout.orientation", view_testing::json(R"({"orientation":"Landscape"})")).dump()),
            R"x(null told ["unknown orientation `Landscape`: used portrait (portrait, landscape)"])x");
  EXPECT_EQ(print().orientation, Orientation::Portrait);
  // Landscape is set again so that the refusal below can be seen to leave it alone.
  run("pageLayout.orientation", view_testing::json(R"({"orientation":"landscape"})"));
  EXPECT_EQ(fail("pageLayout.pageSetup", R"({"orientation":"Landscape"})"),
            "invalid parameters for `pageLayout.pageSetup`: orientation must be portrait or landscape, not `Landscape`");
  EXPECT_EQ(print().orientation, Orientation::Landscape);
  run("pageLayout.size", view_testing::json(R"({"paper":"a4"})"));
  EXPECT_EQ(print().paper, "a4");
  // The paper name is stored as it comes, even a blank one. Just leaving it out gives Letter.
  run("pageLayout.size", view_testing::json(R"({"paper":" "})"));
  EXPECT_EQ(print().paper, " ");
  run("pageLayout.size");
  EXPECT_EQ(print().paper, "Letter");
}

TEST_F(PageLayout, MarginsPresetThenSingleValues) {
  using M = std::array<float, 6>;
  // In the array left is at 0, top at 2, bottom at 3 and footer at 5. A preset is written first
  // and single values on top of it, so narrow with footer 1 ends in 1 and not 0.3.
  struct Case {
    const char* params;
    M want;
  } cases[] = {
      {R"({"preset":"wide","left":0.2})", {0.2f, 1, 1, 1, 0.5f, 0.5f}},
      {R"({"top":-1})", {0.2f, 1, 0, 1, 0.5f, 0.5f}},
      {R"({"bottom":35,"header":"1"})", {0.2f, 1, 0, 20, 0.5f, 0.5f}},
      {R"({"preset":"Wide"})", {0.2f, 1, 0, 20, 0.5f, 0.5f}},
      {R"({"preset":"narrow","footer":1})", {0.25f, 0.25f, 0.75f, 0.75f, 0.3f, 1}},
      {R"({"preset":"normal"})", {0.7f, 0.7f, 0.75f, 0.75f, 0.3f, 0.3f}},
  };
  // Margins stay within 0 and 20, so -1 becomes 0 and 35 becomes 20. A header given as text and
  // the unknown preset `Wide` change nothing, and the row keeps the earlier values.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    run("pageLayout.margins", view_testing::json(c.params));
    EXPECT_EQ(print().margins, c.want);
  }
}

TEST_F(PageLayout, PrintAreaGoesToTheActiveSheet) {
  add_sheet("Sheet2");
  // Of several areas in the text the first is kept.
  run("pageLayout.printArea", view_testing::json(R"({"range":"B2:D9,F1:F3"})"));
  EXPECT_EQ(print().print_areas, (std::vector{*RangeRef::parse("B2:D9")}));
  // The sheet name in the range does not choose the sheet: the area lands on the active one and
  // Sheet2 stays empty.
  run("pageLayout.printArea", view_testing::json(R"({"range":"Sheet2!A1:B2"})"));
  EXPECT_EQ(print().print_areas, (std::vector{*RangeRef::parse("A1:B2")}));
  EXPECT_TRUE(print(1).print_areas.empty());
  // The range is read even when `clear` is given, so a bad one stops the command before anything
  // is cleared.
  EXPECT_EQ(fail("pageLayout.printArea", R"({"range":"B2:","clear":true})"),
            "invalid parameters for `range`: not a range: `B2:`");
  EXPECT_EQ(print().print_areas, (std::vector{*RangeRef::parse("A1:B2")}));
  run("pageLayout.printArea", view_testing::json(R"({"clear":true})"));
  EXPECT_TRUE(print().print_areas.empty());
  // With neither a range nor `clear`, the selection becomes the print area.
  select("C3:E4");
  run("pageLayout.printArea");
  EXPECT_EQ(print().print_areas, (std::vector{*RangeRef::parse("C3:E4")}));
}

TEST_F(PageLayout, TitlesAreAlwaysBothWritten) {
  // Titles are stored as first and last index from zero, both included: `1:2` is {0, 1} and `A:A`
  // is {0, 0}.
  run("pageLayout.printTitles", view_testing::json(R"({"rows":"1:2","cols":"A:A"})"));
  EXPECT_EQ(print().title_rows, (Pair{0, 1}));
  EXPECT_EQ(print().title_cols, (Pair{0, 0}));
  // Leaving out `cols` clears it, so a caller who wants to change the rows alone has to send the
  // columns again.
  run("pageLayout.printTitles", view_testing::json(R"({"rows":"1:2"})"));
  EXPECT_EQ(print().title_rows, (Pair{0, 1}));
  EXPECT_FALSE(print().title_cols.has_value());
  // Unreadable rows are cleared like missing ones, without an error.
  run("pageLayout.printTitles", view_testing::json(R"({"cols":"B:C","rows":"bad"})"));
  EXPECT_FALSE(print().title_rows.has_value());
  EXPECT_EQ(print().title_cols, (Pair{1, 2}));
  run("pageLayout.printTitles");
  EXPECT_FALSE(print().title_cols.has_value());
}

TEST_F(PageLayout, ScaleAndFitTo) {
  using Fit = std::optional<std::pair<std::uint16_t, std::uint16_t>>;
  // The fit holds width and then height, with 0 for a side that is not given or not usable. Width
  // 100000 is cut to 32767, while the height 1.0 is not taken as a whole number and gives 0.
  struct Case {
    const char* params;
    std::uint16_t scale;
    Fit fit;
  } cases[] = {
      {R"({"width":1})", 100, std::pair<std::uint16_t, std::uint16_t>{1, 0}},
      {R"({"scale":5})", 10, std::nullopt},
      {R"({"width":100000,"height":1.0})", 10, std::pair<std::uint16_t, std::uint16_t>{32767, 0}},
      {R"({"scale":80,"height":2})", 80, std::pair<std::uint16_t, std::uint16_t>{0, 2}},
      {R"({"width":-3,"height":"4"})", 80, std::pair<std::uint16_t, std::uint16_t>{0, 0}},
      {R"({"scale":99.9})", 99, std::nullopt},
      {R"({"scale":"50"})", 99, std::nullopt},
      {R"({"scale":1000})", 400, std::nullopt},
  };
  // The scale stays within 10 and 400 and loses its fraction, so 99.9 becomes 99. A scale on its
  // own drops the fit, as the second row shows, but a scale with a height keeps both. A scale
  // given as text leaves the 99 in place.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    run("pageLayout.scaleToFit", view_testing::json(c.params));
    EXPECT_EQ(print().scale, c.scale);
    EXPECT_EQ(print().fit_to, c.fit);
  }
}

TEST_F(PageLayout, BreaksStaySortedWithoutDuplicates) {
  using V = std::vector<std::uint32_t>;
  // Breaks are indexes from zero, so B5 gives row 4 and column 1. Index 0 is never stored: A3 adds
  // a row break alone, C1 a column break alone and A1 nothing.
  struct Case {
    const char* params;
    V rows, cols;
  } cases[] = {
      {R"({"cell":"B5"})", {4}, {1}},
      {R"({"cell":"B5"})", {4}, {1}},
      {R"({"cell":"A3"})", {2, 4}, {1}},
      {R"({"cell":"B5","remove":true})", {2}, {}},
      {R"({"cell":"C1","insert":true,"remove":true})", {2}, {2}},
      {R"({"cell":"A1"})", {2}, {2}},
      {R"({"reset":true,"insert":true})", {}, {}},
  };
  // With `insert` and `remove` together the break is inserted; with `reset` and `insert` together
  // all breaks go.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    run("pageLayout.breaks", view_testing::json(c.params));
    EXPECT_EQ(print().row_breaks, c.rows);
    EXPECT_EQ(print().col_breaks, c.cols);
  }
  // Without a cell the selection decides, and D7 is row index 6. The last row of the table cleared
  // the breaks, so this is the only one.
  select("D7");
  run("pageLayout.breaks");
  EXPECT_EQ(print().row_breaks, V{6});
  EXPECT_EQ(fail("pageLayout.breaks", R"({"cell":"B"})"), "invalid parameters for `cell`: invalid cell reference `B` for `cell`");
}

// A sheet read without a page setup element is saved so while no command sets its paper,
// orientation or scaling; a print area of several areas stays until a command sets the print area.
TEST_F(PageLayout, CommandsThatSetThePageSetupEndWhatAFileLeftOut) {
  // The flags say which of the two kept things the command must end. Setting a value that is
  // already there still counts: portrait and scale 100 end the missing page setup too.
  struct Case {
    const char* id;
    const char* params;
    bool page_setup_set, print_area_set;
  } cases[] = {
      {"pageLayout.orientation", R"({"orientation":"portrait"})", true, false},
      {"pageLayout.size", R"({"paper":"Letter"})", true, false},
      {"pageLayout.scaleToFit", R"({"scale":100})", true, false},
      {"pageLayout.scaleToFit", R"({"width":1})", true, false},
      {"pageLayout.pageSetup", R"({"paper":"Letter"})", true, false},
      {"pageLayout.margins", R"({"preset":"wide"})", false, false},
      {"pageLayout.scaleToFit", R"({})", false, false},
      {"pageLayout.printArea", R"({"range":"A1:B2"})", false, true},
      {"pageLayout.pageSetup", R"({"printArea":"A1:B2"})", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.params);
    // Each row puts in a copy of the workbook with the page setup marked as left out and two print
    // areas, because the row before may have ended either.
    auto copy = std::make_shared<Workbook>(*doc().wb);
    PrintSettings& ps = copy->sheet_mut(0)->print;
    ps.absent_page_setup = Kept<PageFields, Absent>(ps.page_fields(), {});
    copy->sheet_mut(0)->print.print_areas = {RangeRef(0, 0, 1, 1), RangeRef(4, 0, 5, 1)};
    doc().wb = copy;
    run(c.id, view_testing::json(c.params));
    EXPECT_EQ(static_cast<bool>(print().absent_page_setup), !c.page_setup_set);
    // A command that sets the print area leaves one area; the others must leave both.
    EXPECT_EQ(print().print_areas.size() == 1, c.print_area_set);
  }
}

TEST_F(PageLayout, UndoRestoresTheSettings) {
  run("pageLayout.orientation", view_testing::json(R"({"orientation":"landscape"})"));
  // The undo step carries a readable label, while the journal entry carries the command id.
  EXPECT_EQ(doc().undo.back().label, "Orientation");
  EXPECT_EQ(s.journal.back().id, "pageLayout.orientation");
  run("edit.undo");
  EXPECT_EQ(print().orientation, Orientation::Portrait);
}

}  // namespace
}  // namespace quorvane
