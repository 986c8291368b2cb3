// Words a command takes without knowing them: what its row maps them to still happens, and the
// warnings told beside the answer say which word was not known, what was done instead and the
// words known, so that a misspelt word cannot pass for a choice. The answer keeps its own shape.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "session_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using engine_testing::json;

struct Case {
  std::string_view id;
  std::string_view params;
  std::string_view warning;  // empty: none
};

// One call per kind of row: a default, a word of the list, a text that does nothing, a word
// read inside a list of records, a text stored as given, and a row telling what it did.
constexpr Case cases[] = {
    {"data.sort", R"x({"range":"A1:A3","keys":[{"column":"A","order":"descending"}]})x",
     "unknown order `descending`: sorted ascending (asc, desc)"},
    {"pageLayout.orientation", R"x({"orientation":"sideways"})x",
     "unknown orientation `sideways`: used portrait (portrait, landscape)"},
    {"pageLayout.size", R"x({"paper":"A2"})x",
     "unknown paper `A2`: stored as given, printed as Letter (Letter, US Letter, Legal, US Legal, Tabloid, 11x17, "
     "Ledger, Executive, A3, A4, A5, B4, B5)"},
    {"arrange.align", R"x({"kind":"chart","ids":[],"align":"centre"})x",
     "unknown align `centre`: used middle (left, center, right, top, middle, bottom)"},
    {"pageLayout.margins", R"x({"preset":"Wide"})x", "unknown preset `Wide`: applied no preset (normal, wide, narrow)"},
    {"home.borders", R"x({"range":"A1","preset":"box"})x",
     "unknown preset `box`: drew no border (bottom, top, left, right, none, all, outside, thickOutside, thickBottom, "
     "doubleBottom, topBottom, topThickBottom, topDoubleBottom, insideHorizontal, insideVertical, inside, diagonalDown, "
     "diagonalUp)"},
    {"formulas.calculationOptions", R"x({"mode":"auto"})x",
     "unknown mode `auto`: left the mode as it was (automatic, automaticExceptTables, manual)"},
    // A word known, and a word that is absent, say nothing.
    {"pageLayout.orientation", R"x({"orientation":"landscape"})x", ""},
    {"data.sort", R"x({"range":"A1:A3","keys":[{"column":"A"}]})x", ""},
};

class WordWarnings : public engine_testing::CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    run("range.setValues", json(R"x({"range":"A1","values":[[3],[1],[2]]})x"));
  }
};

TEST_F(WordWarnings, TheWarningNamesTheWordAndWhatWasDone) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + std::string(c.params));
    const Json answer = run(c.id, json(c.params));
    EXPECT_TRUE(answer.is_null() || !answer.is_object() || answer.get("warnings") == nullptr) << answer.dump();
    EXPECT_EQ(told(), c.warning.empty() ? "[]" : Json(JsonArray{Json(c.warning)}).dump());
  }
  // A null answer stays null; the next command starts without warnings.
  EXPECT_TRUE(run("pageLayout.orientation", json(R"x({"orientation":"Landscape"})x")).is_null());
  EXPECT_EQ(told(), R"x(["unknown orientation `Landscape`: used portrait (portrait, landscape)"])x");
  run("pageLayout.orientation", json(R"x({"orientation":"landscape"})x"));
  EXPECT_EQ(told(), "[]");
  // A refused command tells nothing, whatever it took before it was refused.
  fail("data.sort", json(R"x({"range":"A1:A3","keys":[{"column":"A","order":"down"}],"sheet":"Nope"})x"));
  EXPECT_EQ(told(), "[]");
}

TEST_F(WordWarnings, TheWordIsStillTakenAsItsRowSays) {
  run("data.sort", json(R"x({"range":"A1:A3","keys":[{"column":"A","order":"DESC"}]})x"));
  EXPECT_EQ(engine_testing::block_values(sheet(), "A1:A3"), "1;2;3");
  run("pageLayout.orientation", json(R"x({"orientation":"landscape"})x"));
  run("pageLayout.orientation", json(R"x({"orientation":"sideways"})x"));
  EXPECT_EQ(sheet().print.orientation, Orientation::Portrait);
  const Json made = run("insert.chart", json(R"x({"range":"A1:A3","type":"colum"})x"));
  EXPECT_EQ(made.get("warnings"), nullptr);
  EXPECT_EQ(told(),
            R"x(["unknown type `colum`: made a clustered column chart (column, bar, line, area, scatter, pie, )x"
            R"x(doughnut, bubble, radar, histogram, waterfall, funnel, treemap, sunburst, boxWhisker, stock, combo, auto)"])x");
  ASSERT_EQ(sheet().charts.size(), 1u);
  EXPECT_EQ(sheet().charts.front().kind, ChartKind::ColumnClustered);
  EXPECT_EQ(made.get("chart")->dump(), std::to_string(sheet().charts.front().id));
}

TEST_F(WordWarnings, AListStaysAList) {
  const Json listed = run("formulas.functions", json(R"x({"category":"Finacial"})x"));
  EXPECT_EQ(listed.dump(), "[]");
  EXPECT_EQ(told(), R"x(["unknown category `Finacial`: listed no function (Financial, Logical, Text, )x"
                    R"x(DateTime, Lookup, MathTrig, Statistical, Engineering, Information, Database, Compatibility, Web, Cube, )x"
                    R"x(AddIn)"])x");
  // An empty category names no category: the empty list, and nothing to tell.
  for (std::string_view id : {"formulas.functions", "formulas.moreFunctions"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(run(id, json(R"x({"category":""})x")).dump(), "[]");
    EXPECT_EQ(told(), "[]");
  }
}

TEST_F(WordWarnings, EachWordOfRecordsIsToldOnce) {
  const Json sorted = run("data.sort", json(R"x({"range":"A1:A3","keys":[{"column":"A","order":"down"},)x"
                                            R"x({"column":"A","order":"down"},{"column":"A","by":"colour"}]})x"));
  EXPECT_EQ(sorted.dump(), R"x({"sorted":"A1:A3"})x");
  EXPECT_EQ(told(), R"x(["unknown order `down`: sorted ascending (asc, desc)",)x"
                    R"x("unknown by `colour`: the key decides nothing (values, cellColor, fontColor, none)"])x");
}

TEST_F(WordWarnings, AScriptTellsItsStepsWarnings) {
  run("automate.newScript", json(R"x({"name":"s","commands":[{"command":"pageLayout.orientation",)x"
                                 R"x("params":{"orientation":"sideways"}}]})x"));
  const Json ran = run("automate.runScript", json(R"x({"name":"s"})x"));
  EXPECT_EQ(ran.dump(), R"x({"ran":1})x");
  EXPECT_EQ(told(), R"x(["step 1 (`pageLayout.orientation`): unknown orientation `sideways`: )x"
                    R"x(used portrait (portrait, landscape)"])x");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
