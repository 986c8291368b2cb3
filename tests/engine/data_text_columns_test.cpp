// Text to columns: the delimited and fixed-position splitters and the command's writes.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "session_fixture.h"
#include "engine/cmd/data/text_columns.h"
#include "engine/bus/session.h"
#include "json/json.h"

namespace quorvane {
namespace {

using cmd::data::split_delimited;
using cmd::data::split_fixed;

// Brackets keep empty pieces visible: the pieces a, empty, b print as [a][][b], while an empty
// vector prints as nothing.
std::string joined(const std::vector<std::string>& pieces) {
  std::string out;
  for (const std::string& p : pieces) out += "[" + p + "]";
  return out;
}

TEST(SplitDelimited, Cases) {
  struct Case {
    std::string_view text;
    std::u32string_view delimiters;
    bool merge;
    std::string_view want;
  };
  // Merging folds a run of delimiters into one, so "a,,b" gives two pieces, yet a leading or
  // trailing delimiter still yields an empty piece. Empty text gives one empty piece, not none. In
  // the last row the literal is split before "b" because b is a hex digit and would otherwise join
  // the \xA2 escape.
  const Case cases[] = {
      {"a,b,c", U"\t", false, "[a,b,c]"},
      {"a,b,c", U",", false, "[a][b][c]"},
      {"\"a,b\",c", U",", false, "[a,b][c]"},
      {"\"say \"\"hi\"\"\"", U",", false, "[say \"hi\"]"},
      {"a,,b", U",", false, "[a][][b]"},
      {"a,,b", U",", true, "[a][b]"},
      {",a", U",", false, "[][a]"},
      {",a", U",", true, "[][a]"},
      {"a,b,", U",", false, "[a][b][]"},
      {"a,b,", U",", true, "[a][b][]"},
      {"", U",", false, "[]"},
      {" a ; b ", U",;", false, "[ a ][ b ]"},
      {"x\"y\"z", U",", false, "[xyz]"},
      {"\xC3\xA9|\xF0\x9F\x98\x80|z", U"|", false, "[\xC3\xA9][\xF0\x9F\x98\x80][z]"},
      {"a\xE2\x80\xA2" "b", U"\u2022", false, "[a][b]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Delimiters are whole code points, so the three-byte bullet U+2022 matches as one character.
    const std::vector<char32_t> d(c.delimiters.begin(), c.delimiters.end());
    EXPECT_EQ(joined(split_delimited(c.text, d, c.merge, '"')), c.want);
  }
}

TEST(SplitFixed, AbsolutePositions) {
  struct Case {
    std::string_view text;
    std::vector<std::uint64_t> positions;
    std::string_view want;
  };
  // Positions are character offsets from the start of the text, not widths and not bytes. With {6,
  // 3} the first piece ends at 6, the second would run from 6 back to 3 and is empty, and the last
  // starts at 3, giving DEFGH. Outer spaces are trimmed, so " de" becomes "de".
  const Case cases[] = {
      {"ABCDEFGH", {3, 6}, "[ABC][DEF][GH]"},
      {"AB", {3, 6}, "[AB]"},
      {"ABCDEFGH", {6, 3}, "[ABCDEF][][DEFGH]"},
      {" AB ", {}, "[AB]"},
      {"abc def ghi", {3, 6}, "[abc][de][f ghi]"},
      {"ABC", {0}, "[][ABC]"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", {1}, "[\xC3\xA9][\xC3\xA9\xC3\xA9]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(joined(split_fixed(c.text, c.positions)), c.want);
  }
}

class TextColumns : public ::quorvane::engine_testing::TextFixture {
 protected:
  // The edit texts of a row of cells, "|" between them.
  std::string row_text(std::string_view range) {
    const RangeRef r = *RangeRef::parse(range);
    std::string out;
    for (std::uint32_t row = r.start.row; row <= r.end.row; ++row)
      for (std::uint32_t col = r.start.col; col <= r.end.col; ++col) {
        // The bar is added only once out holds something, so empty cells at the start leave no
        // mark, while empty cells at the end show as trailing bars.
        if (!out.empty()) out += '|';
        out += sheet().input_text(row, col);
      }
    return out;
  }
};

TEST_F(TextColumns, PiecesAreTyped) {
  values("A1", R"([["007,1234.5,TRUE,=1+1,=SUM("]])");
  // The number 7 and the empty string in the list are ignored. Had 7 become a delimiter, "007"
  // would have been cut before its last digit.
  EXPECT_EQ(run("data.textToColumns", R"({"range":"A1","delimiters":[",",7,""]})"), "null");
  EXPECT_EQ(row_text("A1:E1"), "7|1234.5|TRUE|=1+1|=SUM(");
  EXPECT_EQ(sheet().value(0, 3), Value::number(2));
  // A formula that does not parse is kept as its text rather than lost.
  EXPECT_EQ(sheet().value(0, 4), Value::text("=SUM("));
  EXPECT_EQ(run("edit.undo"), R"({"undone":"Text to Columns"})");
  EXPECT_EQ(row_text("A1:B1"), "007,1234.5,TRUE,=1+1,=SUM(|");
}

TEST_F(TextColumns, SourcesAreShownValues) {
  // The raw string needs the j delimiter, because the )" after NA( would end a plain one.
  values("A1", R"j([[1234.5],["=NA()"],["=\"p;q\""],[null]])j");
  ASSERT_FALSE(run("home.numberFormat", R"({"range":"A1","code":"#,##0.00"})").starts_with("error"));
  EXPECT_EQ(run("data.textToColumns", R"({"range":"A1:A4","other":";"})"), "null");
  // Each row takes two columns here. A1 comes back without the grouping comma of its format, the
  // error splits as its text #N/A, and the formula in A3 splits by its result p;q.
  EXPECT_EQ(row_text("A1:B4"), "1234.5||#N/A||p|q||");
  EXPECT_TRUE(sheet().value(1, 0).is_error());
}

TEST_F(TextColumns, ShorterRowsAndOverlappingDestination) {
  values("A1", R"([["a,b,c"],["d"]])");
  values("C2", R"([["keep"]])");
  EXPECT_EQ(run("data.textToColumns", R"({"range":"A1:A2","delimiters":[","],"destination":"B1"})"), "null");
  // Row 2 has a single piece, so only B2 is written and "keep" in C2 survives.
  EXPECT_EQ(row_text("A1:D2"), "a,b,c|a|b|c|d|d|keep|");
  // The destination overlaps the source: pieces come from the texts as they were before.
  values("A5", R"([["1|2"],["3|4"]])");
  EXPECT_EQ(run("data.textToColumns", R"({"range":"A5:A6","other":"|","destination":"A6"})"), "null");
  // If A6 were read after row 5 had been written there, it would hold 1 and the pieces 3 and 4
  // would be lost.
  EXPECT_EQ(row_text("A5:B7"), "1|2||1|2|3|4");
}

TEST_F(TextColumns, FixedWidthsAndDefaults) {
  values("A1", R"([["ABCDEFGH"],["a,b"]])");
  // Only 3 and 6 cut the text; the negative, fractional and string entries are skipped without an
  // error.
  EXPECT_EQ(run("data.textToColumns", R"({"range":"A1","fixedWidths":[3,6,-1,2.5,"4"]})"), "null");
  EXPECT_EQ(row_text("A1:C1"), "ABC|DEF|GH");
  EXPECT_EQ(run("data.textToColumns", R"({"range":"A2"})"), "null");
  // With neither delimiters nor widths given the text stays whole, so comma is not a default
  // delimiter.
  EXPECT_EQ(row_text("A2:B2"), "a,b|");
}

TEST_F(TextColumns, PiecesPastTheGridAreRefused) {
  // XFC is the last column but one, so the third piece has no cell to go to.
  values("XFC1", R"([["a,b,c"]])");
  EXPECT_EQ(run("data.textToColumns", R"({"range":"XFC1","delimiters":[","]})"),
            "error: Text to Columns would write past the last row or column of the sheet");
  // The refusal comes before any write: even the two pieces that would fit are not stored.
  EXPECT_EQ(row_text("XFC1:XFD1"), "a,b,c|");
  values("A1", R"([["x"],["y"]])");
  EXPECT_EQ(run("data.textToColumns", R"({"range":"A1:A2","destination":"A1048576"})"),
            "error: Text to Columns would write past the last row or column of the sheet");
  EXPECT_EQ(run("data.textToColumns", R"({"range":"A1","destination":"nowhere"})").substr(0, 26),
            "error: invalid parameters ");
}

}  // namespace
}  // namespace quorvane
