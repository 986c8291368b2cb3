// Data import into a new sheet as a table (JSON arrays, delimited text, files, blocks of the
// workbook), the list of tables, resizing a table and removing a table's duplicates.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/display/display.h"
#include "sheet_fixture.h"

namespace quorvane::test {
namespace QV_UNITY_ID {

class Import : public SheetBook {
 protected:
  // The texts a block of the sheet shows, cells joined by "," and rows by "|".
  std::string block(std::size_t sheet, std::string_view a1) {
    const RangeRef r = *RangeRef::parse(a1);
    std::string out;
    for (std::uint32_t row = r.start.row; row <= r.end.row; ++row) {
      if (row > r.start.row) out += '|';
      for (std::uint32_t col = r.start.col; col <= r.end.col; ++col) {
        if (col > r.start.col) out += ',';
        out += display::value_text(wb(), wb().sheet(sheet), row, col);
      }
    }
    return out;
  }
  std::string text_params(std::string_view text) {
    JsonObject o;
    o.set("text", Json(text));
    return Json(std::move(o)).dump();
  }
};

TEST_F(Import, JsonArraysBecomeAGridUnderTheKeysFirstMet) {
  struct Case {
    const char* text;
    const char* result;
    const char* range;
    const char* shown;
  };
  const Case cases[] = {
      // Keys of each object in byte order, appended when new; a missing key leaves the cell empty.
      {R"([{"b":1,"a":2},{"c":3}])", R"({"cols":3,"rows":3,"sheet":"Sheet2"})", "A1:C3", "a,b,c|2,1,|,,3"},
            // A table names an empty header cell after its place, and makes names unique regardless of case.
      {"[]", R"({"cols":1,"rows":1,"sheet":"Sheet2"})", "A1:A1", "Column1"},
      {"[1,2,3]", R"({"cols":1,"rows":4,"sheet":"Sheet2"})", "A1:A4", "Column1|||"},
      {R"([{"a":1},{"A":2}])", R"({"cols":2,"rows":3,"sheet":"Sheet2"})", "A1:B3", "a,A2|1,|,2"},
      // White space before the bracket; strings are typed as a user types them.
      {" \n [{\"f\":\"=1+2\",\"g\":\"12%\",\"h\":[1,2],\"i\":true}]", R"({"cols":4,"rows":2,"sheet":"Sheet2"})",
       "A1:D2", "f,g,h,i|3,12%,[1,2],TRUE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    s.new_workbook();
    EXPECT_EQ(outcome("data.getData", text_params(c.text)), c.result);
    ASSERT_EQ(wb().sheets.size(), 2u);
    EXPECT_EQ(wb().active_sheet, 1u);
    EXPECT_EQ(block(1, c.range), c.shown);
    ASSERT_EQ(wb().sheet(1).tables.size(), 1u);
    EXPECT_EQ(wb().sheet(1).tables[0].range.a1(), std::string(c.range) == "A1:A1" ? "A1" : c.range);
  }
}

TEST_F(Import, DelimitedTextSplitsAtCommaOrTabUnlessADelimiterIsGiven) {
  struct Case {
    const char* params;
    const char* range;
    const char* shown;
  };
  const Case cases[] = {
      {R"({"text":"a\tb\nc\td"})", "A1:B2", "a,b|c,d"},
      {R"({"text":"a;b\nc;d"})", "A1:A2", "a;b|c;d"},
      {R"({"text":"a;b\nc;d","delimiter":";x"})", "A1:B2", "a,b|c,d"},
      // An empty first line and a first column empty in every line are left out.
      {R"({"text":"\n,x,y\n,1,2"})", "A1:B2", "x,y|1,2"},
      // A date arrives as its serial number without the date format; a formula is entered.
      {R"({"text":"d,f\n2024-03-01,=1+2"})", "A1:B2", "d,f|45352,3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    s.new_workbook();
    ASSERT_TRUE(run("data.fromTextCsv", c.params));
    EXPECT_EQ(block(1, c.range), c.shown);
    EXPECT_EQ(wb().sheet(1).tables.at(0).range.a1(), c.range);
  }
}

TEST_F(Import, OneUserActionMakesTheSheetTableAndWidths) {
  const std::size_t steps = doc().undo.size();
  EXPECT_EQ(outcome("data.fromTextCsv", R"({"text":"Region,Sales\nEast,10\nWest,20\nEast,5","sheet":"Imp"})"),
            R"({"cols":2,"rows":4,"sheet":"Imp"})");
  ASSERT_EQ(names(), (std::vector<std::string>{"Sheet1", "Imp"}));
  const Sheet& imp = wb().sheet(1);
  ASSERT_EQ(imp.tables.size(), 1u);
  EXPECT_EQ(imp.tables[0].name, "Table1");
  EXPECT_TRUE(imp.tables[0].header_row);
  EXPECT_EQ(imp.tables[0].columns.size(), 2u);
  EXPECT_EQ(block(1, "A1:B4"), "Region,Sales|East,10|West,20|East,5");
  // Both columns were fitted to their texts.
  EXPECT_TRUE(imp.cols.contains(0) && imp.cols.at(0).size);
  EXPECT_TRUE(imp.cols.contains(1) && imp.cols.at(1).size);
  ASSERT_EQ(doc().undo.size(), steps + 1);
  EXPECT_EQ(doc().undo.back().label, "From Text/CSV");
  EXPECT_EQ(outcome("data.queriesConnections"), R"([{"name":"Table1","range":"A1:B4","rows":3,"sheet":"Imp"}])");

  ASSERT_TRUE(run("edit.undo"));
  EXPECT_EQ(names(), (std::vector<std::string>{"Sheet1"}));
  EXPECT_EQ(outcome("data.queriesConnections"), "[]");
}

TEST_F(Import, SheetNamesFromTheFileElseTheNextDefault) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "qv_import_names";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "Sales Report 2024.csv").string();
  std::ofstream(path) << "Region,Sales\nEast,10\n";
  JsonObject p;
  p.set("path", Json(path));
  const std::string params = Json(std::move(p)).dump();
  EXPECT_EQ(outcome("data.getData", params), R"({"cols":2,"rows":2,"sheet":"Sales Report 2024"})");
  EXPECT_EQ(outcome("data.getData", params), R"({"cols":2,"rows":2,"sheet":"Sheet2"})");
  // A name the workbook refuses gives the default name too.
  EXPECT_EQ(outcome("data.getData", R"({"text":"a\n1","sheet":"bad/name"})"), R"({"cols":1,"rows":2,"sheet":"Sheet3"})");
  std::filesystem::remove_all(dir);
}

TEST_F(Import, RefusalsChangeNothing) {
  std::string wide = "[{";
  for (int k = 0; k <= 16'384; ++k) wide += (k ? ",\"k" : "\"k") + std::to_string(k) + "\":1";
  wide += "}]";
  struct Case {
    std::string params;
    std::string error;
  };
  const Case cases[] = {
      {R"({"text":"[1,"})", "invalid parameters for `data.getData`: "},
      {R"({"text":"[1] x"})", "invalid parameters for `data.getData`: "},
      // A delimiter outside ASCII would split UTF-8 text inside its characters.
      {R"({"text":"aĬb","delimiter":"Ĭ"})", "invalid parameters for `data.getData`: `delimiter` must be one ASCII character"},
      {R"({"text":""})", "The file is empty."},
      {R"({"text":"a","delimiter":"\""})", ""},
      {R"({"path":"/nonexistent/nothing.csv"})", "/nonexistent/nothing.csv: "},
      {text_params(wide), "The data has more columns than a sheet holds (16,384)."},
  };
  const std::size_t steps = doc().undo.size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params.substr(0, 60));
    const std::string got = outcome("data.getData", c.params);
    EXPECT_TRUE(got.starts_with("error: " + c.error)) << got;
    EXPECT_EQ(wb().sheets.size(), 1u);
    EXPECT_EQ(doc().undo.size(), steps);
  }
  // Without text or path the open dialog is asked for; a caller without one is told what to pass.
  EXPECT_EQ(outcome("data.fromTextCsv"), "null");
  ASSERT_FALSE(s.requests.empty());
  auto headless = s.execute_headless("data.fromTextCsv", Json::object());
  ASSERT_FALSE(headless);
  EXPECT_EQ(headless.error().text(),
            "invalid parameters for `data.fromTextCsv`: missing `path` or `text`: programmatic calls never open dialogs");
  EXPECT_EQ(wb().sheets.size(), 1u);
}

TEST_F(Import, FromTableRangeCopiesTheShownBlock) {
  sheets({"Data"});
  ASSERT_TRUE(run("range.setValues", R"({"range":"B2","values":[["Item","Price"],["Tea",1.5],["Cup","a\tb"]]})"));
  ASSERT_TRUE(run("home.numberFormat", R"({"range":"C3","code":"0.00"})"));
  ASSERT_TRUE(run("insert.table", R"({"range":"B2:C4","header":true})"));
  ASSERT_TRUE(run("selection.set", R"({"cell":"C3"})"));
  // A cell inside the table copies the whole table, hidden rows included; a text holding a TAB
  // arrives whole.
  ASSERT_TRUE(run("home.hideRows", R"({"rows":"3:3"})"));
  EXPECT_EQ(outcome("data.fromTableRange"), R"x({"cols":2,"rows":3,"sheet":"Data (2)"})x");
  // Values travel as the texts shown and are typed again: 1.5 shown as 1.50 arrives as 1.5.
  EXPECT_EQ(block(1, "A1:B3"), "Item,Price|Tea,1.5|Cup,a\tb");
  EXPECT_EQ(wb().sheet(1).tables.at(0).range.a1(), "A1:B3");
  // From the first sheet again the name is taken: the next default name.
  ASSERT_TRUE(run("sheet.activate", R"({"sheet":0})"));
  EXPECT_EQ(outcome("data.fromTableRange", R"({"range":"B2:B3"})"), R"({"cols":1,"rows":2,"sheet":"Sheet1"})");
  EXPECT_EQ(block(1, "A1:A2"), "Item|Tea");
}

TEST_F(Import, QueriesListEveryTableInSheetOrder) {
  ASSERT_TRUE(run("range.setValues", R"({"range":"A1","values":[["h1","h2"]]})"));
  ASSERT_TRUE(run("insert.table", R"({"range":"A1:B1","header":true})"));
  ASSERT_TRUE(run("data.getData", R"({"text":"x\n1\n2"})"));
  EXPECT_EQ(outcome("data.queriesConnections"),
            R"([{"name":"Table1","range":"A1:B1","rows":0,"sheet":"Sheet1"},)"
            R"({"name":"Table2","range":"A1:A3","rows":2,"sheet":"Sheet2"}])");
}

class Resize : public Import {
 protected:
  // Table1 over A1:C10 (H1, H2, H3) with a total under H2; Table2 over F12:G14.
  void SetUp() override {
    Import::SetUp();
    ASSERT_TRUE(run("range.setValues", R"({"range":"A1","values":[["H1","H2","H3",null,"Extra"]]})"));
    ASSERT_TRUE(run("insert.table", R"({"range":"A1:C10","header":true})"));
    ASSERT_TRUE(run("insert.table", R"({"range":"F12:G14","header":true})"));
    change([](Workbook& book) { book.sheet_mut(0)->tables[0].columns[1].totals = TotalsFn::Sum; });
    ASSERT_TRUE(run("selection.set", R"({"cell":"B2"})"));
  }
  std::string columns() {
    std::string out;
    for (const TableColumn& c : wb().sheet(0).tables[0].columns)
      out += c.name + (c.totals == TotalsFn::Sum ? "(sum)" : "") + ";";
    return out;
  }
};

TEST_F(Resize, KeepsTheHeaderRowAndTheColumnsItNames) {
  struct Case {
    const char* params;
    const char* error;  // empty: accepted
    const char* range;
    const char* columns;
  };
  const char* headers_moved =
      "The headers must remain in the same row, and the resulting table range must overlap the original table range.";
  const Case cases[] = {
      {R"({"range":"A2:C10"})", headers_moved, "A1:C10", "H1;H2(sum);H3;"},
      {R"({"range":"E1:G10"})", headers_moved, "A1:C10", "H1;H2(sum);H3;"},
      {R"({"range":"A1:G13"})", "A table can't overlap another table.", "A1:C10", "H1;H2(sum);H3;"},
      {R"({"range":"nowhere"})", "invalid parameters for `table.resize`: missing `range`", "A1:C10", "H1;H2(sum);H3;"},
      {R"({"range":"A1:B2","table":"Nope"})", "invalid parameters for `table.resize`: select a cell in a table", "A1:C10",
       "H1;H2(sum);H3;"},
      // Existing columns keep their spelling and totals; new ones are named after their header cells.
      {R"({"range":"$A$1:E20","table":"TABLE1"})", "", "A1:E20", "H1;H2(sum);H3;Column4;Extra;"},
      {R"({"range":"B1:D10"})", "", "B1:D10", "H2(sum);H3;Column3;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    const std::string got = outcome("table.resize", c.params);
    EXPECT_EQ(got, *c.error ? "error: " + std::string(c.error) : "null");
    EXPECT_EQ(wb().sheet(0).tables[0].range.a1(), c.range);
    EXPECT_EQ(columns(), c.columns);
    if (!*c.error) {
      EXPECT_EQ(doc().undo.back().label, "Resize Table");
      ASSERT_TRUE(run("edit.undo"));
    }
  }
}

TEST_F(Resize, RemoveDuplicatesWorksOnTheNamedTable) {
  ASSERT_TRUE(run("range.setValues", R"({"range":"A2","values":[["x",1,1],["x",1,1],["y",2,2]]})"));
  ASSERT_TRUE(run("selection.set", R"({"cell":"J20"})"));
  // Rows 2 to 10 of the table's block: x, x, y and six empty rows.
  EXPECT_EQ(outcome("table.removeDuplicates", R"({"table":"table1","columns":["A"]})"), R"({"remaining":3,"removed":6})");
  EXPECT_EQ(block(0, "A2:A4"), "x|y|");
  EXPECT_TRUE(outcome("table.removeDuplicates", R"({"table":"Nope"})").starts_with("error: invalid parameters for `table.removeDuplicates`"));
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::test
