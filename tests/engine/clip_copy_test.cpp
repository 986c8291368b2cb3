// Copy, cancel copy and copying several ranges onto the session clipboard.
#include <string>

#include "engine/clipboard/slide.h"
#include "clip_fixture.h"

namespace quorvane::clip_test {
namespace {

// Runs copy, paste and clear through the command bus and checks both the answers and the session
// clipboard they leave. A copy holds on to a workbook as it stood, and pastes read that rather
// than the live sheet. For one range it is the document's own workbook; several ranges are first
// slid together into one block in a separate workbook. Answers and refusals are compared as exact
// text, and later steps of a test often depend on the clipboard left by earlier ones.
TEST_F(Clip, CopyAnswersRangeAndTextAndKeepsTheSnapshot) {
  EXPECT_EQ(ok("edit.copy", R"({"range":"A1"})"), R"({"range":"A1","text":"\n"})");
  // On an empty sheet whole columns shrink to their first cell, so the text is again one empty row
  // with its line end.
  EXPECT_EQ(ok("edit.copy", R"({"range":"B:D"})"), R"({"range":"B1","text":"\n"})");
  set("A1", "say \"hi\"");
  set("B1", "a\rb");
  // A1 contains quotes, so it is wrapped in quotes with the inner ones doubled. The lone carriage
  // return in B1 earns no quoting.
  EXPECT_EQ(ok("edit.copy", R"({"range":"A1:B1"})"), R"({"range":"A1:B1","text":"\"say \"\"hi\"\"\"\ta\rb\n"})");
  ASSERT_TRUE(s.clipboard);
  // Compares pointers: the copy shares the document's workbook instead of duplicating it.
  EXPECT_EQ(s.clipboard->snapshot, doc().wb);
  EXPECT_EQ(s.clipboard->doc_id, doc().uid);
  EXPECT_FALSE(s.clipboard->cut);
  EXPECT_TRUE(s.clipboard->ranges.empty());

  // Whole columns are cut to the used range; the origin keeps what the caller gave.
  set("C10", "1");
  // The 18 characters end just after the range and its comma. Column D holds nothing, so B:D is
  // cut to B1:C10.
  EXPECT_EQ(ok("edit.copy", R"({"range":"B:D"})").substr(0, 18), R"({"range":"B1:C10",)");
  EXPECT_EQ(s.clipboard->origin.a1(), "B:D");
}

TEST_F(Clip, HtmlOnlyWhenAskedWithTrueAndSmallEnough) {
  set("A1", "1");
  // The text "true" is not the JSON value true and counts as not asked; the copy still succeeds.
  EXPECT_EQ(ok("edit.copy", R"({"range":"A1","html":"true"})").find("html"), std::string::npos);
  EXPECT_NE(ok("edit.copy", R"({"range":"A1","html":true})").find("\"html\":\"<table"), std::string::npos);
  // Emptied first, so that a filled clipboard below can only come from the big copy, which drops
  // the HTML but not the copy itself.
  s.clipboard.reset();
  const std::string big = ok("edit.copy", R"({"range":"A1:A10001","html":true})");
  EXPECT_EQ(big.find("html"), std::string::npos);
  EXPECT_TRUE(s.clipboard);
}

TEST_F(Clip, PasteReadsTheCopyAsItWasWhenCopied) {
  set("A1", "5");
  ok("edit.copy", R"({"range":"A1"})");
  set("A1", "6");
  EXPECT_EQ(ok("edit.pasteSpecial", R"({"at":"B1"})"), R"({"pasted":"B1"})");
  // A1 holds 6 by now, but the paste brings the 5 it held when copied.
  EXPECT_EQ(shown("B1"), "5");
}

// A block pasted whole (a formula tiled down, a value over every position) reaches the formulas
// that read it, inside and outside the pasted area.
TEST_F(Clip, PastedBlocksRecalculateTheirReaders) {
  set("B1", "1");
  set("B2", "2");
  set("B3", "3");
  set("A1", "=B1*10");
  set("D1", "=SUM(A1:A3)");
  set("E1", "=A3+1");
  ok("edit.copy", R"({"range":"A1"})");
  ok("selection.set", R"({"range":"A2:A3"})");
  ok("edit.paste");
  // The copied =B1*10 becomes =B2*10 and =B3*10, giving 20 and 30; so D1 is 10+20+30 and E1 is
  // 30+1.
  EXPECT_EQ(value("A3"), Value::number(30));
  EXPECT_EQ(value("D1"), Value::number(60));
  EXPECT_EQ(value("E1"), Value::number(31));
  set("F1", "7");
  ok("edit.copy", R"({"range":"F1"})");
  ok("selection.set", R"({"range":"B1:B3"})");
  ok("edit.paste");
  // With 7 in B1:B3, each cell of A1:A3 is 70, so D1 becomes 210 and E1 71.
  EXPECT_EQ(value("A2"), Value::number(70));
  EXPECT_EQ(value("D1"), Value::number(210));
  EXPECT_EQ(value("E1"), Value::number(71));
}

TEST_F(Clip, RefusalsLeaveTheClipboard) {
  EXPECT_EQ(fails("edit.pasteSpecial", R"({"what":"all"})"),
            "command `edit.pasteSpecial` is not available right now: the clipboard is empty");
  EXPECT_EQ(ok("edit.clearClipboard"), "null");
  set("A1", "1");
  ok("edit.copy", R"({"range":"A1"})");
  EXPECT_EQ(fails("edit.pasteSpecial", R"({"what":"VALUES"})"),
            "invalid parameters for `edit.pasteSpecial`: unknown `what`: VALUES");
  // Three shapes that can't be slid together: ranges sharing neither rows nor columns, overlapping
  // ranges, and the same range twice.
  EXPECT_EQ(fails("edit.copy", R"({"range":"A1:A2,C3:C4"})"), "This action won't work on multiple selections.");
  EXPECT_EQ(fails("edit.copy", R"({"range":"A1:B2,B1:C2"})"), "This action won't work on multiple selections.");
  EXPECT_EQ(fails("edit.copy", R"({"range":"A1:A2,A1:A2"})"), "This action won't work on multiple selections.");
  // The refused copies left the earlier copy of A1 in place.
  EXPECT_EQ(s.clipboard->range.a1(), "A1");
  ok("edit.copy", R"({"range":"A1:A2,C1:C2"})");
  EXPECT_EQ(fails("edit.pasteSpecial", R"({"link":true,"at":"E1"})"), "This action won't work on multiple selections.");
  // A `what` that is not text pastes everything.
  EXPECT_EQ(ok("edit.pasteSpecial", R"({"what":5,"at":"E1"})"), R"({"pasted":"E1:F2"})");
  EXPECT_EQ(ok("edit.clearClipboard"), "null");
  EXPECT_FALSE(s.clipboard);
}

TEST_F(Clip, SeveralRangesAreSlidTogether) {
  prepare([&](Workbook& w) {
    Sheet& sh = writable(w);
    // Each value tells where it came from: 10*r + c with both counted from 0, so 22 is C3.
    for (std::uint32_t r = 0; r < 5; ++r)
      for (std::uint32_t c = 0; c < 4; ++c) sh.set_value(r, c, Value::number(10 * r + c));
    sh.cols[2] = LineInfo{.size = 99.0f, .hidden = true};
    sh.rows[2] = LineInfo{.size = 40.0f};
    sh.merges.push_back(*RangeRef::parse("C1:D1"));
  });
  struct Case {
    std::string_view ranges, block;
  };
  // The order in which the ranges are named doesn't matter, gaps between them close up, and whole
  // columns are cut to the five used rows.
  const Case cases[] = {
      {"A1:A3,C1:C3", "A1:B3"}, {"C1:C3,A1:A3", "A1:B3"}, {"A1:B1,A3:B4", "A1:B3"},
      {"A1:A2,C1:D2", "A1:C2"}, {"B:B,D:D", "B1:C5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ranges);
    ok("edit.copy", std::string(R"({"range":")") + std::string(c.ranges) + "\"}");
    ASSERT_TRUE(s.clipboard);
    EXPECT_EQ(s.clipboard->range.a1(), c.block);
    EXPECT_FALSE(s.clipboard->ranges.empty());
    EXPECT_NE(s.clipboard->snapshot, doc().wb);
  }
  std::vector<RangeRef> across{*RangeRef::parse("A1:A3"), *RangeRef::parse("C1:C3")};
  auto slid = clipboard::slide_together(wb(), 0, across);
  ASSERT_TRUE(slid);
  const Sheet& block = slid->first.sheet(0);
  // Column C lands beside A as the block's second column, so C1 (2) and C3 (22) are found there,
  // and the hidden flag of C comes along.
  EXPECT_EQ(block.value(0, 1), Value::number(2));
  EXPECT_EQ(block.value(2, 1), Value::number(22));
  EXPECT_TRUE(block.cols.at(1).hidden);

  std::vector<RangeRef> down{*RangeRef::parse("A1:B1"), *RangeRef::parse("A3:B4")};
  slid = clipboard::slide_together(wb(), 0, down);
  ASSERT_TRUE(slid);
  // Row 3 moves up under row 1 and brings its value 20 and its height of 40.
  EXPECT_EQ(slid->first.sheet(0).value(1, 0), Value::number(20));
  EXPECT_EQ(slid->first.sheet(0).rows.at(1).size, 40.0f);

  std::vector<RangeRef> merged{*RangeRef::parse("A1:A2"), *RangeRef::parse("C1:D2")};
  slid = clipboard::slide_together(wb(), 0, merged);
  ASSERT_TRUE(slid);
  // The merge C1:D1 shifts one column left with its cells.
  EXPECT_EQ(slid->first.sheet(0).merges, std::vector<RangeRef>{*RangeRef::parse("B1:C1")});
  // The document itself is untouched.
  EXPECT_EQ(sheet().value(0, 1), Value::number(1));
}

TEST_F(Clip, SlidFormulasAndSpillsArriveAsValues) {
  set("A1", "=2*3");
  set("C1", "=SEQUENCE(2)");
  // SEQUENCE(2) spills 1 and 2 into C1:C2, which become the second column of the block.
  ok("edit.copy", R"({"range":"A1:A2,C1:C2"})");
  const Sheet& block = s.clipboard->snapshot->sheet(0);
  EXPECT_EQ(block.value(0, 0), Value::number(6));
  EXPECT_FALSE(block.cell(0, 0)->formula);
  EXPECT_EQ(block.value(0, 1), Value::number(1));
  EXPECT_EQ(block.value(1, 1), Value::number(2));
  // This is the spilled cell: it arrives as a plain 2 and needs no formula above it to keep its
  // value.
  EXPECT_FALSE(block.cell(1, 1)->formula);
}

}  // namespace
}  // namespace quorvane::clip_test
