// JSON form of slicers.
#include "model/features/slicer.h"

#include <gtest/gtest.h>

#include "feature_test_util.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace testing_json;

// Checks how a Slicer is written to JSON, read back and refused. The sample goes through the
// writers with different selections, and the read tests build texts from a shared anchor and a
// common head. Much of the attention is on the selection, where null and an empty list are
// different values that must stay apart.
Slicer sample_slicer() {
  return Slicer{21, "Sales", "Region", "Region", Anchor{CellRef{0, 8}, 0, 0, 144, 192, AnchorMode::MoveOnly},
                std::vector<std::string>{"West", "East"}, 2};
}

// The mode key, which the writer puts out, is left out, and whole numbers stand where the writer
// gives 0.0; the successful reads below depend on both being accepted.
const std::string anchor_text = R"({"cell": {"row": 0, "col": 0}, "dx": 0, "dy": 0, "width": 1, "height": 1})";

TEST(SlicerJson, GoldenAndRoundTrip) {
  Slicer s = sample_slicer();
  // With the selection cleared, the golden text shows that an absent one is written as null and
  // its key is kept.
  s.selected = std::nullopt;
  EXPECT_EQ(pretty(s), R"({
  "id": 21,
  "table": "Sales",
  "column": "Region",
  "caption": "Region",
  "anchor": {
    "cell": {
      "row": 0,
      "col": 8
    },
    "dx": 0.0,
    "dy": 0.0,
    "width": 144.0,
    "height": 192.0,
    "mode": "MoveOnly"
  },
  "selected": null,
  "columns": 2
})");
  using Selection = std::optional<std::vector<std::string>>;
  // No selection, an empty one, and two names out of alphabetical order: each must come back as it
  // was, neither merged nor sorted.
  for (const auto& selected : {Selection(), Selection(std::vector<std::string>{}),
                               Selection(std::vector<std::string>{"b", "a"})}) {
    s.selected = selected;
    expect_round_trip(s);
    expect_value_form_agrees(s);
  }
}

TEST(SlicerJson, ReadsForms) {
  // The head stops before the closing brace, so each text adds its own remaining keys and closes
  // the object.
  const std::string head = R"({"id": 1, "table": "T", "column": "C", "caption": "C", "anchor": )" + anchor_text;
  auto missing = read_text<Slicer>(head + R"(, "columns": 0, "unknown": [1]})");
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_EQ(missing->selected, std::nullopt);
  EXPECT_EQ(missing->columns, 0u);
  EXPECT_NE(file_form(*missing).find(R"("selected":null)"), std::string::npos);
  auto empty = read_text<Slicer>(head + R"(, "selected": [], "columns": 1})");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->selected, std::vector<std::string>{});
  // The array form gives values by position, so null has to hold the sixth place for the seventh,
  // columns, to be read.
  auto array = read_text<Slicer>(R"([1, "T", "C", "C", )" + anchor_text + R"(, null, 1])");
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(array->selected, std::nullopt);

  struct Case {
    std::string text;
    std::string_view message;
  };
  // 1.0 is refused for columns although it is whole, because the way the number is written decides
  // its type. The texts with a string id or two ids lack other keys too, yet the type or duplicate
  // error is the one reported.
  const Case cases[] = {
      {R"({"id": 1, "table": "T", "column": "C", "anchor": )" + anchor_text + R"(, "columns": 1})",
       "missing field `caption`"},
      {head + "}", "missing field `columns`"},
      {head + R"(, "columns": 1.5})", "invalid type: floating point `1.5`, expected u32"},
      {head + R"(, "columns": 1.0})", "invalid type: floating point `1.0`, expected u32"},
      {head + R"(, "columns": 1, "selected": "x"})", "invalid type: string \"x\", expected a sequence"},
      {head + R"(, "columns": 1, "selected": [1]})", "invalid type: integer `1`, expected a string"},
      {R"({"id": "1"})", "invalid type: string \"1\", expected u32"},
      {R"({"id": 1, "id": 2})", "duplicate field `id`"},
      {R"([1, "T", "C", "C", )" + anchor_text + R"(, null])", "invalid length 6, expected struct Slicer with 7 elements"},
      {"null", "invalid type: null, expected struct Slicer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_error<Slicer>(c.text), c.message);
  }
}

}  // namespace
}  // namespace quorvane
