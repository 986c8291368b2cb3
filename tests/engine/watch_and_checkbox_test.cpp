// The watch window and checkbox cells: watched references and their live values across undo, and
// making and toggling checkbox cells.
#include <string>

#include <gtest/gtest.h>

#include "engine/display/row_height.h"
#include "engine/names/stash.h"
#include "session_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

using engine_testing::obj;

class Watch : public engine_testing::CommandFixture {
 protected:
  std::string watch(Json params = Json::object()) { return run("formulas.watchWindow", std::move(params)).dump(); }
};

TEST_F(Watch, EntriesAreKeptOnceByExactTextAndShowLiveValues) {
  set("A1", "=1/0");
  set("B2", "7");
  watch(obj({{"add", "Sheet1!A1"}}));
  watch(obj({{"add", "Sheet1!A1"}}));
  // These two name the same cell but differ in case, so both are kept, while the repeated
  // Sheet1!A1 above adds nothing.
  watch(obj({{"add", "sheet1!B2"}}));
  watch(obj({{"add", "SHEET1!B2"}}));
  EXPECT_EQ(watch(),
            R"([{"cell":"Sheet1!A1","formula":"=1/0","value":"#DIV/0!"},)"
            R"({"cell":"sheet1!B2","formula":null,"value":"7"},{"cell":"SHEET1!B2","formula":null,"value":"7"}])");
  // One call can remove and add. Removal also goes by exact text, so sheet1!B2 stays, and the new
  // C3 goes to the end.
  EXPECT_EQ(watch(obj({{"add", "C3"}, {"remove", "SHEET1!B2"}})),
            R"([{"cell":"Sheet1!A1","formula":"=1/0","value":"#DIV/0!"},)"
            R"({"cell":"sheet1!B2","formula":null,"value":"7"},{"cell":"C3","formula":null,"value":""}])");
}

TEST_F(Watch, ReferencesResolveOnEachShowing) {
  add_sheet("Data");
  set("A1", "top");
  set("B2", "other");
  struct Case {
    const char* reference;
    const char* value;
  };
  // An unknown sheet name falls back to the sheet with the test values, a range shows its top left
  // cell, and an unreadable cell part shows A1. The last case finds Data despite the case of its
  // name: a fallback would have shown `top`.
  for (const Case c : {Case{"Nowhere!B2", "other"}, Case{"A1:B2", "top"}, Case{"Sheet1!zz", "top"},
                       Case{"data!A1", ""}}) {
    const std::string out = watch(obj({{"add", Json(c.reference)}}));
    const Json list = engine_testing::json(out);
    // A new watch is appended, so the last entry is the one just added.
    EXPECT_EQ(list.as_array()->back().get("value")->dump(), std::string("\"") + c.value + "\"") << c.reference;
  }
}

TEST_F(Watch, UndoAndRedoNeverTakeAWatchBack) {
  ASSERT_FALSE(doc().dirty());
  watch(obj({{"add", "A1"}}));
  EXPECT_TRUE(doc().dirty()) << "the list is saved with the workbook";
  EXPECT_TRUE(doc().undo.empty()) << "but it is no edit";
  set("A1", "5");
  watch(obj({{"add", "B1"}}));
  // The newest undo step is the edit of A1, although B1 was watched after it. The value goes and
  // both watches stay.
  run("edit.undo");
  EXPECT_EQ(watch(), R"([{"cell":"A1","formula":null,"value":""},{"cell":"B1","formula":null,"value":""}])");
  watch(obj({{"remove", "B1"}}));
  // Removing a watch does not use up the waiting redo: A1 shows 5 again, and B1 is not brought
  // back.
  run("edit.redo");
  EXPECT_EQ(watch(), R"([{"cell":"A1","formula":null,"value":"5"}])");
}

class Checkboxes : public engine_testing::CommandFixture {
 protected:
  // The text must be a well-formed reference, because the parse result is used without a check.
  bool boxed(std::string_view a1) {
    const auto at = CellRef::parse(a1);
    return is_checkbox_cell(wb().styles, sheet(), at->row, at->col);
  }
  void toggle(Json params = Json::object()) { run("cell.toggleCheckbox", std::move(params)); }
};

TEST_F(Checkboxes, MakingThemKeepsValuesFormulasAndTheRestOfTheLook) {
  set("A1", "5");
  set("A2", "text");
  set("A3", "=A1*2");
  set("A4", "=B9");  // an empty value of a formula stays empty
  run("home.bold", obj({{"range", "A1:A5"}, {"on", true}}));
  run("home.fillColor", obj({{"range", "A1:A5"}, {"color", "#FFEE00"}}));
  run("home.borders", obj({{"range", "A1:A5"}, {"preset", "all"}}));
  run("insert.checkbox", obj({{"range", "A1:A5"}}));
  EXPECT_EQ(doc().undo.back().label, "Checkbox");
  for (const char* a1 : {"A1", "A2", "A3", "A4", "A5"}) {
    SCOPED_TRACE(a1);
    EXPECT_TRUE(boxed(a1));
    const Style& st = wb().styles.get(cell(a1)->style);
    EXPECT_TRUE(st.font.bold);
    EXPECT_EQ(st.align.h, HAlign::Center);
    // Fill and border only have to differ from the default style, which shows that the looks
    // applied earlier survived the checkbox style.
    EXPECT_NE(st.fill, Style().fill);
    EXPECT_NE(st.borders.top.style, Style().borders.top.style);
  }
  EXPECT_EQ(shown("A1"), "5");
  EXPECT_EQ(shown("A2"), "text");
  EXPECT_EQ(shown("A3"), "10");
  // The formula is kept and shows its result, 0. Only A5, which had no content, is filled with
  // FALSE.
  EXPECT_TRUE(cell("A4")->formula);
  EXPECT_EQ(shown("A4"), "0");
  EXPECT_EQ(shown("A5"), "FALSE");
  EXPECT_EQ(cell("A1")->style, cell("A2")->style) << "equal checkbox styles share one index";
}

TEST_F(Checkboxes, OneCallTouchesAtMostOneHundredThousandCells) {
  // 10 columns by 10,000 rows is exactly 100,000 cells, the largest range accepted; the next call
  // asks for one more.
  run("insert.checkbox", obj({{"range", "A1:J10000"}}));
  EXPECT_EQ(shown("J10000"), "FALSE");
  EXPECT_EQ(fail("insert.checkbox", obj({{"range", "L1:L100001"}})), "invalid parameters for `insert.checkbox`: range too large");
  // The areas are counted together: 60,000 and 60,000 make 120,000, though each alone would fit.
  EXPECT_EQ(fail("insert.checkbox", obj({{"range", "L1:L60000,M1:M60000"}})),
            "invalid parameters for `insert.checkbox`: range too large");
  // A refused call has created no cells, not even the first of the range.
  EXPECT_EQ(cell("L1"), nullptr);
  EXPECT_EQ(cell("M1"), nullptr);
}

TEST_F(Checkboxes, TogglingFlipsTruthsTicksEmptiesAndLeavesEverythingElse) {
  run("insert.checkbox", obj({{"range", "B2:B8"}}));
  // The single cell B2 is only the starting point: the six rows of values fill B2:B7.
  run("range.setValues", obj({{"range", "B2"}, {"values", engine_testing::json(R"([[true],[false],[null],["x"],[3],["=1/0"]])")}}));
  set("B4", "");
  // A cell stored with the default style in a row styled as checkboxes is no checkbox.
  run("insert.checkbox", obj({{"range", "A20:XFD20"}}));
  set("C20", "TRUE");
  auto copy = std::make_shared<Workbook>(wb());
  // Indexes count from 0, so 19, 2 is C20. The row must take its style from that cell first,
  // because the next line resets the cell to style 0.
  copy->sheet_mut(0)->rows[19].style = copy->sheet(0).cell(19, 2)->style;
  copy->sheet_mut(0)->set_style(19, 2, 0);
  doc().wb = copy;
  run("selection.set", obj({{"range", "B2:B7,C20"}}));
  // Without a cell given, the command works on the selection, both areas of it. B2 goes from TRUE
  // to FALSE, B3 from FALSE to TRUE, and the empty B4 becomes TRUE.
  toggle();
  EXPECT_EQ(shown("B2") + shown("B3") + shown("B4"), "FALSETRUETRUE");
  EXPECT_EQ(shown("B5") + "," + shown("B6") + "," + shown("B7"), "x,3,#DIV/0!");
  EXPECT_EQ(shown("C20"), "TRUE");
  EXPECT_FALSE(boxed("C20"));
  set("D1", "TRUE");
  toggle(obj({{"cell", "D1"}}));
  EXPECT_EQ(shown("D1"), "TRUE") << "not a checkbox cell";
  toggle(obj({{"cell", "B2"}}));
  EXPECT_EQ(shown("B2"), "TRUE");
  run("edit.undo");
  EXPECT_EQ(shown("B2"), "FALSE");
  EXPECT_EQ(fail("cell.toggleCheckbox", obj({{"cell", "Other!B2"}})),
            "invalid parameters for `cell`: `Other!B2` for `cell` names a sheet other than the one this command works on");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
