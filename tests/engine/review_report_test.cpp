// Workbook Statistics and Check Accessibility.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "view_fixture.h"

namespace quorvane {
namespace {

using view_testing::json;
using view_testing::ViewFixture;

// Builds workbooks that the commands alone would not give. Call edit_copy(), change the copy, then
// commit(). Commit also rebuilds the calculation state, which would otherwise still describe the
// old workbook. After it, the document shares the copy, so later changes through the same
// reference would reach the document.
class Report : public ViewFixture {
 protected:
  Workbook& edit_copy() {
    copy_ = std::make_shared<Workbook>(wb());
    return *copy_;
  }
  void commit() {
    doc().wb = copy_;
    doc().calc->rebuild(*copy_);
  }
  std::shared_ptr<Workbook> copy_;
};

TEST_F(Report, BlankWorkbook) {
  EXPECT_EQ(run("review.workbookStatistics").dump(),
            R"({"sheet":{"cellsWithData":0,"charts":0,"comments":0,"endOfSheet":null,"formulas":0,"name":"Sheet1",)"
            R"("tables":0},"workbook":{"cellsWithData":0,"charts":0,"names":0,"sheets":1,"tables":0}})");
  EXPECT_EQ(run("review.checkAccessibility").dump(), R"([{"issue":"Default sheet name","sheet":"Sheet1"}])");
  const std::size_t journal = s.journal.size();
  EXPECT_TRUE(doc().undo.empty());
  EXPECT_EQ(s.journal.size(), journal);
}

TEST_F(Report, CountsValuesFormulasAndStyles) {
  run("cell.set", json(R"({"cell":"A1","input":"5"})"));
  run("cell.set", json(R"({"cell":"A2","input":"=A1*2"})"));
  // A formula whose result is empty text still counts as a cell with data, which makes three on
  // this sheet, two of them formulas.
  run("cell.set", json(R"({"cell":"B1","input":"=\"\""})"));
  Workbook& wb = edit_copy();
  Style bold;
  bold.font.bold = true;
  const StyleId id = wb.styles.intern(bold);
  // A cell with just a style extends endOfSheet to D10 but adds nothing to cellsWithData.
  wb.sheet_mut(0)->set_style(9, 3, id);  // D10, style only
  wb.names.push_back(DefinedName{});
  wb.names.back().name = "Total";
  wb.names.back().formula = "Sheet1!$A$1";
  commit();
  add_sheet("Other");
  const Json out = run("review.workbookStatistics");
  EXPECT_EQ(out.get("sheet")->dump(),
            R"({"cellsWithData":3,"charts":0,"comments":0,"endOfSheet":"D10","formulas":2,"name":"Sheet1","tables":0})");
  EXPECT_EQ(out.get("workbook")->dump(), R"({"cellsWithData":4,"charts":0,"names":1,"sheets":2,"tables":0})");
}

TEST_F(Report, AccessibilityIssues) {
  Workbook& wb = edit_copy();
  Sheet* first = wb.sheet_mut(0);
  first->name = "Sheets 2024";
  for (const char* r : {"A1:B1", "C3:D4", "F1:F9"}) first->merges.push_back(*RangeRef::parse(r));
  Image spaced;
  spaced.id = 4;
  // An alt text of one space is not reported as missing: Picture 4 is absent from the result.
  spaced.alt = " ";
  Image bare;
  bare.id = 9;
  Image bare2;
  bare2.id = 2;
  // Pictures are reported in list order, not by id, so 9 comes before 2.
  first->images = {spaced, bare, bare2};
  // The default-name check minds case: "Sheets 2024" is flagged and "sheet1" is not.
  wb.sheets.push_back(Workbook::share(Sheet("sheet1")));
  Sheet hidden("Data");
  // Hidden sheets are checked too, hence the merged-cells entry for Data.
  hidden.visibility = Visibility::Hidden;
  hidden.merges.push_back(*RangeRef::parse("A1:A2"));
  wb.sheets.push_back(Workbook::share(std::move(hidden)));
  commit();
  EXPECT_EQ(run("review.checkAccessibility").dump(),
            R"([{"issue":"Missing alternative text","object":"Picture 9","sheet":"Sheets 2024"},)"
            R"({"issue":"Missing alternative text","object":"Picture 2","sheet":"Sheets 2024"},)"
            R"({"count":3,"issue":"Merged cells","sheet":"Sheets 2024"},)"
            R"({"issue":"Default sheet name","sheet":"Sheets 2024"},)"
            R"({"count":1,"issue":"Merged cells","sheet":"Data"}])");
}

}  // namespace
}  // namespace quorvane
