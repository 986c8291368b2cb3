// Display texts: numbers, CSV fields, values of JSON answers and indented JSON.
#include "cli/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/json_reader.h"

namespace quorvane::cli {
namespace {

TEST(NumberText, WholeNumbersBelowTheLimitAndShortestDecimalsAbove) {
  struct Case {
    double x;
    std::string text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {2.0, "2"},
      {-3.0, "-3"},
      {99999999999999.0, "99999999999999"},
      {999999999999999.0, "999999999999999"},
      {-999999999999999.0, "-999999999999999"},
      {1e15, "1000000000000000"},
      {-1e15, "-1000000000000000"},
      {1e20, "100000000000000000000"},
      {0.1, "0.1"},
      {2.5, "2.5"},
      {-0.5, "-0.5"},
      {1e-7, "0.0000001"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1234567.125, "1234567.125"},
      // Shortest digits, then zeros: not the exact binary expansion of the double.
      {1e23, "100000000000000000000000"},
      {-1.5e300, "-15" + std::string(299, '0')},
      {1.25e-10, "0.000000000125"},
      {123456789012345.5, "123456789012345.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(number_text(c.x), c.text);
  }
}

TEST(NumberText, ReadsBackToTheSameValue) {
  for (double x : {1e-300, 5e-324, 1.7976931348623157e308, 123456789.987654321, -2.2250738585072014e-308}) {
    SCOPED_TRACE(x);
    std::string text = number_text(x);
    EXPECT_EQ(text.find('e'), std::string::npos);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), x);
  }
}

TEST(CsvField, QuotesOnlyWhenNeeded) {
  struct Case {
    const char* in;
    char sep;
    const char* out;
  } cases[] = {
      {"", ',', ""},
      {"plain", ',', "plain"},
      {"a,b", ',', "\"a,b\""},
      {"a\"b", ',', "\"a\"\"b\""},
      {"\"", ',', "\"\"\"\""},
      {"line\nfeed", ',', "\"line\nfeed\""},
      {"cr\r", ',', "\"cr\r\""},
      {"a;b", ',', "a;b"},
      {"a;b", ';', "\"a;b\""},
      {"tab\there", ',', "tab\there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(csv_field(c.in, c.sep), c.out);
  }
}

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
  Json v = JsonObject{{"b", Json(JsonArray{Json(1), Json(2)})}, {"a", Json(true)}};
  EXPECT_EQ(pretty(v), "{\n  \"a\": true,\n  \"b\": [\n    1,\n    2\n  ]\n}");
  EXPECT_EQ(pretty(Json(2.0)), "2.0");
}

}  // namespace
}  // namespace quorvane::cli
