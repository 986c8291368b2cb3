// "data.sort" and the one-key sorts through the command bus.
#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "session_fixture.h"
#include "engine/cmd/data/sort_order.h"
#include "engine/bus/session.h"
#include "json/json.h"

namespace quorvane {
namespace {

// Sends sort commands to a session and compares the cells, formulas, styles, row entries and
// objects that result, then checks the ordering functions on their own. Small blocks are compared
// with written-out results. The large random ones are compared with a stable sort made in the test
// from the values as they were before the command, so that order and the old cells have to be
// collected first. Tests often sort the same block several times, each sort starting from the
// order the last one left.
class Sort : public ::quorvane::engine_testing::TextFixture {
 protected:
  // The address must be valid, because the parse result is used unchecked.
  std::string shown(std::string_view a1) {
    const CellRef c = *CellRef::parse(a1);
    return sheet().value(c.row, c.col).display();
  }
  // The shown values of a range, row by row, joined by ",".
  std::string column(std::string_view range) {
    const RangeRef r = *RangeRef::parse(range);
    std::string out;
    for (std::uint32_t row = r.start.row; row <= r.end.row; ++row)
      for (std::uint32_t col = r.start.col; col <= r.end.col; ++col) {
        // The separator depends on the text so far, so blank cells at the very start leave no
        // comma: a blank followed by x gives "x". A blank later on does show, as in "10,abc,".
        if (!out.empty()) out += ',';
        out += sheet().value(row, col).display();
      }
    return out;
  }
  // Changes a copy of the workbook and then swaps it in, so snapshots taken earlier keep their
  // contents. This goes past the command bus and therefore adds no undo step.
  template <class F>
  void prepare(F f) {
    auto wb = std::make_shared<Workbook>(*doc().wb);
    f(*wb);
    doc().wb = std::move(wb);
  }
};

TEST_F(Sort, HeaderKeptAndKeyDescending) {
  values("A1", R"([["Name","Qty"],["b",3],["a",1],["c",2]])");
  // The answer names only the rows that were sorted, so with a header it starts at row 2.
  EXPECT_EQ(run("data.sort", R"({"range":"A1:B4","header":true,"keys":[{"column":"B","order":"desc"}]})"),
            R"({"sorted":"A2:B4"})");
  EXPECT_EQ(column("A1:B4"), "Name,Qty,b,3,c,2,a,1");
  // Undo brings back the order 3, 1, 2, which gives the next sort something to do.
  EXPECT_EQ(run("edit.undo"), R"({"undone":"Sort"})");
  // The one-key sort guesses the header from the texts above numbers.
  EXPECT_EQ(run("data.sortAscending", R"({"range":"A1:B4","column":"$B"})"), R"({"sorted":"A2:B4"})");
  EXPECT_EQ(column("A1:B4"), "Name,Qty,a,1,c,2,b,3");
}

TEST_F(Sort, FormulasFollowTheirRows) {
  values("A1", R"([["H"],[3],[1],[2]])");
  values("B2", R"([["=A2*2"],["=A3*2"],["=$A$2*2"]])");
  ASSERT_EQ(run("data.sort", R"({"range":"A1:B4","header":true,"keys":[{"column":"A"}]})"), R"({"sorted":"A2:B4"})");
  // Relative references move with their row, absolute ones do not. The row holding 1 comes first,
  // and its formula now reads A2. The formula $A$2*2 lands in row 3 and follows the new content of
  // A2, so it falls from 6 to 2. The row holding 3 ends in row 4 and shows 6.
  EXPECT_EQ(column("B2:B4"), "2,2,6");
  EXPECT_EQ(sheet().cell(1, 1)->formula->text(), "A2*2");
  EXPECT_EQ(sheet().cell(2, 1)->formula->text(), "$A$2*2");
  EXPECT_EQ(sheet().cell(3, 1)->formula->text(), "A4*2");
}

TEST_F(Sort, FilledFormulasKeepSharingTheirShape) {
  values("A1", R"([[3],[1],[2],[5],[4]])");
  ASSERT_EQ(run("range.fill", R"({"range":"B1:B5","input":"=A1*10+C$1"})"), "null");
  values("C1", R"([[7]])");
  ASSERT_EQ(run("data.sort", R"({"range":"A1:B5","header":false,"keys":[{"column":"A","order":"desc"}]})"),
            R"({"sorted":"A1:B5"})");
  EXPECT_EQ(column("A1:B5"), "5,57,4,47,3,37,2,27,1,17");
  // Filled formulas share one expression tree and differ only in their offsets. The sort must keep
  // the same tree by pointer and adjust the offset, so that row 3 is two more than row 1, rather
  // than build a tree for each cell.
  const Expr* shape = sheet().cell(0, 1)->formula->shape_tree.get();
  for (std::uint32_t r = 0; r < 5; ++r) {
    const FormulaView f = *sheet().cell(r, 1)->formula;
    EXPECT_EQ(f.text(), "A" + std::to_string(r + 1) + "*10+C$1");
    EXPECT_EQ(f.shape_tree.get(), shape) << "row " << r + 1;
    EXPECT_EQ(f.row_offset, std::int32_t(r) + sheet().cell(0, 1)->formula->row_offset);
  }
  // A later edit reaches the sorted formulas through their moved references.
  values("A1", R"([[6]])");
  // B1 reads A1*10+C$1, so 6 gives 60 plus 7.
  EXPECT_EQ(shown("B1"), "67");
}

TEST_F(Sort, KindsBlanksAndErrors) {
  values("A1", R"j([[true],["abc"],[null],["=NA()"],[10],["=1/0"]])j");
  ASSERT_EQ(run("data.sort", R"({"range":"A1:A6","header":false,"keys":[{"column":"A"}]})"), R"({"sorted":"A1:A6"})");
  // Ascending order is numbers, texts, logical values, errors, then blanks; the closing comma
  // stands for the blank cell.
  EXPECT_EQ(column("A1:A6"), "10,abc,TRUE,#N/A,#DIV/0!,");  // two errors keep their order
  ASSERT_EQ(run("data.sort", R"({"range":"A1:A6","header":false,"keys":[{"column":0,"order":"desc"}]})"),
            R"({"sorted":"A1:A6"})");
  // Descending turns the kinds round but not the blank, which stays last. The two errors are
  // equal, so they keep their order instead of being reversed.
  EXPECT_EQ(column("A1:A6"), "#N/A,#DIV/0!,TRUE,abc,10,");
}

TEST_F(Sort, MatchCaseAndCustomLists) {
  values("A1", R"([["APPLE"],["Apple"],["apple"]])");
  ASSERT_TRUE(s.execute("data.sort", *parse_json(R"({"range":"A1:A3","header":false,"keys":[{"column":"A"}]})")));
  // Without matchCase the three words are equal and stay as they were; with it, lower case sorts
  // before upper case.
  EXPECT_EQ(column("A1:A3"), "APPLE,Apple,apple");
  ASSERT_TRUE(s.execute("data.sort", *parse_json(R"({"range":"A1:A3","header":false,"matchCase":true,"keys":[{"column":"A"}]})")));
  EXPECT_EQ(column("A1:A3"), "apple,Apple,APPLE");

  values("B1", R"([["low"],["HIGH"],["medium"],["x"],[5]])");
  const std::string keys = R"("keys":[{"column":"B","customList":["High","Medium",7,"Low"]}])";
  ASSERT_TRUE(s.execute("data.sort", *parse_json(R"({"range":"B1:B5","header":false,)" + keys + "}")));
  // List entries match regardless of case and come first, in list order. The values x and 5 are
  // not listed and keep the order they had, although a plain ascending sort would put the number
  // before the text. The number 7 among the entries does no harm.
  EXPECT_EQ(column("B1:B5"), "HIGH,medium,low,x,5");
  // Descending with a blank key cell: the blank stays last and the order stays consistent.
  values("C1", R"([["low"],[null],["HIGH"],["x"]])");
  ASSERT_TRUE(s.execute("data.sort",
                        *parse_json(R"({"range":"C1:C4","header":false,"keys":[{"column":"C","order":"desc","customList":["High","Low"]}]})")));
  // Reversed, the unlisted x leads, then low and HIGH from the end of the list to its start.
  EXPECT_EQ(column("C1:C4"), "x,low,HIGH,");
}

TEST_F(Sort, ByCellColour) {
  values("A1", R"([["r"],["none"],["b"]])");
  prepare([](Workbook& wb) {
    auto filled = [&](std::uint32_t rgb) {
      Style st;
      st.fill.set_pattern(PatternType::Solid);
      st.fill.set_fg(Color::rgb(rgb));
      return wb.styles.intern(st);
    };
    Sheet* sh = wb.sheet_mut(0);
    sh->set_style(0, 0, filled(0xFF0000));
    sh->set_style(2, 0, filled(0x0000FF));
  });
  ASSERT_TRUE(s.execute("data.sort", *parse_json(R"({"range":"A1:A3","header":false,"keys":[{"column":"A","by":"cellColor"}]})")));
  // Blue, 0x0000FF, comes before red, 0xFF0000, and the cell without a fill goes last although it
  // stood between them.
  EXPECT_EQ(column("A1:A3"), "b,r,none");
}

TEST_F(Sort, KeyColumnsRowsAndOrientation) {
  values("B2", R"([[1,9,5],[2,8,6],[3,7,4]])");
  // A number is an offset from the left edge of the block, so 1 means column C here. A letter
  // names a column of the sheet, in either case and with or without a dollar sign.
  ASSERT_TRUE(s.execute("data.sort", *parse_json(R"({"range":"B2:D4","header":false,"keys":[{"column":1}]})")));
  EXPECT_EQ(column("C2:C4"), "7,8,9");
  ASSERT_TRUE(s.execute("data.sort", *parse_json(R"({"range":"B2:D4","header":false,"keys":[{"column":"$d","order":"desc"}]})")));
  EXPECT_EQ(column("D2:D4"), "6,5,4");

  // Columns ordered by their cells in row 3.
  ASSERT_TRUE(s.execute("data.sort", *parse_json(R"({"range":"B2:D4","orientation":"columns","header":false,"keys":[{"row":3}]})")));
  // A row key is a row number of the sheet, not an offset. Row 3 holds 1, 9, 5 after the two sorts
  // above, so columns C and D change places, and row 2 goes from 2, 8, 6 to 2, 6, 8.
  EXPECT_EQ(column("B2:D3"), "2,6,8,1,5,9");

  // No usable key: null, a dialog request and nothing changed.
  const std::string before = column("B2:D4");
  // Cleared so that the only request left to find is the one from the next command.
  s.requests.clear();
  // None of the three keys can be used: the first names no column of the grid, the second is not
  // an object and the third has no column.
  EXPECT_EQ(run("data.sort", R"({"range":"B2:D4","keys":[{"column":"ABCD"},3,{"order":"desc"}]})"), "null");
  ASSERT_EQ(s.requests.size(), 1u);
  const auto* dialog = std::get_if<UiRequest::Dialog>(&s.requests[0].v);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->name, "sort");
  EXPECT_EQ(dialog->params.dump(), R"({"header":false,"range":"B2:D4"})");
  EXPECT_EQ(run("data.sort", R"({"range":"B2:D4","keys":[]})"), "null");
  EXPECT_EQ(column("B2:D4"), before);
}

TEST_F(Sort, Refusals) {
  std::string keys = "[";
  for (int i = 0; i < 65; ++i) keys += std::string(i ? "," : "") + R"({"column":"A"})";
  keys += "]";
  EXPECT_EQ(run("data.sort", R"({"range":"A1:B3","keys":)" + keys + "}"),
            "error: invalid parameters for `data.sort`: too many sort levels (64 max)");
  // 952,381 data rows of 21 columns under a header: 20,000,001 cells.
  EXPECT_EQ(run("data.sort", R"({"range":"A1:U952382","header":true,"keys":[{"column":"A"}]})"),
            "error: invalid parameters for `data.sort`: range too large");
  // The sheet is still empty at this point, so the limit applies to the cells the range spans and
  // not to those that are filled.
  EXPECT_EQ(run("data.sortDescending", R"({"range":"A1:U952382"})"), "error: invalid parameters for `data.sort`: range too large");

  values("A1", R"([["h","h","h"],[3,1,1],[2,1,1],[1,1,1]])");
  // This merge lies inside the rows to be moved, where the other rows have none like it. The one
  // tried next is in the header, which stays in place, and so does not stop the sort.
  prepare([](Workbook& wb) { wb.sheet_mut(0)->merges.push_back(*RangeRef::parse("B4:C4")); });
  EXPECT_EQ(run("data.sort", R"({"range":"A1:C4","header":true,"keys":[{"column":"A"}]})"),
            "error: To do this, all the merged cells need to be the same size.");
  prepare([](Workbook& wb) { wb.sheet_mut(0)->merges = {*RangeRef::parse("B1:C1")}; });
  EXPECT_EQ(run("data.sort", R"({"range":"A1:C4","header":true,"keys":[{"column":"A"}]})"), R"({"sorted":"A2:C4"})");
  EXPECT_EQ(column("A2:A4"), "1,2,3");

  // Another sheet named in the range is refused, the active one accepted.
  prepare([](Workbook& wb) { wb.sheets.push_back(Workbook::share(Sheet("Sheet2"))); });
  EXPECT_EQ(run("data.sort", R"({"range":"Sheet2!A1:C9","keys":[{"column":"A"}]})"),
            "error: invalid parameters for `data.sort`: `Sheet2!A1:C9` for `range` names a sheet other than the one this "
            "command works on");
  // The sheet name is matched without regard to case.
  EXPECT_EQ(run("data.sort", R"({"range":"sheet1!A1:C4","header":true,"keys":[{"column":"A","order":"desc"}]})"),
            R"({"sorted":"A2:C4"})");
  EXPECT_EQ(column("A2:A4"), "3,2,1");

  // An array formula in the block.
  ASSERT_TRUE(s.execute("cell.set", *parse_json(R"({"cell":"E2","input":"=1","array":true})")));
  EXPECT_EQ(run("data.sort", R"({"range":"A2:E4","header":false,"keys":[{"column":"A"}]})"),
            "error: You can't change part of an array.");
  EXPECT_EQ(column("A2:A4"), "3,2,1");
}

TEST_F(Sort, InOrderChangesNothing) {
  values("A1", R"([[1],[2],[3]])");
  const std::size_t steps = doc().undo.size();
  const auto before = doc().wb;
  EXPECT_EQ(run("data.sort", R"({"range":"A1:A3","header":false,"keys":[{"column":"A"}]})"), R"({"sorted":"A1:A3"})");
  // The document must still hold the very same snapshot, not an equal copy, and there is no new
  // undo step.
  EXPECT_EQ(doc().wb, before);
  EXPECT_EQ(doc().undo.size(), steps);
}

TEST_F(Sort, QuickSortColumns) {
  // Column D holds the order for offset 1, F for "Z" (clamped), C for "B1" (active cell's column, clamped).
  values("C2", R"([[1,3,9,2],[2,2,8,1],[3,1,7,3]])");
  // Sorting on D, which holds 3, 2, 1, reverses the rows, so C reads 3, 2, 1 afterwards.
  EXPECT_EQ(run("data.sortAscending", R"({"range":"C2:F4","column":1})"), R"({"sorted":"C2:F4"})");
  EXPECT_EQ(column("C2:C4"), "3,2,1");
  EXPECT_EQ(run("data.sortAscending", R"({"range":"C2:F4","column":"Z"})"), R"({"sorted":"C2:F4"})");
  EXPECT_EQ(column("F2:F4"), "1,2,3");
  doc().selection = Selection::at(0, 0);  // A1: left of the block, so column C
  EXPECT_EQ(run("data.sortDescending", R"({"range":"C2:F4","column":"B1"})"), R"({"sorted":"C2:F4"})");
  EXPECT_EQ(column("C2:C4"), "3,2,1");
}

TEST_F(Sort, RowEntriesPicturesAndObjects) {
  // The 8 in row 3 goes to row 8 and the 4 in row 6 goes to row 4; the checks below follow these
  // two rows.
  values("A1", R"([[1],[2],[8],[3],[5],[4],[6],[7],[9],[10]])");
  auto picture = std::make_shared<const CellPicture>();
  prepare([&](Workbook& wb) {
    Sheet* sh = wb.sheet_mut(0);
    sh->rows[2].hidden = true;     // row 3 stays hidden
    sh->rows[5].size = 30.0f;  // row 6's height, set by hand, travels to row 4
    sh->rows[5].custom = true;
    sh->set_picture(2, 2, picture);  // C3 travels to C8
    Chart chart;
    chart.anchor = Anchor{CellRef{2, 1}, 0, 0, 150, 70, AnchorMode::MoveAndSize};
    sh->charts.push_back(chart);
    Image moving;
    moving.anchor = Anchor{CellRef{2, 1}, 3, 4, 10, 10, AnchorMode::MoveOnly};
    Image fixed;
    fixed.anchor = Anchor{CellRef{2, 1}, 0, 0, 10, 10, AnchorMode::Absolute};
    sh->images = {moving, fixed};
  });
  ASSERT_EQ(run("data.sort", R"({"range":"A1:D10","header":false,"keys":[{"column":"A"}]})"), R"({"sorted":"A1:D10"})");
  EXPECT_EQ(column("A1:A10"), "1,2,3,4,5,6,7,8,9,10");
  // Hiding belongs to the position and not to the content: row 3 stays hidden although it now
  // holds another row's values. A height set by hand travels instead.
  EXPECT_TRUE(sheet().is_row_hidden(2));
  EXPECT_EQ(sheet().rows.at(3).size, 30.0f);
  // Row 6 may have no entry left or one without a size; either will do.
  EXPECT_FALSE(sheet().rows.contains(5) && sheet().rows.at(5).size);
  EXPECT_TRUE(sheet().cell_pictures.contains(CellRef{7, 2}));
  EXPECT_FALSE(sheet().cell_pictures.contains(CellRef{2, 2}));
  const Anchor& chart = sheet().charts.at(0).anchor;
  EXPECT_EQ(chart.cell, (CellRef{7, 1}));
  EXPECT_EQ(chart.height, 0.0f);
  EXPECT_EQ(chart.width, 150.0f);
  // A picture that only moves takes the new cell and keeps its offsets of 3 and 4 and its size.
  // The absolute one after it stays at B3, though that row was moved.
  EXPECT_EQ(sheet().images.at(0).anchor, (Anchor{CellRef{7, 1}, 3, 4, 10, 10, AnchorMode::MoveOnly}));
  EXPECT_EQ(sheet().images.at(1).anchor.cell, (CellRef{2, 1}));
}

// A sort a file recorded for the filter says how the rows lay when it was read: a sort of the
// filtered rows drops it, a sort elsewhere on the sheet leaves it.
TEST_F(Sort, ASortOfTheFilteredRowsDropsTheRecordedSort) {
  values("A1", R"([["H"],[3],[1],[2]])");
  values("C1", R"([[3],[1],[2]])");
  prepare([&](Workbook& wb) {
    AutoFilter f{*RangeRef::parse("A1:A4"), {}, {}};
    f.kept = Kept<AutoFilterSnapshot, AutoFilterMarkup>(f.snapshot(), AutoFilterMarkup{"<sortState ref=\"A2:A4\"/>", {}, {}});
    wb.sheet_mut(0)->autofilter = f;
  });
  ASSERT_EQ(run("data.sort", R"({"range":"C1:C3","header":false,"keys":[{"column":"C"}]})"), R"({"sorted":"C1:C3"})");
  // C1:C3 shares its rows with the filter but none of its columns, so sharing rows alone must not
  // drop the record.
  EXPECT_TRUE(sheet().autofilter->kept);
  ASSERT_EQ(run("data.sort", R"({"range":"A1:A4","header":true,"keys":[{"column":"A"}]})"), R"({"sorted":"A2:A4"})");
  EXPECT_FALSE(sheet().autofilter->kept);
}

// Columns put in order by a key row, against a plain stable sort of the columns: numbers, texts,
// blanks, style-only cells and formulas (a reference into their own column follows it, an
// absolute one stays) land in their column's new place; the cells beside the block and a merge
// below it stay; undo brings every cell back.
TEST_F(Sort, ColumnsMatchAStableSortOfTheirCells) {
  struct Case {
    const char* name;
    std::uint32_t rows, cols;
    bool descending;
  };
  const Case cases[] = {
      {"a few columns", 6, 7, false},
      {"many columns over several bands", 150, 40, true},
  };
  // The fixed seed makes each run use the same data. Both cases draw from this one generator, so
  // changing the first also changes the cells of the second.
  std::mt19937 rng(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.new_workbook();  // each case on a workbook of its own
    // The block starts at B2; row 2 holds the key. Cell kinds by (row, column).
    const std::uint32_t top = 1, left = 1;
    std::vector<std::vector<int>> kind(c.rows, std::vector<int>(c.cols));
    JsonArray rows;
    for (std::uint32_t r = 0; r < c.rows; ++r) {
      JsonArray line;
      for (std::uint32_t k = 0; k < c.cols; ++k) {
        const std::uint32_t x = rng() % 7;
        // Remembers what was put in each cell, since the checks after the sort depend on it. In
        // the first row the same number has another meaning, as it chooses the kind of key, so
        // those checks leave that row out.
        kind[r][k] = static_cast<int>(x);
        std::string col;
        append_col_letters(col, left + k);
        if (r == 0) {  // the key: blanks, a few texts, numbers with repeats
          line.push_back(x == 0 ? Json() : x == 1 ? Json("k" + std::to_string(rng() % 3)) : Json(double(rng() % 5)));
          continue;
        }
        switch (x) {
          case 0: case 3: line.push_back(Json()); break;  // blank, or style only
          case 1: line.push_back(Json(double(rng() % 100))); break;
          case 2: line.push_back(Json("t" + std::to_string(rng() % 100))); break;
          // Refers to the key cell of its own column, for instance =C2&"/3" in column C, so the
          // text of the formula must change when the column moves.
          case 4: line.push_back(Json("=" + col + "2&\"/" + std::to_string(r) + "\"")); break;
          default: line.push_back(Json("=$A$1+" + std::to_string(r))); break;
        }
      }
      rows.push_back(Json(std::move(line)));
    }
    values("A1", "[[100]]");
    RangeRef block(top, left, top + c.rows - 1, left + c.cols - 1);
    values(block.a1(), Json(std::move(rows)).dump());
    // Stands directly to the right of the block, where a sort reaching one column too far would
    // move it.
    values(CellRef{top, left + c.cols}.a1(), R"([["beside"]])");
    StyleId bold = 0;
    prepare([&](Workbook& wb) {
      Style st;
      st.font.bold = true;
      bold = wb.styles.intern(st);
      Sheet* sh = wb.sheet_mut(0);
      for (std::uint32_t r = 0; r < c.rows; ++r)
        for (std::uint32_t k = 0; k < c.cols; ++k)
          if (kind[r][k] == 3 || (kind[r][k] == 1 && r % 2 == 0)) sh->set_style(top + r, left + k, bold);
      sh->merges.push_back(RangeRef(top + c.rows + 2, left, top + c.rows + 2, left + 1));
    });
    // The plain sort of the columns by their key cell, blanks last either way.
    std::vector<std::uint32_t> order(c.cols);
    std::iota(order.begin(), order.end(), 0u);
    // Two blank keys compare as equal, which a strict ordering needs and which keeps their columns
    // in the old order. Once sorted, order[k] is the old column that belongs at place k.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      const Value va = sheet().value(top, left + a), vb = sheet().value(top, left + b);
      if (va.is_empty() || vb.is_empty()) return !va.is_empty() && vb.is_empty();
      const auto o = compare(va, vb);
      return c.descending ? o > 0 : o < 0;
    });
    struct Seen {
      std::string shown, formula;
      StyleId style;
    };
    auto seen = [&](std::uint32_t r, std::uint32_t col) {
      const Cell* cell = sheet().cell(r, col);
      return Seen{sheet().value(r, col).display(), cell && cell->formula ? cell->formula->text() : "",
                  cell ? cell->style : StyleId{0}};
    };
    // Filled before the command runs, because sheet() reads the document's current workbook and
    // would give the sorted cells afterwards.
    std::vector<std::vector<Seen>> was(c.rows);
    for (std::uint32_t r = 0; r < c.rows; ++r)
      for (std::uint32_t k = 0; k < c.cols; ++k) was[r].push_back(seen(top + r, left + k));

    const std::string params = std::string(R"({"range":")") + block.a1() + R"(","orientation":"columns","header":false,"keys":[{"row":2)" +
                               (c.descending ? R"(,"order":"desc")" : "") + "}]}";
    ASSERT_EQ(run("data.sort", params), std::string(R"({"sorted":")") + block.a1() + R"("})");
    for (std::uint32_t k = 0; k < c.cols; ++k) {
      std::string from, to;
      append_col_letters(from, left + order[k]);
      append_col_letters(to, left + k);
      for (std::uint32_t r = 0; r < c.rows; ++r) {
        const Seen want = was[r][order[k]], got = seen(top + r, left + k);
        std::string formula = want.formula;
        // Formula text comes without its equals sign, so the column letters stand at the very
        // start. Replacing as many characters as the old name has also works when the lengths
        // differ: AB2 moved to column C becomes C2.
        if (kind[r][order[k]] == 4 && r > 0) formula.replace(0, from.size(), to);
        EXPECT_EQ(got.shown, want.shown) << CellRef{top + r, left + k}.a1();
        EXPECT_EQ(got.formula, formula) << CellRef{top + r, left + k}.a1();
        EXPECT_EQ(got.style, want.style) << CellRef{top + r, left + k}.a1();
      }
    }
    EXPECT_EQ(shown(CellRef{top, left + c.cols}.a1()), "beside");
    EXPECT_EQ(shown("A1"), "100");
    EXPECT_EQ(sheet().merges.size(), 1u);
    // A later edit reaches the moved formulas through their moved references.
    values("A1", "[[200]]");
    for (std::uint32_t k = 0; k < c.cols; ++k)
      for (std::uint32_t r = 1; r < c.rows; ++r)
        if (kind[r][order[k]] == 5) EXPECT_EQ(shown(CellRef{top + r, left + k}.a1()), std::to_string(200 + r));
    // The edit of A1 is the latest step, so it has to be undone before the sort can be.
    ASSERT_TRUE(run("edit.undo").starts_with(R"({"undone":)"));  // the later edit
    ASSERT_EQ(run("edit.undo"), R"({"undone":"Sort"})");
    for (std::uint32_t r = 0; r < c.rows; ++r)
      for (std::uint32_t k = 0; k < c.cols; ++k) {
        const Seen got = seen(top + r, left + k);
        EXPECT_EQ(got.shown, was[r][k].shown);
        EXPECT_EQ(got.formula, was[r][k].formula);
        EXPECT_EQ(got.style, was[r][k].style);
      }
  }
}

// Thousands of rows over many bands sorted by two keys, against a stable sort of the rows: texts,
// numbers, styles and formulas go with their rows, whether the block spans whole rows or a
// column beside it stays; undo brings back every cell exactly as it was.
TEST_F(Sort, ManyRowsMoveWholeAndUndoExactly) {
  for (const bool beside : {false, true}) {
    SCOPED_TRACE(beside ? "a column beside the block" : "whole rows");
    s.new_workbook();
    constexpr std::uint32_t rows = 3000;
    std::mt19937 rng(3);
    prepare([&](Workbook& wb) {
      Style st;
      st.font.italic = true;
      const StyleId italic = wb.styles.intern(st);
      Sheet* sh = wb.sheet_mut(0);
      for (std::uint32_t r = 0; r < rows; ++r) {
        sh->set_value(r, 0, Value::text("k" + std::to_string(rng() % 40)));
        // Quarters are exact in binary, so the doubled values can be compared for equality later.
        sh->set_value(r, 1, Value::number(double(rng() % 500) / 4));
        if (r % 7) sh->set_value(r, 2, Value::text("row" + std::to_string(r)));
        // Every 35th row gets the style but no text, which leaves a cell there with nothing but a
        // style.
        if (r % 5 == 0) sh->set_style(r, 2, italic);
        sh->set_cell(r, 3, Cell::with_formula(Formula("B" + std::to_string(r + 1) + "*2")));
        if (beside) sh->set_value(r, 4, Value::number(r));
      }
    });
    // Holding the snapshot keeps the old cells alive, and the sheet reference below points into it
    // throughout the sort and the undo.
    const WorkbookSnapshot before = doc().wb;
    const Sheet& was = before->sheet(0);
    std::vector<std::uint32_t> order(rows);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      const auto o = compare(was.value(a, 0), was.value(b, 0));
      if (o != 0) return o < 0;
      // The second key runs downwards, hence the turned comparison. Rows equal in both keys give
      // false either way and keep their order.
      return compare(was.value(a, 1), was.value(b, 1)) > 0;
    });
    ASSERT_EQ(run("data.sort", R"({"range":"A1:D3000","header":false,"keys":[{"column":"A"},{"column":"B","order":"desc"}]})"),
              R"({"sorted":"A1:D3000"})");
    for (std::uint32_t r = 0; r < rows; ++r) {
      const std::uint32_t from = order[r];
      for (std::uint32_t c = 0; c < 3; ++c) {
        const Cell* got = sheet().cell(r, c);
        const Cell* want = was.cell(from, c);
        // A place that had no cell must have none after the move either, not an empty one.
        ASSERT_EQ(got == nullptr, want == nullptr) << CellRef{r, c}.a1();
        if (want) EXPECT_EQ(*got, *want) << CellRef{r, c}.a1();
      }
      // Column D is checked apart from the others, because its formula must name its new row: B9*2
      // moved to row 4 reads B4*2.
      EXPECT_EQ(sheet().cell(r, 3)->formula->text(), "B" + std::to_string(r + 1) + "*2");
      EXPECT_EQ(sheet().value(r, 3), Value::number(was.value(from, 1).as_number() * 2)) << r;
      if (beside) EXPECT_EQ(sheet().value(r, 4), Value::number(r));
    }
    ASSERT_EQ(run("edit.undo"), R"({"undone":"Sort"})");
    // Compares the stored cells one by one with their positions, so an extra or missing cell shows
    // up even if it would display as blank.
    const auto now = sheet().cells.iter(), then = was.cells.iter();
    ASSERT_EQ(now.size(), then.size());
    for (std::size_t i = 0; i < now.size(); ++i) {
      ASSERT_EQ(now[i].first, then[i].first);
      EXPECT_EQ(*now[i].second, *then[i].second) << now[i].first.a1();
    }
  }
}

TEST(SortOrder, CaseOrder) {
  EXPECT_LT(cmd::data::case_order("apple", "Apple"), 0);
  EXPECT_GT(cmd::data::case_order("APPLE", "Apple"), 0);
  EXPECT_EQ(cmd::data::case_order("abc", "abc"), 0);
  // The accented letters are two bytes each in UTF-8 and must still count as the same letter in
  // two cases.
  EXPECT_LT(cmd::data::case_order("\xC3\xA9t\xC3\xA9", "\xC3\x89t\xC3\xA9"), 0);  // été before Été
}

// The order of many lines by several keys against a plain stable sort of their values: keys
// whose ranks fit in one integer together, and keys too many and too varied for that.
TEST(SortOrder, ManyLinesMatchAStableSortOfTheirValues) {
  struct Case {
    const char* name;
    std::uint32_t keys, distinct;
    bool descending_second;
    bool blanks;
  };
  // The number of distinct values sets how much room the ranks take. Seven values need 3 bits,
  // while 900 need 10, so four such keys come to 40 bits and no longer fit in 32.
  const Case cases[] = {
      {"two keys of few values, no blanks", 2, 7, true, false},
      {"two keys of few values", 2, 7, true, true},
      {"two keys of many values", 2, 5000, false, true},
      {"four keys whose ranks need more than 32 bits", 4, 900, true, true},
  };
  std::mt19937 rng(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    constexpr std::uint32_t lines = 3000;
    Workbook wb;
    Sheet* sh = wb.sheet_mut(0);
    for (std::uint32_t r = 0; r < lines; ++r)
      for (std::uint32_t k = 0; k < c.keys; ++k) {
        const std::uint32_t x = rng() % c.distinct;
        // With seven distinct values only 3 is left out, so about one cell in seven is blank; with
        // more values it is about one in eleven.
        if (c.blanks && x % 11 == 3) continue;
        // Even keys hold texts and odd ones numbers, so the ranks of both kinds are combined in
        // one order.
        if (k % 2) sh->set_value(r, k, Value::number(double(x) / 4 - 100));
        else sh->set_value(r, k, Value::text("v" + std::to_string(x)));
      }
    std::vector<cmd::data::SortKey> keys(c.keys);
    for (std::uint32_t k = 0; k < c.keys; ++k) {
      keys[k].line = k;
      keys[k].descending = c.descending_second && k == 1;
    }
    const RangeRef block(0, 0, lines - 1, c.keys - 1);
    const auto got = cmd::data::sorted_lines(wb, *sh, block, keys, false, false);
    std::vector<std::uint32_t> want(lines);
    std::iota(want.begin(), want.end(), 0u);
    std::stable_sort(want.begin(), want.end(), [&](std::uint32_t a, std::uint32_t b) {
      for (std::uint32_t k = 0; k < c.keys; ++k) {
        const Value va = sh->value(a, k), vb = sh->value(b, k);
        // Decided before the direction is looked at, so a descending key does not bring its blanks
        // to the front.
        if (va.is_empty() != vb.is_empty()) return vb.is_empty();  // blanks last either way
        if (va.is_empty()) continue;
        const auto order = compare(va, vb);
        if (order == 0) continue;
        return keys[k].descending ? order > 0 : order < 0;
      }
      return false;
    });
    EXPECT_EQ(got, want);
  }
}


// Numbers order as their 15-digit roundings do, ties keeping their lines' order: short decimals
// of every size (which the ranking recognises without printing them), values differing only past
// the fifteenth digit, and arbitrary doubles, against a stable sort by round15.
TEST(SortOrder, NumbersTieAsTheirFifteenDigitRoundings) {
  // The opening values are chosen as pairs near the limit: 0.1 + 0.2 ties with 0.3, and the two
  // sixteen-digit numbers tie as well, while 123.450000000001 still differs from 123.45 in its
  // fifteenth digit. Negative zero ties with zero.
  std::vector<double> numbers = {0.1 + 0.2,         0.3,    1234567890123456, 1234567890123457, 123.45,
                                 123.450000000001, -0.0,   0,                1e-20,            2e-20,
                                 -2.5,             -2.5000000000000004,     999999999999999.9, 1e15, 0.001,
                                 0.0009999999999999998};
  std::mt19937_64 rng(11);
  for (int i = 0; i < 3000; ++i) {
    const double scale = std::pow(10.0, static_cast<int>(rng() % 24) - 8);
    switch (i % 4) {
      case 0: numbers.push_back(static_cast<double>(rng() % 100000) / 100 * scale); break;
      case 1: numbers.push_back(-static_cast<double>(rng() % 1000) * scale); break;
      // The mask clears the top bit of the exponent, so random bits can never form an infinity or
      // a NaN, and the size stays below 2. A NaN would break the ordering the stable sort relies
      // on.
      case 2: numbers.push_back(std::bit_cast<double>(rng() & 0xBFFFFFFFFFFFFFFFull) * (i % 8 == 2 ? -1 : 1)); break;
      // Takes a number already in the list and changes it by less than one part in 10^15, which
      // makes exact repeats and near ties with earlier lines.
      default: numbers.push_back(numbers[rng() % numbers.size()] * (1 + 1e-16 * static_cast<double>(rng() % 9)));
    }
  }
  Workbook wb;
  Sheet* sh = wb.sheet_mut(0);
  const auto lines = static_cast<std::uint32_t>(numbers.size());
  for (std::uint32_t r = 0; r < lines; ++r) sh->set_value(r, 0, Value::number(numbers[r]));
  std::vector<cmd::data::SortKey> keys(1);
  const auto got = cmd::data::sorted_lines(wb, *sh, RangeRef(0, 0, lines - 1, 0), keys, false, false);
  std::vector<std::uint32_t> want(lines);
  std::iota(want.begin(), want.end(), 0u);
  // Equal roundings give false in both directions, so tied numbers stay in line order, and the
  // result under test has to do the same.
  std::stable_sort(want.begin(), want.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return round15(numbers[a]) < round15(numbers[b]); });
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace quorvane
