// Quoting one field of delimited text: by the delimiter, quotes, line breaks, and a lone CR's rule.
#include "core/delimited_field.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

TEST(DelimitedField, QuotesOnlyWhenNeeded) {
  struct Case {
    const char* in;
    const char* delimiter;
    LoneCr cr;
    const char* out;
  } cases[] = {
      {"", ",", LoneCr::Quoted, ""},
      {"plain", ",", LoneCr::Quoted, "plain"},
      {"a,b", ",", LoneCr::Quoted, "\"a,b\""},
      {"a\"b", ",", LoneCr::Quoted, "\"a\"\"b\""},
      {"\"", ",", LoneCr::Quoted, "\"\"\"\""},
      {"line\nfeed", ",", LoneCr::Quoted, "\"line\nfeed\""},
      {"cr\r", ",", LoneCr::Quoted, "\"cr\r\""},
      {"a;b", ",", LoneCr::Quoted, "a;b"},
      {"a;b", ";", LoneCr::Quoted, "\"a;b\""},
      {"tab\there", ",", LoneCr::Quoted, "tab\there"},
      {"tab\there", "\t", LoneCr::Quoted, "\"tab\there\""},
      // A copied range leaves a lone CR bare but still quotes the rest.
      {"cr\r", "\t", LoneCr::Bare, "cr\r"},
      {"cr\r\n", "\t", LoneCr::Bare, "\"cr\r\n\""},
      {"tab\there", "\t", LoneCr::Bare, "\"tab\there\""},
      {"say \"hi\"", "\t", LoneCr::Bare, "\"say \"\"hi\"\"\""},
      // A delimiter of several bytes (the UTF-8 of one character) is searched for whole.
      {"a\xC2\xA7" "b", "\xC2\xA7", LoneCr::Quoted, "\"a\xC2\xA7" "b\""},
      {"a\xC2\xA8" "b", "\xC2\xA7", LoneCr::Quoted, "a\xC2\xA8" "b"},
      {"cr\r", "\xC2\xA7", LoneCr::Quoted, "\"cr\r\""},
      {"cr\r", "\xC2\xA7", LoneCr::Bare, "cr\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string out = "x|";
    append_delimited_field(out, c.in, c.delimiter, c.cr);
    EXPECT_EQ(out, std::string("x|") + c.out);
  }
}

}  // namespace
}  // namespace quorvane
