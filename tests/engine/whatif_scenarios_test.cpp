// The scenario commands: add, list, show and delete, with their refusals and undo.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/whatif/scenario_store.h"
#include "whatif_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

// Runs the scenario commands as a caller would, by command name and JSON parameters, and compares
// the whole answer or its opening. Each test starts from B1=1, B2=2 and B3=B1+B2, so a value
// entered by a scenario can be followed into a formula. What a command kept is read back from the
// workbook's names by the store's own loader. Larger or stranger states, such as a thousand
// scenarios or one whose sheet is missing, are stored straight into a copy of the workbook, which
// then replaces the document's.
class Scenarios : public whatif_testing::WhatIfFixture {
 protected:
  void SetUp() override {
    WhatIfFixture::SetUp();
    set("B1", "1");
    set("B2", "2");
    set("B3", "=B1+B2");
  }
  std::vector<whatif::Scenario> stored() { return whatif::load_scenarios(wb().names); }
  // Joins the stored scenarios as name@sheet in stored order, so one comparison checks spelling,
  // sheet and position together; an empty store gives an empty string.
  std::string names() {
    std::string out;
    for (const auto& sc : stored()) out += (out.empty() ? "" : ",") + sc.name + "@" + sc.sheet;
    return out;
  }
};

TEST_F(Scenarios, AddShowListAndDelete) {
  EXPECT_EQ(run("data.scenarioAdd", R"({"name":"Best","changing":"B1:B2","values":[10,20]})"),
            R"({"changing":"B1,B2","comment":"","name":"Best","sheet":"Sheet1","values":[10,20]})");
  EXPECT_EQ(doc().undo.back().label, "Add Scenario");
  EXPECT_EQ(run("data.scenarioShow", R"({"name":"Best"})").substr(0, 20), R"({"changing":"B1,B2",)");
  EXPECT_EQ(shown("B3"), "30");
  // The current values are taken when none are given: a formula's result, an error's text.
  set("C1", "=1/0");
  // The name is trimmed before it is kept. B3 is 30 from the scenario just shown (10+20), and the
  // unset D1 is kept as null.
  EXPECT_EQ(run("data.scenarioAdd", R"({"name":" Now ","changing":"B3, C1, D1","comment":"as is"})"),
            R"({"changing":"B3,C1,D1","comment":"as is","name":"Now","sheet":"Sheet1","values":[30.0,"#DIV/0!",null]})");
  EXPECT_EQ(run("data.scenarioManager"),
            R"({"scenarios":[{"changing":"B1,B2","comment":"","name":"Best","sheet":"Sheet1","values":[10,20]},)"
            R"({"changing":"B3,C1,D1","comment":"as is","name":"Now","sheet":"Sheet1","values":[30.0,"#DIV/0!",null]}]})");
  EXPECT_EQ(run("data.scenarioManager", R"({"sheet":"other"})"), R"({"scenarios":[]})");
  // A name given with spaces is not trimmed when looked up.
  EXPECT_EQ(run("data.scenarioShow", R"({"name":" Now "})"),
            "error: invalid parameters for `data.scenarioShow`: no scenario named ` Now `");
  // The look-up ignores case, and the answer gives the name as stored, not as asked for.
  EXPECT_EQ(run("data.scenarioDelete", R"({"name":"BEST"})"), R"({"deleted":"Best"})");
  EXPECT_EQ(names(), "Now@Sheet1");
  EXPECT_EQ(run("data.scenarioDelete", R"({"name":"now"})"), R"({"deleted":"Now"})");
  // The last one gone, the hidden name goes too; undo brings the list back.
  EXPECT_TRUE(wb().names.empty());
  EXPECT_EQ(run("edit.undo"), R"({"undone":"Delete Scenario"})");
  EXPECT_EQ(names(), "Now@Sheet1");
  EXPECT_EQ(run("data.scenarioManager", R"({"sheet":"*"})").substr(0, 14), R"({"scenarios":[)");
}

TEST_F(Scenarios, AddingRefusalsAndReplacing) {
  add_sheet("Sheet2");
  const std::string bad = "error: invalid parameters for `data.scenarioAdd`: ";
  struct Case {
    std::string params;
    std::string want;
  };
  // The limits are tried one step past the edge: 256 characters against 255, 33 cells against 32,
  // 125 levels of nesting against 124. B2:B3,B2 counts as two cells because the repeated B2 is
  // dropped, so three values do not fit.
  const Case cases[] = {
      {R"({"changing":"B1"})", bad + "missing `name`"},
      {R"({"name":"  ","changing":"B1"})", bad + "missing `name`"},
      {R"({"name":7,"changing":"B1"})", bad + "missing `name`"},
      {R"({"name":")" + std::string(256, 'x') + R"(","changing":"B1"})", bad + "the name is too long (255 characters max)"},
      {R"({"name":"a"})", bad + "missing `changing`"},
      {R"({"name":"a","changing":" , "})", bad + "no changing cells"},
      {R"({"name":"a","changing":"A1:A33"})", bad + "too many cells (at most 32)"},
      {R"({"name":"a","changing":"B2,Sheet2!B3"})", bad + "all cells must be on one sheet"},
      {R"({"name":"a","changing":"B2:B3,B2","values":[1,2,3]})", bad + "3 values for 2 changing cells"},
      {R"({"name":"a","changing":"B2","values":[)" + std::string(125, '[') + std::string(125, ']') + "]}",
       bad + "a value nests too deeply"},
  };
  for (const Case& c : cases) EXPECT_EQ(run("data.scenarioAdd", c.params), c.want) << c.params;
  // None of the refused calls may leave a scenario behind.
  EXPECT_TRUE(stored().empty());
  // 124 levels still store and read back.
  EXPECT_EQ(run("data.scenarioAdd", R"({"name":"deep","changing":"B2","values":[)" + std::string(124, '[') +
                                        std::string(124, ']') + "]}").substr(0, 11),
            R"({"changing")");
  EXPECT_EQ(names(), "deep@Sheet1");

  // The sheet comes from the reference, not from the active sheet, and its prefix is left out of
  // the stored cells.
  EXPECT_EQ(run("data.scenarioAdd", R"({"name":"Low","changing":"Sheet2!B2"})"),
            R"({"changing":"B2","comment":"","name":"Low","sheet":"Sheet2","values":[null]})");
  // Names need to differ only within one sheet: low on Sheet1 is accepted beside Low on Sheet2,
  // while LOW then clashes with low.
  EXPECT_EQ(run("data.scenarioAdd", R"({"name":"low","changing":"B1"})").substr(0, 10), R"({"changing)");
  EXPECT_EQ(run("data.scenarioAdd", R"({"name":"LOW","changing":"B1"})"),
            "error: A scenario named 'LOW' already exists on this sheet.");
  EXPECT_EQ(run("data.scenarioAdd", R"({"name":"LOW","changing":"B1","values":[5],"replace":true})").substr(0, 10),
            R"({"changing)");
  // Replacing keeps the place in the list but takes the new spelling, so low becomes LOW in third
  // position and Sheet2's Low is untouched.
  EXPECT_EQ(names(), "deep@Sheet1,Low@Sheet2,LOW@Sheet1");
  EXPECT_EQ(stored()[2].values, JsonArray{Json(5)});
}

TEST_F(Scenarios, AThousandAtMost) {
  std::vector<whatif::Scenario> list;
  for (int i = 0; i < 1000; ++i) list.push_back({"s" + std::to_string(i), "Sheet1", "B1", JsonArray{Json(i)}, ""});
  auto copy = std::make_shared<Workbook>(wb());
  whatif::store_scenarios(*copy, list);
  doc().wb = copy;
  // The limit counts scenarios after the change: a 1001st is refused, but replacing s500 leaves
  // the count at 1000 and so is allowed.
  EXPECT_EQ(run("data.scenarioAdd", R"({"name":"one more","changing":"B1"})"),
            "error: invalid parameters for `data.scenarioAdd`: too many scenarios");
  EXPECT_EQ(run("data.scenarioAdd", R"({"name":"S500","changing":"B2","replace":true})").substr(0, 10), R"({"changing)");
  const auto after = stored();
  ASSERT_EQ(after.size(), 1000u);
  EXPECT_EQ(after[500].name, "S500");
  EXPECT_EQ(after[500].changing, "B2");
}

TEST_F(Scenarios, ShowingEntersTypedValues) {
  add_sheet("Sheet2");
  // The texts are kept as given and only read as cell input when the scenario is shown: =B1*3
  // becomes a formula and 50% a number.
  EXPECT_EQ(run("data.scenarioAdd", R"({"name":"x","changing":"B1:B2,C1:C3","values":[5,"=B1*3","#N/A","50%",true]})")
                .substr(0, 10),
            R"({"changing)");
  set("B2", "=B1*100");
  EXPECT_EQ(run("data.scenarioShow", R"({"name":"X"})").substr(0, 10), R"({"changing)");
  EXPECT_EQ(input("B2"), "=B1*3");
  // B1 is 5 and B2 is now =B1*3, which is 15, so B3 gives 20.
  EXPECT_EQ(shown("B3"), "20");
  EXPECT_EQ(block("C1:C3"), "#N/A;0.5;TRUE");
  // Row 1, column 2 counted from zero is C2: entering 50% stores 0.5 and also gives the cell a
  // percent format.
  EXPECT_EQ(wb().styles.get(sheet().cell(1, 2)->style).num_fmt, NumFmt("0%"));
  EXPECT_EQ(run("edit.undo"), R"({"undone":"Show Scenario"})");
  EXPECT_EQ(input("B2"), "=B1*100");
  // The same name on two sheets: the active sheet's first, values into the scenario's own sheet.
  EXPECT_EQ(run("data.scenarioAdd", R"({"name":"x","changing":"Sheet2!A1","values":[9]})").substr(0, 10), R"({"changing)");
  EXPECT_TRUE(run("data.scenarioShow", R"({"name":"x"})").starts_with(R"({"changing":"B1,B2,C1,C2,C3",)"));
  ASSERT_FALSE(run("sheet.activate", R"({"sheet":"Sheet2"})").starts_with("error"));
  // This scenario is stored after the Sheet1 one of the same name, so stored order alone would
  // have picked the wrong one.
  EXPECT_EQ(run("data.scenarioShow", R"({"name":"x"})").substr(0, 17), R"({"changing":"A1",)");
  EXPECT_EQ(shown("A1", 1), "9");
}

TEST_F(Scenarios, ShowingRefusals) {
  // Adding does not check formulas, so the broken =SUM( is stored and fails only on showing.
  EXPECT_EQ(run("data.scenarioAdd", R"({"name":"bad","changing":"B1:B2","values":[7,"=SUM("]})").substr(0, 10),
            R"({"changing)");
  EXPECT_TRUE(run("data.scenarioShow", R"({"name":"bad"})").starts_with("error: "));
  EXPECT_EQ(shown("B1"), "1");  // nothing written when one value fails
  EXPECT_EQ(run("data.scenarioShow", R"({"name":"none"})"),
            "error: invalid parameters for `data.scenarioShow`: no scenario named `none`");
  EXPECT_EQ(run("data.scenarioDelete", R"({"name":5})"), "error: invalid parameters for `data.scenarioDelete`: missing `name`");
  auto copy = std::make_shared<Workbook>(wb());
  // The scenario is found by name although it belongs to no existing sheet; the refusal comes when
  // its sheet is looked for.
  whatif::store_scenarios(*copy, std::vector<whatif::Scenario>{{"gone", "Old", "A1", JsonArray{Json(1)}, ""}});
  doc().wb = copy;
  EXPECT_EQ(run("data.scenarioShow", R"({"name":"gone"})"),
            "error: invalid parameters for `data.scenarioShow`: the scenario's sheet `Old` no longer exists");
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
