// "pageLayout.pageSetup" and "file.printPreview": checking every parameter before changing
// anything, the stored settings, and the page descriptions the preview answers.
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "view_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

using view_testing::json;
using view_testing::ViewFixture;

// The member `key` of an object (null when missing, which fails the test).
const Json& at(const Json& j, std::string_view key) {
  // Static, so that the reference returned for a missing key stays valid after the call. A found
  // member is a reference into `j`, which must therefore live as long as the result is used.
  static const Json missing;
  const Json* v = j.get(key);
  EXPECT_NE(v, nullptr) << key;
  return v ? *v : missing;
}

using Fit = std::optional<std::pair<std::uint16_t, std::uint16_t>>;

class PageSetup : public ViewFixture {
 protected:
  // The text is pasted into the JSON unescaped, so `input` must hold no quotes or backslashes. No
  // sheet is named: the cell is set on the active one.
  void set(std::string_view a1, std::string_view input) {
    run("cell.set", json(R"({"cell":")" + std::string(a1) + R"(","input":")" + std::string(input) + R"("})"));
  }
};

TEST_F(PageSetup, AppliesEverythingInOneUndoableStep) {
  // Breaks are given as 1-based rows or column letters and stored 0-based, sorted and without
  // duplicates. Rows 46, "91", "+7" and " 8 " become 45, 90, 6 and 7. Row 1 and column A are
  // dropped, as nothing lies before them, and so are negatives, fractions and anything past row
  // 1048576 or column XFD (16384).
  const std::string got = run_text(
      "pageLayout.pageSetup",
      R"({"orientation":"landscape","paper":" A4 ","margins":{"left":1},"left":2,)"
      R"("rowBreaks":[46,"91",46,1,1048577,-3,2.5,"+7"," 8 "],"colBreaks":["K","$C",3,"A","XFE",16385,"$$d"]})");
  // `margins.left` wins over the plain `left`, hence 1.0 and not 2. The order is left, right, top,
  // bottom, header, footer; the long decimals are 0.7 and 0.3 held as floats. The paper name is
  // stored trimmed.
  EXPECT_EQ(got,
            R"({"center_h":false,"center_v":false,"col_breaks":[2,3,10],"different_first":false,)"
            R"("different_odd_even":false,"even_footer":"","even_header":"","first_footer":"","first_header":"",)"
            R"("fit_to":null,"footer":"","gridlines":false,"header":"","headings":false,"hf_align_with_margins":true,)"
            R"("hf_scale_with_doc":true,"margins":[1.0,0.699999988079071,0.75,0.75,0.30000001192092896,)"
            R"(0.30000001192092896],"orientation":"Landscape","paper":"A4","print_area":null,"row_breaks":[6,7,45,90],)"
            R"("scale":100,"title_cols":null,"title_rows":null})");
  // An empty sheet still previews as one page holding A1, and the stored breaks beyond it add no
  // pages. The A4 sides in points are swapped for landscape.
  EXPECT_EQ(run_text("file.printPreview", "{}"),
            R"({"pageList":[{"columns":"A:A","height":595.280029296875,"orientation":"landscape","page":1,)"
            R"("paper":"A4","range":"A1","rows":"1:1","scale":100.0,"sheet":"Sheet1","width":841.8900146484375}],"pages":1})");
  // A single undo has to bring back every setting the call changed, so all of them must go into
  // one step.
  EXPECT_EQ(run_text("edit.undo", "{}"), R"({"undone":"Page Setup"})");
  EXPECT_EQ(print().orientation, Orientation::Portrait);
  EXPECT_EQ(print().paper, "Letter");
  EXPECT_TRUE(print().row_breaks.empty());
}

TEST_F(PageSetup, RefusalsChangeNothing) {
  struct Case {
    const char* params;
    const char* message;
  } cases[] = {
      {R"({"orientation":"Landscape"})", "orientation must be portrait or landscape, not `Landscape`"},
      {R"({"paper":"A9"})", "unknown paper size `A9`"},
      {R"({"orientation":"landscape","margins":{"left":-0.5}})", "margin `left` must be a non-negative number of inches"},
      {R"({"footer":-1})", "margin `footer` must be a non-negative number of inches"},
      {R"({"orientation":"landscape","printArea":5})", R"(`printArea` must be a range like "A1:F50")"},
      {R"({"printArea":" B2: "})", "`printArea` is not a range: ` B2: `"},
      {R"({"titleRows":"x"})", "`titleRows` is not a row range: `x`"},
      {R"({"titleRows":[1,2]})", R"(`titleRows` must be text like "1:2")"},
      {R"({"titleCols":"A:"})", "`titleCols` is not a column range: `A:`"},
      {R"({"titleCols":true})", R"(`titleCols` must be text like "A:B")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    // Some cases put a valid orientation before the bad value. Applying parameters as they are
    // read would leave the sheet in landscape and fail the comparison of the whole settings below.
    EXPECT_EQ(fail("pageLayout.pageSetup", c.params),
              "invalid parameters for `pageLayout.pageSetup`: " + std::string(c.message));
    EXPECT_EQ(print(), PrintSettings{});
  }
  EXPECT_TRUE(doc().undo.empty());
  // Only the presence of an error is checked for an unknown sheet, not its wording.
  EXPECT_EQ(fail("pageLayout.pageSetup", R"({"sheet":"Nope","orientation":"landscape"})").empty(), false);
  EXPECT_EQ(print(), PrintSettings{});
}

// The cases run in order on one sheet with no reset, so each starts from what the one before left.
// Moving, adding or removing a case can change the results expected after it.
TEST_F(PageSetup, ScaleAndFitDecideInOrder) {
  struct Case {
    const char* params;
    // The scale is held between 10 and 400. A scale given as text is ignored: "70" leaves the 50
    // of the case before.
    std::uint16_t scale;
    // Setting one side keeps the other, and starts from 1 x 1 when no fit is stored: height 0
    // gives {1, 0}, then width 3 gives {3, 0}. Text, null, negatives and even 2.0 count as 0, and
    // 99999 is cut to 32767. `fitToPage` true gives 1 x 1 and false removes the fit, even beside a
    // `fitWidth`; "yes" is ignored.
    Fit fit;
  } cases[] = {
      {R"({"scale":5})", 10, std::nullopt},
      {R"({"scale":1000})", 400, std::nullopt},
      {R"({"scale":99.5})", 100, std::nullopt},
      {R"({"fitHeight":0})", 100, std::pair<std::uint16_t, std::uint16_t>{1, 0}},
      {R"({"fitWidth":3})", 100, std::pair<std::uint16_t, std::uint16_t>{3, 0}},  // keeps the pages down
      {R"({"fitWidth":"2"})", 100, std::pair<std::uint16_t, std::uint16_t>{0, 0}},
      {R"({"fitWidth":2.0,"fitHeight":99999})", 100, std::pair<std::uint16_t, std::uint16_t>{0, 32767}},
      {R"({"fitWidth":null,"fitHeight":-2})", 100, std::pair<std::uint16_t, std::uint16_t>{0, 0}},
      {R"({"scale":80,"fitToPage":true})", 80, std::pair<std::uint16_t, std::uint16_t>{1, 1}},
      {R"({"fitWidth":2,"fitToPage":false})", 80, std::nullopt},
      {R"({"scale":50,"fitHeight":4})", 50, std::pair<std::uint16_t, std::uint16_t>{1, 4}},  // from 1 × 1 again
      {R"({"scale":"70","fitToPage":"yes"})", 50, std::pair<std::uint16_t, std::uint16_t>{1, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    run("pageLayout.pageSetup", json(c.params));
    EXPECT_EQ(print().scale, c.scale);
    EXPECT_EQ(print().fit_to, c.fit);
  }
}

TEST_F(PageSetup, MarginsRangesTextsAndBreaks) {
  run("pageLayout.pageSetup", json(R"({"margins":{"left":"1"},"left":2,"right":25,"top":-0.0,"header":0.1,)"
                                   R"("footer":"&CPage &P","printArea":"Other!B2:D9","titleRows":"A1:C3",)"
                                   R"("titleCols":"$B:$C","centerH":true,"gridlines":1})"));
  const auto& m = print().margins;
  // The left margin inside `margins` is text and so is passed over, which lets the plain `left` of
  // 2 count.
  EXPECT_EQ(m[0], 2.0f);
  // Margins are capped at 20 inches, so 25 is cut rather than refused.
  EXPECT_EQ(m[1], 20.0f);
  EXPECT_EQ(m[2], 0.0f);
  EXPECT_EQ(m[4], 0.1f);
  // `header` and `footer` serve two purposes, told apart by the JSON type: the number 0.1 sets the
  // header margin and leaves the header text empty, while text sets the footer and not its margin.
  EXPECT_EQ(print().header, "");
  EXPECT_EQ(print().footer, "&CPage &P");
  // The sheet name in front of the range is dropped; the area belongs to the sheet being set up.
  EXPECT_EQ(print().print_areas, (std::vector{*RangeRef::parse("B2:D9")}));
  // Title rows and columns are 0-based pairs with both ends included. A full range such as A1:C3
  // gives just its rows, 1 to 3, stored as {0, 2}.
  EXPECT_EQ(print().title_rows, (std::pair<std::uint32_t, std::uint32_t>{0, 2}));
  EXPECT_EQ(print().title_cols, (std::pair<std::uint32_t, std::uint32_t>{1, 2}));
  EXPECT_TRUE(print().center_h);
  // The number 1 is not taken for true, so the setting keeps its default.
  EXPECT_FALSE(print().gridlines);

  const std::string long_text(300, 'x');
  run("pageLayout.pageSetup", json(R"({"header":")" + long_text + R"(","rowBreaks":[5],"colBreaks":["B"]})"));
  // Longer text is cut to 255 characters without an error.
  EXPECT_EQ(print().header, std::string(255, 'x'));
  EXPECT_EQ(print().row_breaks, (std::vector<std::uint32_t>{4}));
  // A value that is not a list leaves the breaks as they were, while an empty list clears them.
  run("pageLayout.pageSetup", json(R"({"rowBreaks":"5","colBreaks":[]})"));
  EXPECT_EQ(print().row_breaks, (std::vector<std::uint32_t>{4}));
  EXPECT_TRUE(print().col_breaks.empty());

  for (const char* clear : {R"({"printArea":""})", R"({"printArea":"  "})", R"({"printArea":null})"}) {
    SCOPED_TRACE(clear);
    // The area is set anew before each way of clearing it, so that none passes on the work of the
    // one before.
    run("pageLayout.pageSetup", json(R"({"printArea":"A1:B2"})"));
    run("pageLayout.pageSetup", json(clear));
    EXPECT_TRUE(print().print_areas.empty());
  }
  run("pageLayout.pageSetup", json(R"({"titleRows":null,"titleCols":" "})"));
  EXPECT_EQ(print().title_rows, std::nullopt);
  EXPECT_EQ(print().title_cols, std::nullopt);
}

TEST_F(PageSetup, SheetParameterPicksTheSheet) {
  add_sheet("Data");
  run("pageLayout.pageSetup", json(R"({"sheet":"Data","paper":"legal"})"));
  // The name is matched without regard to case but stored as it was typed.
  EXPECT_EQ(print(1).paper, "legal");
  EXPECT_EQ(print(0).paper, "Letter");
}

TEST_F(PageSetup, PreviewDefaultPage) {
  // Letter is 8.5 x 11 inches, which at 72 points to the inch gives 612 x 792.
  EXPECT_EQ(run_text("file.printPreview", "{}"),
            R"({"pageList":[{"columns":"A:A","height":792.0,"orientation":"portrait","page":1,"paper":"Letter",)"
            R"("range":"A1","rows":"1:1","scale":100.0,"sheet":"Sheet1","width":612.0}],"pages":1})");
}

TEST_F(PageSetup, PreviewPicksPagesByNumber) {
  set("A1", "top");
  set("A60", "bottom");
  // Counted after the cells are filled, so that only the previews below could change the numbers.
  const std::size_t steps = doc().undo.size();
  const std::size_t entries = s.journal.size();
  // A default page takes 45 rows, so the second starts at row 46 and ends at the last filled one,
  // 60. Asking for one page answers `page` in place of `pageList`, while `pages` still gives the
  // total.
  EXPECT_EQ(run_text("file.printPreview", R"({"page":2})"),
            R"({"page":{"columns":"A:A","height":792.0,"orientation":"portrait","page":2,"paper":"Letter",)"
            R"("range":"A46:A60","rows":"46:60","scale":100.0,"sheet":"Sheet1","width":612.0},"pages":2})");
  EXPECT_EQ(at(at(run("file.printPreview", json(R"({"page":0})")), "page"), "page"), Json(1));
  // A page that is not a whole number from 0 up is ignored, and the full list comes back; 0 itself
  // counts as page 1.
  for (const char* ignored : {R"({"page":-1})", R"({"page":2.5})", R"({"page":"2"})", R"({"page":null})"}) {
    SCOPED_TRACE(ignored);
    const Json r = run("file.printPreview", json(ignored));
    ASSERT_NE(r.get("pageList"), nullptr);
    EXPECT_EQ(at(r, "pageList").as_array()->size(), 2u);
  }
  EXPECT_EQ(fail("file.printPreview", R"({"page":3})"), "invalid parameters for `file.printPreview`: there are only 2 pages");
  // The number does not fit in 32 bits, and must still be refused as too high rather than wrap
  // round to some other page.
  EXPECT_EQ(fail("file.printPreview", R"({"page":99999999999})"),
            "invalid parameters for `file.printPreview`: there are only 2 pages");
  EXPECT_EQ(at(run("file.printPreview", json(R"({"fitToPage":true})")), "pages"), Json(1));
  EXPECT_EQ(fail("file.printPreview", R"({"sheets":"ALL"})"),
            "invalid parameters for `file.printPreview`: `sheets` must be active or all, not `ALL`");
  EXPECT_EQ(fail("file.printPreview", R"({"range":"B2:"})"), "invalid parameters for `file.printPreview`: not a range: `B2:`");
  // A given range is kept as it is, empty columns included, instead of being trimmed to the filled
  // cells.
  EXPECT_EQ(at((*at(run("file.printPreview", json(R"({"range":"A1:F40"})")), "pageList").as_array())[0], "range"), Json("A1:F40"));
  // Never journaled, never undoable.
  EXPECT_EQ(doc().undo.size(), steps);
  EXPECT_EQ(s.journal.size(), entries);
}

TEST_F(PageSetup, PreviewNumbersPagesAcrossSheets) {
  set("A1", "a");
  set("A60", "b");
  add_sheet("Second");
  // Needed before the next cells are set, since `set` writes to the active sheet.
  run("sheet.activate", json(R"({"sheet":"Second"})"));
  set("A1", "c");
  set("A100", "d");
  const Json r = run("file.printPreview", json(R"({"sheets":"all"})"));
  // At 45 rows a page, 60 rows make 2 pages and 100 rows make 3: 1 to 45, 46 to 90 and 91 to 100.
  // Numbering runs on across the sheets instead of starting again at 1.
  EXPECT_EQ(at(r, "pages"), Json(5));
  const JsonArray& list = *at(r, "pageList").as_array();
  ASSERT_EQ(list.size(), 5u);
  for (std::size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(at(list[i], "page"), Json(i + 1));
    EXPECT_EQ(at(list[i], "sheet"), Json(i < 2 ? "Sheet1" : "Second"));
  }
  EXPECT_EQ(at(list[4], "rows"), Json("91:100"));
}

TEST_F(PageSetup, PreviewWarnsWhenThePageLimitCuts) {
  set("A1", "a");
  set("A100000", "b");
  const Json r = run("file.printPreview", json("{}"));
  // 2000 bands of 45 rows reach row 90000, so the warning names 90001 as the first row left out.
  EXPECT_EQ(at(r, "pages"), Json(2000));
  ASSERT_NE(r.get("warnings"), nullptr);
  EXPECT_EQ(at(r, "warnings"),
            json(R"(["sheet `Sheet1`: rows from 90001 on are not printed: a sheet prints at most 2,000 bands of rows"])"));
  // The warning concerns the whole sheet, so it comes even when just one page is asked for.
  EXPECT_EQ(run("file.printPreview", json(R"({"page":1})")).get("warnings") != nullptr, true);
  set("A100000", "");
  // Emptying the far cell shrinks the printed rows again. The key is then absent, not an empty
  // list, so this uses `get`; `at` would fail the test on a missing key.
  EXPECT_EQ(run("file.printPreview", json("{}")).get("warnings"), nullptr);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane

namespace quorvane {
namespace QV_UNITY_ID {

TEST(PrintFamily, LastRowsOfTheRegistry) {
  const auto rows = command_specs();
  // Stops the test before `rows.size() - 4` could wrap below zero.
  ASSERT_GE(rows.size(), 4u);
  struct Want {
    const char* id;
    const char* label;
    // The flags are independent: exporting and printing are journaled but cannot be undone, the
    // preview is neither, and page setup is both.
    bool journaled;
    bool undoable;
    const char* shortcut;
  } want[] = {
      {"file.exportPdf", "Export as PDF", true, false, ""},
      {"file.print", "Print…", true, false, "Cmd+P"},
      {"file.printPreview", "Print Preview", false, false, ""},
      {"pageLayout.pageSetup", "Page Setup…", true, true, ""},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    // The four are looked up from the end of the registry, so a command registered after them, or
    // a change in their order, fails here.
    const CommandSpec& row = rows[rows.size() - 4 + i];
    SCOPED_TRACE(want[i].id);
    EXPECT_EQ(row.id, want[i].id);
    EXPECT_EQ(row.label, want[i].label);
    EXPECT_EQ(row.journaled(), want[i].journaled);
    EXPECT_EQ(row.undoable(), want[i].undoable);
    EXPECT_EQ(row.shortcut, want[i].shortcut);
  }
  // Without a document every print command is unavailable.
  Session s;
  auto r = s.execute_headless("file.printPreview", Json::object());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "command `file.printPreview` is not available right now: no workbook open");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
