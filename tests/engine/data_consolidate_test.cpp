// "data.consolidate": by position and by labels, the seven functions and the refusals.
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "session_fixture.h"
#include "engine/bus/session.h"
#include "json/json.h"

namespace quorvane {
namespace {

// Runs the consolidate command through the session and checks both the JSON reply, with the
// written range and its counts, and the cells it wrote. Tests fill their sources with `values` or
// in a copied workbook, call `run`, then read the output block as one string. The sheet carries
// over from one call to the next within a test, so later blocks lie clear of earlier ones. A
// refused call has to give its error text and leave the document's workbook pointer as it was.
class Consolidate : public ::quorvane::engine_testing::TextFixture {
 protected:
  // The cells of a range as "a|b;c|d", empty cells as "".
  std::string shown(std::string_view range) { return engine_testing::block_values(sheet(), range); }
};

TEST_F(Consolidate, ByLabels) {
  values("A1", R"([[null,"Jan","Feb"],["North",1,2],["South",3,4]])");
  // `feb ` and `north ` meet the first source's labels, so North under Feb is 2 + 10 = 12, and the
  // output keeps the first spelling. Mar and West are new here and follow the labels already
  // known.
  values("E1", R"([[null,"feb ","Mar"],["north ",10,20],["West",30,null]])");
  EXPECT_EQ(run("data.consolidate", R"({"sources":["A1:C3","E1:G3"],"destination":"A10","topRow":true,"leftColumn":true})"),
            R"({"columns":3,"range":"A10:D13","rows":3})");
  // South has no Mar value and West a null one; both cells stay empty instead of turning into 0.
  EXPECT_EQ(shown("A10:D13"), "|Jan|Feb|Mar;North|1|12|20;South|3|4|;West||30|");
  EXPECT_EQ(run("edit.undo"), R"({"undone":"Consolidate"})");
}

TEST_F(Consolidate, ByPositionAndBlankLabels) {
  values("A1", R"([[1,2],[3,4]])");
  // The sources differ in shape, so the result takes the greater height and the greater width, 3
  // rows by 2 columns. F1 is 1 + 10, while F3 has just the 30.
  values("D1", R"([[10],[20],[30]])");
  EXPECT_EQ(run("data.consolidate", R"({"sources":"A1:B2;D1:D3","destination":"F1"})"),
            R"({"columns":2,"range":"F1:G3","rows":3})");
  EXPECT_EQ(shown("F1:G3"), "11|2;23|4;30|");
  // A blank label cell drops its column; labels differing in case and spaces meet.
  values("A10", R"([["Qty",null,"QTY "],[1,100,2]])");
  // The two Qty columns give 1 + 2 = 3, and the 100 under the blank label goes nowhere.
  EXPECT_EQ(run("data.consolidate", R"({"sources":["A10:C11"],"destination":"E10","topRow":true})"),
            R"({"columns":1,"range":"E10:E11","rows":1})");
  EXPECT_EQ(shown("E10:E11"), "Qty;3");
}

TEST_F(Consolidate, Functions) {
  // The first column has texts and a boolean but no number, so `count` gives 1 per cell while
  // `average` divides by zero. The second has -1 here and 1 in the other source.
  values("A1", R"([["x",-1],["y",null],[true,null]])");
  values("D1", R"([[null,1],[null,null],[null,null]])");
  struct Case {
    std::string_view fn, column_a, column_b;
  };
  const Case cases[] = {
      {"sum", "0;0;0", "0"},      {"count", "1;1;1", "2"},     {"countNums", "0;0;0", "2"},
      {"countnums", "0;0;0", "2"}, {"average", "#DIV/0!;#DIV/0!;#DIV/0!", "0"}, {"max", "0;0;0", "1"},
      {"min", "0;0;0", "-1"},      {"product", "0;0;0", "-1"},
  };
  for (const Case& c : cases) {
    // Every function writes to the same G1:H3, over the result of the one before.
    const std::string r = run("data.consolidate", std::string(R"({"sources":["A1:B3","D1:E3"],"destination":"G1","function":")") +
                                                       std::string(c.fn) + "\"}");
    EXPECT_EQ(r, R"({"columns":2,"range":"G1:H3","rows":3})") << c.fn;
    EXPECT_EQ(shown("G1:G3"), c.column_a) << c.fn;
    EXPECT_EQ(shown("H1"), c.column_b) << c.fn;
    EXPECT_EQ(shown("H2:H3"), ";") << c.fn;  // nothing counted: left empty
  }
  // -0 is written as 0; an overflowing product as #NUM!.
  values("A10", R"([[-0.0],[1e300]])");
  // In floating point -0.0 times 0 is -0, and 1e300 times 1e300 is beyond the range of a double.
  values("B10", R"([[0],[1e300]])");
  ASSERT_EQ(run("data.consolidate", R"({"sources":["A10:A11","B10:B11"],"destination":"D10","function":"product"})"),
            R"({"columns":1,"range":"D10:D11","rows":2})");
  EXPECT_EQ(shown("D10:D11"), "0;#NUM!");
  // -0 compares equal to 0, so the sign bit itself is read. Row 9 and column 3 count from zero:
  // D10.
  EXPECT_FALSE(std::signbit(sheet().value(9, 3).as_number()));
}

TEST_F(Consolidate, Refusals) {
  values("A1", R"([[1,2],[3,4]])");
  // Holds the workbook pointer; the comparison after the loop fails if a refused call put another
  // workbook in its place.
  const auto before = doc().wb;
  std::string many = R"({"sources":[)";
  // 256 sources, one more than the limit in the message.
  for (int i = 0; i < 256; ++i) many += std::string(i ? "," : "") + "\"A1\"";
  many += "]}";
  struct Case {
    std::string params, message;
  };
  // Function names are matched by case here: `SUM` is unknown although `sum` works. A1048576 is in
  // the last row and XFD1 in the last column, so a 2 by 2 result would need one more.
  const Case cases[] = {
      {R"({"sources":["A1:B2"],"function":"SUM"})", "invalid parameters for `data.consolidate`: unknown function `SUM`"},
      {R"({"sources":["A1:B2"],"function":"median"})",
       "invalid parameters for `data.consolidate`: unknown function `median`"},
      {R"({"sources":[]})", "invalid parameters for `data.consolidate`: give at least one source range in `sources`"},
      {R"({"sources":[5]})", "invalid parameters for `data.consolidate`: give at least one source range in `sources`"},
      {R"({})", "invalid parameters for `data.consolidate`: give at least one source range in `sources`"},
      {many, "invalid parameters for `data.consolidate`: too many sources (255 max)"},
      {R"({"sources":["Nope!A1"]})", "invalid parameters for `data.consolidate`: no sheet named `Nope`"},
      {R"({"sources":["A1:E1000001"]})", "invalid parameters for `data.consolidate`: the sources are too large"},
      {R"({"sources":["A1:B2"],"destination":"A1048576"})",
       "The consolidated data doesn't fit below and right of the destination."},
      {R"({"sources":["A1:B2"],"destination":"XFD1"})",
       "The consolidated data doesn't fit below and right of the destination."},
  };
  for (const Case& c : cases) EXPECT_EQ(run("data.consolidate", c.params), "error: " + c.message) << c.params;
  EXPECT_EQ(doc().wb, before);
  // One output row fits in the last row.
  EXPECT_EQ(run("data.consolidate", R"({"sources":["A1:B1"],"destination":"A1048576"})"),
            R"({"columns":2,"range":"A1048576:B1048576","rows":1})");
}

TEST_F(Consolidate, OtherSheetsAndActiveCell) {
  auto wb = std::make_shared<Workbook>(*doc().wb);
  wb->sheets.push_back(Workbook::share(Sheet("Data")));
  wb->sheet_mut(1)->set_value(0, 0, Value::number(5));
  wb->sheet_mut(0)->set_value(0, 0, Value::number(7));
  doc().wb = std::move(wb);
  // With no destination given, the output goes to the active cell, C3.
  doc().selection = Selection::at(2, 2);
  // The sheet name `data` finds `Data` whatever its case: 5 + 7 = 12.
  const std::string r = run("data.consolidate", R"({"sources":"data!A1;Sheet1!A1"})");
  EXPECT_EQ(r, R"({"columns":1,"range":"C3","rows":1})");
  EXPECT_EQ(sheet(doc().wb->active_sheet).value(2, 2).display(), "12");
}

}  // namespace
}  // namespace quorvane
