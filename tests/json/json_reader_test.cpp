// Reader faults: each message with its line and column, plus skipping and depth limits.
#include "json/json.h"

#include <string>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// Pins the exact text and position of reader faults. Tables of inputs go through value_error,
// which parses a free-form value, or pair_error, which reads the Pair record, and the result is
// compared with the full message or "ok". Lines count from 1 and columns count bytes, with 0
// meaning that nothing on the line was read yet. The last test covers the nesting limit and the
// skips that are free of it.
struct Pair {
  std::uint32_t a = 0;
  std::string b;
};

JsonStatus read_json(JsonReader& r, Pair& p) {
  return read_record(r, "Pair", json::required("a", p.a), json::required("b", p.b));
}

// Reads `text` as a top-level Pair and returns the full message, or "ok".
std::string pair_error(std::string_view text) {
  JsonReader r(text);
  Pair p;
  auto st = read_json(r, p);
  // Runs only after a good read, so the first fault is the one reported. It is what rejects the x
  // after a complete object.
  if (st) st = r.finish();
  return st ? "ok" : st.error().text();
}

std::string value_error(std::string_view text) {
  // Needs no finish call: parse_json refuses trailing text itself, as the `{} x` row shows.
  auto v = parse_json(text);
  return v ? "ok" : v.error().text();
}

TEST(JsonReader, SyntaxFaultsWithPositions) {
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  // The column is usually the byte that settled the fault: the x in `trux` is byte 4, and the tab
  // inside a string is byte 3. Some faults wait for more input. The bad byte FF is at 4 but is
  // reported at the closing quote, 5, and a lone leading surrogate is reported at 13, once the
  // second escape has been read.
  const Case cases[] = {
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   \n", "EOF while parsing a value at line 2 column 0"},
      {"[1, 2", "EOF while parsing a list at line 1 column 5"},
      {"{\"a\": 1", "EOF while parsing an object at line 1 column 7"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\": 1 \"b\": 2}", "expected `,` or `}` at line 1 column 9"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"nul1", "expected ident at line 1 column 4"},
      {"\"a\\qb\"", "invalid escape at line 1 column 4"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
      {"01", "invalid number at line 1 column 2"},
      {"-x", "invalid number at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e+", "EOF while parsing a value at line 1 column 3"},
      {"1e400", "number out of range at line 1 column 5"},
      {"[\"a\xFF\"]", "invalid unicode code point at line 1 column 5"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"{1: 2}", "key must be a string at line 1 column 2"},
      {"\"\\udc00\"", "lone trailing surrogate in hex escape at line 1 column 7"},
      {"\"a\\udfff\"", "lone trailing surrogate in hex escape at line 1 column 8"},
      {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"[1, 2,]", "trailing comma at line 1 column 7"},
      {"{\"a\": 1,}", "trailing comma at line 1 column 9"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{}\n\n  ", "ok"},
      {"@", "expected value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    // Names the input in a failure message, as all rows share one check.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(value_error(c.text), c.want);
  }
}

TEST(JsonReader, RecordFaults) {
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  // A missing field is known only at the closing brace, so `{}` reports column 2. A duplicate is
  // reported at the end of the second key, here column 12, before its value is read. Numbers are
  // reported at their last digit, but a sequence before its bracket is consumed: column 14 with
  // the bracket at 15. The final rows show that key order is free and that `A` does not match `a`.
  const Case cases[] = {
      {"{}", "missing field `a` at line 1 column 2"},
      {"{\n  \"b\": \"x\"\n}", "missing field `a` at line 3 column 1"},
      {"{\"a\": 1, \"a\": 1, \"b\": \"x\"}", "duplicate field `a` at line 1 column 12"},
      {"{\"a\": 1, \"b\": \"x\"} x", "trailing characters at line 1 column 20"},
      {"{\"a\": -1, \"b\": \"x\"}", "invalid value: integer `-1`, expected u32 at line 1 column 8"},
      {"{\"a\": 4294967296}", "invalid value: integer `4294967296`, expected u32 at line 1 column 16"},
      {"{\"a\": 1.5}", "invalid type: floating point `1.5`, expected u32 at line 1 column 9"},
      {"{\"a\": 1, \"b\": null}", "invalid type: null, expected a string at line 1 column 18"},
      {"{\"a\": 1, \"b\": 7}", "invalid type: integer `7`, expected a string at line 1 column 15"},
      {"{\"a\": 1, \"b\": [1]}", "invalid type: sequence, expected a string at line 1 column 14"},
      {"5", "invalid type: integer `5`, expected struct Pair at line 1 column 1"},
      {"\"q\\\"\"", "invalid type: string \"q\\\"\", expected struct Pair at line 1 column 5"},
      {"true", "invalid type: boolean `true`, expected struct Pair at line 1 column 4"},
      {"[1]", "invalid length 1, expected struct Pair with 2 elements at line 1 column 3"},
      {"[1, \"x\", 3]", "trailing characters at line 1 column 10"},
      {"[1, \"x\"]", "ok"},
      {"{\"b\": \"x\", \"zz\": {\"q\": [1, {\"r\": null}]}, \"a\": 3}", "ok"},
      {"{\"A\": 1, \"a\": 1, \"b\": \"\"}", "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(pair_error(c.text), c.want);
  }
}

TEST(JsonReader, NestingLimitAndDeepSkips) {
  // 127 levels fit; the 128th opening bracket is refused, hence column 128 below.
  EXPECT_EQ(value_error(std::string(127, '[') + std::string(127, ']')), "ok");
  EXPECT_EQ(value_error(std::string(128, '[') + std::string(128, ']')),
            "recursion limit exceeded at line 1 column 128");
  // Unknown keys are skipped however deep their values nest.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // Both required fields come after the deep value, so the skip must end exactly at its last
  // bracket. Recursing once per level would risk exhausting the stack.
  EXPECT_EQ(pair_error("{\"x\": " + deep + ", \"a\": 1, \"b\": \"\"}"), "ok");
  // Six bytes of `{"x": ` and 100000 brackets put the end of input at column 100006.
  EXPECT_EQ(pair_error("{\"x\": " + std::string(100000, '[')),
            "EOF while parsing a list at line 1 column 100006");
  std::string deep_objects;
  // Five bytes per level, so the 128th brace is at 127 * 5 + 1 = 636, the column expected further
  // down.
  for (int i = 0; i < 100000; ++i) deep_objects += "{\"k\":";
  deep_objects += "0" + std::string(100000, '}');
  EXPECT_EQ(pair_error("{\"a\": 1, \"x\": " + deep_objects + ", \"b\": \"\"}"), "ok");
  // A value read whole is a model value: the limit applies, and the reader stops at once.
  EXPECT_EQ(value_error(deep), "recursion limit exceeded at line 1 column 128");
  EXPECT_EQ(value_error(deep_objects), "recursion limit exceeded at line 1 column 636");
  // Skipping is free of the limit at the top level too, not just under an unknown key.
  JsonReader skipper(deep);
  EXPECT_TRUE(skipper.skip());
  EXPECT_TRUE(skipper.finish());
}

}  // namespace
}  // namespace quorvane
