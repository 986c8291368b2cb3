// JSON forms of floating pictures and shapes, and the sharing of picture bytes.
#include "model/features/picture.h"

#include <gtest/gtest.h>

#include "feature_test_util.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace testing_json;

// Holds Image, Shape and ShapeFormat to exact JSON text and exact error messages: literal text
// goes through read_text or read_error, and built records go through file_form or to_json. Two
// builders supply filled-in records, which the shared helpers write, read back and compare. The
// anchor text below is spliced into the JSON literals wherever a case needs a valid placement, so
// that the expected error comes from another part of the text.
const std::string anchor_text = R"({"cell": {"row": 0, "col": 0}, "dx": 0, "dy": 0, "width": 10, "height": 10})";

Image sample_image() {
  return Image{3, Anchor{CellRef{2, 2}, 0, 0, 64, 32, AnchorMode::MoveOnly},
               make_image_bytes({0x89, 'P', 'N', 'G', 0, 255}), "image/png", "Logo"};
}

// Each member differs from its default, so one that a writer or reader drops shows up in the round
// trip. 14.5 and 1.5 are exact in binary: the file text and the widened number of the value form
// then give the same double, which expect_value_form_agrees needs.
ShapeFormat full_format() {
  return ShapeFormat{true, 14.5f, true, true, "Calibri", Color::rgb(0xFF), std::pair{Color::rgb(255), 1.5f},
                     ShapeTextAlign::Right, ShapeTextAnchor::Bottom};
}

TEST(ImageJson, GoldenFileForm) {
  // Pins member order, indentation and number style: whole floats keep a decimal point (64.0), the
  // integer id has none. The six bytes make two groups of three, so the base64 needs no padding:
  // 89 50 4E becomes iVBO and 47 00 FF becomes RwD/.
  EXPECT_EQ(pretty(sample_image()), R"({
  "id": 3,
  "anchor": {
    "cell": {
      "row": 2,
      "col": 2
    },
    "dx": 0.0,
    "dy": 0.0,
    "width": 64.0,
    "height": 32.0,
    "mode": "MoveOnly"
  },
  "data": "iVBORwD/",
  "mime": "image/png",
  "alt": "Logo"
})");
}

TEST(ImageJson, BytesAreSharedByCopies) {
  const Image a = sample_image();
  const Image b = a;
  // Comparing the pointers shows that copying an Image does not copy its buffer; comparing the
  // records would pass either way.
  EXPECT_EQ(a.data.get(), b.data.get());
  EXPECT_EQ(a, b);
  Image c = a;
  c.data = make_image_bytes({0x89, 'P', 'N', 'G', 0, 255});
  EXPECT_EQ(a, c);  // equal content, separate buffers
  c.data = make_image_bytes({});
  EXPECT_NE(a, c);
}

TEST(ImageJson, ReadsBase64) {
  // In the raw literal, \r\n are JSON escapes, so the decoded string has a real line break and a
  // space inside the base64. The reader has to skip both and still give the same six bytes as
  // iVBORwD/.
  auto img = read_text<Image>(R"({"id": 1, "anchor": )" + anchor_text +
                              R"(, "data": "iVBO\r\nRw D/", "mime": "x/y", "alt": ""})");
  ASSERT_TRUE(img) << img.error();
  EXPECT_EQ(std::vector<std::uint8_t>(img->bytes().begin(), img->bytes().end()),
            (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', 0, 255}));
  EXPECT_EQ(img->alt, "");

  Image empty = sample_image();
  empty.data = make_image_bytes({});
  // An image without bytes keeps its data key with an empty string, not null.
  EXPECT_NE(file_form(empty).find(R"("data":"")"), std::string::npos);
  expect_round_trip(empty);
  expect_round_trip(sample_image());
  expect_value_form_agrees(sample_image());

  struct Case {
    std::string text;
    std::string_view message;
  };
  // Reading stops at the first problem met: {"id": 1.0} is refused for its type although the other
  // keys are missing too. The text ab-_ uses characters of the URL-safe base64 alphabet, which is
  // not accepted. A short array reports how many elements it had, here 4, because alt would be the
  // fifth.
  const Case cases[] = {
      {R"({"id": 1, "anchor": )" + anchor_text + R"(, "data": "ab-_", "mime": "x", "alt": ""})", "invalid base64"},
      {R"({"id": 1, "anchor": )" + anchor_text + R"(, "data": 5, "mime": "x", "alt": ""})",
       "invalid type: integer `5`, expected a string"},
      {R"({"id": 1, "anchor": )" + anchor_text + R"(, "data": "", "mime": "x"})", "missing field `alt`"},
      {R"([1, )" + anchor_text + R"(, "", "x"])", "invalid length 4, expected struct Image with 10 elements"},
      {R"({"id": 1.0})", "invalid type: floating point `1.0`, expected u32"},
      {"[]", "invalid length 0, expected struct Image with 10 elements"},
      {"false", "invalid type: boolean `false`, expected struct Image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_error<Image>(c.text), c.message);
  }
}

TEST(ShapeJson, MissingFormatReadsAsDefault) {
  // Leaving out format gives a default ShapeFormat, whereas a null there is refused in
  // RefusedForms. When written, the default spells out all nine members, the unset ones as null.
  auto s = read_text<Shape>(R"({"id": 9, "kind": "TextBox", "anchor": )" + anchor_text +
                            R"(, "fill": "Auto", "line": {"Rgb": 0}, "text": "Hi"})");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->format, ShapeFormat{});
  EXPECT_EQ(pretty(s->format), R"({
  "no_line": false,
  "font_size": null,
  "bold": false,
  "italic": false,
  "font": null,
  "text_color": null,
  "text_outline": null,
  "align": null,
  "anchor": null
})");
  // Array elements follow the order id, kind, anchor, fill, line, text, and the array may stop
  // before format.
  auto six = read_text<Shape>(R"([9, "Ink", )" + anchor_text + R"(, {"Rgb": 196608}, "Auto", "1.0,2.0;3.5,4.0"])");
  ASSERT_TRUE(six) << six.error();
  EXPECT_EQ(six->format, ShapeFormat{});
  EXPECT_EQ(six->kind, ShapeKind::Ink);
}

TEST(ShapeFormatJson, ReadsForms) {
  struct Case {
    std::string_view text;
    ShapeFormat expected;
  };
  ShapeFormat bold;
  bold.bold = true;
  ShapeFormat outline;
  outline.text_outline = std::pair{Color::rgb(255), 1.5f};
  ShapeFormat partial;
  partial.no_line = true;
  partial.font_size = 9;
  // No member is required, so {} and [] both give the default, and [true, 9] fills just no_line
  // and font_size. A variant may also be written as an object with one key and null, as in
  // {"Middle": null}. Object keys may come in another order than the written one: anchor precedes
  // align here.
  const Case cases[] = {
      {"{}", ShapeFormat{}},
      {"[]", ShapeFormat{}},
      {R"({"bold": true})", bold},
      {R"({"font_size": null})", ShapeFormat{}},
      {R"({"text_outline": [{"Rgb": 255}, 1.5]})", outline},
      {"[true, 9]", partial},
      {R"({"anchor": {"Middle": null}, "align": "Center"})",
       ShapeFormat{false, std::nullopt, false, false, std::nullopt, std::nullopt, std::nullopt, ShapeTextAlign::Center,
                   ShapeTextAnchor::Middle}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto f = read_text<ShapeFormat>(c.text);
    ASSERT_TRUE(f) << f.error();
    EXPECT_EQ(*f, c.expected);
  }
  // 1e39 fits a double but is past the largest float, about 3.4e38, so it is refused instead of
  // becoming infinity. This anchor is the text position Top, Middle or Bottom, not the cell
  // placement that Shape keeps under the same key, so cell is taken for a variant name. A pair
  // needs two elements: one gives a length error, a third counts as trailing characters.
  const ErrorCase errors[] = {
      {R"({"text_outline": [{"Rgb": 255}]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"text_outline": [{"Rgb": 255}, 1, 2]})", "trailing characters"},
      {R"({"text_outline": {"Rgb": 255}})", "invalid type: map, expected a tuple of size 2"},
      {R"({"text_outline": [{"Rgb": 255}, 1e39]})", "number out of range"},
      {R"({"font_size": -1e39})", "number out of range"},
      {R"({"anchor": {"cell": {"row": 0, "col": 0}}})",
       "unknown variant `cell`, expected one of `Top`, `Middle`, `Bottom`"},
      {R"({"bold": null})", "invalid type: null, expected a boolean"},
      {R"({"bold": true, "bold": false})", "duplicate field `bold`"},
      {"[false, null, false, false, null, null, null, null, null, 1]", "trailing characters"},
      {"null", "invalid type: null, expected struct ShapeFormat"},
  };
  expect_errors<ShapeFormat>(errors);
}

TEST(ShapeJson, EveryKindRoundTripsAndWritersAgree) {
  // The bound has to match the number of ShapeKind variants, the nine listed in RefusedForms; one
  // added past it would go untested. Odd k carries full_format and even k the default, so both
  // pass through the writers.
  for (std::size_t k = 0; k < 9; ++k) {
    const Shape s{static_cast<std::uint32_t>(k), static_cast<ShapeKind>(k),
                  Anchor{CellRef{1, 1}, 2, 3, 40, 20, AnchorMode::Absolute}, Color::rgb(0x030000), Color::theme(1, 0),
                  "check", k % 2 ? full_format() : ShapeFormat{}};
    SCOPED_TRACE(file_form(s));
    expect_round_trip(s);
    expect_value_form_agrees(s);
  }
  EXPECT_EQ(label(ShapeKind::RoundedRectangle), "RoundedRectangle");
}

TEST(ShapeJson, RefusedForms) {
  const std::string head = R"({"id": 9, "kind": )";
  const std::string tail = R"(, "anchor": )" + anchor_text + R"(, "fill": "Auto", "line": "Auto", "text": "")";
  struct Case {
    std::string text;
    std::string_view message;
  };
  // Variant names match by case, so textBox is not TextBox. Five array elements are one too few,
  // since text is still required. A second id is refused even with the same value, and before the
  // missing keys are reported.
  const Case cases[] = {
      {head + R"("Star")" + tail + "}",
       "unknown variant `Star`, expected one of `Rectangle`, `RoundedRectangle`, `Ellipse`, `Triangle`, `Line`, "
       "`Arrow`, `TextBox`, `Icon`, `Ink`"},
      {head + R"("textBox")" + tail + "}",
       "unknown variant `textBox`, expected one of `Rectangle`, `RoundedRectangle`, `Ellipse`, `Triangle`, `Line`, "
       "`Arrow`, `TextBox`, `Icon`, `Ink`"},
      {head + R"("Line")" + tail + R"(, "format": null})", "invalid type: null, expected struct ShapeFormat"},
      {R"([9, "Ink", )" + anchor_text + R"(, "Auto", "Auto"])", "invalid length 5, expected struct Shape with 10 elements"},
      {R"({"id": 1, "id": 1})", "duplicate field `id`"},
      {R"("Line")", "invalid type: string \"Line\", expected struct Shape"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_error<Shape>(c.text), c.message);
  }
}

// JSON has no NaN or infinity. The NaN font size comes back unset and the infinite outline width
// comes back as 0, so the file stays readable but the record changes; expect_round_trip would
// therefore fail on it.
TEST(ShapeFormatJson, NonFiniteNumbersStillWriteReadableFiles) {
  ShapeFormat f = full_format();
  f.font_size = std::numeric_limits<float>::quiet_NaN();
  // Valid only because full_format sets text_outline; in a default ShapeFormat this optional is
  // empty.
  f.text_outline->second = std::numeric_limits<float>::infinity();
  auto back = read_text<ShapeFormat>(file_form(f));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->font_size, std::nullopt);
  EXPECT_EQ(back->text_outline->second, 0.0f);
  EXPECT_TRUE(to_json(f).get("font_size")->is_null());
}

}  // namespace
}  // namespace quorvane
