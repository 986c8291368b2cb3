// JSON form of sparklines.
#include "model/features/sparkline.h"

#include <gtest/gtest.h>

#include "feature_test_util.h"

namespace quorvane {
namespace {

using namespace testing_json;

// Checks the JSON form of a Sparkline: a golden text, round trips over the three kinds, and the
// texts the reader takes or refuses. The shared helpers do the round trips and match each refused
// text with its exact message.
TEST(SparklineJson, GoldenAndRoundTrip) {
  const Sparkline s{CellRef{1, 6}, "Data!B2:F2", SparklineKind::Column, Color::theme(4, 0), true};
  EXPECT_EQ(pretty(s), R"({
  "cell": {
    "row": 1,
    "col": 6
  },
  "source": "Data!B2:F2",
  "kind": "Column",
  "color": {
    "Theme": [
      4,
      0
    ]
  },
  "markers": true
})");
  // Kinds 0 to 2 are each paired with three sources. Markers are on only for k = 0, so both
  // boolean values are covered.
  for (std::size_t k = 0; k < 3; ++k) {
    // The source is kept as plain text: even one that is no reference must survive unchanged.
    for (const char* source : {"B2:F2", "'My Data'!B2:F2", "not a reference"}) {
      const Sparkline v{CellRef{3, 3}, source, static_cast<SparklineKind>(k), Color::auto_(), k == 0};
      expect_round_trip(v);
      expect_value_form_agrees(v);
    }
  }
}

TEST(SparklineJson, ReadsAndRefuses) {
  // The keys come in another order than the writer's, one is unknown, and the kind is an object
  // with a null value, which reads the same as the plain string.
  auto s = read_text<Sparkline>(R"({"markers": false, "color": "Auto", "kind": {"WinLoss": null}, "source": "A1:A3",
                                    "cell": {"row": 0, "col": 0}, "other": 1})");
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->kind, SparklineKind::WinLoss);
  const ErrorCase cases[] = {
      {R"({"cell": {"row": 0, "col": 0}, "source": "A1:A3", "kind": "Line", "color": "Auto"})",
       "missing field `markers`"},
      {R"({"cell": {"row": 0, "col": 0}, "source": "A1:A3", "kind": "Line", "markers": true})", "missing field `color`"},
      {R"({"cell": {"row": 0, "col": 0}, "source": "A1:A3", "kind": "winLoss", "color": "Auto", "markers": true})",
       "unknown variant `winLoss`, expected one of `Line`, `Column`, `WinLoss`"},
      {R"({"cell": {"row": 0, "col": 0}, "source": "A1:A3", "kind": "Line", "color": "Auto", "markers": 1})",
       "invalid type: integer `1`, expected a boolean"},
      {R"([{"row": 0, "col": 0}, "A1:A3", "Line", "Auto"])", "invalid length 4, expected struct Sparkline with 5 elements"},
      {R"("A1")", "invalid type: string \"A1\", expected struct Sparkline"},
  };
  expect_errors<Sparkline>(cases);
}

}  // namespace
}  // namespace quorvane
