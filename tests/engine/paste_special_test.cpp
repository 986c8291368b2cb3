// Paste special through the command bus: anchors and tiles, formulas, links, kinds, merges,
// validations, styles between documents, and the bounded walk.
#include <random>
#include <string>

#include "clip_fixture.h"
#include "engine/clipboard/paste_block.h"
#include "engine/edit/edit.h"
#include "engine/structure/edit_wrapper.h"

namespace quorvane::clip_test {
namespace {

// Copies ranges and pastes them with edit.pasteSpecial, then reads back cells, styles, comments,
// merges and validation rules. A copy leaves a snapshot in the session's clipboard, and later
// pastes read that snapshot, so one copy often serves several pastes. The target is the current
// selection unless "at" names an anchor. The last test goes below the commands and calls
// paste_block with a plan of its own, to compare two ways of walking the block. Steps in a test
// build on each other, so their order matters.
TEST_F(Clip, AnchorAndTiles) {
  ok("range.setValues", R"({"range":"A1","values":[[1,2],[3,4]]})");
  ok("edit.copy", R"({"range":"A1:B2"})");
  ok("selection.set", R"({"range":"B2:E7"})");
  // The selection has 6 rows and 4 columns, both multiples of 2, so the 2 × 2 block is repeated
  // three times down and twice across. E7 is 5 rows and 3 columns from the corner, which is the
  // block's last cell, 4; D6 is 4 and 2 away, which is its first, 1.
  EXPECT_EQ(ok("edit.pasteSpecial", R"({"what":"all"})"), R"({"pasted":"B2:E7"})");
  EXPECT_EQ(shown("E7"), "4");
  EXPECT_EQ(shown("D6"), "1");
  ok("selection.set", R"({"range":"B2:F6"})");
  // A selection of 5 by 5 is no multiple of the block, so the block is pasted once at its top left
  // cell.
  EXPECT_EQ(ok("edit.pasteSpecial", R"({"what":"all"})"), R"({"pasted":"B2:C3"})");
  ok("selection.set", R"({"range":"B2:E7"})");
  // An explicit "at" switches tiling off: the selection would still fit, but only one block is
  // written.
  EXPECT_EQ(ok("edit.pasteSpecial", R"({"what":"all","at":"H1"})"), R"({"pasted":"H1:I2"})");
  // A transposed 2 × 3 block tiles a selection by 3 × 2.
  ok("range.setValues", R"({"range":"K1","values":[[1,2,3],[4,5,6]]})");
  ok("edit.copy", R"({"range":"K1:M2"})");
  ok("selection.set", R"({"range":"K5:L10"})");
  EXPECT_EQ(ok("edit.pasteSpecial", R"({"transpose":true})"), R"({"pasted":"K5:L10"})");
  // After the swap of rows and columns, K7 (two down) reads the copy's first row, third column.
  // L10 is 5 down and 1 across, which in the second tile is row 2, column 1 of the turned block
  // and so the 6 in the copy's second row.
  EXPECT_EQ(shown("K7"), "3");
  EXPECT_EQ(shown("L7"), "6");
  EXPECT_EQ(shown("L10"), "6");
  // Whole columns and a block at the last row are pasted once, cut at the grid.
  ok("edit.copy", R"({"range":"A1"})");
  ok("selection.set", R"({"range":"C:C"})");
  EXPECT_EQ(ok("edit.pasteSpecial"), R"({"pasted":"C1"})");
  ok("edit.copy", R"({"range":"A1:B2"})");
  EXPECT_EQ(ok("edit.pasteSpecial", R"({"at":"A1048576"})"), R"({"pasted":"A1048576:B1048576"})");
  EXPECT_EQ(shown("B1048576"), "2");
}

TEST_F(Clip, FormulasMoveByEachCellsOffset) {
  set("B1", "=A1");
  set("C1", "=$A$1");
  set("B2", "=A1");
  ok("edit.copy", R"({"range":"B1"})");
  ok("edit.pasteSpecial", R"({"at":"D3"})");
  // From B1 to D3 is two rows down and two columns right, so A1 becomes C3.
  EXPECT_EQ(formula("D3"), "C3");
  ok("selection.set", R"({"range":"B5:B7"})");
  ok("edit.pasteSpecial");
  // With a tiled paste each copy is shifted by its own distance from B1, not by that of the first
  // tile: four rows for B5, six for B7.
  EXPECT_EQ(formula("B5"), "A5");
  EXPECT_EQ(formula("B7"), "A7");
  ok("edit.copy", R"({"range":"C1"})");
  ok("edit.pasteSpecial", R"({"at":"F9"})");
  EXPECT_EQ(formula("F9"), "$A$1");
  ok("edit.copy", R"({"range":"B2"})");
  ok("edit.pasteSpecial", R"({"at":"A1"})");
  // Moving B2 to A1 shifts one row up and one column left, and A1 has no cell there.
  EXPECT_EQ(formula("A1"), "#REF!");
}

// A pasted formula is parsed once: every copy holds its source shape's tree at its own offset,
// spelled and computed as a copy moved on its own would be; copies leaving the grid get #REF!.
TEST_F(Clip, PastedCopiesShareTheirShapesTree) {
  ok("range.setValues", R"({"range":"A1:A4","values":[[1],[2],[3],[4]]})");
  // The odd spelling is deliberate input: lower case and spaces must be gone from the formulas
  // read back below.
  ok("range.fill", R"x({"range":"B1:B4","input":"=a1 * 2 + $A$1 + SUM(A$1:A1)"})x");
  set("C1", "=A3-1");
  ok("edit.copy", R"({"range":"B1:C4"})");
  ok("selection.set", R"({"range":"E2:F9"})");
  EXPECT_EQ(ok("edit.pasteSpecial", R"({"what":"formulas"})"), R"({"pasted":"E2:F9"})");
  // E2 comes from B1, one row down and three columns right: A1 becomes D2, $A$1 stays, and A$1:A1
  // becomes D$1:D2. Column D is empty, so only $A$1 counts and the result is 1. E9 is the fourth
  // row of the second tile, and F6 the first.
  const struct {
    const char* cell;
    const char* formula;
    const char* shown;
  } want[] = {{"E2", "D2*2+$A$1+SUM(D$1:D2)", "1"}, {"E9", "D9*2+$A$1+SUM(D$1:D9)", "1"},
              {"F2", "D4-1", "-1"},                   {"F6", "D8-1", "-1"}};
  for (const auto& w : want) {
    EXPECT_EQ(formula(w.cell), w.formula) << w.cell;
    EXPECT_EQ(shown(w.cell), w.shown) << w.cell;
  }
  const Cell* e2 = cell("E2");
  const Cell* e9 = cell("E9");
  EXPECT_EQ(e2->formula->shape_tree, cell("B1")->formula->shape_tree);
  EXPECT_EQ(e9->formula->shape_tree, e2->formula->shape_tree);
  // Both sides are dereferenced, so this compares the contents of the trees: the shared tree seen
  // from E9 must equal one parsed from E9's own text.
  EXPECT_EQ(*e9->formula->tree(), *Formula("D9*2+$A$1+SUM(D$1:D9)").tree());
  // Above row 1 a relative reference leaves the grid.
  set("G10", "=A1+B9");
  ok("edit.copy", R"({"range":"G10"})");
  ok("selection.set", R"({"range":"H1:H2"})");
  ok("edit.pasteSpecial");
  // H1 is nine rows above G10, which pushes both A1 and B9 off the grid. H2 is only eight above,
  // so B9 still fits and becomes C1.
  EXPECT_EQ(formula("H1"), "#REF!+#REF!");
  EXPECT_EQ(formula("H2"), "#REF!+C1");
}

TEST_F(Clip, LinksNameTheSourceSheetWhenNeeded) {
  prepare([](Workbook& w) {
    w.sheets.push_back(Workbook::share(Sheet("Sheet2")));
    w.sheets.push_back(Workbook::share(Sheet("Q1 data")));
  });
  set("A1", "7");
  ok("edit.copy", R"({"range":"A1"})");
  ok("edit.pasteSpecial", R"({"link":true,"at":"C1"})");
  // On the source sheet itself the link needs no sheet name; the next paste, onto Sheet2, must add
  // Sheet1!.
  EXPECT_EQ(formula("C1"), "A1");
  EXPECT_EQ(shown("C1"), "7");
  ok("edit.pasteSpecial", R"({"link":true,"at":"C1","sheet":"Sheet2"})");
  EXPECT_EQ(formula("C1", 1), "Sheet1!A1");
  ok("edit.copy", R"({"range":"'Q1 data'!A1"})");
  // The sheet can be given by index as well as by name. The source name contains a space, so the
  // link has to put it in quotes.
  ok("edit.pasteSpecial", R"({"link":true,"at":"D1","sheet":0})");
  EXPECT_EQ(formula("D1"), "'Q1 data'!A1");
  // With "comments" a link stores no formula.
  ok("edit.pasteSpecial", R"({"link":true,"what":"comments","at":"E1","sheet":0})");
  EXPECT_EQ(cell("E1"), nullptr);
}

TEST_F(Clip, MergesGoToTheFirstTileOnlyAndNotWhenTransposed) {
  prepare([&](Workbook& w) {
    // The first merge is part of the copied block. The second lies where that block will land: the
    // pasted E5:F6 would share F6 with F6:G6, so the old merge has to go, since merges must not
    // overlap.
    writable(w).merges = {*RangeRef::parse("A1:B2"), *RangeRef::parse("F6:G6")};
  });
  set("A1", "1");
  ok("edit.copy", R"({"range":"A1:C3"})");
  ok("edit.pasteSpecial", R"({"at":"E5"})");
  EXPECT_EQ(sheet().merges, (std::vector<RangeRef>{*RangeRef::parse("A1:B2"), *RangeRef::parse("E5:F6")}));
  ok("edit.pasteSpecial", R"({"at":"J1","transpose":true})");
  ok("edit.pasteSpecial", R"({"at":"N1","what":"values"})");
  // Neither the transposed paste nor the one of values adds a merge, so the count stays at 2.
  EXPECT_EQ(sheet().merges.size(), 2u);
  ok("selection.set", R"({"range":"A10:C15"})");
  ok("edit.pasteSpecial");
  // The selection takes two tiles of three rows. The second starts at A13 and gets no merge of its
  // own.
  EXPECT_EQ(sheet().merges.back().a1(), "A10:B11");
  EXPECT_EQ(sheet().merges.size(), 3u);
}

TEST_F(Clip, ArithmeticReadsTheCopyAndTheTarget) {
  ok("range.setValues", R"({"range":"A1","values":[[1],[2],[3]]})");
  ok("edit.copy", R"({"range":"A1:A3"})");
  // The copy is pasted onto its own source. The pasted operands come from the snapshot, so each
  // number is added to itself once: 2, 4, 6.
  ok("edit.pasteSpecial", R"({"at":"A1","operation":"add"})");
  EXPECT_EQ(shown("A1") + shown("A2") + shown("A3"), "246");
  set("C1", "=A1*2");
  ok("edit.copy", R"({"range":"A1"})");
  ok("edit.pasteSpecial", R"({"at":"C1","operation":"add"})");
  EXPECT_EQ(formula("C1"), "(A1*2)+2");
  // A1 is 2 after the first paste, so (2*2)+2 is 6. The pasted 2 enters the formula as a constant,
  // not as a reference to A1.
  EXPECT_EQ(shown("C1"), "6");
  // A formula cell of the source is pasted as a formula: no arithmetic.
  ok("edit.copy", R"({"range":"C1"})");
  ok("edit.pasteSpecial", R"({"at":"D1","operation":"multiply"})");
  EXPECT_EQ(formula("D1"), "(B1*2)+2");
}

TEST_F(Clip, KindsTakeTheirParts) {
  // The source A1 is bold, with a percent format and a thin left border. D1 to D8 are red with a
  // thick top border, and hold the text "old" and a comment. Each paste below uses a fresh row of
  // column D, so what it brought and what it left can be told apart.
  prepare([&](Workbook& w) {
    Style bold;
    bold.font.bold = true;
    bold.num_fmt = NumFmt("0.00%");
    bold.borders.left.style = BorderStyle::Thin;
    const StyleId b = w.styles.intern(bold);
    Style red;
    red.fill.set_fg(Color::from_hex("#FF0000").value());
    red.borders.top.style = BorderStyle::Thick;
    const StyleId r = w.styles.intern(red);
    Sheet& sh = writable(w);
    sh.set_style(0, 0, b);
    sh.comments[CellRef{0, 0}] = Comment{.author = "a", .text = "note"};
    for (std::uint32_t row = 0; row < 8; ++row) {
      sh.set_cell(row, 3, Cell(Value::text("old"), r));
      sh.comments[CellRef{row, 3}] = Comment{.author = "t", .text = "kept"};
    }
  });
  set("A1", "=1+1");
  ok("edit.copy", R"({"range":"A1"})");
  // Looks the style up in the current workbook at each call. It reads through the cell pointer, so
  // it may only be used for cells that exist.
  auto style_of = [&](std::string_view a1) { return wb().styles.get(cell(a1)->style); };

  // The computed 2 arrives without its formula, and the red fill and the comment of the target
  // stay.
  ok("edit.pasteSpecial", R"({"what":"values","at":"D1"})");
  EXPECT_EQ(value("D1"), Value::number(2));
  EXPECT_EQ(formula("D1"), "");
  EXPECT_TRUE(style_of("D1").fill != Style().fill);
  EXPECT_EQ(sheet().comments.at(at("D1")).text, "kept");

  ok("edit.pasteSpecial", R"({"what":"formats","at":"D2"})");
  EXPECT_EQ(shown("D2"), "old");
  EXPECT_TRUE(style_of("D2").font.bold);

  // Borders are the target's own: the thick top stays and the thin left one does not arrive.
  // Despite the "all" in its name, this kind leaves the target's comment alone.
  ok("edit.pasteSpecial", R"({"what":"allExceptBorders","at":"D3"})");
  EXPECT_EQ(formula("D3"), "1+1");
  EXPECT_TRUE(style_of("D3").font.bold);
  EXPECT_EQ(style_of("D3").borders.top.style, BorderStyle::Thick);
  EXPECT_EQ(style_of("D3").borders.left.style, BorderStyle::None);
  EXPECT_EQ(sheet().comments.at(at("D3")).text, "kept");

  // Only the number format is taken from the source style. It is merged into the target's style,
  // so the red fill stays and bold does not arrive.
  ok("edit.pasteSpecial", R"({"what":"formulasAndNumberFormats","at":"D4"})");
  EXPECT_EQ(formula("D4"), "1+1");
  EXPECT_EQ(style_of("D4").num_fmt.text(), "0.00%");
  EXPECT_FALSE(style_of("D4").font.bold);
  EXPECT_TRUE(style_of("D4").fill != Style().fill);

  ok("edit.pasteSpecial", R"({"what":"comments","at":"D5"})");
  EXPECT_EQ(sheet().comments.at(at("D5")).text, "note");
  EXPECT_EQ(shown("D5"), "old");

  ok("edit.pasteSpecial", R"({"what":"all","at":"D6"})");
  EXPECT_EQ(sheet().comments.at(at("D6")).text, "note");
  EXPECT_EQ(shown("D6"), "2");

  // "all" of an empty cell empties the target but keeps its comment.
  ok("edit.copy", R"({"range":"Z1"})");
  ok("edit.pasteSpecial", R"({"what":"all","at":"D7"})");
  EXPECT_EQ(cell("D7"), nullptr);
  EXPECT_EQ(sheet().comments.at(at("D7")).text, "kept");
  // The copied Z1 is empty and has no style, so pasting its formats sets the target back to style
  // 0 and keeps the text.
  ok("edit.pasteSpecial", R"({"what":"formats","at":"D8"})");
  EXPECT_EQ(cell("D8")->style, 0u);
  EXPECT_EQ(shown("D8"), "old");
}

TEST_F(Clip, SkipBlanksSpillsAndValues) {
  prepare([&](Workbook& w) {
    Style bold;
    bold.font.bold = true;
    const StyleId b = w.styles.intern(bold);
    writable(w).set_style(1, 0, b);  // A2 holds only a style
  });
  set("A1", "1");
  set("A3", "=\"\"");
  set("C1", "=SEQUENCE(3)");
  ok("range.setValues", R"({"range":"E1","values":[["x"],["y"],["z"]]})");
  ok("edit.copy", R"({"range":"A1:A3"})");
  ok("edit.pasteSpecial", R"({"at":"E1","skipBlanks":true})");
  // A2 has only a style and is blank, so "y" stays. A3 has a formula that gives empty text; that
  // is not blank, so it overwrites "z". The bar in the joined string shows that the empty part is
  // E3.
  EXPECT_EQ(shown("E1") + shown("E2") + "|" + shown("E3"), "1y|");
  ok("edit.copy", R"({"range":"C2"})");
  // C2 only shows a number spilled from C1's SEQUENCE. As values it gives 2, but it has no content
  // of its own, so "all" leaves G2 without a cell.
  ok("edit.pasteSpecial", R"({"at":"G1","what":"values"})");
  ok("edit.pasteSpecial", R"({"at":"G2","what":"all"})");
  EXPECT_EQ(shown("G1"), "2");
  EXPECT_EQ(cell("G2"), nullptr);
}

TEST_F(Clip, PicturesTravelAndGiveValueErrorsToArithmetic) {
  prepare([&](Workbook& w) {
    auto pic = std::make_shared<const CellPicture>(CellPicture{{1, 2, 3}, "image/png", "dot"});
    writable(w).set_picture(0, 0, pic);  // A1
    writable(w).set_picture(4, 2, pic);  // C5
  });
  set("B1", "10");
  set("C1", "10");
  set("A5", "3");
  ok("edit.copy", R"({"range":"A1"})");
  ok("edit.pasteSpecial", R"({"at":"A3"})");
  EXPECT_TRUE(sheet().cell_pictures.contains(at("A3")));
  // A picture can't be calculated with: the result is #VALUE! in place of 10 plus something, and
  // the picture itself is not placed.
  ok("edit.pasteSpecial", R"({"at":"B1","operation":"add"})");
  EXPECT_EQ(value("B1"), Value::error(CellError::Value));
  EXPECT_FALSE(sheet().cell_pictures.contains(at("B1")));
  ok("edit.copy", R"({"range":"A5"})");
  // Here the picture is in the target and the pasted cell is the plain 3. The error is the same,
  // and the target loses its picture. "Add" is not the name of the sum but falls under
  // Operation::Other, which the picture turns into an error too.
  ok("edit.pasteSpecial", R"({"at":"C5","operation":"Add"})");
  EXPECT_EQ(value("C5"), Value::error(CellError::Value));
  EXPECT_FALSE(sheet().cell_pictures.contains(at("C5")));
  ok("edit.pasteSpecial", R"({"at":"C1","what":"formats"})");
  EXPECT_EQ(value("C1"), Value::number(10));
}

TEST_F(Clip, ValidationRulesArePastedOverTheArea) {
  prepare([&](Workbook& w) {
    Sheet& sh = writable(w);
    Validation list;
    list.ranges = {*RangeRef::parse("A1:A4")};
    list.kind = ValidationKind::Custom;
    list.f1 = "A1>B1";
    sh.validations.push_back(list);
    Validation old;
    old.ranges = {*RangeRef::parse("D1:D10")};
    old.kind = ValidationKind::Whole;
    old.f1 = "1";
    sh.validations.push_back(old);
  });
  // The copied block covers only rows 2 and 3 of the rule on A1:A4, and its column B has no rule
  // at all.
  ok("edit.copy", R"({"range":"A2:B3"})");
  EXPECT_EQ(ok("edit.pasteSpecial", R"({"what":"validation","at":"D5"})"), R"({"pasted":"D5:E6"})");
  const auto& v = sheet().validations;
  ASSERT_EQ(v.size(), 3u);
  // The old rule loses D5:D6 and splits in two around the gap, so a cell does not end up under
  // both rules. The new rule covers column D only, as the copied one covered only column A.
  EXPECT_EQ(v[1].ranges, (std::vector<RangeRef>{*RangeRef::parse("D1:D4"), *RangeRef::parse("D7:D10")}));
  EXPECT_EQ(v[2].kind, ValidationKind::Custom);
  EXPECT_EQ(v[2].ranges, std::vector<RangeRef>{*RangeRef::parse("D5:D6")});
  // The rule read A2>B2 at A2, so it reads that way at D5 too.
  EXPECT_EQ(v[2].f1, "A2>B2");
}

TEST_F(Clip, StylesAndColumnEntriesTravelBetweenDocuments) {
  prepare([&](Workbook& w) {
    Style fill;
    fill.fill.set_fg(Color::from_hex("#00FF00").value());
    // These five styles push the fill's id higher than it would otherwise be. A paste that carried
    // the bare id into the new document, without adding the style there, would then not find the
    // green fill.
    for (int i = 0; i < 5; ++i) {
      Style filler;
      filler.font.size = 20.0f + i;
      w.styles.intern(filler);
    }
    const StyleId f = w.styles.intern(fill);
    Sheet& sh = writable(w);
    sh.set_cell(0, 1, Cell(Value::number(3), f));
    sh.cols[1] = LineInfo{.size = 120.0f, .style = f};
  });
  // Held by value, because the comparison is made after another document has become active.
  const Style green = wb().styles.get(cell("B1")->style);
  ok("edit.copy", R"({"range":"B1"})");
  s.new_workbook();
  ASSERT_EQ(s.active, 1u);
  ok("edit.pasteSpecial", R"({"at":"E1"})");
  EXPECT_EQ(wb().styles.get(cell("E1")->style), green);
  // The column entry is pasted whole, its style included, so that style must be translated to the
  // new document as well. Column F has index 5. No cell is created.
  ok("edit.pasteSpecial", R"({"what":"columnWidths","at":"F1"})");
  ASSERT_TRUE(sheet().cols.contains(5));
  EXPECT_EQ(sheet().cols.at(5).size, 120.0f);
  EXPECT_EQ(wb().styles.get(*sheet().cols.at(5).style), green);
  EXPECT_EQ(cell("F1"), nullptr);
}

TEST_F(Clip, HugeExplicitRangesAreWalkedByWhatIsStored) {
  set("B2", "1");
  set("C3", "=B2+1");
  // The range spans some 17 billion positions but only two stored cells, so the paste must go by
  // what is stored. Shifted by one row and one column, it ends exactly at the last cell of the
  // grid.
  ok("edit.copy", R"({"range":"A1:XFC1048575"})");
  EXPECT_EQ(ok("edit.pasteSpecial", R"({"at":"B2"})"), R"({"pasted":"B2:XFD1048576"})");
  EXPECT_EQ(shown("C3"), "1");
  EXPECT_EQ(formula("D4"), "C3+1");
  EXPECT_EQ(shown("D4"), "2");
  // B2 takes the empty A1 and is emptied, C3 takes the 1 and D4 the formula, which leaves two
  // cells.
  EXPECT_EQ(sheet().cells.len(), 2u);
  const auto before = doc().wb;
  // Arithmetic gives a result even where the copy is empty, as 10*empty is 0, so stored cells
  // alone would not do for it. Such a range is refused, and so is a link of this size, before the
  // workbook is touched.
  EXPECT_EQ(fails("edit.pasteSpecial", R"({"at":"B2","operation":"add"})"),
            "invalid parameters for `edit.pasteSpecial`: range too large");
  EXPECT_EQ(fails("edit.pasteSpecial", R"({"at":"B2","link":true})"),
            "invalid parameters for `edit.pasteSpecial`: range too large");
  EXPECT_EQ(doc().wb, before);
}

// The bounded walk gives what visiting every position gives, over random small blocks.
TEST_F(Clip, BoundedWalkMatchesTheFullWalk) {
  // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing block
  // comes back in the next run.
  std::mt19937 rng(7);
  prepare([&](Workbook& w) {
    Style bold;
    bold.font.bold = true;
    bold.num_fmt = NumFmt("0.0");
    const StyleId b = w.styles.intern(bold);
    Sheet& sh = writable(w);
    for (std::uint32_t r = 0; r < 8; ++r) {
      for (std::uint32_t c = 0; c < 8; ++c) {
        switch (rng() % 6) {
          case 0: sh.set_value(r, c, Value::number(double(rng() % 9))); break;
          case 1: sh.set_value(r, c, Value::text("t")); break;
          case 2: sh.set_cell(r, c, Cell::with_formula(Formula("A1+1"))); break;
          case 3: sh.set_style(r, c, b); break;
          case 4: sh.comments[CellRef{r, c}] = Comment{.text = "c"}; break;
          default: break;
        }
      }
    }
  });
  const char* kinds[] = {"all", "formulas", "values", "formats", "comments", "allExceptBorders",
                         "formulasAndNumberFormats", "valuesAndNumberFormats", "columnWidths"};
  const char* ops[] = {"none", "add", "divide", "Add"};
  const auto start = doc().wb;
  int compared = 0;
  for (const char* kind : kinds) {
    for (const char* op : ops) {
      // The two bits of flags stand for skip blanks and transpose, which gives four combinations
      // for each pair of kind and operation.
      for (int flags = 0; flags < 4; ++flags) {
        SCOPED_TRACE(std::string(kind) + " " + op + " " + std::to_string(flags));
        doc().wb = start;
        ok("edit.copy", R"({"range":"B2:D4"})");
        clipboard::PastePlan plan;
        plan.what = *clipboard::what_from(kind);
        plan.op = clipboard::operation_from(op);
        plan.skip_blanks = flags & 1;
        plan.transpose = flags & 2;
        // The anchor is C4, inside the copied B2:D4, so target and source overlap. Two tiles of
        // three rows reach down to row 9, one row past the random block, so targets that are empty
        // are covered too.
        plan.anchor = CellRef{3, 2};
        plan.row_tiles = 2;
        std::shared_ptr<const Workbook> results[2];
        for (int full = 0; full < 2; ++full) {
          // Both runs must start from the same workbook; otherwise the second would paste over the
          // result of the first.
          doc().wb = start;
          plan.visit_all = full;
          // paste_block is called directly inside an edit because visit_all is set on the plan.
          // Result 0 comes from the bounded walk and result 1 from the full one.
          auto r = structure::edit(s, [&](edit::Ctx& c) { return clipboard::paste_block(c, *s.clipboard, plan); });
          ASSERT_TRUE(r);
          results[full] = doc().wb;
        }
        const Sheet& a = results[0]->sheet(0);
        const Sheet& b = results[1]->sheet(0);
        EXPECT_TRUE(a.cells.diff(b.cells).empty());
        EXPECT_EQ(a.comments, b.comments);
        EXPECT_EQ(a.cols, b.cols);
        // The style tables must match as well, so the bounded walk may not add styles that the
        // full walk doesn't, or the reverse.
        EXPECT_EQ(results[0]->styles, results[1]->styles);
        ++compared;
      }
    }
  }
  EXPECT_EQ(compared, 9 * 4 * 4);
}

}  // namespace
}  // namespace quorvane::clip_test
