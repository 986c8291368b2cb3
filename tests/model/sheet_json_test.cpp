// JSON form of sheets and row and column entries: defaults, encodings, messages, grid checks.
#include "model/sheet_json.h"

#include <gtest/gtest.h>

#include "json_test_util.h"

namespace quorvane {
namespace {

using testing_json::file_form;
using testing_json::read_error;
using testing_json::read_text;

// Nearly every test here starts from this text, the file form of a new sheet named S. A test swaps
// one fragment of it, reads the result, and checks either the sheet or the error. The fragments
// are matched as plain text, so a change to the writer's key order, spacing or default values
// breaks the edits before it breaks the checks.
const std::string base = file_form(Sheet("S"));
// All six keys with default values, in the writer's own order. RowEntries needs both properties:
// it searches for this exact text in written output and expects it to read as LineInfo{}.
constexpr std::string_view line = R"({"size":null,"hidden":false,"outline":0,"collapsed":false,"style":null,"custom":false})";
constexpr std::string_view comment = R"({"author":"a","text":"t","replies":[],"threaded":false,"resolved":false,"visible":false})";

// The base sheet with one fragment replaced (the fragment must be there).
std::string edited(std::string_view from, std::string_view to, std::string text = base) {
  // Only the first match is replaced. With from = "{" that is the brace opening the whole
  // document, which is how tests put an extra key at the front.
  const auto at = text.find(from);
  // This check does not stop the test. A fragment that is not found gives one failure naming it,
  // and the text comes back unchanged.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The members go in as raw text, so a caller can join several with commas, repeat a key or give a
// malformed one, none of which could be built through a Sheet.
std::string with_rows(std::string_view members) { return edited(R"("rows":{})", R"("rows":{)" + std::string(members) + "}"); }
std::string with_comments(std::string_view members) {
  return edited(R"("comments":{})", R"("comments":{)" + std::string(members) + "}");
}
// The key is quoted but not escaped, so it must hold no quote or backslash. The value is inserted
// as it stands and must already be JSON.
std::string member(std::string_view key, std::string_view value) {
  return "\"" + std::string(key) + "\":" + std::string(value);
}

TEST(SheetJson, OptionalKeysTakeDefaults) {
  std::string text = base;
  // Each fragment takes exactly one comma with it, so the text stays valid JSON after every
  // removal. Passing text back in as the third argument makes the removals add up; without it each
  // round would start from base again.
  for (auto frag : {R"("freeze":null,)", R"("tab_color":null,)", R"("autofilter":null,)", R"("protection":null,)",
                    R"("slicers":[],)", R"("pivots":[],)", R"(,"view":"normal")"}) {
    text = edited(frag, "", text);
  }
  auto s = read_text<Sheet>(text);
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->view.mode, SheetViewMode::Normal);
  // Writing puts all seven removed keys back with the values of a new sheet, so the reader's
  // defaults and the constructor's agree.
  EXPECT_EQ(file_form(*s), base);
  // These two lists are written only when they hold something, so base has neither key and tests
  // that need them must add them.
  EXPECT_EQ(base.find("cell_pictures"), std::string::npos);
  EXPECT_EQ(base.find("edit_ranges"), std::string::npos);
}

TEST(SheetJson, Messages) {
  // The added zoom stands first, and the one already in base becomes the duplicate.
  const std::string two_zooms = edited("{", R"({"zoom":100,)");
  // Both name and zoom are gone here, yet the expected message names only `name`: one missing
  // field is reported, not a list.
  const std::string unnamed = edited(R"("name":"S",)", "", edited(R"("zoom":100,)", ""));
  struct Case {
    std::string text;
    std::string message;
  };
  // Row keys pass two limits. 4294967296 is 2^32 and fails as a u32, while 4294967295 fits but
  // fails the grid check, as does 1048576, the first index after the last row, 1048575. Columns
  // end at index 16383, which is XFD, so 16384 and XFE1 are both one too far. In the case with A0
  // and B2, the wrong author type in the second member is reported instead of the bad reference in
  // the first, so cell keys are not checked as soon as they are met.
  const Case cases[] = {
      {edited(R"("visibility":"Visible",)", ""), "missing field `visibility`"},
      {unnamed, "missing field `name`"},
      {two_zooms, "duplicate field `zoom`"},
      {"[]", "invalid length 0, expected struct Sheet with 35 elements"},
      {"5", "invalid type: integer `5`, expected struct Sheet"},
      {with_rows(member("B", line)), "invalid value: expected key to be a number in quotes"},
      {with_rows(member("-1", line)), "invalid value: integer `-1`, expected u32"},
      {with_rows(member("4294967296", line)), "invalid value: integer `4294967296`, expected u32"},
      {with_rows(member("2x", line)), "expected `\"`"},
      {with_rows(member("4294967295", line)), "row index 4294967295 is outside the sheet"},
      {with_rows(member("1048576", line)), "row index 1048576 is outside the sheet"},
      {edited(R"("cols":{})", R"("cols":{"16384":)" + std::string(line) + "}"),
       "column index 16384 is outside the sheet"},
      {with_rows(member("1", R"({"hidden":false,"collapsed":false})")), "missing field `outline`"},
      {with_rows(member("1", R"({"size":1,"size":2})")), "duplicate field `size`"},
      {with_rows(member("1", R"({"hidden":false,"outline":256,"collapsed":false})")),
       "invalid value: integer `256`, expected u8"},
      {with_comments(member("B3:C4", comment)), "invalid cell reference `B3:C4`"},
      {with_comments(member("Sheet1!B3", comment)), "invalid cell reference `Sheet1!B3`"},
      {with_comments(member("A0", comment)), "invalid cell reference `A0`"},
      {with_comments(member("XFE1", comment)), "invalid cell reference `XFE1`"},
      {with_comments(member("A0", comment) + "," + member("B2", R"({"author":1})")),
       "invalid type: integer `1`, expected a string"},
      {edited(R"("freeze":null)", R"("freeze":[3])"), "invalid length 1, expected a tuple of size 2"},
      {edited(R"("zoom":100)", R"("zoom":65536)"), "invalid value: integer `65536`, expected u16"},
      {edited(R"("zoom":100)", R"("zoom":100.5)"), "invalid type: floating point `100.5`, expected u16"},
      {edited(R"("visibility":"Visible")", R"("visibility":"hidden")"),
       "unknown variant `hidden`, expected one of `Visible`, `Hidden`, `VeryHidden`"},
      {edited(R"("view":"normal")", R"("view":"Normal")"),
       "unknown variant `Normal`, expected one of `normal`, `pageLayout`, `pageBreakPreview`"},
      {edited(R"("visibility":"Visible")", R"("visibility":3)"), "expected value"},
      {edited(R"("merges":[])", R"("merges":[{"start":{"row":0,"col":0},"end":{"row":1048576,"col":0}}])"),
       "merged range 0 of sheet `S` is not inside the sheet"},
      {edited(R"("merges":[])", R"("merges":[{"start":{"row":5,"col":0},"end":{"row":2,"col":0}}])"),
       "merged range 0 of sheet `S` is not inside the sheet"},
      {edited(R"("merges":[])", R"("merges":[{"start":{"row":0,"col":0},"end":{"row":0,"col":4294967295}}])"),
       "merged range 0 of sheet `S` is not inside the sheet"},
      {edited(R"("rows":{})", R"("rows":{},"cell_pictures":null)"), "invalid type: null, expected a sequence"},
      {edited(R"("rows":{})", R"("rows":{},"edit_ranges":null)"), "invalid type: null, expected a sequence"},
  };
  for (const auto& c : cases) {
    // The cases have no labels, so a failure is identified by its whole JSON text.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_error<Sheet>(c.text), c.message);
  }
}

TEST(SheetJson, RowEntries) {
  LineInfo hidden;
  hidden.hidden = true;
  const std::string hidden_text = file_form(hidden);
  // The keys are out of order on purpose, and 1048575 is the highest row the grid check lets
  // through.
  auto s = read_text<Sheet>(with_rows(member("10", line) + "," + member("2", hidden_text) + "," + member("0", line) +
                                      "," + member("1048575", line)));
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->rows.size(), 4u);
  EXPECT_TRUE(s->rows.at(2).hidden);
  // Rows are written in numeric order: 0, 2, 10. Sorting the keys as text would put "10" before
  // "2".
  EXPECT_NE(file_form(*s).find(R"("rows":{"0":)" + std::string(line) + R"(,"2":)" + hidden_text + R"(,"10":)"),
            std::string::npos);
  // The later of two members with one index wins.
  auto twice = read_text<Sheet>(with_rows(member("3", hidden_text) + "," + member("3", line)));
  ASSERT_TRUE(twice) << twice.error();
  // The plain entry replaces the hidden one completely, and an entry equal to the default still
  // stays in the map.
  EXPECT_TRUE(twice->rows.at(3) == LineInfo{});
  // Without "custom", "size" and "style": false, none, none; outline 200 is taken.
  auto partial = read_text<Sheet>(with_rows(member("1", R"({"hidden":true,"outline":200,"collapsed":true})")));
  ASSERT_TRUE(partial) << partial.error();
  const LineInfo& l = partial->rows.at(1);
  // Size and style are optionals, so this tests whether they are set at all; a stored 0 would fail
  // it too.
  EXPECT_FALSE(l.custom || l.size || l.style);
  EXPECT_EQ(l.outline, 200);
}

TEST(SheetJson, CommentKeys) {
  auto dollar = read_text<Sheet>(with_comments(member("$B$3", comment)));
  ASSERT_TRUE(dollar) << dollar.error();
  // CellRef counts from zero with the row first, so B3 is {2, 1}. The dollar signs are accepted on
  // reading and gone on the next write.
  ASSERT_TRUE(dollar->comments.contains(CellRef{2, 1}));
  EXPECT_NE(file_form(*dollar).find(R"("comments":{"B3":)"), std::string::npos);
  const std::string lower = R"({"author":"lower","text":"t","replies":[],"threaded":false,"resolved":false,"visible":false})";
  // Both keys name the same cell, so one comment must give way.
  auto both = read_text<Sheet>(with_comments(member("b3", lower) + "," + member("B3", comment)));
  ASSERT_TRUE(both) << both.error();
  ASSERT_EQ(both->comments.size(), 1u);
  // The comment under "b3" survives although "B3" comes later in the text. This differs from rows,
  // where the later member wins.
  EXPECT_EQ(both->comments.begin()->second.author, "lower");
}

TEST(SheetJson, PairsAndEmptyLists) {
  auto empty = read_text<Sheet>(edited(R"("rows":{})", R"("rows":{},"cell_pictures":[],"edit_ranges":[])"));
  ASSERT_TRUE(empty) << empty.error();
  // Empty lists are accepted but not written again, whereas null for either key is refused in the
  // Messages test.
  EXPECT_EQ(file_form(*empty), base);

  const std::string pic_a = R"([{"row":1,"col":1},{"data":"AQI=","mime":"image/png","alt":"a"}])";
  const std::string pic_b = R"([{"row":1,"col":1},{"data":"","mime":"image/gif","alt":"b"}])";
  auto pics = read_text<Sheet>(edited(R"("rows":{})", R"("rows":{},"cell_pictures":[)" + pic_a + "," + pic_b + "]"));
  ASSERT_TRUE(pics) << pics.error();
  // Two pairs for one cell leave a single entry, the later one, and its empty data is no reason to
  // refuse it.
  ASSERT_EQ(pics->cell_pictures.size(), 1u);
  EXPECT_EQ(pics->cell_pictures.begin()->second->alt, "b");

  auto frozen = read_text<Sheet>(edited(R"("freeze":null)", R"("freeze":[0,0])"));
  ASSERT_TRUE(frozen) << frozen.error();
  // A freeze of [0,0] is not the same as null: the optional is set, and it is written back as the
  // pair.
  ASSERT_TRUE(frozen->view.freeze);
  EXPECT_NE(file_form(*frozen).find(R"("freeze":[0,0])"), std::string::npos);

  // These are the two ends of u16. Reading sets no narrower zoom limit, and 65536 is refused as
  // out of range.
  for (auto zoom : {"0", "65535"}) {
    EXPECT_TRUE(read_text<Sheet>(edited(R"("zoom":100)", std::string(R"("zoom":)") + zoom))) << zoom;
  }
  // The value of an unknown key is skipped whole, however deeply it nests, and the key is lost on
  // the next write.
  auto unknown = read_text<Sheet>(edited("{", R"({"notes":{"a":[1,{"b":[null]}]},)"));
  ASSERT_TRUE(unknown) << unknown.error();
  EXPECT_EQ(file_form(*unknown), base);
}

TEST(SheetJson, MemberForms) {
  // This test calls serialize and deserialize directly instead of through the helpers. A default
  // JsonWriter must give the same compact text as file_form.
  JsonWriter w;
  Sheet("S").serialize(w);
  EXPECT_EQ(w.text(), base);
  JsonReader good(base);
  auto s = Sheet::deserialize(good);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->name, "S");
  JsonReader line_reader("1");
  auto l = LineInfo::deserialize(line_reader);
  ASSERT_FALSE(l);
  EXPECT_EQ(l.error().message, "invalid type: integer `1`, expected struct LineInfo");
  JsonReader short_line(R"([null,true,1])");
  auto sl = LineInfo::deserialize(short_line);
  ASSERT_FALSE(sl);
  EXPECT_EQ(sl.error().message, "invalid length 3, expected struct LineInfo with 6 elements");
  // In array form the order is size, hidden, outline, collapsed, style, custom. Only the last may
  // be left off, so five elements read with custom false, while three are refused with a message
  // that still asks for 6.
  JsonReader five(R"([null,true,1,false,null])");
  auto f = LineInfo::deserialize(five);
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->hidden);
  EXPECT_FALSE(f->custom);
}

TEST(SheetJson, ViewCellsAreHeldToTheGrid) {
  auto s = read_text<Sheet>(edited(R"("view_active":{"row":0,"col":0})", R"("view_active":{"row":4000000,"col":99999})"));
  ASSERT_TRUE(s) << s.error();
  // An active cell beyond the grid is moved to the last row and column and the sheet still loads,
  // unlike row keys and merges, which fail the whole read.
  EXPECT_EQ(s->view.active, (CellRef{CellRef::max_row, CellRef::max_col}));
}

TEST(SheetJson, SizesThatAreNotFiniteStillReadBack) {
  Sheet s("S");
  // JSON has no number for infinity or NaN, so these sizes cannot survive a round trip. What
  // matters is that the file still loads, with 64 and 20 for the sheet and no size for the row.
  s.default_col_width = std::numeric_limits<float>::infinity();
  s.default_row_height = std::numeric_limits<float>::quiet_NaN();
  s.rows[4].size = std::numeric_limits<float>::infinity();
  s.rows[4].hidden = true;
  auto back = read_text<Sheet>(file_form(s));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->default_col_width, 64.0f);
  EXPECT_EQ(back->default_row_height, 20.0f);
  EXPECT_FALSE(back->rows.at(4).size);
  // Only the size is lost; the rest of the row entry is kept.
  EXPECT_TRUE(back->rows.at(4).hidden);
}

TEST(SheetJson, ReadSheetHasNoRunTimeState) {
  Sheet s("S");
  // Spill data is put in by hand to show that the file does not carry it, so a sheet just read has
  // none.
  s.spill_ranges[CellRef{0, 0}] = RangeRef(0, 0, 2, 0);
  s.spilled_values[CellRef{1, 0}] = Value::number(2);
  // 15.75 is exact in binary, so comparing it for equality after the round trip is sound.
  s.default_row_height = 15.75f;
  auto back = read_text<Sheet>(file_form(s));
  ASSERT_TRUE(back) << back.error();
  EXPECT_TRUE(back->spill_ranges.empty() && back->spilled_values.empty());
  EXPECT_FALSE(back->kept);
  EXPECT_EQ(back->default_row_height, 15.75f);
  EXPECT_NE(file_form(*back).find(R"("default_col_width":64.0,"default_row_height":15.75)"), std::string::npos);
}

}  // namespace
}  // namespace quorvane
