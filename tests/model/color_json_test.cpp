// JSON forms of colours and themes.
#include "model/color_json.h"

#include <gtest/gtest.h>

#include "json_test_util.h"

namespace quorvane {
namespace {

using testing_json::file_form;
using testing_json::read_error;
using testing_json::read_text;

// Checks the JSON text of colours and themes in both directions: what the writers file_form and
// to_json produce, what read_text accepts back, and the exact message read_error gives for refused
// text. Most cases sit in tables run by one loop, with SCOPED_TRACE naming the row that failed.
// Expected texts are compared character by character, so a change in key order, number format or
// wording shows up here.
TEST(ColorJson, FormsRoundTrip) {
  struct Case {
    Color color;
    std::string_view text;
  };
  const Case cases[] = {
      {Color::auto_(), R"("Auto")"},
      {Color::rgb(0xFF0000), R"({"Rgb":16711680})"},
      {Color::rgb(0xFFFFFFFF), R"({"Rgb":4294967295})"},
      {Color::theme(4, -250), R"({"Theme":[4,-250]})"},
      {Color::theme(255, 32767), R"({"Theme":[255,32767]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(file_form(c.color), c.text);
    // Sorting keys cannot make the two writers differ here, since a colour is either a plain
    // string or an object with a single key.
    EXPECT_EQ(to_json(c.color).dump(), c.text);
    EXPECT_EQ(read_text<Color>(c.text).value(), c.color);
  }
  // A variant without data may also be spelled as a one-key object holding null.
  EXPECT_EQ(read_text<Color>(R"({"Auto": null})").value(), Color::auto_());
}

TEST(ColorJson, RefusedForms) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  // Each row pins one refusal with its full message. The tuple length fails in two ways: [4] is
  // too short and reports its length, while [4, 0, 1] already has its two elements and reports
  // trailing characters. The numeric rows sit outside u32, u8 or i16, for example 256 for the
  // theme index.
  constexpr Case cases[] = {
      {R"("auto")", "unknown variant `auto`, expected one of `Auto`, `Rgb`, `Theme`"},
      {R"({"Hsl": 1})", "unknown variant `Hsl`, expected one of `Auto`, `Rgb`, `Theme`"},
      {R"("Rgb")", "invalid type: unit variant, expected newtype variant"},
      {R"("Theme")", "invalid type: unit variant, expected tuple variant"},
      {R"({"Rgb": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"Rgb": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"Theme": [4]})", "invalid length 1, expected tuple variant Color::Theme with 2 elements"},
      {R"({"Theme": [4, 0, 1]})", "trailing characters"},
      {R"({"Theme": [256, 0]})", "invalid value: integer `256`, expected u8"},
      {R"({"Theme": [1, 40000]})", "invalid value: integer `40000`, expected i16"},
      {R"({"Theme": 4})", "invalid type: integer `4`, expected tuple variant Color::Theme"},
      {R"({"Rgb": 1, "Auto": null})", "expected value"},
      {R"({})", "expected value"},
      {R"(7)", "expected value"},
      {R"({"Auto": 0})", "invalid type: integer `0`, expected unit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_error<Color>(c.text), c.message);
  }
}

TEST(ColorJson, OptionalColour) {
  EXPECT_EQ(to_json(std::optional<Color>()).dump(), "null");
  EXPECT_EQ(to_json(std::optional<Color>(Color::rgb(255))).dump(), R"({"Rgb":255})");
  EXPECT_EQ(file_form(std::optional<Color>()), "null");
  // value() unwraps only the read result, so nullopt here means that null was read successfully as
  // no colour. That keeps it apart from Auto, which is a colour of its own.
  EXPECT_EQ(read_text<std::optional<Color>>("null").value(), std::nullopt);
  EXPECT_EQ(read_text<std::optional<Color>>(R"({"Rgb":255})").value(), Color::rgb(255));
}

TEST(ColorJson, ColourWithWidth) {
  using Outline = std::optional<std::pair<Color, float>>;
  // 1.5 is exact in binary, so widening the float for the value form does not change its printed
  // digits.
  const Outline o = std::pair{Color::rgb(0), 1.5f};
  EXPECT_EQ(file_form(o), R"([{"Rgb":0},1.5])");
  EXPECT_EQ(to_json(o).dump(), R"([{"Rgb":0},1.5])");
  EXPECT_EQ(read_text<Outline>(R"([{"Rgb":0},1.5])").value(), o);
  EXPECT_EQ(read_text<Outline>("null").value(), std::nullopt);
  EXPECT_EQ(read_error<Outline>(R"([{"Rgb":0}])"), "invalid length 1, expected a tuple of size 2");
}

TEST(ColorJson, Theme) {
  const Theme t;
  const std::string file = file_form(t);
  // The file form writes name, colors, major_font, minor_font in this order, and the array form
  // further down depends on the same order because it has no keys.
  EXPECT_EQ(file,
            R"({"name":"Craft","colors":[16777215,0,15263976,927809,1400962,15298866,1665828,1023701,10496915,)"
            R"(5154606,4618374,9855101],"major_font":"Calibri","minor_font":"Calibri"})");
  EXPECT_EQ(read_text<Theme>(file).value(), t);
  // Values sort their keys.
  EXPECT_EQ(to_json(t).dump().substr(0, 10), R"({"colors":)");
  EXPECT_EQ(read_text<Theme>(to_json(t).dump()).value(), t);
  // The array form and an unknown key.
  Theme other = t;
  other.name = "Mine";
  // Index 11 is the last of the twelve colours, so the changed value proves that the array is read
  // to its end.
  other.colors[11] = 1;
  EXPECT_EQ(read_text<Theme>(R"(["Mine",[16777215,0,15263976,927809,1400962,15298866,1665828,1023701,)"
                             R"(10496915,5154606,4618374,1],"Calibri","Calibri"])")
                .value(),
            other);
  // The unknown key holds an array with an object inside, so the reader has to skip a whole nested
  // value and not just one token.
  EXPECT_EQ(read_text<Theme>(R"({"extra":[1,{"a":2}],"name":"Craft","colors":[16777215,0,15263976,927809,)"
                             R"(1400962,15298866,1665828,1023701,10496915,5154606,4618374,9855101],)"
                             R"("minor_font":"Calibri","major_font":"Calibri"})")
                .value(),
            t);
}

TEST(ColorJson, RefusedThemes) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  // The colour array must hold exactly twelve entries: eleven give a length error, thirteen give
  // trailing characters. The row with two names also lacks the other fields, yet the duplicate is
  // what gets reported.
  constexpr Case cases[] = {
      {R"({"name":"x","colors":[1,2,3,4,5,6,7,8,9,10,11],"major_font":"a","minor_font":"b"})",
       "invalid length 11, expected an array of length 12"},
      {R"({"name":"x","colors":[1,2,3,4,5,6,7,8,9,10,11,12,13],"major_font":"a","minor_font":"b"})",
       "trailing characters"},
      {R"({"name":"x","colors":[1,2,3,4,5,6,7,8,9,10,11,12],"major_font":"a"})", "missing field `minor_font`"},
      {R"({"name":"x","name":"y"})", "duplicate field `name`"},
      {R"(["x"])", "invalid length 1, expected struct Theme with 4 elements"},
      {R"("Craft")", "invalid type: string \"Craft\", expected struct Theme"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_error<Theme>(c.text), c.message);
  }
}

}  // namespace
}  // namespace quorvane
