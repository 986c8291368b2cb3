// JSON form of floating-object anchors.
#include "model/features/anchor.h"

#include <gtest/gtest.h>

#include "feature_test_util.h"

namespace quorvane {
namespace {

using namespace testing_json;

// Checks the JSON form of anchors: the exact file text, the object and array forms the reader
// accepts, the messages for refused text, and agreement between the two writers. The shared cell
// text, B3 in zero-based row and column, and the helper that wraps it let each case spell out only
// the fields it varies.
constexpr std::string_view cell_b3 = R"({"row": 2, "col": 1})";

// The given text follows the cell object directly, so it has to start with a comma; the closing
// brace is added here.
std::string anchor_text(std::string_view rest) {
  return std::string(R"({"cell": )") + std::string(cell_b3) + std::string(rest) + "}";
}

TEST(AnchorJson, GoldenFileForm) {
  const Anchor a{CellRef{2, 1}, 12, 4.5f, 144, 72, AnchorMode::MoveOnly};
  // Whole floats are written with a decimal part, so 12 becomes 12.0.
  EXPECT_EQ(pretty(a), R"({
  "cell": {
    "row": 2,
    "col": 1
  },
  "dx": 12.0,
  "dy": 4.5,
  "width": 144.0,
  "height": 72.0,
  "mode": "MoveOnly"
})");
}

TEST(AnchorJson, ReadsForms) {
  struct Case {
    std::string text;
    Anchor expected;
  };
  // Float fields also accept whole numbers, and the array form may stop after five elements,
  // leaving the mode to its default. Values are not range-checked for sense: a height of -4 and
  // the largest 32-bit row are kept as read.
  const Case cases[] = {
      // No "mode": MoveAndSize.
      {anchor_text(R"(, "dx": 1, "dy": 2, "width": 3, "height": 4)"), {CellRef{2, 1}, 1, 2, 3, 4, AnchorMode::MoveAndSize}},
      {anchor_text(R"(, "dx": 12.0, "dy": 0, "width": 0, "height": 0, "mode": {"Absolute": null})"),
       {CellRef{2, 1}, 12, 0, 0, 0, AnchorMode::Absolute}},
      // Any key order, unknown keys skipped.
      {R"({"mode": "MoveOnly", "height": -4, "extra": [1, {"a": 2}], "width": 1e30, "dy": 0.1, "dx": -12.5,
          "cell": {"row": 4294967295, "col": 0}})",
       {CellRef{4294967295u, 0}, -12.5f, 0.1f, 1e30f, -4, AnchorMode::MoveOnly}},
      {std::string("[") + std::string(cell_b3) + ", 1, 2, 3, 4]", {CellRef{2, 1}, 1, 2, 3, 4, AnchorMode::MoveAndSize}},
      {std::string("[") + std::string(cell_b3) + R"(, 1, 2, 3, 4, "Absolute"])",
       {CellRef{2, 1}, 1, 2, 3, 4, AnchorMode::Absolute}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto a = read_text<Anchor>(c.text);
    // A failed read ends the whole test here, because the next line dereferences the result.
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(*a, c.expected);
  }
}

TEST(AnchorJson, MissingModeIsWrittenBack) {
  auto a = read_text<Anchor>(anchor_text(R"(, "dx": 12, "dy": 0, "width": 0, "height": 0)"));
  ASSERT_TRUE(a);
  // The default is written out explicitly, so a file read without a mode gains one when saved.
  EXPECT_EQ(file_form(*a),
            R"({"cell":{"row":2,"col":1},"dx":12.0,"dy":0.0,"width":0.0,"height":0.0,"mode":"MoveAndSize"})");
}

TEST(AnchorJson, RefusedForms) {
  // The names count array elements, the cell included. Four is one short of the five required,
  // although the message speaks of all six fields.
  const std::string four = std::string("[") + std::string(cell_b3) + ", 1, 2, 3]";
  const std::string seven = std::string("[") + std::string(cell_b3) + R"(, 1, 2, 3, 4, "Absolute", 1])";
  const std::string lower = anchor_text(R"(, "dx": 1, "dy": 2, "width": 3, "height": 4, "mode": "moveOnly")");
  const std::string null_width = anchor_text(R"(, "dx": 1, "dy": 2, "width": null, "height": 4)");
  // Width and height are missing too, but the repeated key is reported first.
  const std::string twice = anchor_text(R"(, "dx": 1, "dx": 2)");
  const std::string no_height = anchor_text(R"(, "dx": 1, "dy": 2, "width": 3)");
  // 1e39 is a valid double but exceeds the largest float, about 3.4e38.
  const std::string huge = anchor_text(R"(, "dx": 1e39, "dy": 2, "width": 3, "height": 4)");
  const ErrorCase cases[] = {
      {four, "invalid length 4, expected struct Anchor with 6 elements"},
      {seven, "trailing characters"},
      {lower, "unknown variant `moveOnly`, expected one of `MoveAndSize`, `MoveOnly`, `Absolute`"},
      {null_width, "invalid type: null, expected f32"},
      {twice, "duplicate field `dx`"},
      {no_height, "missing field `height`"},
      {huge, "number out of range"},
      {R"("MoveOnly")", "invalid type: string \"MoveOnly\", expected struct Anchor"},
  };
  expect_errors<Anchor>(cases);
}

TEST(AnchorJson, WritersAgreeAndRoundTrip) {
  for (auto mode : {AnchorMode::MoveAndSize, AnchorMode::MoveOnly, AnchorMode::Absolute}) {
    // 0.1f has no exact binary form, so this also checks that the file text keeps enough digits to
    // restore the same float.
    const Anchor a{CellRef{7, 3}, 0.1f, -2, 1e20f, 0.5f, mode};
    expect_round_trip(a);
  }
  // Values with exact short decimal forms print alike in both writers.
  expect_value_form_agrees(Anchor{CellRef{7, 3}, 1.5f, -2, 1024, 0.25f, AnchorMode::Absolute});
  // A 32-bit number widens in the value form.
  EXPECT_EQ(to_json(Anchor{CellRef{}, 0.1f, 0, 0, 0, AnchorMode::MoveOnly}).get("dx")->dump(), "0.10000000149011612");
}

TEST(AnchorJson, NonFiniteNumbersStillWriteReadableFiles) {
  Anchor a{CellRef{1, 1}, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3, 4,
           AnchorMode::MoveOnly};
  // JSON has no NaN or infinity, and null is refused for a float field, so a readable number has
  // to be written in their place.
  const std::string text = file_form(a);
  auto back = read_text<Anchor>(text);
  ASSERT_TRUE(back) << back.error();
  // Both non-finite offsets come back as 0, while the finite width survives.
  EXPECT_EQ(back->dx, 0.0f);
  EXPECT_EQ(back->dy, 0.0f);
  EXPECT_EQ(back->width, 3.0f);
  EXPECT_EQ(to_json(a).get("dx")->dump(), "0.0");
}

}  // namespace
}  // namespace quorvane
