// JSON form of conditional formats and their eighteen rule kinds.
#include "model/features/cond_format.h"

#include <gtest/gtest.h>

#include "feature_test_util.h"
#include "model/style_json.h"

namespace quorvane {
namespace {

using namespace testing_json;

// Two settings are changed from a plain style, so a rule that lost its style on the way would
// compare as different.
Style bold_red() {
  Style s;
  s.font.bold = true;
  s.font.color = Color::rgb(0xFF0000);
  return s;
}

// The tests put this text inside their JSON by hand, which leaves them independent of how a style
// is written.
std::string style_text() { return file_form(bold_red()); }

// One rule of every kind, in kind order.
std::vector<CfRule> every_kind() {
  // The position in this list must equal the kind's index in the rule's variant, because the
  // round-trip test compares the two. The fifteen kinds that carry a style come first, and the
  // three visual ones, colour scale, data bar and icon set, come last. The quote in "x\"y" makes
  // the writer escape it.
  const Style s = bold_red();
  return {
      CfRule::CellIs{CfOperator::Between, "1", "10", s},
      CfRule::Expression{"MOD(ROW(),2)=0", s},
      CfRule::ContainsText{"abc", s},
      CfRule::NotContainsText{"x\"y", s},
      CfRule::BeginsWith{"A", s},
      CfRule::EndsWith{"z", s},
      CfRule::Blanks{s},
      CfRule::NoBlanks{s},
      CfRule::Errors{s},
      CfRule::NoErrors{s},
      CfRule::Duplicate{s},
      CfRule::Unique{s},
      CfRule::Top10{true, true, 15, s},
      CfRule::AboveAverage{true, true, 2, s},
      CfRule::TimePeriod{"last7Days", s},
      CfRule::ColorScale{{{CfValueKind::Min{}, Color::rgb(0xF8696B)},
                          {CfValueKind::Percentile{50}, Color::theme(4, -250)},
                          {CfValueKind::Max{}, Color::rgb(0x63BE7B)}}},
      CfRule::DataBar{CfValueKind::Number{0}, CfValueKind::Formula{"=$B$1"}, Color::rgb(0x638EC6), true, false},
      CfRule::IconSet{"3Arrows", {CfValueKind::Percent{33}, CfValueKind::Percent{67}}, true, false},
  };
}

TEST(CondFormatJson, EveryKindRoundTripsAndWritersAgree) {
  const auto rules = every_kind();
  // A new kind has to be added to the list above and to this count.
  ASSERT_EQ(rules.size(), 18u);
  for (std::size_t i = 0; i < rules.size(); ++i) {
    SCOPED_TRACE(rules[i].kind_name());
    EXPECT_EQ(rules[i].variant().index(), i);
    // Each rule gets two separate ranges, the second a single cell. The stop flag alternates with
    // the index, so both of its values are covered.
    const CondFormat cf{{RangeRef(0, 0, 9, 2), RangeRef(20, 4, 20, 4)}, rules[i], 3, i % 2 == 0};
    expect_round_trip(cf);
    expect_value_form_agrees(cf);
    // Indexes 0 to 14 return a style, while the visual kinds return null, so a caller has to check
    // the pointer before using it.
    EXPECT_EQ(rules[i].style() != nullptr, i < 15);
  }
}

// Ranges are written as zero-based start and end cells, both included: rows 1 to 4 in column 0 are
// A2:A5. The empty threshold list stays empty in the file and isn't replaced by the set's
// defaults. A rule is an object whose single key names its kind.
TEST(CondFormatJson, GoldenFileForm) {
  const CondFormat cf{{RangeRef(1, 0, 4, 0)}, CfRule::IconSet{"3TrafficLights1", {}, false, true}, 1, false};
  EXPECT_EQ(pretty(cf), R"({
  "ranges": [
    {
      "start": {
        "row": 1,
        "col": 0
      },
      "end": {
        "row": 4,
        "col": 0
      }
    }
  ],
  "rule": {
    "IconSet": {
      "set": "3TrafficLights1",
      "thresholds": [],
      "reverse": false,
      "show_value": true
    }
  },
  "priority": 1,
  "stop_if_true": false
})");
}

// A rule's fields can come as an object or as an array in field order. The object may leave out
// "b", but the array needs a null in its place, because the style comes after it. The style
// skipped for a colour scale is the number 1, so its value isn't checked at all. A std_dev of 255
// is the largest that fits its u8.
TEST(CfRuleJson, ReadsForms) {
  const std::string s = style_text();
  const Style st = bold_red();
  struct Case {
    std::string text;
    CfRule expected;
  };
  const Case cases[] = {
      // "b" may be missing; it is written back as null.
      {R"({"CellIs": {"op": "Greater", "a": "5", "style": )" + s + "}}", CfRule::CellIs{CfOperator::Greater, "5", {}, st}},
      {R"({"CellIs": ["Greater", "5", null, )" + s + "]}", CfRule::CellIs{CfOperator::Greater, "5", {}, st}},
      {R"({"Blanks": {"style": )" + s + "}}", CfRule::Blanks{st}},
      // A style given to a visual kind is skipped.
      {R"({"DataBar": {"style": )" + s +
           R"(, "min": "Min", "max": {"Percent": 90}, "color": "Auto", "gradient": true, "show_value": true}})",
       CfRule::DataBar{CfValueKind::Min{}, CfValueKind::Percent{90}, Color::auto_(), true, true}},
      {R"({"ColorScale": {"stops": [], "style": 1}})", CfRule::ColorScale{}},
      {R"({"IconSet": {"set": "4Rating", "thresholds": [], "reverse": false, "show_value": true, "style": null}})",
       CfRule::IconSet{"4Rating", {}, false, true}},
      {R"({"AboveAverage": {"below": false, "equal": true, "std_dev": 255, "style": )" + s + "}}",
       CfRule::AboveAverage{false, true, 255, st}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = read_text<CfRule>(c.text);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, c.expected);
  }
  // These two lookups go by position: case 0 is the CellIs without "b", and case 3 is the data bar
  // with an extra style. Moving the cases would break the checks.
  auto cell_is = read_text<CfRule>(cases[0].text);
  EXPECT_NE(file_form(*cell_is).find(R"("b":null)"), std::string::npos);
  auto bar = read_text<CfRule>(cases[3].text);
  EXPECT_EQ(file_form(*bar).find("style"), std::string::npos);
}

// Each rule has exactly one kind, so a second key in its object is refused even though both halves
// are valid alone. Numbers are held to their types: 256 is one past the u8 of std_dev, and a rank
// can't be negative. Unlike the visual kinds, Blanks needs its style, both as an object and as an
// array.
TEST(CfRuleJson, RefusedForms) {
  const std::string s = style_text();
  const std::string two_kinds = R"({"Blanks": {"style": )" + s + R"(}, "Errors": {"style": )" + s + "}}";
  const std::string std_dev = R"({"AboveAverage": {"below": false, "equal": true, "std_dev": 256, "style": )" + s + "}}";
  const std::string top_neg = R"({"Top10": {"bottom": false, "percent": false, "rank": -1, "style": )" + s + "}}";
  const ErrorCase cases[] = {
      {R"({"Blanks": {}})", "missing field `style`"},
      {R"({"cellIs": {}})",
       "unknown variant `cellIs`, expected one of `CellIs`, `Expression`, `ContainsText`, `NotContainsText`, "
       "`BeginsWith`, `EndsWith`, `Blanks`, `NoBlanks`, `Errors`, `NoErrors`, `Duplicate`, `Unique`, `Top10`, "
       "`AboveAverage`, `TimePeriod`, `ColorScale`, `DataBar`, `IconSet`"},
      {R"("Blanks")", "invalid type: unit variant, expected struct variant"},
      {R"({"CellIs": ["Greater", "5"]})", "invalid length 2, expected struct variant CfRule::CellIs with 4 elements"},
      {R"({"Blanks": []})", "invalid length 0, expected struct variant CfRule::Blanks with 1 element"},
      {R"({"CellIs": 5})", "invalid type: integer `5`, expected struct variant CfRule::CellIs"},
      {R"({"ColorScale": {"stops": [["Max"]]}})", "invalid length 1, expected a tuple of size 2"},
      {R"({"Expression": {"formula": "A1", "formula": "B1"}})", "duplicate field `formula`"},
      {two_kinds, "expected value"},
      {std_dev, "invalid value: integer `256`, expected u8"},
      {top_neg, "invalid value: integer `-1`, expected u32"},
  };
  expect_errors<CfRule>(cases);
}

// The object and the array must give equal records, and an empty range list is accepted in both.
// All four array elements are required, so leaving off the stop flag fails. With only ranges
// given, the error names "rule", the first missing field in order.
TEST(CondFormatJson, ArrayFormAndRecordErrors) {
  const std::string s = style_text();
  const std::string object = R"({"ranges": [], "rule": {"Unique": {"style": )" + s +
                             R"(}}, "priority": 2, "stop_if_true": false})";
  const std::string array = R"([[], {"Unique": {"style": )" + s + R"(}}, 2, false])";
  auto a = read_text<CondFormat>(object);
  auto b = read_text<CondFormat>(array);
  ASSERT_TRUE(a) << a.error();
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(*a, *b);
  EXPECT_TRUE(a->ranges.empty());

  const std::string short_array = R"([[], {"Unique": {"style": )" + s + R"(}}, 2])";
  const std::string negative = R"({"ranges": [], "rule": {"Unique": {"style": )" + s +
                               R"(}}, "priority": -1, "stop_if_true": false})";
  const ErrorCase cases[] = {
      {short_array, "invalid length 3, expected struct CondFormat with 4 elements"},
      {negative, "invalid value: integer `-1`, expected u32"},
      {R"({"ranges": []})", "missing field `rule`"},
      {R"("x")", "invalid type: string \"x\", expected struct CondFormat"},
  };
  expect_errors<CondFormat>(cases);
}

}  // namespace
}  // namespace quorvane
