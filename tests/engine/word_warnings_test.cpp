// Words a command takes without knowing them: what its row maps them to still happens, and the
// answer's "warnings" say which word was not known, what was done instead and the words known,
// so that a misspelt word cannot pass for a choice.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/typed/params.h"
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

TEST_F(WordWarnings, TheAnswerNamesTheWordAndWhatWasDone) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + std::string(c.params));
    const Json answer = run(c.id, json(c.params));
    const Json* told = answer.is_object() ? answer.get("warnings") : nullptr;
    if (c.warning.empty()) {
      EXPECT_EQ(told, nullptr) << answer.dump();
    } else {
      ASSERT_NE(told, nullptr) << answer.dump();
      EXPECT_EQ(told->dump(), Json(JsonArray{Json(c.warning)}).dump());
    }
  }
  // A null answer becomes the warnings alone.
  EXPECT_EQ(run("pageLayout.orientation", json(R"x({"orientation":"Landscape"})x")).dump(),
            R"x({"warnings":["unknown orientation `Landscape`: used portrait (portrait, landscape)"]})x");
}

TEST_F(WordWarnings, TheWordIsStillTakenAsItsRowSays) {
  run("data.sort", json(R"x({"range":"A1:A3","keys":[{"column":"A","order":"DESC"}]})x"));
  EXPECT_EQ(engine_testing::block_values(sheet(), "A1:A3"), "1;2;3");
  run("pageLayout.orientation", json(R"x({"orientation":"landscape"})x"));
  run("pageLayout.orientation", json(R"x({"orientation":"sideways"})x"));
  EXPECT_EQ(sheet().print.orientation, Orientation::Portrait);
  const Json made = run("insert.chart", json(R"x({"range":"A1:A3","type":"colum"})x"));
  EXPECT_EQ(made.get("warnings")->dump(),
            R"x(["unknown type `colum`: made a clustered column chart (column, bar, line, area, scatter, pie, )x"
            R"x(doughnut, bubble, radar, histogram, waterfall, funnel, treemap, sunburst, boxWhisker, stock, combo, auto)"])x");
  ASSERT_EQ(sheet().charts.size(), 1u);
  EXPECT_EQ(sheet().charts.front().kind, ChartKind::ColumnClustered);
  EXPECT_EQ(made.get("chart")->dump(), std::to_string(sheet().charts.front().id));
}

TEST_F(WordWarnings, AnAnswerThatIsNoObjectIsHeldBesideThem) {
  const Json listed = run("formulas.functions", json(R"x({"category":"Finacial"})x"));
  EXPECT_EQ(listed.dump(),
            R"x({"result":[],"warnings":["unknown category `Finacial`: listed no function (Financial, Logical, Text, )x"
            R"x(DateTime, Lookup, MathTrig, Statistical, Engineering, Information, Database, Compatibility, Web, Cube, )x"
            R"x(AddIn)"]})x");
  const std::string told[] = {"a", "b"};
  EXPECT_EQ(with_warnings(Json(JsonObject{{"warnings", Json(JsonArray{Json("x")})}}), told).dump(),
            R"x({"warnings":["x","a","b"]})x");
  EXPECT_EQ(with_warnings(Json(3), {}).dump(), "3");
}

TEST_F(WordWarnings, EachWordOfRecordsIsToldOnce) {
  const Json sorted = run("data.sort", json(R"x({"range":"A1:A3","keys":[{"column":"A","order":"down"},)x"
                                            R"x({"column":"A","order":"down"},{"column":"A","by":"colour"}]})x"));
  EXPECT_EQ(sorted.dump(), R"x({"sorted":"A1:A3","warnings":["unknown order `down`: sorted ascending (asc, desc)",)x"
                           R"x("unknown by `colour`: the key decides nothing (values, cellColor, fontColor, none)"]})x");
}

TEST_F(WordWarnings, AScriptTellsItsStepsWarnings) {
  run("automate.newScript", json(R"x({"name":"s","commands":[{"command":"pageLayout.orientation",)x"
                                 R"x("params":{"orientation":"sideways"}}]})x"));
  const Json ran = run("automate.runScript", json(R"x({"name":"s"})x"));
  EXPECT_EQ(ran.dump(), R"x({"ran":1,"warnings":["step 1 (`pageLayout.orientation`): unknown orientation `sideways`: )x"
                        R"x(used portrait (portrait, landscape)"]})x");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
