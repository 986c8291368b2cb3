// JSON form of AutoFilters, filter entries and the eight filter criteria.
#include "model/features/autofilter.h"

#include <gtest/gtest.h>

#include "feature_test_util.h"

namespace quorvane {
namespace {

using namespace testing_json;

// Checks the JSON form of AutoFilters and their criteria: round trips, agreement of the two
// writers, exact file text, accepted spellings and refusal messages. The list built here covers
// all eight kinds of criterion, with optional parts both present and absent, and feeds the
// round-trip test first one by one and then together inside one filter. A new kind has to be added
// to this list to be covered there.
std::vector<FilterCriterion> every_criterion() {
  return {
      FilterCriterion::Values{{"East", "#N/A", ""}, true},
      FilterCriterion::Values{{}, false, {{2024, 3}, {2023}}},
      FilterCriterion::Custom{{">", "5"}, std::pair<std::string, std::string>{"<=", "10"}, true},
      FilterCriterion::Custom{{"beginsWith", "Q"}, std::nullopt, false},
      FilterCriterion::Top10{true, true, 25},
      FilterCriterion::AboveAverage{false},
      FilterCriterion::FillColor{Color::rgb(0xFFFF00)},
      FilterCriterion::FontColor{Color::theme(1, 500)},
      FilterCriterion::Icon{"3Arrows", 2},
      FilterCriterion::Icon{"3Arrows", std::nullopt},
      FilterCriterion::Dynamic{"today", 45000, 45001},
      FilterCriterion::Dynamic{"M3", std::nullopt, std::nullopt},
      FilterCriterion::Dynamic{},
  };
}

TEST(AutoFilterJson, EveryCriterionRoundTripsAndWritersAgree) {
  AutoFilter f{RangeRef(0, 0, 99, 5), {}};
  std::uint32_t col = 0;
  for (const auto& c : every_criterion()) {
    // The criterion's own JSON serves as the label, since the list carries no names.
    SCOPED_TRACE(file_form(c));
    expect_round_trip(c);
    expect_value_form_agrees(c);
    // Each criterion gets the next column, 0 to 12 for the thirteen entries. The range ends at
    // column 5, so the later ones already lie outside it.
    f.criteria.emplace_back(col++, c);
  }
  // Out-of-range columns and repeated columns are kept as stored.
  f.criteria.emplace_back(40, FilterCriterion::AboveAverage{true});
  // Same column, opposite flag: merging the two entries or swapping their order would break the
  // round trip.
  f.criteria.emplace_back(40, FilterCriterion::AboveAverage{false});
  expect_round_trip(f);
  expect_value_form_agrees(f);
  // A single-cell range with no criteria is the smallest filter and must survive as well.
  expect_round_trip(AutoFilter{RangeRef(3, 3, 3, 3), {}});
}

// Hidden buttons go into the JSON form only when there are some, so a form written without them
// reads as before.
TEST(AutoFilterJson, HiddenButtonsRoundTripAndAreLeftOutWhenNone) {
  AutoFilter f{RangeRef(0, 0, 9, 3), {{1, FilterCriterion::AboveAverage{true}}}};
  // The first entry has both flags false and is still expected in the text below, so it is the
  // presence of entries, not their flags, that decides whether the key is written.
  f.buttons = {{1, false, false}, {2, true, true}};
  expect_round_trip(f);
  expect_value_form_agrees(f);
  // The search text fixes the key order inside an entry as col, hidden_button, show_button. The
  // whole form is printed on failure because a failed find shows only a position.
  EXPECT_NE(file_form(f).find(R"("buttons":[{"col":1,"hidden_button":false,"show_button":false},)"
                              R"({"col":2,"hidden_button":true,"show_button":true}])"),
            std::string::npos)
      << file_form(f);
  f.buttons.clear();
  // Nothing else in this filter contains the word, so finding it would mean the key was written
  // for an empty list.
  EXPECT_EQ(file_form(f).find("buttons"), std::string::npos);
}

TEST(AutoFilterJson, GoldenFileForm) {
  // The criterion has no second condition, which is written as "b": null and not left out. Each
  // entry is a pair of column and criterion, so it appears as a two-element array.
  const AutoFilter f{RangeRef(0, 0, 20, 2), {{1, FilterCriterion::Custom{{"=", "x"}, std::nullopt, false}}}};
  EXPECT_EQ(pretty(f), R"({
  "range": {
    "start": {
      "row": 0,
      "col": 0
    },
    "end": {
      "row": 20,
      "col": 2
    }
  },
  "criteria": [
    [
      1,
      {
        "Custom": {
          "a": [
            "=",
            "x"
          ],
          "b": null,
          "and": false
        }
      }
    ]
  ]
})");
  // An empty criteria list is still written as [], unlike the buttons, whose key disappears when
  // there are none.
  EXPECT_EQ(file_form(AutoFilter{RangeRef(0, 0, 1, 1), {}}),
            R"({"range":{"start":{"row":0,"col":0},"end":{"row":1,"col":1}},"criteria":[]})");
}

TEST(FilterCriterionJson, ReadsForms) {
  struct Case {
    std::string_view text;
    FilterCriterion expected;
  };
  // Optional parts may be missing or null with the same result, as the two Icon rows show. The
  // array form of Values may stop after two elements, leaving the dates empty. A date is a list of
  // one to three numbers in these tests, and 4294967295 is the largest count a u32 can hold.
  const Case cases[] = {
      {R"({"Custom": {"a": ["<>", "0"], "and": true}})", FilterCriterion::Custom{{"<>", "0"}, std::nullopt, true}},
      {R"({"Custom": [["<>", "0"], null, true]})", FilterCriterion::Custom{{"<>", "0"}, std::nullopt, true}},
      {R"({"Icon": {"set": "5Rating"}})", FilterCriterion::Icon{"5Rating", std::nullopt}},
      {R"({"Icon": {"set": "5Rating", "id": null}})", FilterCriterion::Icon{"5Rating", std::nullopt}},
      {R"({"AboveAverage": false})", FilterCriterion::AboveAverage{false}},
      {R"({"FillColor": {"Auto": null}})", FilterCriterion::FillColor{Color::auto_()}},
      {R"({"Values": {"blanks": false, "values": [], "zzz": 1}})", FilterCriterion::Values{{}, false}},
      {R"({"Values": {"values": ["a"], "blanks": true, "dates": [[2024, 3, 1]]}})",
       FilterCriterion::Values{{"a"}, true, {{2024, 3, 1}}}},
      {R"({"Values": [["a"], false]})", FilterCriterion::Values{{"a"}, false}},
      {R"({"Top10": [false, true, 4294967295]})", FilterCriterion::Top10{false, true, 4294967295u}},
      {R"({"Dynamic": {"type": "Q2"}})", FilterCriterion::Dynamic{"Q2", std::nullopt, std::nullopt}},
      {R"({"Dynamic": {"type": "thisWeek", "value": 45000.5, "max_value": null}})",
       FilterCriterion::Dynamic{"thisWeek", 45000.5, std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = read_text<FilterCriterion>(c.text);
    // Stops the test on a failed read, since the comparison below needs a value to dereference.
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, c.expected);
  }
}

TEST(FilterCriterionJson, RefusedForms) {
  // Fields such as "and", "blanks" and "count" have no default, so leaving one out is an error.
  // The array form is stricter about optional parts: Dynamic needs all three elements there,
  // although its object form may omit value and max_value. Variant names are case-sensitive, and a
  // second variant key is refused even after a complete first one.
  const ErrorCase cases[] = {
      {R"({"Custom": {"a": ["=", "1"]}})", "missing field `and`"},
      {R"({"Values": {"values": []}})", "missing field `blanks`"},
      {R"({"Top10": {"bottom": true, "percent": false}})", "missing field `count`"},
      {R"({"Icon": {}})", "missing field `set`"},
      {R"({"Values": {"values": [], "values": [], "blanks": true}})", "duplicate field `values`"},
      {R"("AboveAverage")", "invalid type: unit variant, expected newtype variant"},
      {R"("FontColor")", "invalid type: unit variant, expected newtype variant"},
      {R"("Values")", "invalid type: unit variant, expected struct variant"},
      {R"("Icon")", "invalid type: unit variant, expected struct variant"},
      {R"({"values": {}})",
       "unknown variant `values`, expected one of `Values`, `Custom`, `Top10`, `AboveAverage`, `FillColor`, "
       "`FontColor`, `Icon`, `Dynamic`"},
      {R"({"Dynamic": {"value": 1}})", "missing field `type`"},
      {R"({"Dynamic": ["today", 1]})",
       "invalid length 2, expected struct variant FilterCriterion::Dynamic with 3 elements"},
      {R"({"Values": [[]]})", "invalid length 1, expected struct variant FilterCriterion::Values with 3 elements"},
      {R"({"Values": {"values": [], "blanks": true, "dates": [2024]}})", "invalid type: integer `2024`, expected a sequence"},
      {R"({"Custom": [["=", "1"], null]})",
       "invalid length 2, expected struct variant FilterCriterion::Custom with 3 elements"},
      {R"({"Top10": [true, true]})", "invalid length 2, expected struct variant FilterCriterion::Top10 with 3 elements"},
      {R"({"Icon": ["x"]})", "invalid length 1, expected struct variant FilterCriterion::Icon with 2 elements"},
      {R"({"Icon": 3})", "invalid type: integer `3`, expected struct variant FilterCriterion::Icon"},
      {R"({"Top10": {"bottom": true, "percent": false, "count": 1.5}})",
       "invalid type: floating point `1.5`, expected u32"},
      {R"({"Icon": {"set": "x", "id": -1}})", "invalid value: integer `-1`, expected u32"},
      {R"({"Values": {"values": [], "blanks": true}, "Icon": null})", "expected value"},
  };
  expect_errors<FilterCriterion>(cases);
}

TEST(AutoFilterJson, RefusedForms) {
  // A criteria entry must be exactly a pair: [1] is too short and reports its length, a third
  // element reports trailing characters. Its column has to fit in 32 bits, so 4294967296, one past
  // the largest, is refused. Plain null is refused here, while the optional filter below accepts
  // it.
  const ErrorCase cases[] = {
      {R"({"criteria": []})", "missing field `range`"},
      {R"({"range": {"start": {"row": 0, "col": 0}, "end": {"row": 0, "col": 0}}, "criteria": [[1]]})",
       "invalid length 1, expected a tuple of size 2"},
      {R"({"range": {"start": {"row": 0, "col": 0}, "end": {"row": 0, "col": 0}},
           "criteria": [[1, {"AboveAverage": true}, 2]]})",
       "trailing characters"},
      {R"({"range": {"start": {"row": 0, "col": 0}, "end": {"row": 0, "col": 0}},
           "criteria": [[4294967296, {"AboveAverage": true}]]})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"([{"start": {"row": 0, "col": 0}, "end": {"row": 0, "col": 0}}])",
       "invalid length 1, expected struct AutoFilter with 3 elements"},
      {"null", "invalid type: null, expected struct AutoFilter"},
  };
  expect_errors<AutoFilter>(cases);
  // The sheet's optional AutoFilter: null reads as none.
  EXPECT_EQ(read_text<std::optional<AutoFilter>>("null").value(), std::nullopt);
  // Writing mirrors reading: an absent filter becomes null, so the optional form round-trips too.
  EXPECT_EQ(file_form(std::optional<AutoFilter>()), "null");
}

}  // namespace
}  // namespace quorvane
