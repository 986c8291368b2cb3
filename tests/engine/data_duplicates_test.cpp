// Remove duplicates: keys of shown texts, the column list, packing rows with their pictures.
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "session_fixture.h"
#include "engine/cmd/data/duplicates.h"
#include "engine/bus/command.h"
#include "engine/bus/session.h"
#include "json/json.h"

namespace quorvane {
namespace {

// Runs the remove-duplicates command on small blocks and checks the counts it returns and the
// cells it leaves. Rows are compared by the shown texts of their key columns; the first row with a
// key stays, later ones go, and the kept rows close up towards the top. A successful call changes
// the block, so tests that try several column lists on the same data undo in between. The last
// test works without cells and checks how a column list is read.
class Duplicates : public ::quorvane::engine_testing::TextFixture {
 protected:
  // The edit texts of a range, "|" between cells and "/" between rows.
  std::string texts(std::string_view range) {
    const RangeRef r = *RangeRef::parse(range);
    std::string out;
    for (std::uint32_t row = r.start.row; row <= r.end.row; ++row) {
      if (row != r.start.row) out += '/';
      for (std::uint32_t col = r.start.col; col <= r.end.col; ++col) {
        if (col != r.start.col) out += '|';
        // The edit text is read, not the shown value, so a formula would appear as typed and an
        // emptied cell as nothing.
        out += sheet().input_text(row, col);
      }
    }
    return out;
  }
};

TEST_F(Duplicates, CaseIsIgnoredAndRowsPackUp) {
  // Rows 2 and 4 repeat `a`, so `b` moves up to A2 and two empty rows are left at the end.
  values("A1", R"([["a"],["A"],["b"],["a"]])");
  EXPECT_EQ(run("data.removeDuplicates", R"({"range":"A1:A4","header":false})"), R"({"remaining":2,"removed":2})");
  EXPECT_EQ(texts("A1:A4"), "a/b//");
  EXPECT_EQ(run("edit.undo"), R"({"undone":"Remove Duplicates"})");
  EXPECT_EQ(texts("A1:A4"), "a/A/b/a");
}

TEST_F(Duplicates, HeaderAndShownNumbers) {
  values("A1", R"([["K","V"],["x",1],["X",1],["y",2],["x",1.0]])");
  EXPECT_EQ(run("data.removeDuplicates", R"({"range":"A1:B5","header":true})"), R"({"remaining":2,"removed":2})");
  EXPECT_EQ(texts("A1:B5"), "K|V/x|1/y|2/|/|");
  // A header with no rows under it is no error; there is nothing to keep or remove.
  EXPECT_EQ(run("data.removeDuplicates", R"({"range":"A1:B1","header":true})"), R"({"remaining":0,"removed":0})");
  // Unicode letters compare without regard to case too.
  values("D1", R"([["\u00c9T\u00c9"],["\u00e9t\u00e9"]])");
  EXPECT_EQ(run("data.removeDuplicates", R"({"range":"D1:D2","header":false})"), R"({"remaining":1,"removed":1})");
}

TEST_F(Duplicates, KeysAreShownTexts) {
  // `format_b` is a number format put on A2 alone, and `duplicate` says whether A2 then counts as
  // a repeat of A1.
  struct Case {
    std::string_view a, b, format_b;
    bool duplicate;
  };
  // With 0.00 the second 1 shows as 1.00 and with 0% as 100%, so neither meets a plain 1. The sum
  // 0.1+0.2 is not exactly 0.3 in binary but shows as 0.3, and the text 1 shows the same as the
  // number 1.
  const Case cases[] = {
      {"1", "1", "0.00", false},
      {"1", "1", "0%", false},
      {"=0.1+0.2", "0.3", "", true},
      {"'1", "1", "", true},
      {"=\"abc\"", "ABC", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
    // A new session for each case keeps the format of A2 from reaching the next one.
    s = Session();
    s.new_workbook();
    ASSERT_TRUE(s.execute("cell.set", Json(JsonObject{{"cell", "A1"}, {"input", c.a}})));
    ASSERT_TRUE(s.execute("cell.set", Json(JsonObject{{"cell", "A2"}, {"input", c.b}})));
    if (!c.format_b.empty())
      ASSERT_FALSE(run("home.numberFormat", R"({"range":"A2","code":")" + std::string(c.format_b) + "\"}").starts_with("error"));
    EXPECT_EQ(run("data.removeDuplicates", R"({"range":"A1:A2","header":false})"),
              c.duplicate ? R"({"remaining":1,"removed":1})" : R"({"remaining":2,"removed":0})");
  }
}

TEST_F(Duplicates, ColumnList) {
  values("A1", R"([["p","x","1"],["q","x","2"],["r","y","1"],["s","y","2"],["t","x","1"]])");
  // Column B reads x, x, y, y, x, so rows p and r stay. The key is B alone, yet whole rows of A:C
  // move.
  EXPECT_EQ(run("data.removeDuplicates", R"({"range":"A1:C5","header":false,"columns":["B"]})"),
            R"({"remaining":2,"removed":3})");
  EXPECT_EQ(texts("A1:C5"), "p|x|1/r|y|1/||/||/||");
  // Brings back the five rows for the next call. Keyed by B and C, just the last row, x and 1,
  // repeats an earlier one.
  EXPECT_EQ(run("edit.undo"), R"({"undone":"Remove Duplicates"})");
  // Offsets count from the block's first column; "$c" is column C.
  EXPECT_EQ(run("data.removeDuplicates", R"({"range":"A1:C5","header":false,"columns":[1,"$c"]})"),
            R"({"remaining":4,"removed":1})");
  EXPECT_EQ(run("edit.undo"), R"({"undone":"Remove Duplicates"})");
  // No readable column: refused instead of removing every row but the first.
  EXPECT_EQ(run("data.removeDuplicates", R"({"range":"A1:C5","columns":["C1"]})"),
            "error: invalid parameters for `data.removeDuplicates`: `columns` names no column");
  // An empty list is not the same as leaving `columns` out, which compares whole rows as in the
  // tests above.
  EXPECT_EQ(run("data.removeDuplicates", R"({"range":"A1:C5","columns":[]})"),
            "error: invalid parameters for `data.removeDuplicates`: `columns` names no column");
  // A key column outside the block decides but does not move; neighbours stay.
  values("F1", R"([["k"],["k"],["m"],["k"],["m"]])");
  // F reads k, k, m, k, m, so rows 1 and 3 stay. Afterwards A:C has closed up while F still has
  // its five keys in place.
  EXPECT_EQ(run("data.removeDuplicates", R"({"range":"A1:C5","header":false,"columns":["F"]})"),
            R"({"remaining":2,"removed":3})");
  EXPECT_EQ(texts("A1:F5"), "p|x|1|||k/r|y|1|||k/|||||m/|||||k/|||||m");
}

TEST_F(Duplicates, RangeIsCutToTheUsedRange) {
  values("A1", R"([["a"],["a"],["b"]])");
  // Blank rows must not count: with the 97 below the data, one more would remain and 96 more be
  // removed.
  EXPECT_EQ(run("data.removeDuplicates", R"({"range":"A1:A100","header":false})"), R"({"remaining":2,"removed":1})");
}

TEST_F(Duplicates, PicturesAndFormulasMoveWithTheirRows) {
  values("A1", R"([["a",1],["a",2],["b",3],["c",4],["=B5",5]])");
  auto wb = std::make_shared<Workbook>(*doc().wb);
  Sheet* sh = wb->sheet_mut(0);
  // The alt text tells the two pictures apart after the move.
  auto pic = std::make_shared<const CellPicture>(CellPicture{{1, 2, 3}, "image/png", "kept"});
  sh->set_picture(3, 1, pic);                                                           // B4, kept row
  sh->set_picture(1, 1, std::make_shared<const CellPicture>(CellPicture{{4}, "image/png", "gone"}));  // B2, removed
  doc().wb = wb;
  EXPECT_EQ(run("data.removeDuplicates", R"({"range":"A1:B5","header":false,"columns":["A"]})"),
            R"({"remaining":4,"removed":1})");
  // The picture of the removed row goes with it. Row 4 becomes row 3, so the kept picture is now
  // at B3, row 2 and column 1 from zero.
  EXPECT_EQ(sheet().cell_pictures.size(), 1u);
  ASSERT_TRUE(sheet().cell_pictures.contains(CellRef{2, 1}));
  EXPECT_EQ(sheet().cell_pictures.at(CellRef{2, 1})->alt, "kept");
  // The formula moves from A5 to A4 with its text unchanged; its reference is not shifted by the
  // move.
  EXPECT_EQ(sheet().input_text(3, 0), "=B5");
  EXPECT_TRUE(sheet().input_text(4, 0).empty());
}

TEST(DuplicateColumns, List) {
  Session s;
  s.new_workbook();
  const CommandSpec& spec = *find_command("data.removeDuplicates");
  const Json given = *parse_json(R"({"columns":["B","$$d","c",0,2,"D1","",-1,1.5,null,"XFE"]})");
  auto p = read_params(s, spec, given);
  ASSERT_TRUE(p);
  // The block starts at column 1, so the offsets 0 and 2 become 1 and 3, while letters name sheet
  // columns directly. `D1`, the empty text, -1, 1.5, null and XFE, one past the last column, are
  // dropped. Order and repeats are kept.
  EXPECT_EQ(cmd::data::column_list(p->records("columns"), 1), (std::vector<std::uint64_t>{1, 3, 2, 1, 3}));
}

}  // namespace
}  // namespace quorvane
