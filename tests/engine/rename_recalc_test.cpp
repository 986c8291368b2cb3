// Renaming a sheet or a table recalculates only the formulas that may read or show something else
// (found through the index of mentions) and what depends on them; the results equal a full
// recalculation's.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "calc/calc_state.h"
#include "calc/edit_oracle.h"
#include "engine/names/name_uses.h"
#include "formula/parser.h"
#include "session_fixture.h"

namespace quorvane {
namespace {

using engine_testing::HeadlessFixture;

class RenameRecalc : public HeadlessFixture {
 protected:
  // Data holds the inputs and a table; Sheet1 reads them in each way a rename can reach: plain
  // references (a filled column), a 3-D span, INDIRECT with the sheet or table in a text,
  // FORMULATEXT, CELL("address") and SHEET of a name, a name over the sheet, a structured
  // reference, and formulas naming the new names before they exist.
  void build() {
    HeadlessFixture::SetUp();
    run("home.insertSheet", engine_testing::json(R"j({"name":"Data","before":1})j"));
    run("home.insertSheet", engine_testing::json(R"j({"name":"Last","before":2})j"));
    run("range.setValues",
        engine_testing::json(R"j({"sheet":"Data","range":"A1:B4","values":[["Key","Amount"],["a",1],["b",2],["c",3]]})j"));
    run("insert.table", engine_testing::json(R"j({"sheet":"Data","range":"A1:B4","header":true})j"));
    run("cell.set", engine_testing::json(R"j({"sheet":"Last","cell":"B2","input":"10"})j"));
    run("formulas.defineName", engine_testing::json(R"j({"name":"Amounts","refersTo":"=Data!$B$2:$B$4"})j"));
    const std::vector<std::pair<std::string, std::string>> cells = {
        {"B1", "=SUM(Sheet1:Last!B2)"},
        {"B2", "=IFERROR(INDIRECT(\"Data!B3\"),-1)"},
        {"B3", "=IFERROR(INDIRECT(\"Inputs!B3\"),-1)"},
        {"B4", "=FORMULATEXT(A1)"},
        {"B5", "=CELL(\"address\",Data!B2)"},
        {"B6", "=IFERROR(SHEET(\"Inputs\"),-1)"},
        {"B7", "=SUM(Amounts)"},
        {"B8", "=SUM(Table1[Amount])"},
        {"B9", "=IFERROR(SUM(INDIRECT(\"Sales[Amount]\")),-1)"},
        {"B10", "=IFERROR(SUM(Sales[Amount]),-1)"},
        {"B11", "=IFERROR(Inputs!B2*100,-1)"},
        {"B12", "=B11+1"},
        {"B13", "=FORMULATEXT(B8)"},
    };
    for (const auto& [cell, input] : cells) {
      JsonObject o;
      o.set("sheet", Json("Sheet1"));
      o.set("cell", Json(cell));
      o.set("input", Json(input));
      run("cell.set", Json(std::move(o)));
    }
    run("range.fill", engine_testing::json(R"j({"sheet":"Sheet1","range":"A1:A50","input":"=Data!B2*2"})j"));
  }
  std::uint64_t computed() { return doc().calc->engine_state()->last_computed; }
};

TEST_F(RenameRecalc, RenamesEqualAFullRecalculationAndSkipTheRespelledCopies) {
  const struct {
    const char* command;
    const char* params;
    std::vector<std::pair<std::string, std::string>> shown;  // Sheet1's cells after
  } cases[] = {
      {"sheet.rename", R"j({"sheet":"Data","name":"Inputs"})j",
       {{"A1", "2"}, {"B2", "-1"}, {"B3", "2"}, {"B4", "=Inputs!B2*2"}, {"B1", "10"}, {"B7", "6"},
        {"B11", "100"}, {"B12", "101"}}},
      {"sheet.rename", R"j({"sheet":"Last","name":"Final"})j", {{"B1", "13"}, {"B4", "=Data!B2*2"}}},
      {"sheet.rename", R"j({"sheet":"Sheet1","name":"Front"})j", {{"B1", "13"}, {"B11", "-1"}}},
      {"table.rename", R"j({"table":"Table1","name":"Sales"})j",
       {{"B8", "6"}, {"B9", "6"}, {"B10", "6"}, {"B13", "=SUM(Sales[Amount])"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.params);
    build();
    run(c.command, engine_testing::json(c.params));
    EXPECT_TRUE(calc::testing::same_as_full(*doc().wb));
    for (const auto& [cell, value] : c.shown) EXPECT_EQ(shown(cell), value) << cell;
    // The fifty respelled copies of A1:A50 read what they read: far fewer cells are computed.
    EXPECT_LT(computed(), 20u);
  }
}

TEST(NameUses, KeysFileSheetsAndTablesBesideNames) {
  auto tree = parse("SUM('My Data'!A1,Two:Three!B2,Sales[Amount],'Old Sheet'!Rate)");
  ASSERT_TRUE(tree);
  std::vector<std::string> keys;
  names::mentioned_keys(*tree, keys);
  std::sort(keys.begin(), keys.end());
  const std::vector<std::string> want = {"'my data", "'old sheet", "'three", "'two", "rate", "sales"};
  EXPECT_EQ(keys, want);
}

}  // namespace
}  // namespace quorvane
