// The inspect commands: reading ranges and cells, the document overview, history and the command list.
#include "engine/cmd/inspect.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/bus/session.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// A session whose one document is the given workbook, opened (and so recalculated) as a file would be.
class Inspect : public engine_testing::CommandFixture {
 protected:
  void SetUp() override {}  // no blank workbook: each test opens its own
  // Takes the workbook over by move, so a test must finish its changes through `sh` before calling
  // this; that reference does not lead to the opened document.
  void open(Workbook wb) { s.add_document(DocState(std::move(wb), std::nullopt, "Book1")); }
};

// Lets a test write command parameters as a braced list of name and value pairs.
Json obj(std::initializer_list<JsonObject::Member> members) { return Json(JsonObject(members)); }

TEST(InspectValueJson, EveryKind) {
  using cmd::inspect::value_json;
  EXPECT_EQ(value_json(Value()).dump(), "null");
  EXPECT_EQ(value_json(Value::number(1.5)).dump(), "1.5");
  // JSON has no way to write infinity or NaN, so both come out as null, the same as an empty
  // value.
  EXPECT_EQ(value_json(Value::number(std::numeric_limits<double>::infinity())).dump(), "null");
  EXPECT_EQ(value_json(Value::number(std::nan(""))).dump(), "null");
  EXPECT_EQ(value_json(Value::text("x")).dump(), "\"x\"");
  EXPECT_EQ(value_json(Value::boolean(false)).dump(), "false");
  // An error is an object and not a plain string, so it can be told from a cell holding the text
  // "#N/A".
  EXPECT_EQ(value_json(Value::error(CellError::NA)).dump(), R"({"error":"#N/A"})");
  // Two rows by one column, so the output below is two inner lists of one item. create() can fail,
  // hence the check before the result is used.
  auto a = Array::create(2, 1, {Value::number(1), Value::error(CellError::Div0)});
  ASSERT_TRUE(a);
  EXPECT_EQ(value_json(Value::array(*a)).dump(), R"([[1.0],[{"error":"#DIV/0!"}]])");
}

TEST_F(Inspect, ReadsValuesOfARange) {
  Workbook wb;
  Sheet& sh = *wb.sheet_mut(0);
  sh.set_value(0, 0, Value::number(1));
  sh.set_value(0, 1, Value::text("x"));
  sh.set_value(1, 0, Value::boolean(true));
  // Opening the workbook calculates this to a division error, which is what the plain read shows.
  sh.set_cell(1, 1, Cell::with_formula(Formula("=1/0")));
  open(std::move(wb));
  const Json out = run("sheet.read", obj({{"range", "A1:B2"}}));
  EXPECT_EQ(out.dump(), R"({"range":"A1:B2","sheet":"Sheet1","values":[[1.0,"x"],[true,{"error":"#DIV/0!"}]]})");
  // With `formulas` a formula cell gives its text instead of its result; cells without one still
  // give their values.
  const Json with_formulas = run("sheet.read", obj({{"range", "A1:B2"}, {"formulas", true}}));
  EXPECT_EQ(with_formulas.get("values")->dump(), R"([[1.0,"x"],[true,"=1/0"]])");
}

TEST_F(Inspect, FormattedAndFormulaReads) {
  Workbook wb;
  Style two_places;
  two_places.num_fmt = NumFmt("0.00");
  // Cells refer to a style by id, so the style is interned in the workbook before a cell can use
  // it.
  const StyleId id = wb.styles.intern(two_places);
  Sheet& sh = *wb.sheet_mut(0);
  sh.set_cell(0, 0, Cell(Value::number(1.5), id));
  sh.set_value(1, 0, Value::number(2));
  sh.set_cell(2, 0, Cell::with_formula(Formula("=SUM(A1:A2)")));
  open(std::move(wb));
  // No range is given, so the used range A1:A3 is read. 1.5 shows as 1.50 through its format, and
  // the sum 1.5 + 2 = 3.5 shows plainly.
  EXPECT_EQ(run("sheet.read", obj({{"formatted", true}})).get("values")->dump(), R"([["1.50"],["2"],["3.5"]])");
  // When both flags are set, a formula cell gives its formula and the rest stay formatted. The raw
  // string needs the x delimiter because the formula ends in a parenthesis followed by a quote.
  EXPECT_EQ(run("sheet.read", obj({{"formatted", true}, {"formulas", true}})).get("values")->dump(),
            R"x([["1.50"],["2"],["=SUM(A1:A2)"]])x");
  // A flag that is not a boolean counts as false.
  EXPECT_EQ(run("sheet.read", obj({{"formulas", "yes"}})).get("values")->dump(), "[[1.5],[2.0],[3.5]]");
}

// Whole lines and ranges too large to read are cut to the used range; smaller ranges keep their shape.
TEST_F(Inspect, WholeColumnsAreCutToTheUsedRange) {
  Workbook wb;
  Sheet& sh = *wb.sheet_mut(0);
  sh.set_value(1, 1, Value::number(1));  // B2
  sh.set_value(2, 2, Value::number(2));  // C3
  open(std::move(wb));
  // The used range is B2:C3. B:B is cut to B2:B3, while A:A and 5:9 miss it and shrink to their
  // first cell. A1:Z100000 would be 2,600,000 cells and is cut, but A1:D4 has 16 and keeps its
  // empty edges.
  struct Case {
    const char* range;
    const char* read;
  } cases[] = {{"A:A", "A1"},         {"B:B", "B2:B3"},         {"2:2", "B2:C2"}, {"5:9", "A5"},
               {"A1:Z100000", "B2:C3"}, {"C1:Z100000", "C2:C3"}, {"A1:D4", "A1:D4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    EXPECT_EQ(*run("sheet.read", obj({{"range", c.range}})).get("range"), Json(c.read));
  }
  EXPECT_EQ(*run("sheet.read").get("range"), Json("B2:C3"));
}

TEST_F(Inspect, EmptySheetAndTheSizeCap) {
  s.new_workbook();
  // With nothing in the sheet there is no used range, so the range is null and the list of values
  // is empty.
  EXPECT_EQ(run("sheet.read").dump(), R"({"range":null,"sheet":"Sheet1","values":[]})");
  const std::string cap = "invalid parameters for `sheet.read`: range larger than 1,000,000 cells; read it in parts";
  // On an empty sheet there is no used range to cut a whole column to, so its 1,048,576 cells run
  // into the cap.
  EXPECT_EQ(fail("sheet.read", obj({{"range", "A:A"}})), cap);
  // ALL is column 1,000, so this is 1,001,000 cells. One row fewer is exactly 1,000,000 and is
  // read.
  EXPECT_EQ(fail("sheet.read", obj({{"range", "A1:ALL1001"}})), cap);
  const Json big = run("sheet.read", obj({{"range", "A1:ALL1000"}}));
  ASSERT_TRUE(big.get("values") && big.get("values")->as_array());
  // Empty rows are still returned, one list per row asked for.
  EXPECT_EQ(big.get("values")->as_array()->size(), 1000u);
}

TEST_F(Inspect, BlankWorkbookOverview) {
  s.new_workbook();
  const Json out = run("document.inspect");
  EXPECT_EQ(*out.get("title"), Json("Book1"));
  // A new workbook has a title but has not been saved anywhere, so the path is null.
  EXPECT_TRUE(out.get("path")->is_null());
  EXPECT_EQ(*out.get("dirty"), Json(false));
  EXPECT_EQ(*out.get("activeSheet"), Json(0));
  EXPECT_EQ(*out.get("selection"), Json("A1"));
  EXPECT_EQ(*out.get("activeCell"), Json("A1"));
  EXPECT_EQ(*out.get("calcMode"), Json("Automatic"));
  EXPECT_EQ(out.get("names")->dump(), "[]");
  EXPECT_EQ(out.get("undo")->dump(), "[]");
  EXPECT_EQ(out.get("redo")->dump(), "[]");
  EXPECT_EQ(*out.get("mode"), Json("Ready"));
  // This refers into `out`, which has to stay alive while the sheets are read.
  const JsonArray& sheets = *out.get("sheets")->as_array();
  ASSERT_EQ(sheets.size(), 1u);
  // The whole text is compared, so a field added to the overview has to be added here as well, at
  // its alphabetical place.
  EXPECT_EQ(sheets[0].dump(),
            R"({"autofilter":null,"cells":0,"charts":[],"comments":0,"conditionalFormats":0,"freeze":null,)"
            R"("images":0,"merges":[],"name":"Sheet1","protected":false,"shapes":0,"tabColor":null,"tables":[],)"
            R"("usedRange":null,"validations":0,"visibility":"Visible","zoom":100})");
}

TEST_F(Inspect, TabColoursNamesAndHistory) {
  Workbook wb;
  wb.sheet_mut(0)->tab_color = Color::rgb(0xFF0000);
  // The formula is stored without an equals sign; the overview adds one in `refersTo` and reports
  // the scope as the sheet's index.
  wb.names.push_back(DefinedName{"Rate", 0, "Sheet1!$A$1", "", true});
  open(std::move(wb));
  DocState& d = s.documents[s.active];
  // Steps are appended, so the newest is at the back of the stored list, while the commands report
  // the newest first.
  for (int i = 1; i <= 25; ++i) d.undo.push_back(HistoryEntry{"Edit " + std::to_string(i), d.selection, d.wb});
  d.redo.push_back(HistoryEntry{"Redo 1", d.selection, d.wb});
  const Json out = run("document.inspect");
  EXPECT_EQ(*(*out.get("sheets")->as_array())[0].get("tabColor"), Json("#FF0000"));
  EXPECT_EQ(out.get("names")->dump(), R"([{"name":"Rate","refersTo":"=Sheet1!$A$1","scope":0}])");
  const JsonArray& undo = *out.get("undo")->as_array();
  // The overview stops at 20 steps: Edit 25 down to Edit 6.
  ASSERT_EQ(undo.size(), 20u);
  EXPECT_EQ(undo.front(), Json("Edit 25"));
  EXPECT_EQ(undo.back(), Json("Edit 6"));
  // history.list has no such limit here and goes back to Edit 1.
  const Json history = run("history.list");
  ASSERT_EQ(history.get("undo")->as_array()->size(), 25u);
  EXPECT_EQ(history.get("undo")->as_array()->back(), Json("Edit 1"));
  EXPECT_EQ(history.get("redo")->dump(), R"(["Redo 1"])");
  // Looking changes nothing: no journal entry and no new undo step.
  EXPECT_TRUE(s.journal.empty());
  EXPECT_EQ(d.undo.size(), 25u);
}

TEST_F(Inspect, TablesChartsAndThemeTabColours) {
  Workbook wb;
  Sheet& sh = *wb.sheet_mut(0);
  sh.tab_color = Color::theme(12);  // past the theme's colours: black
  Table table;
  table.name = "Sales";
  table.range = *RangeRef::parse("A1:B4");
  table.style = "TableStyleMedium2";
  table.totals_row = true;
  table.columns.push_back(TableColumn{.name = "Region"});
  table.columns.push_back(TableColumn{.name = "Total"});
  sh.tables.push_back(table);
  Chart chart;
  chart.id = 7;
  chart.kind = ChartKind::BarStacked;
  // The row comes first in CellRef, so {2, 3} is the third row in column D.
  chart.anchor.cell = CellRef{2, 3};  // D3
  // The trendlines are spread over two series to show that the overview joins them into one list,
  // in series order.
  Series first;
  first.trendlines.push_back(Trendline{.kind = TrendlineKind::Linear{}});
  first.trendlines.push_back(Trendline{.kind = TrendlineKind::Polynomial{3}});
  Series second;
  second.trendlines.push_back(Trendline{.kind = TrendlineKind::MovingAverage{4}});
  // The series are copied here, so their trendlines have to be filled in before this line.
  chart.series = {first, second};
  sh.charts.push_back(chart);
  open(std::move(wb));
  // Copied out, because the overview it comes from is not kept beyond this statement.
  const Json sheet = (*run("document.inspect").get("sheets")->as_array())[0];
  EXPECT_EQ(*sheet.get("tabColor"), Json("#000000"));
  EXPECT_EQ(sheet.get("tables")->dump(),
            R"([{"columns":["Region","Total"],"name":"Sales","range":"A1:B4","style":"TableStyleMedium2","totals":true}])");
  // Trendlines with a parameter show it in parentheses: the degree 3 of the polynomial and the
  // period 4 of the moving average.
  EXPECT_EQ(sheet.get("charts")->dump(),
            R"([{"at":"D3","id":7,"kind":"BarStacked","series":2,"title":null,)"
            R"x("trendlines":["Linear","Polynomial(3)","MovingAverage(4)"]}])x");
}

TEST_F(Inspect, CellGet) {
  Workbook wb;
  Sheet& sh = *wb.sheet_mut(0);
  sh.set_value(0, 0, Value::number(2));
  sh.set_cell(0, 1, Cell::with_formula(Formula("=A1*3")));
  open(std::move(wb));
  // An empty cell is not an error: the fields are still there, with null, "empty" or an empty
  // string in them, and a style object.
  const Json empty = run("cell.get", obj({{"cell", "C5"}}));
  EXPECT_EQ(*empty.get("cell"), Json("C5"));
  EXPECT_TRUE(empty.get("value")->is_null());
  EXPECT_EQ(*empty.get("type"), Json("empty"));
  EXPECT_TRUE(empty.get("formula")->is_null());
  EXPECT_EQ(*empty.get("input"), Json(""));
  EXPECT_TRUE(empty.get("style")->is_object());
  const Json formula = run("cell.get", obj({{"cell", "B1"}}));
  EXPECT_EQ(*formula.get("formula"), Json("=A1*3"));
  EXPECT_EQ(*formula.get("type"), Json("number"));
  // A1 holds 2, so B1 gives 2 * 3 = 6.
  EXPECT_EQ(*formula.get("value"), Json(6.0));
  // Without a cell, the active cell.
  EXPECT_EQ(*run("cell.get").get("cell"), Json("A1"));
}


TEST_F(Inspect, CellGetSpillsPicturesMergesAndOtherSheets) {
  Workbook wb;
  wb.sheets.push_back(Workbook::share(Sheet("Data")));
  Sheet& sh = *wb.sheet_mut(0);
  sh.merges.push_back(*RangeRef::parse("D1:E2"));
  auto picture = std::make_shared<CellPicture>();
  // The picture is filled in before it is handed to the sheet; its three bytes are what `bytes`
  // counts below.
  picture->data = {1, 2, 3};
  picture->mime = "image/png";
  picture->alt = "logo";
  sh.set_picture(5, 0, picture);  // A6
  wb.sheet_mut(1)->set_value(2, 1, Value::text("there"));  // Data!B3
  open(std::move(wb));
  // Spill records belong to the last recalculation; lay one over the stored document.
  DocState& d = s.documents[s.active];
  // The document holds its workbook as const, so the spill records go into a copy, which then
  // takes the original's place.
  Workbook shown = *d.wb;
  Sheet& spill = *shown.sheet_mut(0);
  // The two records work together: the range tells how far A1 spills, and the value is what A2
  // shows.
  spill.spill_ranges[CellRef{0, 0}] = *RangeRef::parse("A1:A3");
  spill.spilled_values[CellRef{1, 0}] = Value::number(2);
  d.wb = std::make_shared<const Workbook>(std::move(shown));

  // A cell inside the spill names its source and has no `spill`; the anchor is the other way
  // round, with the range but no source.
  const Json inside = run("cell.get", obj({{"cell", "A2"}}));
  EXPECT_EQ(*inside.get("spilledFrom"), Json("A1"));
  EXPECT_TRUE(inside.get("spill")->is_null());
  EXPECT_TRUE(inside.get("formula")->is_null());
  const Json anchor = run("cell.get", obj({{"cell", "A1"}}));
  EXPECT_EQ(*anchor.get("spill"), Json("A1:A3"));
  EXPECT_TRUE(anchor.get("spilledFrom")->is_null());

  const Json pic = run("cell.get", obj({{"cell", "A6"}}));
  EXPECT_EQ(*pic.get("type"), Json("picture"));
  EXPECT_EQ(*pic.get("input"), Json(""));
  EXPECT_EQ(pic.get("picture")->dump(), R"({"alt":"logo","bytes":3,"mime":"image/png"})");

  // E2 is the far corner of the merge, so a merged cell reports the whole range wherever in it the
  // question is asked.
  EXPECT_EQ(*run("cell.get", obj({{"cell", "E2"}})).get("merge"), Json("D1:E2"));
  EXPECT_EQ(*run("cell.get", obj({{"cell", "Data!B3"}})).get("value"), Json("there"));
  // The sheet prefix picks the sheet; in the answer it moves to its own field and the range stands
  // without it.
  const Json other = run("sheet.read", obj({{"range", "Data!B3"}}));
  EXPECT_EQ(other.dump(), R"({"range":"B3","sheet":"Data","values":[["there"]]})");
}

TEST_F(Inspect, CommandSearchAndStats) {
  s.new_workbook();
  // The expected count comes from the session itself, so adding a command does not break the test.
  const std::size_t all = s.commands().size();
  EXPECT_EQ(run("app.commands").as_array()->size(), all);
  EXPECT_EQ(run("app.commands", obj({{"search", ""}})).as_array()->size(), all);
  // Letter case is ignored on both sides, and the label counts as well as the id.
  struct Case {
    const char* search;
    const char* lower;
    const char* expected_id;
  } cases[] = {{"INSPECT", "inspect", "document.inspect"}, {"List C", "list c", "app.commands"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    // Counts the matches independently, with a lowered copy of id and label, to compare with what
    // the command returns.
    std::size_t want = 0;
    for (const CommandInfo& info : s.commands()) {
      std::string id = info.id, label = info.label;
      // std::tolower takes a value in the range of unsigned char, and a plain char may be
      // negative, hence the cast.
      for (char& ch : id) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      for (char& ch : label) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (id.find(c.lower) != std::string::npos || label.find(c.lower) != std::string::npos) ++want;
    }
    const Json found = run("app.commands", obj({{"search", c.search}}));
    EXPECT_EQ(found.as_array()->size(), want);
    // Equal counts alone would not show that the right commands were found, so one known id is
    // looked for too. "List C" is not part of the id app.commands, so that case matches by its
    // label.
    bool has = false;
    for (const Json& info : *found.as_array()) has = has || *info.get("id") == Json(c.expected_id);
    EXPECT_TRUE(has);
  }
  EXPECT_TRUE(run("selection.stats").is_object());
}

TEST_F(Inspect, NeedsAWorkbookExceptTheCommandList) {
  // SetUp opens no workbook and this test opens none either. execute() is called directly so that
  // the failure can be examined as a result.
  EXPECT_FALSE(s.execute("sheet.read", Json::object()).has_value());
  EXPECT_FALSE(s.execute("document.inspect", Json::object()).has_value());
  EXPECT_TRUE(s.execute("app.commands", Json::object()).has_value());
}

}  // namespace
}  // namespace quorvane
