// Tests for the static precedents of formulas and their volatile mark.
#include "calc/precedents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formula/parser.h"

namespace quorvane::calc {
namespace {

// Parses formula text, collects the areas it refers to without computing anything, and compares
// them, in order and with repeats, against a compact string such as "0!A1 1!B2". The number before
// "!" is the zero-based sheet index: the default workbook's Sheet1 is 0, and the two sheets pushed
// here are 1 and 2. The volatile mark is compared separately, and the last test builds its
// expression tree directly because it is about depth, not syntax.
Workbook three_sheets() {
  Workbook wb;
  wb.sheets.push_back(std::make_shared<const Sheet>("Sheet2"));
  wb.sheets.push_back(std::make_shared<const Sheet>("Sheet3"));
  return wb;
}

// The sheet argument is the formula's own sheet, to which references without a sheet name resolve.
Precedents of(const Workbook& wb, const std::string& text, std::size_t sheet = 0) {
  auto e = parse(text);
  EXPECT_TRUE(e) << text;
  return precedents(wb, sheet, *e);
}

// Areas keep the order and duplicates they were collected in, so A1+A1 must show "0!A1 0!A1"; an
// empty list gives "".
std::string show(const std::vector<Area>& areas) {
  std::string s;
  for (const Area& a : areas) {
    if (!s.empty()) s += " ";
    s += std::to_string(a.sheet) + "!" + a.range().a1();
  }
  return s;
}

TEST(Precedents, TableOfFormulas) {
  const Workbook wb = three_sheets();
  struct Case {
    std::string formula;
    std::string areas;
    bool volatile_;
  };
  // An area derived from several arguments comes before the arguments themselves.
  // SUMIF(A1:B3,1,D5) takes the three rows by two columns of A1:B3 from D5, giving D5:E7, and a
  // range running past the last row is cut there. With INDEX as the sum range no such area is
  // listed and the formula is volatile instead.
  const Case cases[] = {
      {"A1+A1", "0!A1 0!A1", false},
      {"SUM(A:A)", "0!A:A", false},
      {"SUM(3:2)", "0!2:3", false},
      {"SUM(Nowhere!A1)+1", "", false},
      {"SUM(Sheet1:Nowhere!A1)", "", false},
      {"SUM(Sheet3:Sheet1!B2)", "0!B2 1!B2 2!B2", false},
      {"SUM(sheet2!B2)", "1!B2", false},
      {"SUMIF(A1:A10,1,C1)", "0!C1:C10 0!A1:A10 0!C1", false},
      {"SUMIF(A1:B3,1,D5)", "0!D5:E7 0!A1:B3 0!D5", false},
      {"SUMIF(A1:A10,1,Sheet2!C1)", "1!C1:C10 0!A1:A10 1!C1", false},
      {"SUMIF(A1:A10,1)", "0!A1:A10", false},
      {"SUMIF(A1:A10,1,5)", "0!A1:A10", false},
      {"SUMIF(A1:A10,1,)", "0!A1:A10", false},
      {"SUMIF(A1:A10,1,INDEX(C:C,1))", "0!A1:A10 0!C:C", true},
      {"AVERAGEIF(A1:A10,1,B1:B2)", "0!B1:B10 0!A1:A10 0!B1:B2", false},
      {"SUMIF(A1:A1048576,1,B5)", "0!B5:B1048576 0!A:A 0!B5", false},
      {"SUMIFS(C1:C5,A1:A5,1)", "0!C1:C5 0!A1:A5", false},
      {"MyTotal*2", "", true},
      {"SUM(Table1[Amount])", "", true},
      {"LET(x,A1,x+1)", "0!A1", true},
      {"A1:INDEX(B1:B10,3)", "0!A1:B10 0!A1 0!B1:B10", false},
      {"A1:INDEX(Sheet2!B1:B10,3)", "0!A1 1!B1:B10 0!A1 1!B1:B10", false},
      {"A1#", "0!A1", false},
      {"NOW()", "", true},
      {"INFO(A1)", "0!A1", true},
      {"OFFSET(A1,1,1)", "0!A1", true},
      {"XLOOKUP(1,A1:A5,B1:B5)", "0!A1:A5 0!B1:B5", false},
      {"NOSUCHFUNC(A1)", "0!A1", true},
      {"IF(A1,B1,C1)", "0!A1 0!B1 0!C1", false},
      {"{1,2;3,4}", "", false},
      {"-(A1)%", "0!A1", false},
      {"-(A1)+Sheet2!B2*C3-\"x\"", "0!A1 1!B2 0!C3", false},
      {"A1+MyTotal+B1", "0!A1 0!B1", true},
      {"A1+SUM(B1,C1)+D1", "0!A1 0!B1 0!C1 0!D1", false},
      {"A1+(B1:C2)+D1:E2", "0!A1 0!B1:C2 0!D1:E2", false},
      {"A1+B1:INDEX(C1:C3,1)", "0!A1 0!B1:C3 0!B1 0!C1:C3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    const Precedents p = of(wb, c.formula);
    EXPECT_EQ(show(p.areas), c.areas);
    EXPECT_EQ(p.volatile_, c.volatile_);
  }
}

TEST(Precedents, OwnSheetIsTheFormulasSheet) {
  const Workbook wb = three_sheets();
  EXPECT_EQ(show(of(wb, "B2+Sheet1!C3", 2).areas), "2!B2 0!C3");
}

TEST(Precedents, RangeOperatorBetweenTwoReferencesAddsTheBoundingBox) {
  const Workbook wb = three_sheets();
  // The evaluator reads the whole box, so the graph must find the formula through it.
  EXPECT_EQ(show(of(wb, "SUM(Sheet1!A1:Sheet1!B2:C3)").areas), "0!A1:C3 0!A1 0!B2:C3");
}

// The operator groups from the left: the outer box A1:D6 comes first, then the inner box A1:B2
// with its operands, then D5:D6. Each INDEX contributes its whole range to the box.
TEST(Precedents, NestedRangeOperatorsNestTheirBoxes) {
  const Workbook wb = three_sheets();
  EXPECT_EQ(show(of(wb, "A1:INDEX(B1:B2,1):INDEX(D5:D6,1)").areas),
            "0!A1:D6 0!A1:B2 0!A1 0!B1:B2 0!D5:D6");
}

TEST(Precedents, DeepChainIsWalkedWithoutRecursion) {
  const Workbook wb = three_sheets();
  // A left-leaning chain of 20,000 additions.
  Expr e = Expr::ref(Reference{SheetSel::none(), RefKind{RefKind::Cell{RefAnchor{0, 0}}}});
  // Each pass makes the tree so far the left operand, so the first leaf, row 0, ends up deepest.
  for (std::uint32_t i = 1; i < 20'000; ++i)
    e = Expr::binary(BinaryOp::Add, std::move(e),
                     Expr::ref(Reference{SheetSel::none(), RefKind{RefKind::Cell{RefAnchor{i, 0}}}}));
  const Precedents p = precedents(wb, 0, e);
  // Stops the test on a wrong count, since front() and back() need a non-empty list.
  ASSERT_EQ(p.areas.size(), 20'000u);
  EXPECT_EQ(p.areas.front().first_row, 0u);
  EXPECT_EQ(p.areas.back().first_row, 19'999u);
  EXPECT_FALSE(p.volatile_);
}

}  // namespace
}  // namespace quorvane::calc
