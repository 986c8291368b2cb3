// Print, parse, print is stable: the canonical text of a formula reads back to itself.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "formula/parser.h"
#include "formula/printer.h"

namespace quorvane {
namespace {

// `text` prints as `printed`, which parses to the same tree and prints the same again.
void expect_prints_and_reads_back(std::string_view text, std::string_view printed_as) {
  SCOPED_TRACE(text);
  auto first = parse(text);
  ASSERT_TRUE(first) << first.error().message;
  const std::string printed = print(*first);
  EXPECT_EQ(printed, printed_as);
  auto second = parse(printed);
  ASSERT_TRUE(second) << printed << ": " << second.error().message;
  EXPECT_EQ(*second, *first) << printed;
  EXPECT_EQ(print(*second), printed);
}

// Every formula that parses among the examples of the lexer, parser and printer tests.
constexpr std::string_view examples[] = {
    "=1+2*3", "=2^3^2", "=-2^2", "=2^-1", "=-5%", "=1=2=3", "=1-2-3", "=\"a\"&1<=2", "=A1:B2", "=Sheet1!A1:B2",
    "=A1:Sheet2!B2", "=A1:B2:C3", "=B5:A1", "=A:C", "=$A:$C", "=1:5", "=$1:$5", "=5:2", "=Sheet1!$2:4",
    "=XFE:XFE", "=A:1", "=A1:Rate", "=A1#", "=A1.:B5", "=A:.C", "=A1.:.B5", "=1.:5", "=_xlfn.SINGLE(A1:A9)",
    "=@A1:A9", "=_xlfn.ANCHORARRAY(B2)", "=ANCHORARRAY(B2:C3)", "=_xlfn._xlws.SORT(A1:A9)", "=_xludf.MyFn(1)",
    "=sum(a1)", "=LAMBDA(x,x+1)(2)", "=F(1)(2)(3)", "=(A1)(2)", "={1,2;3,4}", "={1,-2.5,\"a\",TRUE,#N/A}",
    "={+3}", "=IF(A1,,2)", "=F()", "=F(,)", "=F(1,)", "=Sheet2!#REF!", "=Sheet2!Rate", "='My Sheet'!Rate",
    "='Bob''s'!Rate", "='Sheet2'!Rate", "=(A1,B1)", "=SUM((A1,B1))", "=A1:B5 B2:C3", "=Table1[Qty] B:B",
    "=(A1:C3) B2", "= 1 + 2 ", "=TRUE1", "=A1B", "=A1048577", "='Jan:Mar'!B2", "='A1:Sheet2'!B2",
    "=Jan:Mar!B2:C3", "=1E-999", "=\"\"", "=sum( a1 , $b$2 )", "=1.50+0.1", "=\"say \"\"hi\"\"\"", "=(1+2)*3",
    "=$a$1:b$2", "=$b:d", "={\"a\"\"b\",-2,TRUE,#n/a}", "=Sheet2!$1.:.$9", "=A1.:Rate",
    "=LAMBDA(x,x+1)(2)", "=A1:B5  B2:C3", "=1E+20", "=0.1", "=a1<>b1", "=true", "='Jan 2024:Mar 2024'!A1",
    "=_xlfn.concat(\"a\",\"b\")", "=Table1[]", "=Table1[@]", "=Table1[#This Row]", "=Table1[#totals]",
    "=Table1[Qty]", "=Table1[[Unit Price]]", "=Table1[@Qty]", "=Table1[[#This Row],[Qty]]",
    "=Table1[[#This Row],Qty]", "=Table1[@[Unit Price]]", "=[@[a'#b]]", "=Table1[[#Headers],[Qty]]",
    "=Table1[[Qty]:[Price]]", "=Table1[[Qty],[Price]]", "=Table1[[#This Row],[A]:[B]]",
    "=Table1[[#All],[#Totals]]", "=Table1[a'#b]", "=Table1[[x']y]]", "=[@Qty]", "=TRUE[x]", "=Table1[ #Data ]",
    "='It''s'!A1", "='x y'!A1:.B2", "='2024'!1:2", "=IF(A1>0,\"pos\",IF(A1<0,\"neg\",0))",
    "=VLOOKUP($A2,Sheet2!$A:$D,4,FALSE)", "=SUMPRODUCT((A1:A9>0)*(B1:B9))", "=-(-(1))", "=+A1", "=@F(1)",
    "=\u00e91+\u00e9t\u00e9!A1", "='\u00e9 t'!Rate", "=#CALC!+#getting_data", "=1e16+1.5e-5",
    "='Load Sheet'!#REF!", "=SUM(Sheet2!#REF!,A1)", "=Jan:Mar!#REF! A1", "=A1:'x y'!#REF!",
};

// Texts whose tree changes on the first print by design: digits beyond 15 and the file
// forms of trim operators over non-ranges come back in their printed form.
constexpr std::string_view changes_tree[] = {"=_xlfn._TRO_ALL(SUM(A1:B2))", "=_xlfn._TRO_LEADING(A1)",
                                             "=1234567890123456789", "=_xlfn._TRO_TRAILING(#REF!)"};

TEST(RoundTrip, PrintParsePrintIsStable) {
  for (std::string_view text : examples) {
    SCOPED_TRACE(text);
    auto first = parse(text);
    ASSERT_TRUE(first) << first.error().message;
    std::string printed = print(*first);
    auto second = parse(printed);
    ASSERT_TRUE(second) << printed << ": " << second.error().message;
    EXPECT_EQ(print(*second), printed);
    EXPECT_EQ(*second, *first) << printed;
  }
  for (std::string_view text : changes_tree) {
    SCOPED_TRACE(text);
    auto first = parse(text);
    ASSERT_TRUE(first);
    std::string printed = print(*first);
    auto second = parse(printed);
    ASSERT_TRUE(second) << printed;
    EXPECT_EQ(print(*second), printed);
  }
}

// Texts whose first print used to read back as another formula, or not at all: a row number 0
// written as "0.0", a space inside a trim-range operator, and structured-reference columns made of
// white space.
TEST(RoundTrip, PrintedTextReadsBackToTheSameTree) {
  struct Case {
    std::string_view text;
    bool other_convention;
  };
  constexpr Case cases[] = {
      {"=0.0:84", false}, {"=. :TRUE", false}, {"=C: .l", false}, {"=5.:+x:0", true},
      {"=Table1[[ ]]", false}, {"=Table1[[ a]]", false}, {"=Table1[[a ]]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto first = parse_syntax(c.text, c.other_convention);
    if (!first) continue;  // refusing the text is also sound: nothing is saved that cannot be read
    std::string printed = print(*first);
    auto second = parse_syntax("=" + printed, c.other_convention);
    EXPECT_TRUE(second) << printed << ": " << second.error().message;
    if (!second) continue;
    EXPECT_EQ(print(*second), printed);
    EXPECT_EQ(*second, *first) << printed;
  }
}

// A trim range after a number written as plain digits: "5.:" would read back with "5." as the
// number, so the number is written "5E0", which reads the same with either decimal mark.
TEST(RoundTrip, TrimRangeAfterAPlainNumberReadsBackInTheFileForm) {
  for (const auto& [text, other] : {std::pair{"=5.:+x:0", true}, std::pair{"=5E0.:+x:0", false}}) {
    SCOPED_TRACE(text);
    auto first = parse_syntax(text, other);
    ASSERT_TRUE(first);
    const std::string printed = print(*first);
    EXPECT_EQ(printed, "5E0.:+x:0");
    auto second = parse(printed);
    ASSERT_TRUE(second) << printed;
    EXPECT_EQ(*second, *first);
    EXPECT_EQ(print(*second), printed);
  }
}

// Ranges between names with dots, row numbers and trim operators, and function names that keep a
// file prefix: each prints as text that reads back to the same tree and prints the same.
TEST(RoundTrip, RangesAroundTrimOperatorsAndDottedNamesReadBack) {
  struct Case {
    std::string_view text;
    std::string_view printed;
  };
  constexpr Case cases[] = {
      {"=y.p .:q", "y.p .:q"},                  // "y.p.:q" reads as the name "y.p." and ":"
      {"=x. :.y", "x. :.y"},                    // "x.:.y" reads as "x" and ".:."
      {"=a: . .:b", "a: . .:b"},                // a name "." before a trim operator
      {"=0E0:.400", "0E0:.400"},                // "0:.400" reads as rows
      {"=x:1.0:0", "x:1.0:0"},                  // "1:0" reads as rows
      {"=1:5 .:+x", "1:5 .:+x"},                // "5.:" reads as the number "5."
      {"=A1.:x", "A1.:x"},                      // a cell keeps the trim operator next to it
      {"=_TRO_TRAILING(x:+y)", "_TRO_TRAILING(x:+y)"},  // ":.+" is no trim operator
      {"=_TRO_ALL(x:#N/A)", "_TRO_ALL(x:#N/A)"},
      {"=j: y! u", "j :y!u"},                   // "j:y!" reads as a sheet span
      {"=_xlfn._xlfn.x(1)", "_xlfn._XLFN.X(1)"},    // a kept file prefix shows as files write it
      {"=_xlfn.dispimg(1)", "_xlfn.DISPIMG(1)"},
      {"=_xlfn._xlws.foo(1)", "_xlfn._xlws.FOO(1)"},
      {"=_xlws._xlfn.xlookup(1)", "_XLUDF._XLFN.XLOOKUP(1)"},  // "_xlfn.XLOOKUP" reads as XLOOKUP
      {"=_xlfn.(2)", "_XLFN.(2)"},
      {"=_xlws._xludf.tdp(3)", "_XLUDF._XLUDF.TDP(3)"},
      {"=Table1['@a]", "Table1[[@a]]"},          // "Table1[@a]" is this row's "a"
      {"=Ta[@' ]", "Ta[@]"},                     // a lone escape names no column
      {"=Ta[[#This Row],[\ta]]", "Ta[@[\ta]]"},    // "Ta[@\ta]" reads the column trimmed
      {"=Ta[[#This Row],[a\n]]", "Ta[@[a\n]]"},
      {"=Ta[[#This Row],[]]*Ta[@x]", "Ta[[#This Row],[]]*Ta[@x]"},  // "Ta[@[]]" is this row alone
      {"=_TRO_ALL(f(G):L):L", "_TRO_ALL(F(G):L):L"},  // "F(G).:.L:L" reads "L:L" as columns
      {"=x:_TRO_ALL(A:B)", "x:_TRO_ALL(A:B)"},        // "x:A.:.B" reads "x:A" first
      {"=_TRO_TRAILING(f(G):A1):B1", "_TRO_TRAILING(F(G):A1):B1"},
      {"=A.:.B:C", "A.:.B:C"},                        // a stored range on the left reads first
      {"=x @y", "x @y"},                              // "@" is never binary: the space intersects
      {"=x #REF!", "x #REF!"},                        // a lost reference intersects like one
      {"=#REF! f(A1)", "#REF! F(A1)"},
  };
  for (const Case& c : cases) expect_prints_and_reads_back(c.text, c.printed);
}

// "@" binds tighter than every binary operator and than "%", a "-" after it takes what a
// following ":", "%" or space binds, and before ":" its operand can join the word after it into
// one reference; and a space after a number or "#" does not intersect. Exactly there the call
// form is written; everywhere else "@" and "#" stay.
TEST(RoundTrip, ImplicitIntersectionReadsBackAsWritten) {
  struct Case {
    std::string_view text;
    std::string_view printed;
  };
  constexpr Case cases[] = {
      {"=SINGLE(p):L", "SINGLE(p):L"},            // "@p:L" reads "p:L" as columns
      {"=SINGLE(A1):B2", "SINGLE(A1):B2"},        // "@A1:B2" reads one range
      {"=SINGLE(p).:.L", "SINGLE(p).:.L"},
      {"=SINGLE(SINGLE(p)):L", "@SINGLE(p):L"},   // only the innermost "@" joins
      {"=L:SINGLE(p):L", "L:SINGLE(p):L"},        // the right side of a range before another
      {"=SINGLE(p):L:M", "SINGLE(p):L:M"},
      {"=SINGLE(p):_TRO_LEADING(I:ID)", "@p:_TRO_LEADING(I:ID)"},  // a call joins nothing
      {"=SINGLE(7=p)", "SINGLE(7=p)"},            // "@(7=p)" reads back with the parentheses
      {"=SINGLE(p%)", "SINGLE(p%)"},              // "@p%" reads as (@p)%
      {"=SINGLE(_TRO_LEADING(ed:IT_))", "SINGLE(ed.:IT_)"},  // "@ed.:IT_" trims (@ed):IT_
      {"=SINGLE(-p)%", "SINGLE(-p)%"},            // "@-p%" reads as @(-(p%))
      {"=SINGLE(-p):L", "SINGLE(-p):L"},
      {"=x:SINGLE(-p) L", "x:SINGLE(-p) L"},
      {"=(SINGLE(-p),L)", "(SINGLE(-p),L)"},
      {"=SINGLE(-p)", "@-p"},
      {"=SINGLE(-p)+1", "@-p+1"},
      {"=SINGLE(p)%", "@p%"},
      {"=SINGLE(p) L", "@p L"},
      {"=L:SINGLE(p)", "L:@p"},
      {"=SINGLE(x1y):L", "@x1y:L"},               // no reference to join
      {"=SINGLE(A1:B2):C3", "@A1:B2:C3"},
      {"=SINGLE(5):L", "@5.0:L"},
      {"=SINGLE(T[a]):L", "@T[a]:L"},
      {"=_xlfn.SINGLE(INDEX(A:A,2)):B9", "@INDEX(A:A,2):B9"},
      // A space intersects only after a word, a table, ")" or "#REF!".
      {"=SINGLE(5) L", "SINGLE(5) L"},
      {"=L:SINGLE(TRUE) L", "L:SINGLE(TRUE) L"},
      {"=SINGLE(A1#) L", "SINGLE(A1#) L"},
      {"=ANCHORARRAY(A1) L", "ANCHORARRAY(A1) L"},
      {"=L ANCHORARRAY(A1)", "L A1#"},
      {"=SINGLE(#REF!) L", "@#REF! L"},
      {"=SINGLE($1:$2) L", "@$1:$2 L"},
      {"=SINGLE(p):T[Q]", "SINGLE(p):T[Q]"},      // "@p:T[Q]" reads "p:T" as columns, then fails
  };
  for (const Case& c : cases) expect_prints_and_reads_back(c.text, c.printed);
}

// A trim range written beside another where its symbol would regroup is written as its call,
// unless a union outside parentheses would then stand inside a call, where its "," reads as a
// second argument.
TEST(RoundTrip, TrimRangeHoldingAUnionKeepsItsSymbol) {
  struct Case {
    std::string_view text;
    std::string_view printed;
  };
  constexpr Case cases[] = {
      {"=(C7,_%:.I.:I_)", "(C7,_%:.I .:I_)"},
      {"=(C3,C7,_%:.I .:I_)", "(C3,C7,_%:.I .:I_)"},
      {"=_TRO_LEADING(_TRO_TRAILING(__:I):I_)", "__:.I .:I_"},
      {"=_TRO_LEADING(_TRO_TRAILING((C7,_):I):I_)", "(C7,_):.I .:I_"},
      // The right side of a trim range holding a bare union keeps its symbol too, so that the
      // range needs no call around it.
      {"=(C7,_%:.I.:ID)", "(C7,_%:.I.:ID)"},
      {"=_TRO_TRAILING(x:_TRO_LEADING(I:ID))", "_TRO_TRAILING(x:_TRO_LEADING(I:ID))"},
      // After ":." and ".:.", which are trim symbols only before "$", a letter or a digit, "@"
      // takes its call. ".:" stands before anything: a trim range over two expressions after it
      // takes its call ("x.:x.:.5" reads the first range as the left side of the second), and so
      // does one over a stored range whose first word would join the word before.
      {"=(x,y%:.SINGLE(5):L)", "(x,y%:.SINGLE(5):L)"},
      {"=(x,y%.:.SINGLE(A:.C))", "(x,y%.:.SINGLE(A:.C))"},
      {"=(x,y%.:SINGLE(5))", "(x,y%.:@5)"},
      {"=(x,p%%:x.:_TRO_ALL(x:5))", "(x,p%%:x.:_TRO_ALL(x:5))"},
      {"=(x,y%:A1.:_TRO_TRAILING(B2:ANCHORARRAY(A1)))", "(x,y%:A1.:_TRO_TRAILING(B2:ANCHORARRAY(A1)))"},
      {"=(x,y%:A1.:_TRO_LEADING(B2:ANCHORARRAY(A1):C))", "(x,y%:A1.:_TRO_LEADING(B2:ANCHORARRAY(A1):C))"},
      {"=(x,p%%:x.:_TRO_TRAILING(I:p))", "(x,p%%:x.:_TRO_TRAILING(I:P))"},  // "x.:I" reads as columns
      {"=(x,y%.:I:.ID)", "(x,y%.:I:.ID)"},
      {"=(x,y%:SINGLE(p):.I.:ID)", "(x,y%:SINGLE(p):.I.:ID)"},              // "@p:.I" reads as columns
      // A spilled cell after a cell the symbol keeps apart only by a space, which does not read.
      {"=(x,y%:A.:.A1.:.ANCHORARRAY(A1))", "(x,y%:A.:.A1 .:.ANCHORARRAY(A1))"},
  };
  for (const Case& c : cases) expect_prints_and_reads_back(c.text, c.printed);
}

// A trim over anything but a range is written as the TRIMRANGE call, so an "@" before the range
// whose right side it starts joins no word and keeps its symbol.
TEST(RoundTrip, ImplicitBeforeATrimCallKeepsItsSymbol) {
  for (std::string_view text : {"=SINGLE(p):_TRO_ALL(L:5%)", "=_TRO_LEADING(SINGLE(p):_TRO_LEADING(x.:\"a\"))"}) {
    SCOPED_TRACE(text);
    auto first = parse(text);
    ASSERT_TRUE(first);
    const std::string printed = print(*first);
    EXPECT_EQ(printed.substr(0, 2), "@p") << printed;
    auto second = parse(printed);
    ASSERT_TRUE(second) << printed;
    EXPECT_EQ(print(*second), printed);
  }
}

// A trim range is written with its symbol only where its ends stay its own: a prefix "-" on its
// right side takes what a following space, "%" or "," binds, a space does not intersect after a
// number or before one, and a "%" on its left side binds less tightly than a space or "," before
// it. There it is written as its call; a trim range holding a bare union, which no call can hold,
// writes the sheet of its right side unquoted where that reads the same.
TEST(RoundTrip, TrimRangeSymbolStandsOnlyWhereItsEndsStayItsOwn) {
  struct Case {
    std::string_view text;
    std::string_view printed;
  };
  constexpr Case cases[] = {
      {"=_TRO_LEADING(L:-p) L", "_TRO_LEADING(L:-p) L"},  // "L.:-p L" reads as L.:-(p L)
      {"=_TRO_LEADING(L:-p)%", "_TRO_LEADING(L:-p)%"},
      {"=(_TRO_LEADING(L:+p),x)", "(_TRO_LEADING(L:+p),x)"},
      {"=_TRO_LEADING(L:5) L", "_TRO_LEADING(L:5) L"},    // no space intersects after a number
      {"=_TRO_LEADING(L:\"a\") L", "_TRO_LEADING(L:\"a\") L"},
      {"=_TRO_ALL(L:1:5) L", "_TRO_ALL(L:1:5) L"},
      {"=_TRO_ALL(1:5) L", "_TRO_ALL(1:5) L"},
      {"=L _TRO_ALL(5:L)", "L _TRO_ALL(5.0:L)"},          // nor before one
      {"=L _TRO_ALL(#N/A:M)", "L _TRO_ALL(#N/A:M)"},
      {"=L _TRO_ALL([@Q]:M)", "L _TRO_ALL([@Q]:M)"},
      {"=L _TRO_ALL(p%:L)", "L _TRO_ALL(p%:L)"},          // "L p%.:.L" reads as (L p)%.:.L
      {"=(x,_TRO_ALL(p%:M))", "(x,_TRO_ALL(p%:M))"},
      {"=(.,.%:.$!A)", "(.,.%:.$!A)"},                    // ":.'$'!A" is no trim operator
      {"=(I,$%:.A1!p)", "(I,$%:.A1!p)"},
      // Where the ends stay their own, the symbol stays.
      {"=_TRO_LEADING(L:F(1)) L", "L.:F(1) L"},
      {"=_TRO_LEADING(L:-p)+1", "L.:-p+1"},
      {"=_TRO_LEADING(L:SINGLE(5)) L", "L.:SINGLE(5) L"},
      {"=L _TRO_ALL(SINGLE(-p):M)", "L SINGLE(-p).:.M"},
      {"=L _TRO_ALL(1:5)", "L 1.:.5"},
      {"=L _TRO_ALL(Sheet1!A1:L)", "L Sheet1!A1.:.L"},
      {"=-_TRO_ALL(5:L)", "-5E0.:.L"},
      {"=x+_TRO_ALL(p%:L)", "x+p%.:.L"},
  };
  for (const Case& c : cases) expect_prints_and_reads_back(c.text, c.printed);
}

// A spilled cell after a range separator takes its call where the cell before the separator
// starts a reference, which the cell after it would join into one range: "A1:A1#" reads "A1:A1"
// and then a "#" that does not read.
TEST(RoundTrip, SpillAfterACellStartingARangeTakesItsCall) {
  struct Case {
    std::string_view text;
    std::string_view printed;
  };
  constexpr Case cases[] = {
      {"=A1:ANCHORARRAY(A1)", "A1:ANCHORARRAY(A1)"},
      {"=x:A1:ANCHORARRAY(B1)", "x:A1:ANCHORARRAY(B1)"},
      {"=Sheet1!A1:ANCHORARRAY(B1)", "Sheet1!A1:ANCHORARRAY(B1)"},
      {"=A1:B2:C3:ANCHORARRAY(D4)", "A1:B2:C3:ANCHORARRAY(D4)"},
      {"=_TRO_TRAILING(A1:ANCHORARRAY(A1))", "A1:.ANCHORARRAY(A1)"},
      {"=_TRO_ALL(A1:ANCHORARRAY(A1))", "A1.:.ANCHORARRAY(A1)"},
      // Where the cell before ends a range, or no cell stands there, "#" stays.
      {"=B2:A1:ANCHORARRAY(A1)", "B2:A1:A1#"},
      {"=A1.:B2:ANCHORARRAY(A1)", "A1.:B2:A1#"},
      {"=x:ANCHORARRAY(A1)", "x:A1#"},
      {"=Sheet1!A1:Sheet1!A1#", "Sheet1!A1 :Sheet1!A1#"},
  };
  for (const Case& c : cases) expect_prints_and_reads_back(c.text, c.printed);
}

// The parser reads a chain of trim ranges in a loop, however long, but a call nests one level:
// a chain printed as nested calls did not read back once it was longer than the parser's nesting
// bound. A trim range on the left of another range keeps its symbol unless its last word would
// join the first word of that range's right side into one reference.
TEST(RoundTrip, LongChainsOfTrimRangesReadBack) {
  struct Case {
    std::string_view first;
    std::string_view link;  // repeated past the nesting bound
  };
  constexpr Case cases[] = {
      {"1.5", " .:2.5"},                {"1.5", " .:2.5:.3.5 .:.4.5"},  {"1.5", " .:2.5:3.5"},
      {"x1y", ":.x1y"},                 {"A1.:x1y:.B2", " .:x1y:.B2"},  {"SUM(A1)", ".:.F(1)"},
      {"x1y", " .:Sheet1!A1.:x1y"},     {"T[a]", ":.x1y .:T[b]"},
  };
  for (const Case& c : cases) {
    std::string text(c.first);
    for (int i = 0; i <= max_nesting; ++i) text += c.link;
    SCOPED_TRACE(std::string(c.first) + std::string(c.link));
    auto first = parse(text);
    ASSERT_TRUE(first) << first.error().message;
    const std::string printed = print(*first);
    EXPECT_EQ(printed, text);
    auto second = parse(printed);
    ASSERT_TRUE(second) << second.error().message;
    EXPECT_EQ(*second, *first);
  }
}

// Where the last word of a trim range on the left would join the word after the separator, the
// trim range takes its call; where no word joins, it keeps its symbol.
TEST(RoundTrip, TrimRangeOnTheLeftTakesItsCallOnlyWhereWordsJoin) {
  struct Case {
    std::string_view text;
    std::string_view printed;
  };
  constexpr Case cases[] = {
      {"=_TRO_LEADING(x1y:A1):.B1", "_TRO_LEADING(x1y:A1):.B1"},  // "A1:.B1" reads as one range
      {"=_TRO_ALL(x1y:L):M", "_TRO_ALL(x1y:L):M"},                // "L:M" reads as columns
      {"=_TRO_ALL(x1y:$5):5", "_TRO_ALL(x1y:$5):5"},              // "$5:5" reads as rows
      {"=_TRO_ALL(F(1):Sheet1!A1):B1", "_TRO_ALL(F(1):Sheet1!A1):B1"},
      {"=_TRO_TRAILING(x1y:A1):.ANCHORARRAY(B1)", "_TRO_TRAILING(x1y:A1):.B1#"},
      {"=_TRO_ALL(x1y:L):T[a]", "_TRO_ALL(x1y:L):T[a]"},          // "L:T" reads as columns
      {"=_TRO_LEADING(_TRO_ALL(x1y:L):M):x1y", "_TRO_ALL(x1y:L).:M:x1y"},  // only the inner one joins
      {"=_TRO_ALL(x1y:A1):x1y", "x1y .:.A1:x1y"},
      {"=_TRO_ALL(x1y:A1):Sheet1!B1", "x1y .:.A1 :Sheet1!B1"},
      {"=_TRO_ALL(x1y:L):5", "x1y .:.L:5"},
      {"=_TRO_ALL(x1y:L):F(1)", "x1y .:.L:F(1)"},
      {"=_TRO_ALL(x1y:L):-M", "x1y .:.L:-M"},
      {"=_TRO_ALL(x1y:L):_TRO_ALL(M:N)", "x1y .:.L:_TRO_ALL(M:N)"},
      {"=_TRO_LEADING(_TRO_TRAILING(x1y:A1):A2):.A3", "_TRO_LEADING(_TRO_TRAILING(x1y:A1):A2):.A3"},
      {"=_TRO_LEADING(_TRO_TRAILING(x1y:1.5):2.5):.3.5", "x1y:.1.5 .:2.5:.3.5"},
  };
  for (const Case& c : cases) expect_prints_and_reads_back(c.text, c.printed);
  // The words are compared as they read back: a number past 15 digits, which prints rounded, joins
  // nothing, and the tree read back prints the same.
  auto tree = parse("=_TRO_ALL(x1y:L):1.2345678901234567");
  ASSERT_TRUE(tree);
  const std::string printed = print(*tree);
  EXPECT_EQ(printed, "x1y .:.L:1.23456789012346");
  auto again = parse(printed);
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(print(*again), printed);
}

// A word of digits after a sheet name that makes no row range ("0" is no row) is refused as it
// is without a sheet: read as a name it printed as text that did not read back.
TEST(RoundTrip, DigitsAfterASheetNameAreNoName) {
  for (const auto& [text, other] : {std::pair{"=.!0.:5", false}, std::pair{"=.!0.:5", true},
                                    std::pair{"=Sheet1!0:5", false}, std::pair{"=0:5", false}}) {
    SCOPED_TRACE(text);
    auto tree = parse_syntax(text, other);
    ASSERT_FALSE(tree) << print(*tree);
    EXPECT_EQ(tree.error().message, "unexpected `0`");
  }
  auto rows = parse("=Sheet1!1:5");
  ASSERT_TRUE(rows);
  EXPECT_EQ(print(*rows), "Sheet1!1:5");
}

}  // namespace
}  // namespace quorvane
