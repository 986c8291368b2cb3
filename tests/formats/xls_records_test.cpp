// The record layer of the legacy reader: records and their continuations, fields and strings
// read across the joins, and the import budgets.
#include "formats/xls/records.h"

#include <gtest/gtest.h>

#include "xls_fixture.h"

namespace quorvane::xls {
namespace {

using namespace test::biff;
using namespace std::string_literals;
using namespace std::string_view_literals;

std::string detail(const IoError& e) { return e.text(); }

TEST(XlsRecords, PhysicalAndJoinedRecords) {
  const std::string s = rec(0x0001, "ab") + rec(0x003C, "cd") + rec(0x003C, "") + rec(0x003C, "e") + rec(0x0002, "");
  Records recs(s, 0);
  Record r;
  ASSERT_TRUE(*recs.next_record(r));
  EXPECT_EQ(r.type, 0x0001);
  ASSERT_EQ(r.part_count(), 4u);
  EXPECT_EQ(r.part(1), "cd");
  EXPECT_EQ(r.part(2), "");
  ASSERT_TRUE(*recs.next_record(r));
  EXPECT_EQ(r.type, 0x0002);
  EXPECT_FALSE(*recs.next_record(r));

  // A stream cut inside its last record: part of a header ends it, a record stated longer than
  // what is left is what is left; either way the stream says it was cut short.
  // Records keeps a view of its stream, so each stream is a named string that outlives it.
  const std::string cut_stream = rec(1, "ab") + "\x01\x00\x05";
  Records cut(cut_stream, 0);
  ASSERT_TRUE(*cut.next_record(r));
  EXPECT_FALSE(cut.cut_short());
  auto e = cut.next_record(r);
  ASSERT_TRUE(e);
  EXPECT_FALSE(*e);
  EXPECT_TRUE(cut.cut_short());
  const std::string short_stream = u16(1) + u16(10) + "abc";
  Records short_data(short_stream, 0);
  auto e2 = short_data.next_record(r);
  ASSERT_TRUE(e2);
  ASSERT_TRUE(*e2);
  EXPECT_EQ(r.type, 1);
  EXPECT_EQ(r.first, "abc");
  EXPECT_TRUE(short_data.cut_short());
  EXPECT_FALSE(*short_data.next_record(r));
}

Record joined(std::vector<std::string_view> parts) {
  Record r;
  r.first = parts[0];
  r.more.assign(parts.begin() + 1, parts.end());
  return r;
}

TEST(XlsRecords, FieldsAcrossContinuations) {
  // A 16-bit value whose bytes lie on both sides of a join, with an empty part between.
  const Record r = joined({"\x01\x34", "", "\x12\x07"});
  Cursor c(r);
  EXPECT_EQ(*c.u8(), 0x01);
  EXPECT_EQ(*c.u16(), 0x1234);
  EXPECT_EQ(c.remaining(), 1u);
  EXPECT_EQ(*c.u8(), 0x07);
  auto past = c.u8();
  ASSERT_FALSE(past);
  EXPECT_EQ(detail(past.error()), "the file is not a valid spreadsheet: XLS: record is shorter than its contents");
  const Record skip = joined({"ab", "cd"});
  Cursor s(skip);
  EXPECT_TRUE(s.skip(3));
  EXPECT_EQ(s.rest(), "d");
  EXPECT_FALSE(s.skip(1));
}

TEST(XlsRecords, Strings) {
  struct Case {
    const char* what;
    std::vector<std::string> parts;
    std::string want;  // the text, or "error: " and the message
  } cases[] = {
      {"one-byte", {"\x03\x00\x00" "abc"s}, "abc"},
      {"empty", {"\x00\x00\x00"s}, ""},
      {"two-byte", {"\x02\x00\x01" "a\x00\xD0\x04"s}, "a\xD3\x90"},
      // Starts as one-byte characters; the continuation's options byte switches to two bytes.
      {"width changes at a join", {"\x04\x00\x00" "ab"s, "\x01" "c\x00\xA9\x00"s}, "abc\xC2\xA9"},
      {"unpaired surrogate", {"\x02\x00\x01\x00\xD8" "a\x00"s}, "\xEF\xBF\xBD" "a"},
      {"surrogate pair", {"\x02\x00\x01\x3D\xD8\x00\xDE"s}, "\xF0\x9F\x98\x80"},
      {"count past the limit", {"\x01\x00\x10\x00"s + std::string(20, 'a')}, "error: XLS: string too long"},
      {"60,000 in 10 bytes", {"\x60\xEA\x00" "abcdefg"s}, "error: XLS: record is shorter than its contents"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string_view> views(c.parts.begin(), c.parts.end());
    const Record r = joined(views);
    Cursor cur(r);
    // The limit case needs a count above 16 bits: read it through chars directly.
    auto got = std::string(c.what) == "count past the limit" ? cur.chars(1'048'577, false) : cur.string();
    EXPECT_EQ(got ? *got : "error: " + got.error().detail, c.want);
  }
  // 1,048,576 characters are allowed (here failing only for want of bytes).
  const Record small = joined({"ab"});
  Cursor at_limit(small);
  EXPECT_EQ(at_limit.chars(1'048'576, false).error().detail, "XLS: record is shorter than its contents");
  // A short string with an 8-bit count, and a rich string whose runs and phonetic block are skipped.
  const Record shorts = joined({"\x02\x00hi!"sv});
  Cursor sc(shorts);
  EXPECT_EQ(*sc.short_string(), "hi");
  const std::string rich = "\x02\x00\x0C\x01\x00\x03\x00\x00\x00" "ab" "RUN!" "xyz" "Z"s;
  const Record rr = joined({rich});
  Cursor rc(rr);
  EXPECT_EQ(*rc.rich_string(), "ab");
  EXPECT_EQ(rc.rest(), "Z");
  const std::string bad = "\x02\x00\x04\xFF\x00\x00\x00" "ab"s;
  const Record br = joined({bad});
  Cursor bc(br);
  EXPECT_EQ(bc.rich_string().error().detail, "XLS: string formatting runs past the end of the record");
}

TEST(XlsRecords, Budgets) {
  Budget b;
  b.cells = Budget::max_cells - 1;
  EXPECT_TRUE(b.cell());  // the 4,000,000th
  auto over = b.cell();
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().text(), "the file is too large: XLS: more than 4 million cells");
  Budget t;
  EXPECT_TRUE(t.text(Budget::max_text));
  EXPECT_EQ(t.text(1).error().detail, "XLS: more than 256 MB of text");
  Budget r;
  r.record_limit = 2;
  EXPECT_TRUE(r.record());
  EXPECT_TRUE(r.record());
  EXPECT_EQ(r.record().error().detail, "XLS: too many records");
}

}  // namespace
}  // namespace quorvane::xls
