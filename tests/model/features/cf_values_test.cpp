// Icon-set sizes and default thresholds, and the JSON form of operators, thresholds and stops.
#include "model/features/cf_values.h"

#include <gtest/gtest.h>

#include "feature_test_util.h"
#include "model/color_json.h"

namespace quorvane {
namespace {

using namespace testing_json;

// The first character sets the number of icons when it is an ASCII digit, held to the range 3 to
// 5: "1x" gives 3, "4Rating" gives 4, "6" and "9x" give 5. With no such digit, as in "" or
// "Arrows", the count is 3. The Arabic-Indic four is two bytes of UTF-8, neither of them an ASCII
// digit, so it counts as no digit at all.
TEST(IconSet, CountFromLeadingDigit) {
  struct Case {
    std::string_view set;
    std::uint32_t count;
  };
  const Case cases[] = {
      {"", 3},         {"Arrows", 3},   {"0Flags", 3},     {"1x", 3},    {"2x", 3},
      {"3Arrows", 3},  {"3TrafficLights1", 3},            {"\xd9\xa4" "Arrows", 3},  // Arabic-Indic four
      {"4Rating", 4},  {"5Quarters", 5}, {"6", 5},          {"9x", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    EXPECT_EQ(icon_count(c.set), c.count);
  }
}

// The defaults split 0 to 100 percent evenly among the icons, rounded to whole percents: with
// three icons, 100/3 becomes 33 and 200/3 becomes 67. The list has one entry per icon and starts
// at 0. An empty set name takes the three-icon list, in step with icon_count.
TEST(IconSet, DefaultThresholds) {
  using P = CfValueKind::Percent;
  const std::vector<CfValueKind> three = {P{0}, P{33}, P{67}};
  EXPECT_EQ(default_icon_thresholds("3TrafficLights1"), three);
  EXPECT_EQ(default_icon_thresholds(""), three);
  EXPECT_EQ(default_icon_thresholds("4Arrows"), (std::vector<CfValueKind>{P{0}, P{25}, P{50}, P{75}}));
  EXPECT_EQ(default_icon_thresholds("5Rating"), (std::vector<CfValueKind>{P{0}, P{20}, P{40}, P{60}, P{80}}));
}

// For a set of n icons, here 4, the length of the stored list decides how it is used. With n - 1
// entries it already holds the bounds; with n entries the first is dropped for the bounds; with
// another length, such as 5 or 0, the whole list gives way to the defaults.
TEST(IconSet, ThresholdListsInUse) {
  using P = CfValueKind::Percent;
  const std::vector<CfValueKind> three = {P{10}, P{20}, P{30}};
  const std::vector<CfValueKind> four = {P{5}, P{10}, P{20}, P{30}};
  const std::vector<CfValueKind> five = {P{1}, P{2}, P{3}, P{4}, P{5}};
  // These are the four-icon defaults without their leading 0, since the lowest icon needs no lower
  // bound.
  const std::vector<CfValueKind> defaults = {P{25}, P{50}, P{75}};
  struct Case {
    const char* what;
    // The table points at the lists declared around it, so they have to outlive the loop.
    const std::vector<CfValueKind>* list;
    std::vector<CfValueKind> bounds;
    // The file form has one threshold per icon, so a list of n - 1 gets Percent 0 put in front:
    // 10, 20, 30 becomes 0, 10, 20, 30.
    std::vector<CfValueKind> file;
  };
  const std::vector<CfValueKind> none;
  const Case cases[] = {
      {"n - 1 entries", &three, three, {P{0}, P{10}, P{20}, P{30}}},
      {"n entries", &four, {P{10}, P{20}, P{30}}, four},
      {"n + 1 entries", &five, defaults, {P{0}, P{25}, P{50}, P{75}}},
      {"none", &none, defaults, {P{0}, P{25}, P{50}, P{75}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(icon_lower_bounds("4ArrowsGray", *c.list), c.bounds);
    EXPECT_EQ(icon_file_thresholds("4ArrowsGray", *c.list), c.file);
  }
}

TEST(CfValueKindJson, FormsRoundTrip) {
  struct Case {
    CfValueKind value;
    std::string_view text;
  };
  const Case cases[] = {
      {CfValueKind::Min{}, R"("Min")"},
      {CfValueKind::Max{}, R"("Max")"},
      {CfValueKind::Number{-2.5}, R"({"Number":-2.5})"},
      {CfValueKind::Percent{50}, R"({"Percent":50.0})"},
      {CfValueKind::Percentile{90}, R"({"Percentile":90.0})"},
      {CfValueKind::Formula{"=$A$1*2"}, R"({"Formula":"=$A$1*2"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The direct writer and the value form must give the same text, down to the ".0" on whole
    // numbers.
    EXPECT_EQ(file_form(c.value), c.text);
    EXPECT_EQ(to_json(c.value).dump(), c.text);
    EXPECT_EQ(read_text<CfValueKind>(c.text).value(), c.value);
  }
  // Reading is wider than writing: a kind without data may also come as an object holding null,
  // and an integer is taken where a float is written.
  EXPECT_EQ(read_text<CfValueKind>(R"({"Min": null})").value(), CfValueKind::Min{});
  EXPECT_EQ(read_text<CfValueKind>(R"({"Percent": 50})").value(), CfValueKind::Percent{50});
}

// Names match by exact case, a kind that carries data can't stand as a bare string, and an object
// may name only one kind.
TEST(CfValueKindJson, RefusedForms) {
  const ErrorCase cases[] = {
      {R"("min")", "unknown variant `min`, expected one of `Min`, `Max`, `Number`, `Percent`, `Percentile`, `Formula`"},
      {R"("Percent")", "invalid type: unit variant, expected newtype variant"},
      {R"("Formula")", "invalid type: unit variant, expected newtype variant"},
      {R"({"Min": 1})", "invalid type: integer `1`, expected unit"},
      {R"({"Number": "5"})", "invalid type: string \"5\", expected f64"},
      {R"({"Formula": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"Number": 1, "Max": null})", "expected value"},
  };
  expect_errors<CfValueKind>(cases);
}

TEST(CfOperatorJson, NamesAndRefusals) {
  EXPECT_EQ(file_form(CfOperator::GreaterOrEqual), R"("GreaterOrEqual")");
  EXPECT_EQ(read_text<CfOperator>(R"({"NotBetween": null})").value(), CfOperator::NotBetween);
  const ErrorCase cases[] = {
      {R"("between")",
       "unknown variant `between`, expected one of `Between`, `NotBetween`, `Equal`, `NotEqual`, `Greater`, `Less`, "
       "`GreaterOrEqual`, `LessOrEqual`"},
  };
  expect_errors<CfOperator>(cases);
}

// A stop is an array with the threshold first and the colour second. An array that is too short
// fails on its length, while a third element is reported as trailing characters.
TEST(CfStopJson, PairOfThresholdAndColour) {
  const CfStop stop{CfValueKind::Max{}, Color::auto_()};
  EXPECT_EQ(file_form(stop), R"(["Max","Auto"])");
  EXPECT_EQ(read_text<CfStop>(R"(["Max", "Auto"])").value(), stop);
  const ErrorCase cases[] = {
      {R"(["Max"])", "invalid length 1, expected a tuple of size 2"},
      {R"(["Max", "Auto", "Auto"])", "trailing characters"},
      {R"({"Max": "Auto"})", "invalid type: map, expected a tuple of size 2"},
  };
  expect_errors<CfStop>(cases);
}

}  // namespace
}  // namespace quorvane
