// The sorting and filtering tools on the in-process engine.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/bus/session.h"
#include "json/json_reader.h"
#include "mcp/headless.h"
#include "mcp/tools.h"

namespace quorvane {
namespace {

// Runs the sort and filter tools on a real in-process session and reads the outcome back from the
// workbook, so both the tool's answer and the sheet it leaves are checked. Tests write a block at
// A1 through a command, call a tool through `run`, and compare cell texts, hidden rows or SUBTOTAL
// results. new_workbook has to come before anything else, since the helpers read the session's
// open document. GoogleTest builds a new fixture for each test, so no cells or filters carry over.
std::unique_ptr<Session> blank_session() {
  auto s = std::make_unique<Session>();
  s->new_workbook();
  return s;
}

class DataTools : public ::testing::Test {
 protected:
  ToolResult run(std::string_view tool, std::string_view args) {
    auto a = parse_json(args);
    EXPECT_TRUE(a) << args;
    EXPECT_TRUE(check_arguments(tool, *a)) << tool << " " << args;
    return call_tool(h, tool, *a);
  }
  std::string shown(std::string_view a1) {
    const CellRef c = *CellRef::parse(a1);
    const Workbook& wb = *(*h.session().doc())->wb;
    return wb.sheet(wb.active_sheet).value(c.row, c.col).display();
  }
  // Only the top-left cell is named; the size of the block comes from the values. A failed ASSERT
  // here leaves this helper, not the test that called it.
  void write(std::string_view json_values) {
    auto r = h.session().execute("range.setValues", *parse_json(std::string(R"({"range":"A1","values":)") +
                                                                    std::string(json_values) + "}"));
    ASSERT_TRUE(r) << r.error().text();
  }

  Headless h{blank_session()};
};

TEST_F(DataTools, SortRange) {
  write(R"([["Name","Qty"],["b",3],["a",1],["c",2]])");
  // The header row stays out of the sort, so the answer names A2:B4. Quantities 3, 1, 2 in
  // descending order give b, c, a.
  const ToolResult r = run("sort_range", R"({"range":"A1:B4","header":true,"keys":[{"column":"B","order":"desc"}]})");
  ASSERT_FALSE(r.is_error) << r.text;
  EXPECT_NE(r.text.find("A2:B4"), std::string::npos) << r.text;
  EXPECT_EQ(shown("A2") + shown("A3") + shown("A4"), "bca");
  EXPECT_EQ(shown("A1"), "Name");

  // A key may be a bare column letter, sorted ascending. `header` is left out, yet the names are
  // expected from row 2 down, so the first row must still be taken as a header.
  const ToolResult plain = run("sort_range", R"({"range":"A1:B4","keys":["A"]})");
  ASSERT_FALSE(plain.is_error) << plain.text;
  EXPECT_EQ(shown("A2") + shown("A3") + shown("A4"), "abc");
}

// Sorting a filtered list leaves the rows the filter passes visible, and only those.
TEST_F(DataTools, SortRangeUnderAFilterShowsThePassingRows) {
  write(R"([["Region","Amount"],["East",5],["North",40],["South",12],["North",7]])");
  ASSERT_FALSE(run("filter", R"({"range":"A1:B5","column":"A","values":["North"]})").is_error);
  // Ascending amounts give East 5, North 7, South 12, North 40, so the North rows land on sheet
  // rows 3 and 5.
  const ToolResult r = run("sort_range", R"({"range":"A1:B5","header":true,"keys":["B"]})");
  ASSERT_FALSE(r.is_error) << r.text;
  const Workbook& wb = *(*h.session().doc())->wb;
  std::string visible;
  // Row indexes count from zero, so 1 to 4 are sheet rows 2 to 5, below the header.
  for (std::uint32_t row = 1; row <= 4; ++row)
    if (!wb.sheet(0).is_row_hidden(row)) visible += shown("A" + std::to_string(row + 1)) + shown("B" + std::to_string(row + 1)) + ",";
  EXPECT_EQ(visible, "North7,North40,");
}

TEST_F(DataTools, FilterHidesRowsAndSubtotalsFollow) {
  write(R"([["Item","Amount"],["a",5],["b",11],["c",9],["d",20]])");
  // No range is given, so the tool has to find the list itself. Amounts 5 and 9 fail the test,
  // which hides two rows.
  const ToolResult r = run("filter", R"({"column":"B","custom":{"op":">","value":"10"}})");
  ASSERT_FALSE(r.is_error) << r.text;
  EXPECT_NE(r.text.find("\"hiddenRows\": 2"), std::string::npos) << r.text;
  // Function 103 counts non-empty cells in visible rows: b and d remain, hence 2.
  auto v = h.session().execute("formulas.evaluate", *parse_json(R"j({"formula":"=SUBTOTAL(103,A2:A5)"})j"));
  ASSERT_TRUE(v) << v.error().text();
  EXPECT_EQ(v->dump(), "2.0");

  const ToolResult cleared = run("filter", R"({"column":"B","clear":true})");
  ASSERT_FALSE(cleared.is_error) << cleared.text;
  EXPECT_NE(cleared.text.find("\"hiddenRows\": 0"), std::string::npos) << cleared.text;
}

// A row hidden by hand below a filtered list is no filtered row: SUBTOTAL 9 counts it, 109 does
// not, while both leave out the row the filter hid.
TEST_F(DataTools, SubtotalCountsARowHiddenByHandBesideTheFilter) {
  write(R"([["Item","Amount"],["a",5],["b",11],[null,null],["x",100],["y",1000]])");
  ASSERT_FALSE(run("filter", R"({"range":"A1:B3","column":"B","custom":{"op":">","value":"10"}})").is_error);
  auto hidden = h.session().execute("home.hideRows", *parse_json(R"({"rows":"6:6"})"));
  ASSERT_TRUE(hidden) << hidden.error().text();
  // The filter hides the 5 in row 2, and row 6 with 1000 is hidden by hand. Function 9 gives 11 +
  // 100 + 1000 = 1111, while 109 gives 11 + 100 = 111.
  for (const auto& [formula, want] : {std::pair{"=SUBTOTAL(9,B2:B6)", "1111.0"}, {"=SUBTOTAL(109,B2:B6)", "111.0"}}) {
    SCOPED_TRACE(formula);
    auto v = h.session().execute("formulas.evaluate", *parse_json(std::string(R"({"formula":")") + formula + "\"}"));
    ASSERT_TRUE(v) << v.error().text();
    EXPECT_EQ(v->dump(), want);
  }
}

}  // namespace
}  // namespace quorvane
