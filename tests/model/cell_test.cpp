// Formulas with their canonical text and tree, and the edit texts of cells.
#include "model/cell.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "formula/shape.h"

namespace quorvane {
namespace {

TEST(Formula, ParsesToCanonicalTextWithOrWithoutEquals) {
  Formula with("=sum( A1 , 2 )");
  Formula without("sum( A1 , 2 )");
  ASSERT_TRUE(with.tree());
  ASSERT_TRUE(without.tree());
  EXPECT_EQ(with.text(), "SUM(A1,2)");
  EXPECT_EQ(with.text(), without.text());
  EXPECT_EQ(*with.tree(), *without.tree());
  EXPECT_FALSE(with.array);
  EXPECT_EQ(with, without);
}

TEST(Formula, DoubleEqualsAndUnparseableText) {
  struct Case { std::string_view in, text; bool tree; };
  const Case cases[] = {
      {"==1", "1", true},            // the parser drops the second "="
      {"==SUM(", "=SUM(", false},    // kept as typed, less one "="
      {"=SUM(1", "SUM(1", false},
      {"SUM(1", "SUM(1", false},
      {"", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    Formula f(c.in);
    EXPECT_EQ(f.text(), c.text);
    EXPECT_EQ(bool(f.tree()), c.tree);
  }
  EXPECT_EQ(Cell::with_formula(Formula("=SUM(1")).input_text(), "=SUM(1");
}

TEST(Formula, ExprParsesWithoutCaching) {
  Formula f = Formula::unparsed("1+2");
  EXPECT_FALSE(f.tree());
  auto e = f.expr();
  ASSERT_TRUE(e);
  auto arc = f.expr_arc();
  ASSERT_TRUE(arc);
  EXPECT_EQ(*e, *arc);
  EXPECT_FALSE(f.tree());
  EXPECT_FALSE(Formula::unparsed("SUM(").expr());
  EXPECT_FALSE(Formula::unparsed("SUM(").expr_arc());

  Formula parsed("1+2");
  EXPECT_EQ(parsed.expr_arc().get(), parsed.tree().get());  // shared, not copied
  EXPECT_EQ(*parsed.expr(), *parsed.tree());
}

TEST(Formula, FromExprAndEquality) {
  Formula a("=A1*2");
  Formula b = Formula::from_expr(*a.expr());
  EXPECT_EQ(a, b);
  EXPECT_EQ(b.text(), "A1*2");
  // Same text but one without a tree: not the same formula.
  EXPECT_FALSE(a == Formula::unparsed("A1*2"));
  Formula arr = a;
  arr.array = RangeRef(0, 0, 1, 1);
  EXPECT_FALSE(a == arr);
}

// A copy whose text is its shape's text moved has the text, tree and equality of the formula
// parsed at its cell, whatever its offsets do afterwards; giving it a text of its own replaces it.
TEST(Formula, CopiedTextIsTheMovedTextOfItsShape) {
  const Formula first("SUM($A$1:A1)+B1*2&\"A1\"");
  const auto copier = SharedCopier::make(*FormulaCopier::make(first.text(), *first.shape_tree));
  struct Case {
    std::int32_t dr, dc;
    const char* text;
  } cases[] = {{0, 0, "SUM($A$1:A1)+B1*2&\"A1\""}, {9, 0, "SUM($A$1:A10)+B10*2&\"A1\""},
               {4, 2, "SUM($A$1:C5)+D5*2&\"A1\""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Formula f;
    f.shape_tree = first.shape_tree;
    f.row_offset = c.dr;
    f.col_offset = c.dc;
    f.set_copied_text(copier, c.dr, c.dc);
    std::string scratch;
    EXPECT_EQ(f.text_in(scratch), c.text);
    const Formula own(c.text);
    EXPECT_EQ(f, own);
    EXPECT_EQ(own, f);
    const Formula kept = f;
    EXPECT_EQ(kept.text(), c.text);
    EXPECT_EQ(f.text(), c.text);
    EXPECT_EQ(Cell::with_formula(f).input_text(), "=" + std::string(c.text));
    f.shape_tree = f.tree();
    f.row_offset = f.col_offset = 0;
    EXPECT_EQ(f.text(), c.text);
    EXPECT_EQ(f, own);
    f.set_text("1+1");
    EXPECT_EQ(f.text(), "1+1");
    EXPECT_EQ(f.text_in(scratch), "1+1");
  }
}

// A copy keeps its shape's copier alive until it writes its text, however it is copied, moved
// or assigned after the caller let go of the copier; copies taken before and after the text is
// written each give the same text.
TEST(Formula, CopiesKeepTheirCopierUntilTheTextIsWritten) {
  const Formula first("A1+$B$1");
  std::vector<Formula> copies;
  {
    const auto copier = SharedCopier::make(*FormulaCopier::make(first.text(), *first.shape_tree));
    for (std::int32_t dr : {1, 2, 3}) {
      Formula f;
      f.shape_tree = first.shape_tree;
      f.row_offset = dr;
      f.set_copied_text(copier, dr, 0);
      copies.push_back(f);
    }
  }
  const Formula before = copies[1];           // shares the copier
  EXPECT_EQ(copies[1].text(), "A3+$B$1");     // writes the text, lets the copier go
  const Formula after = copies[1];            // copies the text
  Formula assigned;
  assigned = copies[2];
  Formula moved = std::move(copies[0]);
  copies.clear();
  std::string scratch;
  EXPECT_EQ(before.text_in(scratch), "A3+$B$1");
  EXPECT_EQ(before.text(), "A3+$B$1");
  EXPECT_EQ(after.text(), "A3+$B$1");
  EXPECT_EQ(assigned.text(), "A4+$B$1");
  EXPECT_EQ(moved.text(), "A2+$B$1");
  assigned = moved;  // a written text over a waiting copier's
  EXPECT_EQ(assigned.text_in(scratch), "A2+$B$1");
}

// The largest column offsets a copy can have, either way, still give its own text.
TEST(Formula, CopiedTextAcrossTheWholeWidth) {
  struct Case {
    const char* shape;
    std::int32_t dc;
    const char* text;
  } cases[] = {{"XFD1+1", -16383, "A1+1"}, {"A1+1", 16383, "XFD1+1"}, {"B7*C7", -1, "A7*B7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Formula first(c.shape);
    const auto copier = SharedCopier::make(*FormulaCopier::make(first.text(), *first.shape_tree));
    Formula f;
    f.shape_tree = first.shape_tree;
    f.col_offset = c.dc;
    f.set_copied_text(copier, 0, c.dc);
    std::string scratch;
    EXPECT_EQ(f.text_in(scratch), c.text);
    EXPECT_EQ(f, Formula(c.text));
  }
}

// A copied formula owns its text and its array block: changing either on one side leaves the
// other as it was.
TEST(Formula, CopiesOwnTheirTextAndArrayBlock) {
  Formula a = Formula::unparsed("SUM(A1:B2)", RangeRef(0, 0, 1, 1));
  Formula b = a;
  b.set_text("1+1");
  b.array = RangeRef(4, 4, 5, 5);
  EXPECT_EQ(a.text(), "SUM(A1:B2)");
  EXPECT_EQ(a.array, RangeRef(0, 0, 1, 1));
  EXPECT_EQ(b.array, std::optional<RangeRef>(RangeRef(4, 4, 5, 5)));
  a = b;
  EXPECT_EQ(a, b);
  b.array = std::nullopt;
  EXPECT_TRUE(a.array.has_value());
  EXPECT_FALSE(b.array);
  EXPECT_EQ(b.array, std::nullopt);
  const std::optional<RangeRef> read = a.array;
  EXPECT_EQ(read, RangeRef(4, 4, 5, 5));
  Formula moved = std::move(a);
  EXPECT_EQ(moved.text(), "1+1");
  EXPECT_EQ(moved.array->start, (CellRef{4, 4}));
  b.set_text("");
  EXPECT_EQ(b.text(), "");
}

TEST(Cell, InputAndBarTexts) {
  Value err_first = Value::array(Array::row({Value::error(CellError::NA), Value::number(1)}));
  Value num_first = Value::array(Array::row({Value::number(2.5), Value::text("x")}));
  Cell formula_with_error = Cell::with_formula(Formula("=1/0"));
  formula_with_error.value = Value::error(CellError::Div0);
  struct Case { const char* label; Cell cell; std::string_view input; };
  const Case cases[] = {
      {"leading zero text", Cell(Value::text("007")), "007"},
      {"text that reads as TRUE", Cell(Value::text("TRUE")), "TRUE"},
      {"date-formatted number", Cell(Value::number(45306), 7), "45306"},
      {"fraction", Cell(Value::number(0.15)), "0.15"},
      {"error", Cell(Value::error(CellError::Div0)), "#DIV/0!"},
      {"bool", Cell(Value::boolean(false)), "FALSE"},
      {"empty", Cell(Value(), 3), ""},
      {"array with error first", Cell(err_first), ""},
      {"array with number first", Cell(num_first), "2.5"},
      {"formula whose value is an error", formula_with_error, "=1/0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.cell.input_text(), c.input);
    EXPECT_EQ(c.cell.bar_text(), c.input);
  }
  Formula f("=A1:B2*2");
  f.array = RangeRef(0, 0, 1, 1);
  Cell arr = Cell::with_formula(f);
  EXPECT_EQ(arr.input_text(), "=A1:B2*2");
  EXPECT_EQ(arr.bar_text(), "{=A1:B2*2}");
}

TEST(Cell, BlanknessAndEquality) {
  EXPECT_TRUE(Cell().is_blank());
  EXPECT_FALSE(Cell(Value(), 1).is_blank());
  Cell f = Cell::with_formula(Formula("1"));
  EXPECT_FALSE(f.is_blank());
  EXPECT_TRUE(f.value.is_empty());
  EXPECT_EQ(f.style, 0u);
  EXPECT_EQ(Cell(Value::number(0.0)), Cell(Value::number(-0.0)));
  EXPECT_FALSE(Cell(Value::text("a")) == Cell(Value::text("A")));
  EXPECT_FALSE(Cell(Value::number(1), 1) == Cell(Value::number(1), 2));
  EXPECT_EQ(Cell::with_formula(Formula("1+1")), Cell::with_formula(Formula("=1+1")));
}

}  // namespace
}  // namespace quorvane
