// Tests of formula shapes and copies: a copy made from a parsed formula equals parsing the copy.
#include "formula/shape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/adjust.h"
#include "formula/parser.h"
#include "formula/printer.h"

namespace quorvane {
namespace {

std::string shape_of(std::string_view text, CellRef at) {
  std::string key;
  std::size_t n = 0;
  EXPECT_TRUE(formula_shape(text, at, key, n)) << text;
  return key;
}

// For each text at B2 and each offset: the text of the moved tree has the same shape at the moved
// cell, and the copier gives exactly that tree and text without parsing.
TEST(FormulaShape, CopiesEqualParsedCopies) {
  const std::string_view texts[] = {
      "C2*D2",
      "SUM(A2:F2)",
      "VLOOKUP(B2,Lookup!$A$2:$D$1001,2,FALSE)",
      "INDEX(Lookup!$C$2:$C$1001,MATCH(B2,Lookup!$A$2:$A$1001,0))",
      "IF(F2>=2500,\"high\",IF(F2>=500,\"mid\",\"low\"))",
      "SUMIFS('My Sheet'!$C$2:$C$1001,Lookup!$D$2:$D$1001,E2,Lookup!$A$2:$A$1001,\"<=\"&B2)",
      "E2&\"-A1-\"&H2",
      "M1+F2",
      "ROUND(M2/A2,4)",
      "$A2+B$2+$C$2",
      "A1#+1",
      "SUM(A1:B2 B1:C3)",
      "SUM((A1,B2))",
      "Jan:Mar!B2*2",
      "-A1%",
      "{1,2;3,4}+A1",
      "LET(x,A1,x+B1)",
      "SUM(A1.:.A9)",
      "A1:B2:C3",
      "B2+$A$1",
      "$A$1*$B$2&Lookup!$B$1:$C$2",
  };
  const std::pair<std::int64_t, std::int64_t> offsets[] = {{0, 0}, {1, 0}, {7, 0}, {0, 3}, {25, 40}};
  const CellRef at{1, 1};
  for (std::string_view text : texts) {
    SCOPED_TRACE(text);
    auto tree = parse(text);
    ASSERT_TRUE(tree) << tree.error().message;
    const std::string canonical = print(*tree);
    const auto copier = FormulaCopier::make(canonical, *tree);
    ASSERT_TRUE(copier);
    std::size_t addresses = 0;
    std::string key;
    ASSERT_TRUE(formula_shape(text, at, key, addresses));
    EXPECT_EQ(addresses, copier->addresses());
    for (const auto& [dr, dc] : offsets) {
      const Expr moved = shift_relative(Expr(*tree), dr, dc);
      const std::string moved_text = print(moved);
      const CellRef to{std::uint32_t(at.row + dr), std::uint32_t(at.col + dc)};
      EXPECT_EQ(shape_of(moved_text, to), shape_of(canonical, at)) << moved_text;
      Expr copy;
      std::string copy_text;
      ASSERT_TRUE(copier->copy(*tree, dr, dc, copy, copy_text));
      EXPECT_EQ(copy_text, moved_text);
      EXPECT_TRUE(copy == moved);
      auto reparsed = parse(moved_text);
      ASSERT_TRUE(reparsed);
      EXPECT_TRUE(copy == *reparsed);
      // A copy that shares the tree keeps the text alone; its tree is moved when asked for.
      std::string shared_text;
      ASSERT_TRUE(copier->text_at(dr, dc, shared_text));
      EXPECT_EQ(shared_text, moved_text);
      // The moved text is recognised in place, and nothing else is; an address right after a "."
      // of a trimmed range is left to the shape key.
      EXPECT_EQ(copier->is_text_at(moved_text, dr, dc), text.find(".:.") == std::string_view::npos);
      EXPECT_FALSE(copier->is_text_at(moved_text + " ", dr, dc));
      EXPECT_FALSE(copier->is_text_at(moved_text.substr(0, moved_text.size() - 1), dr, dc));
      // A text of fixed addresses alone is the same at every offset.
      if (has_relative_refs(*tree)) EXPECT_FALSE(copier->is_text_at(moved_text, dr + 1, dc));
      else EXPECT_TRUE(copier->is_text_at(moved_text, dr + 1, dc));
      Expr in_place(*tree);
      ASSERT_TRUE(move_relative_in_place(in_place, dr, dc));
      EXPECT_TRUE(in_place == moved);
    }
  }
}

TEST(FormulaShape, DifferentShapesDiffer) {
  const CellRef a{1, 0}, b{2, 0};
  // Same offsets, same shape; anything else written differently is another shape.
  EXPECT_EQ(shape_of("A1+1", a), shape_of("A2+1", b));
  EXPECT_EQ(shape_of("$A$1+B1", a), shape_of("$A$1+B2", b));
  EXPECT_NE(shape_of("$A$1+1", a), shape_of("$A$2+1", b));
  EXPECT_NE(shape_of("A1+1", a), shape_of("A1+1", b));
  EXPECT_NE(shape_of("A1+1", a), shape_of("A2+2", b));
  EXPECT_NE(shape_of("A1+1", a), shape_of("A2 +1", b));
  EXPECT_NE(shape_of("SUM(A1)", a), shape_of("SUMX(A2)", b));
  EXPECT_NE(shape_of("\"A1\"", a), shape_of("\"A2\"", b));
  // A sheet named like a cell is a sheet, never moved.
  EXPECT_NE(shape_of("AB1!A1", a), shape_of("AB2!A2", b));
  // Whole rows and columns are words and numbers as written.
  EXPECT_NE(shape_of("SUM(1:1)", a), shape_of("SUM(2:2)", b));
  std::string key;
  std::size_t n = 0;
  EXPECT_FALSE(formula_shape("\"open", a, key, n));
}

// A copy's text is recognised only when every character agrees, including where an address gains
// a letter or a digit as it moves, and at the grid's last cell.
TEST(FormulaShape, CopyTextComparedExactly) {
  struct Case {
    std::string_view formula;
    std::int64_t dr, dc;
    std::string_view text;
    bool same;
  };
  const Case cases[] = {
      {"Z9+$AZ$99*B$1", 1, 1, "AA10+$AZ$99*C$1", true},
      {"Z9+$AZ$99*B$1", 1, 1, "AA1+$AZ$99*C$1", false},
      {"Z9+$AZ$99*B$1", 1, 1, "AA100+$AZ$99*C$1", false},
      {"Z9+$AZ$99*B$1", 1, 1, "AA010+$AZ$99*C$1", false},
      {"Z9+$AZ$99*B$1", 1, 1, "A10+$AZ$99*C$1", false},
      {"Z9+$AZ$99*B$1", 1, 1, "AAA10+$AZ$99*C$1", false},
      {"Z9+$AZ$99*B$1", 1, 1, "aa10+$AZ$99*C$1", false},
      {"Z9+$AZ$99*B$1", 1, 1, "AA10+$AZ$99*C1", false},
      {"Z9+$AZ$99*B$1", 1, 1, "AA10+$AZ$99*$C$1", false},
      {"Z9+$AZ$99*B$1", 1, 1, "AA10+$AZ$98*C$1", false},
      {"Z9+$AZ$99*B$1", 1, 1, "AA10+$AZ$99*C$", false},
      {"Z9+$AZ$99*B$1", 1, 1, "AA10+$AZ$99*C$1 ", false},
      {"Z9+$AZ$99*B$1", 0, 0, "Z9+$AZ$99*B$1", true},
      {"ZZ99+1", 1, 1, "AAA100+1", true},
      {"ZZ99+1", 1, 1, "AAA10+1", false},
      {"A1", 1048575, 16383, "XFD1048576", true},
      {"A1", 1048575, 16383, "XFD104857", false},
      {"A1", 1048575, 16383, "XFE1048576", false},
      {"$A1", 1048575, 16383, "$A1048576", true},
      // Runs of letters and digits longer or shorter than the address, or ended by the text.
      {"A1+1", 0, 0, "AAAA1+1", false},
      {"A1+1", 0, 0, "A0001+1", false},
      {"A1+1", 0, 0, "A11111111111+1", false},
      {"A1+1", 0, 0, "A", false},
      {"A1+1", 0, 0, "A1", false},
      {"1+A1", 0, 0, "1+A", false},
      {"1+A1", 0, 0, "1+A1", true},
      {"1+$A1", 0, 0, "1+$", false},
      {"1+A$1", 0, 0, "1+A$", false},
      {"1+A$1", 0, 0, "1+A1", false},
      {"SUM(B2:C99)&\"long fixed text between\"&D7", 3, 0, "SUM(B5:C102)&\"long fixed text between\"&D10", true},
      {"SUM(B2:C99)&\"long fixed text between\"&D7", 3, 0, "SUM(B5:C102)&\"long fixed text betweeN\"&D10", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.formula) + " -> " + std::string(c.text));
    auto tree = parse(c.formula);
    ASSERT_TRUE(tree);
    const auto copier = FormulaCopier::make(print(*tree), *tree);
    ASSERT_TRUE(copier);
    EXPECT_EQ(copier->is_text_at(c.text, c.dr, c.dc), c.same);
    std::string written;
    ASSERT_TRUE(copier->text_at(c.dr, c.dc, written));
    EXPECT_EQ(written == c.text, c.same);
  }
}

// A copy's text made in place, in a string reused from copy to copy, or written at a pointer,
// is the print of the moved tree wherever that tree stays on the grid, and nothing where it
// leaves it: addresses gaining and losing letters and digits (Z to AA, ZZ to AAA, 9 to 10), the
// grid's last row and column, absolute corners, ranges, other sheets.
TEST(FormulaShape, CopyTextsArePrintsOfMovedTrees) {
  const std::string_view texts[] = {
      "C2*D2",
      "M1+F2",
      "Z9+$AZ$99*B$1",
      "ZZ99+$A1+A$1+$A$1",
      "SUM(Y2:AB7)&\"<=\"&B2",
      "VLOOKUP(B2,Lookup!$A$2:$D$1001,2,FALSE)",
      "'My Sheet'!XFC2+Other!A1048575",
      "IF(F2>=2500,\"high\",IF(F2<500,\"A1&<>\",\"low\"))",
      "$A$1*$B$2",
      "PI()",
  };
  const std::pair<std::int64_t, std::int64_t> offsets[] = {
      {0, 0},   {1, 0},      {-1, 0},      {8, 0},      {90, 0},        {998, 0},      {1, 1},
      {0, 1},   {0, 2},      {0, 25},      {0, 26},     {0, 701},       {0, 702},      {0, 16380},
      {0, -1},  {-2, 0},     {1048573, 0}, {1048574, 0}, {1048575, 0},  {-1048575, 0}, {0, 16382},
      {0, 16383}, {0, -16383}, {1048574, 16382}, {5, -1},
  };
  auto escape = [](std::string& out, std::string_view piece) {
    for (const char c : piece) {
      if (c == '&') out += "&amp;";
      else if (c == '<') out += "&lt;";
      else if (c == '"') out += "&quot;";
      else out += c;
    }
  };
  const CellRef at{1, 1};
  std::string reused;
  for (std::string_view text : texts) {
    SCOPED_TRACE(text);
    auto tree = parse(text);
    ASSERT_TRUE(tree) << tree.error().message;
    const std::string canonical = print(*tree);
    const auto copier = FormulaCopier::make(canonical, *tree);
    ASSERT_TRUE(copier);
    const auto escaped = copier->mapped(escape);
    ASSERT_TRUE(escaped);
    std::string whole;
    escape(whole, canonical);
    std::string at_zero;
    ASSERT_TRUE(escaped->text_at(0, 0, at_zero));
    EXPECT_EQ(at_zero, whole);
    for (const auto& [dr, dc] : offsets) {
      SCOPED_TRACE(std::to_string(dr) + "," + std::to_string(dc));
      const std::string moved = print(shift_relative(Expr(*tree), dr, dc));
      Expr in_place(*tree);
      const bool on_grid = move_relative_in_place(in_place, dr, dc);
      EXPECT_EQ(on_grid, moved.find("#REF!") == std::string::npos);
      std::string fresh;
      EXPECT_EQ(copier->text_at(dr, dc, fresh), on_grid);
      EXPECT_EQ(copier->text_at(dr, dc, reused), on_grid);
      // Written at a pointer with exactly the room promised, the bytes past it untouched.
      std::string buffer(copier->max_text_bytes() + 8, '\x7F');
      const std::size_t n = copier->put_text_at(dr, dc, buffer.data());
      EXPECT_EQ(n != std::string::npos, on_grid);
      EXPECT_EQ(buffer.substr(copier->max_text_bytes()), std::string(8, '\x7F'));
      std::string escaped_text;
      EXPECT_EQ(escaped->text_at(dr, dc, escaped_text), on_grid);
      if (!on_grid) continue;
      EXPECT_EQ(fresh, moved);
      EXPECT_EQ(reused, moved);
      EXPECT_EQ(buffer.substr(0, n), moved);
      std::string want;
      escape(want, moved);
      EXPECT_EQ(escaped_text, want);
    }
  }
}

// The next copy down made from the text above it, its row numbers one higher, is that copy's
// text; where a number gains a digit or the copy would leave the grid it is refused, and the
// text is written afresh.
TEST(FormulaShape, NextRowTextsEqualTextsWrittenAfresh) {
  const std::string_view texts[] = {"C2*D2", "M1+F2", "Z9+$AZ$99*B$1", "SUM($A$1:A2)&A9", "$A$1*$B$2", "B$2+$C3"};
  const std::pair<std::int64_t, std::int64_t> runs[] = {{0, 0}, {5, 3}, {96, 0}, {995, 1}, {1048560, 0}};
  for (std::string_view text : texts) {
    auto tree = parse(text);
    ASSERT_TRUE(tree);
    const auto copier = FormulaCopier::make(print(*tree), *tree);
    ASSERT_TRUE(copier);
    for (const auto& [start, dc] : runs) {
      SCOPED_TRACE(std::string(text) + " from " + std::to_string(start));
      std::string text_now(copier->max_text_bytes(), '\0');
      std::vector<std::uint32_t> ends(copier->addresses());
      std::size_t rows = 0;
      std::size_t n = copier->put_text_at(start, dc, text_now.data(), ends.data(), rows);
      ASSERT_NE(n, std::string::npos);
      std::size_t taken = 0, afresh = 0;
      for (std::int64_t dr = start + 1; dr < start + 40; ++dr) {
        std::string want;
        const bool on_grid = copier->text_at(dr, dc, want);
        if (copier->next_row_text(dr - 1, text_now.data(), ends.data(), rows)) {
          ASSERT_TRUE(on_grid);
          EXPECT_EQ(text_now.substr(0, n), want);
          ++taken;
          continue;
        }
        n = copier->put_text_at(dr, dc, text_now.data(), ends.data(), rows);
        EXPECT_EQ(n != std::string::npos, on_grid);
        if (!on_grid) break;
        EXPECT_EQ(text_now.substr(0, n), want);
        ++afresh;
      }
      EXPECT_GT(taken, afresh);
    }
  }
}

TEST(FormulaShape, CopierRefusals) {
  auto make = [](std::string_view text) {
    auto tree = parse(text);
    EXPECT_TRUE(tree);
    return FormulaCopier::make(print(*tree), *tree);
  };
  EXPECT_FALSE(make("SUM(A:A)"));
  EXPECT_FALSE(make("SUM(2:3)+A1"));
  // The text must be the tree's own print, corner for corner.
  auto tree = parse("A1+B2");
  ASSERT_TRUE(tree);
  EXPECT_FALSE(FormulaCopier::make("B2+A1", *tree));
  EXPECT_FALSE(FormulaCopier::make("A1+B2+C3", *tree));
  EXPECT_FALSE(FormulaCopier::make("a1+B2", *tree));
  // Moving off the grid is refused; parsing would give #REF!.
  const auto copier = make("A2+1");
  ASSERT_TRUE(copier);
  auto t = parse("A2+1");
  Expr out;
  std::string text;
  EXPECT_FALSE(copier->copy(*t, -2, 0, out, text));
  EXPECT_FALSE(copier->text_at(-2, 0, text));
  EXPECT_FALSE(copier->text_at(0, -1, text));
  EXPECT_FALSE(copier->text_at(0, CellRef::max_col + 1, text));
  EXPECT_TRUE(copier->text_at(-1, 0, text));
  EXPECT_EQ(text, "A1+1");
  EXPECT_FALSE(copier->is_text_at("#REF!+1", -2, 0));
  EXPECT_TRUE(copier->is_text_at("A1+1", -1, 0));
  EXPECT_FALSE(copier->is_text_at("A1+2", -1, 0));
  EXPECT_FALSE(copier->is_text_at("A01+1", -1, 0));
  EXPECT_FALSE(copier->is_text_at("a1+1", -1, 0));
  EXPECT_TRUE(copier->copy(*t, -1, 0, out, text));
  EXPECT_EQ(text, "A1+1");
  Expr moved(*t);
  EXPECT_FALSE(move_relative_in_place(moved, -2, 0));
  auto whole = parse("SUM(2:3)+A1");
  ASSERT_TRUE(whole);
  EXPECT_FALSE(move_relative_in_place(*whole, 1, 0));
}

}  // namespace
}  // namespace quorvane
