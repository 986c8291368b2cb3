// The scenario store: the exact text kept in the hidden name, and what reads back from it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/whatif/scenario_store.h"
#include "json/json.h"

namespace quorvane {
namespace QV_UNITY_ID {

using whatif::load_scenarios;
using whatif::quoted_runs;
using whatif::read_scenarios;
using whatif::Scenario;
using whatif::store_scenarios;
using whatif::unquoted;

Scenario best() { return Scenario{"Best", "Sheet1", "B2,B3", JsonArray{Json("High"), Json(true)}, ""}; }

TEST(ScenarioStore, TheStoredName) {
  Workbook wb;
  const std::vector<Scenario> list{best()};
  store_scenarios(wb, list);
  ASSERT_EQ(wb.names.size(), 1u);
  const DefinedName& n = wb.names[0];
  EXPECT_EQ(n.name, "_zq_scenarios");
  EXPECT_FALSE(n.scope);
  EXPECT_TRUE(n.hidden);
  EXPECT_EQ(n.comment, "Quorvane Scenario Manager data");
  EXPECT_EQ(n.formula,
            R"("[{""name"":""Best"",""sheet"":""Sheet1"",""changing"":""B2,B3"",""values"":[""High"",true],""comment"":""""}]")");
  EXPECT_EQ(load_scenarios(wb.names), list);
  // Emptied, the name goes rather than holding an empty list.
  store_scenarios(wb, {});
  EXPECT_TRUE(wb.names.empty());
}

TEST(ScenarioStore, EscapesAndNumbers) {
  Scenario sc{"a\"b\\c/d\n\t\x01 é😀", "S", "A1", JsonArray{Json(2.5), Json(-3), Json(7u), Json(nullptr),
                                                          Json(JsonObject{{"z", 1}, {"a", JsonArray{}}})}, "x\r\b\f"};
  const std::vector<Scenario> list{sc};
  EXPECT_EQ(whatif::scenarios_json(list),
            R"([{"name":"a\"b\\c/d\n\t\u0001 é😀","sheet":"S","changing":"A1","values":[2.5,-3,7,null,{"a":[],"z":1}],"comment":"x\r\b\f"}])");
  Workbook wb;
  store_scenarios(wb, list);
  EXPECT_EQ(load_scenarios(wb.names), list);
}

TEST(ScenarioStore, RunsOf250Characters) {
  const std::string a250(250, 'a');
  EXPECT_EQ(quoted_runs(a250), "\"" + a250 + "\"");
  EXPECT_EQ(quoted_runs(a250 + "b"), "\"" + a250 + "\"&\"b\"");
  // A quote closing a run is doubled after the cut: the literal ends in three quotes.
  const std::string quote_last = std::string(249, 'a') + "\"" + "c";
  const std::string stored = quoted_runs(quote_last);
  EXPECT_EQ(stored, "\"" + std::string(249, 'a') + "\"\"\"&\"c\"");
  EXPECT_EQ(unquoted(stored), quote_last);
  // A character outside the Basic Multilingual Plane counts one and is never split.
  const std::string wide = std::string(249, 'a') + "😀" + "b";
  EXPECT_EQ(quoted_runs(wide), "\"" + std::string(249, 'a') + "😀\"&\"b\"");
  // Spaces, "&" and a leading "=" between the literals are passed over.
  EXPECT_EQ(unquoted(R"(= "ab" & "c""d"  &"e)"), "abc\"de");
}

TEST(ScenarioStore, WhatReadsAndWhatDoesNot) {
  struct Case {
    std::string_view json;
    std::size_t count;  // scenarios read; 0 for none
  };
  const Case cases[] = {
      {R"([{"name":"a","sheet":"S","changing":"A1","values":[1]}])", 1},                    // no comment
      {R"([{"values":[],"extra":{"deep":[1]},"name":"a","sheet":"S","changing":"A1"}] )", 1},  // extra key
      {R"([["a","S","A1",[1]],["b","S","A1",[2],"note"]])", 2},
      {"[]", 0},
      {R"([["a","S","A1",[1],"note",6]])", 0},
      {R"([["a","S","A1"]])", 0},
      {R"([{"name":"a","name":"b","sheet":"S","changing":"A1","values":[]}])", 0},
      {R"([{"name":"a","sheet":"S","changing":"A1","values":[],"x":1,"x":2}])", 0},
      {R"([{"name":"a","sheet":"S","changing":"A1"}])", 0},
      {R"([{"name":"a","sheet":"S","changing":"A1","values":{}}])", 0},
      {R"([{"name":1,"sheet":"S","changing":"A1","values":[]}])", 0},
      {R"([{"name":"a","sheet":"S","changing":"A1","values":[],"comment":null}])", 0},
      {R"([{"name":"a","sheet":"S","changing":"A1","values":[]}, 1])", 0},
      {R"({"name":"a","sheet":"S","changing":"A1","values":[]})", 0},
      {R"([{"name":"a","sheet":"S","changing":"A1","values":[]}] x)", 0},
      {"not json", 0},
  };
  for (const Case& c : cases) {
    auto list = read_scenarios(c.json);
    EXPECT_EQ(list ? list->size() : 0u, c.count) << c.json;
  }
  const auto fields = read_scenarios(R"([["a","S","A1",[1]]])");
  ASSERT_TRUE(fields);
  EXPECT_EQ((*fields)[0].comment, "");
  // Values nested past the reader's depth make the whole text unreadable, without recursion.
  std::string deep = R"([{"name":"a","sheet":"S","changing":"A1","values":[)";
  deep += std::string(200'000, '[') + std::string(200'000, ']') + "]}]";
  EXPECT_FALSE(read_scenarios(deep));
}

TEST(ScenarioStore, NameMatchingAndReplacing) {
  Workbook wb;
  auto name = [](std::string n, std::string formula, std::optional<std::size_t> scope = std::nullopt) {
    return DefinedName{std::move(n), scope, std::move(formula), "", true};
  };
  wb.names.push_back(name("Other", "1"));
  wb.names.push_back(name("_zq_scenarios", R"("[[""local"",""S"",""A1"",[]]]")", 0));  // a sheet's own: not the store
  wb.names.push_back(name("_ZQ_SCENARIOS", R"("[[""first"",""S"",""A1"",[]]]")"));
  wb.names.push_back(name("_zq_Scenarios", R"("[[""second"",""S"",""A1"",[]]]")"));
  const auto list = load_scenarios(wb.names);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "first");
  store_scenarios(wb, list);
  ASSERT_EQ(wb.names.size(), 3u);
  EXPECT_EQ(wb.names[0].name, "Other");
  EXPECT_EQ(wb.names[1].scope, std::optional<std::size_t>(0));
  EXPECT_EQ(wb.names[2].name, "_zq_scenarios");
  // An unreadable store reads as no scenarios.
  wb.names[2].formula = R"("[{""name"":1}]")";
  EXPECT_TRUE(load_scenarios(wb.names).empty());
}

TEST(ScenarioStore, NestingDepth) {
  Json v = Json(1);
  for (int i = 0; i < 5; ++i) v = Json(JsonArray{v});
  EXPECT_TRUE(whatif::nests_within(v, 5));
  EXPECT_FALSE(whatif::nests_within(v, 4));
  EXPECT_TRUE(whatif::nests_within(Json("x"), 0));
  EXPECT_FALSE(whatif::nests_within(Json(JsonObject{{"a", JsonArray{}}}), 1));
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
