// JSON form of data validations.
#include "model/features/validation.h"

#include <gtest/gtest.h>

#include "feature_test_util.h"

namespace quorvane {
namespace {

using namespace testing_json;

// Checks the JSON form of a Validation: its golden text, round trips over the kinds and error
// styles, and the texts the reader takes or refuses. list_validation supplies a value for the
// writers, changing some members and leaving the rest at their defaults. The read tests start from
// full_object, which has all fourteen keys, and replace one piece at a time so that each result
// can be traced to that change.
Validation list_validation() {
  Validation v;
  v.ranges = {RangeRef(1, 1, 10, 1)};
  v.kind = ValidationKind::List;
  v.op = CfOperator::Less;
  v.f1 = "\"Yes,No\"";
  v.input_title = "Pick";
  v.error_style = ErrorStyle::Warning;
  v.show_error = false;
  return v;
}

// The tests find pieces of this text and replace them by exact length, so its spacing matters. If
// a piece were not found, replace would get npos and throw std::out_of_range.
constexpr std::string_view full_object = R"({"ranges": [], "kind": "Whole", "op": "Between", "f1": "1", "f2": "10",
  "allow_blank": true, "in_cell_dropdown": false, "input_title": "", "input_message": "", "show_input": true,
  "error_title": "E", "error_message": "", "error_style": "Stop", "show_error": true})";

TEST(ValidationJson, GoldenFileForm) {
  // The quotes in f1 belong to the formula text, so they are written escaped, not dropped.
  EXPECT_EQ(pretty(list_validation()), R"({
  "ranges": [
    {
      "start": {
        "row": 1,
        "col": 1
      },
      "end": {
        "row": 10,
        "col": 1
      }
    }
  ],
  "kind": "List",
  "op": "Less",
  "f1": "\"Yes,No\"",
  "f2": null,
  "allow_blank": true,
  "in_cell_dropdown": true,
  "input_title": "Pick",
  "input_message": "",
  "show_input": true,
  "error_title": "",
  "error_message": "",
  "error_style": "Warning",
  "show_error": false
})");
}

TEST(ValidationJson, EveryKindAndStyleRoundTrips) {
  for (std::size_t k = 0; k < 8; ++k) {
    Validation v = list_validation();
    v.kind = static_cast<ValidationKind>(k);
    // Eight kinds share three styles in turn, and f2 is set for odd k only: k = 5 gives style 2
    // with f2 present, k = 6 gives style 0 without it.
    v.error_style = static_cast<ErrorStyle>(k % 3);
    v.f2 = k % 2 ? std::optional<std::string>("B$1") : std::nullopt;
    SCOPED_TRACE(file_form(v));
    expect_round_trip(v);
    expect_value_form_agrees(v);
  }
  EXPECT_EQ(label(ErrorStyle::Information), "Information");
}

TEST(ValidationJson, ReadsForms) {
  auto full = read_text<Validation>(full_object);
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->f2, "10");
  EXPECT_TRUE(full->ranges.empty());

  std::string no_f2(full_object);
  // An unknown key with an object as its value takes the place of f2. It is skipped on reading and
  // not written back, while f2 returns as null.
  no_f2.replace(no_f2.find(R"("f2": "10",)"), 11, R"("extra": {"x": 1},)");
  auto v = read_text<Validation>(no_f2);
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(v->f2, std::nullopt);
  EXPECT_NE(file_form(*v).find(R"("f2":null)"), std::string::npos);
  EXPECT_EQ(file_form(*v).find("extra"), std::string::npos);

  std::string null_f2(full_object);
  null_f2.replace(null_f2.find(R"("10")"), 4, "null");
  // A null f2 and a missing one must read as equal values.
  EXPECT_EQ(read_text<Validation>(null_f2).value(), *v);

  // All fourteen values are given in member order, with null holding the place of f2 and the kind
  // written as an object.
  auto list = read_text<Validation>(R"([[], {"List": null}, "Equal", "a,b", null, true, true, "", "", true, "", "",
                                        "Information", true])");
  ASSERT_TRUE(list) << list.error();
  EXPECT_EQ(list->kind, ValidationKind::List);
  EXPECT_EQ(list->op, CfOperator::Equal);
  EXPECT_EQ(list->f2, std::nullopt);
}

TEST(ValidationJson, RefusedForms) {
  std::string no_show_error(full_object);
  // The comma before the key is removed with it, so the text stays valid JSON and the missing
  // field is the only fault.
  no_show_error.replace(no_show_error.find(R"(, "show_error": true)"), 20, "");
  std::string lower_kind(full_object);
  lower_kind.replace(lower_kind.find(R"("Whole")"), 7, R"("whole")");
  std::string null_blank(full_object);
  // Null stands for an absent f2, but a plain boolean does not accept it.
  null_blank.replace(null_blank.find(R"("allow_blank": true)"), 19, R"("allow_blank": null)");
  // The array case has thirteen values because its last, show_error, is left off; like the object
  // without that key, it is refused.
  const ErrorCase cases[] = {
      {"{}", "missing field `ranges`"},
      {no_show_error, "missing field `show_error`"},
      {lower_kind,
       "unknown variant `whole`, expected one of `Any`, `Whole`, `Decimal`, `List`, `Date`, `Time`, `TextLength`, "
       "`Custom`"},
      {null_blank, "invalid type: null, expected a boolean"},
      {R"({"ranges": "A1"})", "invalid type: string \"A1\", expected a sequence"},
      {R"([[], "Any", "Equal", "", null, true, true, "", "", true, "", "", "Stop"])",
       "invalid length 13, expected struct Validation with 14 elements"},
      {"true", "invalid type: boolean `true`, expected struct Validation"},
  };
  expect_errors<Validation>(cases);
}

}  // namespace
}  // namespace quorvane
