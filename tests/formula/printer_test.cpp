// Tests of the canonical printer: node forms, sheet quoting, structured references, R1C1.
#include "formula/printer.h"

#include <gtest/gtest.h>

#include <string>

#include "formula/parser.h"

namespace quorvane {
namespace {

std::string reprint(std::string_view text) {
  auto r = parse(text);
  if (!r) return "error: " + r.error().message;
  return print(*r);
}

// Row and column count from 0 and neither is absolute, so cell(0, 0) prints as A1.
Expr cell(std::uint32_t row, std::uint32_t col, SheetSel sheet = SheetSel::none()) {
  return Expr::ref(Reference{std::move(sheet), RefKind{RefKind::Cell{RefAnchor{row, col, false, false}}}});
}

// The output has no "=", drops spaces that carry no meaning and writes functions and references in
// upper case. Corners stay as written: B5:A1 is not turned round.
TEST(Printer, CanonicalText) {
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  // Numbers come out with at most 15 significant digits: 1234567890123456789 gives
  // 1.23456789012346E+18. A trim prints as a dotted colon over a range, as a TRIMRANGE call over a
  // single cell or a function, with 1 for leading and 3 for both sides, and as the error alone
  // over an error.
  const Case cases[] = {
      {"=sum( a1 , $b$2 )", "SUM(A1,$B$2)"},
      {"=1.50+0.1", "1.5+0.1"},
      {"=\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\""},
      {"=(1+2)*3", "(1+2)*3"},
      {"=1+2*3", "1+2*3"},
      {"=B5:A1", "B5:A1"},
      {"=5:2", "5:2"},
      {"=$a$1:b$2", "$A$1:B$2"},
      {"=$b:d", "$B:D"},
      {"={1,2;3,4}", "{1,2;3,4}"},
      {"={\"a\"\"b\",-2,TRUE,#n/a}", "{\"a\"\"b\",-2,TRUE,#N/A}"},
      {"=IF(A1,,2)", "IF(A1,,2)"},
      {"=-5%", "-5%"},
      {"=@A1:A9", "@A1:A9"},
      {"=_xlfn.SINGLE(A1:A9)", "@A1:A9"},
      {"=_xlfn.SINGLE(A1:A9 B2)", "SINGLE(A1:A9 B2)"},  // "@(...)" would read back with the parentheses
      {"=_xlfn.SINGLE(A1:Rate)", "SINGLE(A1:Rate)"},
      {"=_xlfn.SINGLE(INDEX(A:A,2))", "@INDEX(A:A,2)"},
      {"=_xlfn.ANCHORARRAY(B2)", "B2#"},
      {"=A1.:B5", "A1.:B5"},
      {"=A:.C", "A:.C"},
      {"=Sheet2!$1.:.$9", "Sheet2!$1.:.$9"},
      {"=A1.:Rate", "A1.:Rate"},
      {"=_xlfn._TRO_ALL(SUM(A1:B2))", "TRIMRANGE(SUM(A1:B2),3,3)"},
      {"=_xlfn._TRO_LEADING(A1)", "TRIMRANGE(A1,1,1)"},
      {"=_xlfn._TRO_TRAILING(#REF!)", "#REF!"},
      {"=LAMBDA(x,x+1)(2)", "LAMBDA(x,x+1)(2)"},
      {"=F(1)(2)(3)", "F(1)(2)(3)"},
      {"=A1:B5  B2:C3", "A1:B5 B2:C3"},
      {"=SUM((A1, B1))", "SUM((A1,B1))"},
      {"=1E+20", "1E+20"},
      {"=1234567890123456789", "1.23456789012346E+18"},
      {"=0.1", "0.1"},
      {"=a1<>b1", "A1<>B1"},
      {"=true", "TRUE"},
      {"='My Sheet'!Rate", "'My Sheet'!Rate"},
      {"='Sheet2'!Rate", "Sheet2!Rate"},
      {"='Jan 2024:Mar 2024'!A1", "'Jan 2024:Mar 2024'!A1"},
      {"=Jan:Mar!A1", "Jan:Mar!A1"},
      {"=Sheet2!#REF!", "Sheet2!#REF!"},
      {"=SUM('Old'!#REF!,'Bob''s'!#REF!)", "SUM(Old!#REF!,'Bob''s'!#REF!)"},
      {"=A1:Sheet2!#REF!", "A1 :Sheet2!#REF!"},
      {"=p:Sheet2!#REF!", "p:Sheet2!#REF!"},  // a span of sheets
      {"=_xlfn.concat(\"a\",\"b\")", "CONCAT(\"a\",\"b\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(reprint(c.text), c.want);
  }
}

// A call of a LET name or LAMBDA parameter keeps the spelling it was written with; a call of any
// other name is a function's and is upper-cased.
TEST(Printer, CallsOfLocalNamesKeepTheirSpelling) {
  struct Case {
    std::string_view text, want;
  };
  // The match ignores case, but each call keeps its own spelling: with g declared, G(2) stays
  // G(2), and myfn(2) is not changed to myFn(2). An optional parameter written [f] declares f.
  const Case cases[] = {
      {"=LET(g,LAMBDA(x,x+1),g(2))", "LET(g,LAMBDA(x,x+1),g(2))"},
      {"=LET(g,LAMBDA(x,x+1),G(2))", "LET(g,LAMBDA(x,x+1),G(2))"},
      {"=LET(myFn,LAMBDA(x,x),myFn(1)+myfn(2))", "LET(myFn,LAMBDA(x,x),myFn(1)+myfn(2))"},
      {"=LAMBDA(f,f(3))(abs)", "LAMBDA(f,f(3))(abs)"},
      {"=LAMBDA(a,[f],f(a))(1)", "LAMBDA(a,[f],f(a))(1)"},
      {"=LET(a,LAMBDA(x,x),b,LET(c,1,a(c)),b)", "LET(a,LAMBDA(x,x),b,LET(c,1,a(c)),b)"},
      // a name declared again inside stays in scope when the inner declaration ends
      {"=LET(f,LAMBDA(x,x),LET(f,2,f)+f(3))", "LET(f,LAMBDA(x,x),LET(f,2,f)+f(3))"},
      // a LET value does not see its own name, and a name is out of scope after its call
      {"=LET(g,g(1),g)", "LET(g,G(1),g)"},
      {"=LET(g,1,g)+g(2)", "LET(g,1,g)+G(2)"},
      {"=LAMBDA(x,x)(1)+x(2)", "LAMBDA(x,x)(1)+X(2)"},
      {"=let(g,lambda(x,sum(x)),g(2))", "LET(g,LAMBDA(x,SUM(x)),g(2))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(reprint(c.text), c.want);
  }
}

TEST(Printer, GroupingComesOnlyFromParens) {
  // The printer adds no parentheses of its own: a product over a sum prints as 1+2*3, which reads
  // back as another tree. Code that builds trees has to wrap the sum in Expr::paren() to keep its
  // meaning.
  Expr e = Expr::binary(BinaryOp::Mul, Expr::binary(BinaryOp::Add, Expr::number(1), Expr::number(2)), Expr::number(3));
  EXPECT_EQ(print(e), "1+2*3");
  EXPECT_EQ(print(Expr::unary(UnaryOp::TrimAll, Expr::func("SUM", {}))), "TRIMRANGE(SUM(),3,3)");
  EXPECT_EQ(print(Expr::unary(UnaryOp::Spill, Expr::error(CellError::Ref))), "#REF!");
  EXPECT_EQ(print(Expr::error(CellError::Circ)), "#CIRC!");
  EXPECT_EQ(print(Expr::text("")), "\"\"");
  // A missing argument prints as nothing, and its comma keeps the next one in second place.
  EXPECT_EQ(print(Expr::apply(Expr::name("f"), {Expr::missing(), Expr::number(1)})), "f(,1)");
}

TEST(Printer, SheetNames) {
  struct Case {
    std::string_view name;
    std::string_view want;
  };
  // Quotes are needed when the bare name would read as something else: a cell (A1, xfd1048576), a
  // truth value in any case, or a text that starts like a number (2024, .5x). A character that
  // cannot stand in a word needs them too, such as a space, a hyphen or U+00A0, and so does an
  // empty name. XFD and R1C1 stay bare.
  const Case cases[] = {
      {"Sheet1", "Sheet1!A1"}, {"My Sheet", "'My Sheet'!A1"}, {"Bob's", "'Bob''s'!A1"}, {"2024", "'2024'!A1"},
      {"A1", "'A1'!A1"},       {"true", "'true'!A1"},         {"FALSE", "'FALSE'!A1"},  {"", "''!A1"},
      {"xfd1048576", "'xfd1048576'!A1"}, {"Data_2024", "Data_2024!A1"}, {"A\u00f1o", "A\u00f1o!A1"},
      {"R1C1", "R1C1!A1"},     {"XFD", "XFD!A1"},             {"a-b", "'a-b'!A1"}, {".5x", "'.5x'!A1"}, {".x5", ".x5!A1"},      {"a\u00a0b", "'a\u00a0b'!A1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = print(cell(0, 0, SheetSel::sheet(std::string(c.name))));
    EXPECT_EQ(text, c.want);
    // Whatever the name, the printed reference reads back to the same sheet.
    auto back = parse(text);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(print(*back), text);
    // Equal text would not notice a name misread the same way twice; comparing with a tree built
    // by hand does.
    EXPECT_EQ(*back, cell(0, 0, SheetSel::sheet(std::string(c.name))));
  }
  // A span has one pair of quotes around both names, and one name that needs them is enough. An
  // apostrophe is doubled as in a single name.
  EXPECT_EQ(print(cell(0, 0, SheetSel::span("Jan", "Mar 1"))), "'Jan:Mar 1'!A1");
  EXPECT_EQ(print(cell(0, 0, SheetSel::span("Jan", "Mar"))), "Jan:Mar!A1");
  EXPECT_EQ(print(cell(0, 0, SheetSel::span("It's", "B"))), "'It''s:B'!A1");
  EXPECT_EQ(quote_sheet("Bob's"), "'Bob''s'");
  EXPECT_EQ(quote_sheet("Plain"), "Plain");
}

// The short form is preferred: #This Row becomes "@" alone or before one column, and inner
// brackets go when one column stands by itself. With a span of columns #This Row is spelled out.
TEST(Printer, StructuredReferences) {
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  // After "@", Unit Price and a'#b keep inner brackets although they need none without it. Escapes
  // are written again, since the tree holds the plain names a#b and x]y.
  const Case cases[] = {
      {"=Table1[]", "Table1[]"},
      {"=Table1[@]", "Table1[@]"},
      {"=Table1[#This Row]", "Table1[@]"},
      {"=Table1[#totals]", "Table1[#Totals]"},
      {"=Table1[Qty]", "Table1[Qty]"},
      {"=Table1[[Unit Price]]", "Table1[Unit Price]"},
      {"=Table1[@Qty]", "Table1[@Qty]"},
      {"=Table1[[#This Row],[Qty]]", "Table1[@Qty]"},
      {"=Table1[[#This Row],Qty]", "Table1[@Qty]"},
      {"=Table1[@[Unit Price]]", "Table1[@[Unit Price]]"},
      {"=[@[a'#b]]", "[@[a'#b]]"},
      {"=Table1[[#Headers],[Qty]]", "Table1[[#Headers],[Qty]]"},
      {"=Table1[[Qty]:[Price]]", "Table1[[Qty]:[Price]]"},
      {"=Table1[[Qty],[Price]]", "Table1[[Qty]:[Price]]"},
      {"=Table1[[#This Row],[A]:[B]]", "Table1[[#This Row],[A]:[B]]"},
      {"=Table1[[#All],[#Totals]]", "Table1[[#All],[#Totals]]"},
      {"=Table1[a'#b]", "Table1[a'#b]"},
      {"=Table1[[x']y]]", "Table1[x']y]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(reprint(c.text), c.want);
  }
}

TEST(Printer, R1C1) {
  auto r = parse("=A1+$B$3+C$2:$D5+2:$4+B:B+Sheet2!A1");
  ASSERT_TRUE(r);
  std::string out;
  // The base cell is row 1, column 1 counted from 0, which is B2. Relative parts are distances
  // from it, so A1 becomes R[-1]C[-1], and a distance of 0 is left out. Absolute parts are numbers
  // from 1: $B$3 is R3C2.
  write_expr(out, *r, PrintCtx{true, 1, 1});
  // B:B has two equal ends and shrinks to a single C, while 2:$4 keeps both ends as R:R4.
  EXPECT_EQ(out, "R[-1]C[-1]+R3C2+R2C[1]:R[3]C4+R:R4+C+Sheet2!R[-1]C[-1]");
  EXPECT_EQ(r1c1_part('R', 5, false, 7), "R[-2]");
  EXPECT_EQ(r1c1_part('C', 8, false, 7), "C[1]");
  EXPECT_EQ(r1c1_part('C', 7, false, 7), "C");
  // An absolute part ignores the base: index 2 is R3 whatever the 7 says.
  EXPECT_EQ(r1c1_part('R', 2, true, 7), "R3");
}

TEST(Printer, Anchors) {
  EXPECT_EQ(anchor_a1(RefAnchor{2, 1, true, true}), "$B$3");
  EXPECT_EQ(anchor_a1(RefAnchor{2, 1, false, false}), "B3");
  // The row flag comes before the column flag, the reverse of the printed order, so false, true
  // gives $B3.
  EXPECT_EQ(anchor_a1(RefAnchor{2, 1, false, true}), "$B3");
  Reference rows{SheetSel::none(), RefKind{RefKind::Rows{2, 4, true, false}}};
  EXPECT_EQ(range_a1(rows, ":"), "$3:5");
  Reference cols{SheetSel::sheet("S"), RefKind{RefKind::Cols{2, 0, false, true}}};
  // The separator is put in as given, and the ends are not sorted: column 2 is written before
  // column 0.
  EXPECT_EQ(range_a1(cols, ".:."), "S!C.:.$A");
}

}  // namespace
}  // namespace quorvane
