// Display texts: values of JSON answers and indented JSON.
#include "cli/text.h"

#include <gtest/gtest.h>


#include "json/json_reader.h"

namespace quorvane::cli {
namespace {

// Line feeds separate rows and do not end them: [1,"a",null] gives "1\na\n" because the last null
// is an empty text. An object shows as its error alone only when that is a string; {"error":7}
// stays JSON.
TEST(ValueText, EachKindOfJsonValue) {
  auto parse = [](const char* text) { return parse_json(text).value(); };
  struct Case {
    const char* json;
    const char* text;
  } cases[] = {
      {"null", ""},
      {"true", "TRUE"},
      {"false", "FALSE"},
      {"1e15", "1000000000000000"},
      {"99999999999999", "99999999999999"},
      {"-0.5", "-0.5"},
      {"2.0", "2"},
      {"\"Qty\"", "Qty"},
      {"[[1,2],[3,4]]", "1\t2\n3\t4"},
      {"[1,\"a\",null]", "1\na\n"},
      {"{\"error\":\"#N/A\"}", "#N/A"},
      {"{\"error\":7}", "{\"error\":7}"},
      {"{\"b\":1,\"a\":[true]}", "{\"a\":[true],\"b\":1}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(value_text(parse(c.json)), c.text);
  }
}

TEST(Pretty, SortedMembersTwoSpacesNoFinalLineFeed) {
  EXPECT_EQ(pretty(Json::object()), "{}");
  EXPECT_EQ(pretty(Json::array()), "[]");
  // Built with b before a, so the expected text shows the sorting.
  Json v = JsonObject{{"b", Json(JsonArray{Json(1), Json(2)})}, {"a", Json(true)}};
  EXPECT_EQ(pretty(v), "{\n  \"a\": true,\n  \"b\": [\n    1,\n    2\n  ]\n}");
  // A whole double keeps its ".0" here, while value_text shows 2.0 as "2".
  EXPECT_EQ(pretty(Json(2.0)), "2.0");
}

}  // namespace
}  // namespace quorvane::cli
