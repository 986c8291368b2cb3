// Tests of the formula parser: trees, structured references, limits and error messages.
#include "formula/parser.h"

#include <gtest/gtest.h>

#include <string>

#include "formula/printer.h"
#include "tree_text.h"

namespace quorvane {
namespace {

using testing_detail::tree_text;

std::string tree(std::string_view text) {
  auto r = parse(text);
  if (!r) return "error: " + r.error().message + " @" + std::to_string(r.error().position);
  return tree_text(*r);
}

// Two plain ends of a colon fold into a single Range, Cols or Rows node. The colon stays a Binary
// node when the right end names its own sheet, when an end is a name, or when the left side is
// already a range. XFE is one past the last column, XFD, and A1048577 one past the last row, so
// both are names. Corners keep the order written.
TEST(Parser, Trees) {
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  // Binary operators group to the left, "^" included: 2^3^2 is (2^3)^2. Negation binds tighter
  // than "^" and "%" tighter than negation, so -2^2 is (-2)^2 and -5% is -(5%). Stored spellings
  // and operators meet in one tree: _xlfn.SINGLE(A1:A9) and @A1:A9 give the same node. ANCHORARRAY
  // becomes a Spill over the cell B2 but stays a Func over B2:C3.
  const Case cases[] = {
      {"=1+2*3", "Binary(Add, 1, Binary(Mul, 2, 3))"},
      {"=2^3^2", "Binary(Pow, Binary(Pow, 2, 3), 2)"},
      {"=-2^2", "Binary(Pow, Unary(Neg, 2), 2)"},
      {"=2^-1", "Binary(Pow, 2, Unary(Neg, 1))"},
      {"=-5%", "Unary(Neg, Unary(Percent, 5))"},
      {"=1=2=3", "Binary(Eq, Binary(Eq, 1, 2), 3)"},
      {"=1-2-3", "Binary(Sub, Binary(Sub, 1, 2), 3)"},
      {"=\"a\"&1<=2", "Binary(Le, Binary(Concat, \"a\", 1), 2)"},
      {"=A1:B2", "Range A1:B2"},
      {"=Sheet1!A1:B2", "Range Sheet1!A1:B2"},
      {"=A1:Sheet2!B2", "Binary(Range, Ref A1, Ref Sheet2!B2)"},
      {"=A1:B2:C3", "Binary(Range, Range A1:B2, Ref C3)"},
      {"=B5:A1", "Range B5:A1"},
      {"=A:C", "Cols A:C"},
      {"=$A:$C", "Cols $A:$C"},
      {"=1:5", "Rows 1:5"},
      {"=$1:$5", "Rows $1:$5"},
      {"=5:2", "Rows 5:2"},
      {"=Sheet1!$2:4", "Rows Sheet1!$2:4"},
      {"=XFE:XFE", "Binary(Range, Name(XFE), Name(XFE))"},
      {"=A:1", "Binary(Range, Name(A), 1)"},
      {"=A1:Rate", "Binary(Range, Ref A1, Name(Rate))"},
      {"=A1#", "Unary(Spill, Ref A1)"},
      {"=A1.:B5", "Unary(TrimLeading, Range A1:B5)"},
      {"=A:.C", "Unary(TrimTrailing, Cols A:C)"},
      {"=A1.:.B5", "Unary(TrimAll, Range A1:B5)"},
      {"=1.:5", "Unary(TrimLeading, Rows 1:5)"},
      {"=_xlfn.SINGLE(A1:A9)", "Unary(Implicit, Range A1:A9)"},
      {"=@A1:A9", "Unary(Implicit, Range A1:A9)"},
      {"=_xlfn.ANCHORARRAY(B2)", "Unary(Spill, Ref B2)"},
      {"=ANCHORARRAY(B2:C3)", "Func ANCHORARRAY(Range B2:C3)"},
      {"=_xlfn._TRO_ALL(A1)", "Unary(TrimAll, Ref A1)"},
      {"=_xlfn._xlws.SORT(A1:A9)", "Func SORT(Range A1:A9)"},
      {"=_xludf.MyFn(1)", "Func MYFN(1)"},
      {"=sum(a1)", "Func SUM(Ref A1)"},
      {"=LAMBDA(x,x+1)(2)", "Apply(Func LAMBDA(Name(x), Binary(Add, Name(x), 1)); 2)"},
      {"=F(1)(2)(3)", "Apply(Apply(Func F(1); 2); 3)"},
      {"=(A1)(2)", "Apply(Paren(Ref A1); 2)"},
      {"={1,2;3,4}", "Array{1, 2; 3, 4}"},
      {"={1,-2.5,\"a\",TRUE,#N/A}", "Array{1, -2.5, \"a\", TRUE, #N/A}"},
      {"={+3}", "Array{3}"},
      {"=IF(A1,,2)", "Func IF(Ref A1, Missing, 2)"},
      {"=F()", "Func F()"},
      {"=F(,)", "Func F(Missing, Missing)"},
      {"=F(1,)", "Func F(1, Missing)"},
      {"=Sheet2!#REF!", "Sheet2!#REF!"},
      {"='Load Sheet'!#REF!", "'Load Sheet'!#REF!"},
      {"=Jan:Mar!#REF!", "Jan:Mar!#REF!"},
      {"=Sheet2!Rate", "Name(Sheet2!Rate)"},
      {"='My Sheet'!Rate", "Name('My Sheet'!Rate)"},
      {"='Sheet2'!Rate", "Name(Sheet2!Rate)"},
      {"=(A1,B1)", "Paren(Binary(Union, Ref A1, Ref B1))"},
      {"=SUM((A1,B1))", "Func SUM(Paren(Binary(Union, Ref A1, Ref B1)))"},
      {"=A1:B5 B2:C3", "Binary(Intersect, Range A1:B5, Range B2:C3)"},
      {"=Table1[Qty] B:B", "Binary(Intersect, Struct(Table1[Qty]), Cols B:B)"},
      {"=(A1:C3) B2", "Binary(Intersect, Paren(Range A1:C3), Ref B2)"},
      {"= 1 + 2 ", "Binary(Add, 1, 2)"},
      {"=TRUE1", "Name(TRUE1)"},
      {"=A1B", "Name(A1B)"},
      {"=A1048577", "Name(A1048577)"},
      {"='Jan:Mar'!B2", "Ref Jan:Mar!B2"},
      {"='A1:Sheet2'!B2", "Ref 'A1:Sheet2'!B2"},
      {"=Jan:Mar!B2:C3", "Range Jan:Mar!B2:C3"},
      {"=1E-999", "0"},
      {"=\"\"", "\"\""},
      {"1+1", "Binary(Add, 1, 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tree(c.text), c.want);
  }
}

// Positions count bytes after the leading "=". A token refused where an operand must start has
// been consumed already, so the error points at the next one: "=)" gives 1. A token left over
// after a whole formula is reported at its own start: the comma in "=A1,B1" gives 2.
TEST(Parser, Errors) {
  struct Case {
    std::string_view text;
    std::string_view message;
    std::uint32_t position;
  };
  // Running out of text where an operand is due gives position 0, as in "=1+". A structured
  // reference fails as one token, so whatever is wrong inside the brackets of "Table1[[A]x[B]]" is
  // reported at 6, the opening bracket.
  const Case cases[] = {
      {"=0:1", "unexpected `0`", 1},
      {"={1,2;3}", "array rows must have the same length", 7},
      {"=1 2", "unexpected Number(2.0)", 2},
      {"=", "unexpected end of formula", 0},
      {"=1+", "unexpected end of formula", 0},
      {"=)", "unexpected `)`", 1},
      {"==1", "unexpected Op(\"=\")", 1},
      {"=A1,B1", "unexpected `,`", 2},
      {"=Rate#", "unexpected Op(\"#\")", 4},
      {"=Jan:Mar!Rate", "invalid 3-D reference", 12},
      {"=Sheet2!(A1)", "expected a reference after the sheet name, found LParen", 8},
      {"=Sheet2!1", "expected a reference after the sheet name, found Number(1.0)", 8},
      {"={}", "array constants may only contain constants, found RBrace", 2},
      {"={A1}", "array constants may only contain constants, found Word(\"A1\")", 3},
      {"={-x}", "expected a number in array, found Word(\"x\")", 3},
      {"={1 2}", "expected `,`, `;` or `}`, found Number(2.0)", 4},
      {"=SUM(1 2)", "expected `,` or `)`, found Number(2.0)", 7},
      {"=(1", "expected `)`, found end of formula", 2},
      {"=(1;2)", "expected `)`, found Semicolon", 2},
      {"=Table1[[A],[B],[C]]", "a structured reference names at most two columns", 6},
      {"=Table1[[A]x[B]]", "unexpected `x` in structured reference", 6},
      {"=[[A]x]", "unexpected `x` in structured reference", 6},
      {"=T[a]b]", "unexpected character `]`", 5},
      {"=A1[Qty]", "unexpected Struct(\"Qty\")", 2},
      {"=T[[a]", "unbalanced [", 1},
      {"=T[a[b]]", "unexpected `a[b]` in structured reference", 1},
      {"=1+\"x", "unterminated text", 2},
      {"=1E+999", "bad number `1E+999`", 0},
      // A lexical error anywhere outranks a parse error before it.
      {"=1 2+\"abc", "unterminated text", 4},
      {"=)+#FOO", "unknown error literal", 2},
      {"=SUM(1E+999)", "bad number `1E+999`", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = parse(c.text);
    // The message is evaluated only when the assertion fails, that is when r holds a tree, so *r
    // is valid there.
    ASSERT_FALSE(r) << tree_text(*r);
    EXPECT_EQ(r.error().message, c.message);
    EXPECT_EQ(r.error().position, c.position);
  }
}

std::string call_with(int n) {
  std::string s = "=F(";
  for (int i = 0; i < n; ++i) s += i ? ",1" : "1";
  return s + ")";
}

// 255 is the last count that passes, for the arguments of one call as well as for nested
// parentheses and prefix operators.
TEST(Parser, ArgumentAndNestingLimits) {
  auto ok = parse(call_with(255));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->as<Expr::Func>()->args.size(), 255u);

  auto too_many = parse(call_with(256));
  ASSERT_FALSE(too_many);
  EXPECT_EQ(too_many.error().message, "too many arguments");
  // The error stands behind the closing parenthesis: the text has 515 bytes, and 514 is its end
  // once "=" is left out.
  EXPECT_EQ(too_many.error().position, call_with(256).size() - 1);

  auto nested = [](int n) { return "=" + std::string(n, '(') + "1" + std::string(n, ')'); };
  EXPECT_TRUE(parse(nested(255)));
  auto deep = parse(nested(256));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().message, "formula is nested too deeply");
  // The 256 parentheses fill bytes 0 to 255, so 256 is the "1" behind the one too many.
  EXPECT_EQ(deep.error().position, 256u);

  // Prefix operators nest like parentheses.
  EXPECT_TRUE(parse("=" + std::string(255, '-') + "1"));
  auto negs = parse("=" + std::string(300, '-') + "1");
  ASSERT_FALSE(negs);
  EXPECT_EQ(negs.error().message, "formula is nested too deeply");
}

// Loops build chains without nesting: such trees are capped so that no consumer walking
// them recursively can run out of stack, and a formula of any length fails cleanly.
TEST(Parser, LongChainsAreCapped) {
  // n counts the first piece too: chain("1", "+1", 3) is "=1+1+1", with two links.
  auto chain = [](std::string_view first, std::string_view link, int n) {
    std::string s = "=";
    s += first;
    for (int i = 1; i < n; ++i) s += link;
    return s;
  };
  struct Case {
    std::string text;
    bool fits;
  };
  // Each link puts one more node above the chain so far, and the first number is level 1, so
  // max_tree_depth operands reach the cap exactly and one more breaks it. The other rows reach the
  // same error through postfix operators, repeated calls, intersections and ranges.
  const Case cases[] = {
      {chain("1", "+1", int(max_tree_depth)), true},
      {chain("1", "+1", int(max_tree_depth) + 1), false},
      {chain("1", "+1", 100'000), false},
      {chain("1", "%", 100'000), false},
      {chain("F(1)", "(1)", 100'000), false},
      {chain("A1", " A1", 100'000), false},
      {chain("A1", ":A1", 100'000), false},
  };
  for (const auto& c : cases) {
    // The text is cut to twelve characters because some of these formulas run to hundreds of
    // kilobytes.
    SCOPED_TRACE(c.text.substr(0, 12) + "... of " + std::to_string(c.text.size()) + " bytes");
    auto r = parse(c.text);
    if (c.fits) {
      ASSERT_TRUE(r);
      // print() leaves out the "=", which has to be put back before comparing.
      EXPECT_EQ("=" + print(*r), c.text);
      EXPECT_EQ(r->depth(), max_tree_depth);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().message, "formula is nested too deeply");
    }
  }
}

// Different spellings share one result: "[[Qty],[Price]]" names the same span of columns as
// "[[Qty]:[Price]]", and "@" is stored as the item ThisRow.
TEST(Parser, StructuredReferences) {
  struct Case {
    std::string_view text;
    std::string_view table;
    std::vector<StructItem> items;
    // No value means that no column was named, which is how Table1[], Table1[@] and Table1[@[]]
    // come out; with a single column, last stays without a value.
    std::optional<std::string> first;
    std::optional<std::string> last;
  };
  using SI = StructItem;
  // The apostrophe escapes the character after it and is dropped: a'#b names the column a#b.
  // Spaces inside inner brackets belong to the name, so "[[ a b ]]" keeps them, while those around
  // #Data are trimmed.
  const Case cases[] = {
      {"=Table1[Qty]", "Table1", {}, "Qty", {}},
      {"=Table1[[#Headers],[Qty]]", "Table1", {SI::Headers}, "Qty", {}},
      {"=Table1[[Qty]:[Price]]", "Table1", {}, "Qty", "Price"},
      {"=Table1[[Qty],[Price]]", "Table1", {}, "Qty", "Price"},
      {"=Table1[@Qty]", "Table1", {SI::ThisRow}, "Qty", {}},
      {"=Table1[@[Unit Price]]", "Table1", {SI::ThisRow}, "Unit Price", {}},
      {"=Table1[@]", "Table1", {SI::ThisRow}, {}, {}},
      {"=Table1[@[]]", "Table1", {SI::ThisRow}, {}, {}},
      {"=[@Qty]", "", {SI::ThisRow}, "Qty", {}},
      {"=Table1[#This Row]", "Table1", {SI::ThisRow}, {}, {}},
      {"=Table1[#this row]", "Table1", {SI::ThisRow}, {}, {}},
      {"=Table1[[#This Row],Qty]", "Table1", {SI::ThisRow}, "Qty", {}},
      {"=Table1[[#All],[#Totals]]", "Table1", {SI::All, SI::Totals}, {}, {}},
      {"=Table1[ #Data ]", "Table1", {SI::Data}, {}, {}},
      {"=Table1[]", "Table1", {}, {}, {}},
      {"=Table1[[ a b ]]", "Table1", {}, " a b ", {}},
      {"=Table1[a'#b]", "Table1", {}, "a#b", {}},
      {"=Table1[[x']y]]", "Table1", {}, "x]y", {}},
      {"=Table1['[a]", "Table1", {}, "[a", {}},
      {"=TRUE[x]", "TRUE", {}, "x", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = parse(c.text);
    ASSERT_TRUE(r) << r.error().message;
    const auto* s = r->as<Expr::StructRef>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->ref->table, c.table);
    EXPECT_EQ(s->ref->items, c.items);
    EXPECT_EQ(s->ref->first_column, c.first);
    EXPECT_EQ(s->ref->last_column, c.last);
  }
}

// Texts the lexer never hands over, but the function takes from any caller.
TEST(Parser, StructTextsDirectly) {
  // The text passed is what stands between the outer brackets. The error is the bare message with
  // no position, so a caller that reports one has to add it.
  EXPECT_EQ(parse_struct("T", "[a").error(), "unclosed `[` in structured reference");
  EXPECT_EQ(parse_struct("T", "[a]]").error(), "unexpected `]` in structured reference");
  EXPECT_EQ(parse_struct("T", "[a],x").error(), "unexpected `,x` in structured reference");
  EXPECT_EQ(parse_struct("T", "[#This Row],a:b").error(), "unexpected `,a:b` in structured reference");
  EXPECT_EQ(parse_struct("T", "a]b").error(), "unexpected `a]b` in structured reference");
  // An escape at the very end has nothing to escape and is dropped.
  EXPECT_EQ(parse_struct("T", "ab'")->first_column, "ab");
  EXPECT_EQ(parse_struct("T", "  [#This Row] , Qty  ")->first_column, "Qty");
}

TEST(Parser, FunctionNames) {
  EXPECT_EQ(normalize_function_name("_xlfn._xlws.sort"), "SORT");
  EXPECT_EQ(normalize_function_name("_xlfn.concat"), "CONCAT");
  EXPECT_EQ(normalize_function_name("_xlws.filter"), "FILTER");
  EXPECT_EQ(normalize_function_name("_xludf.mine"), "MINE");
  EXPECT_EQ(normalize_function_name("_xlfn.sort"), "SORT");
  EXPECT_EQ(normalize_function_name("_xlfn._tro_all"), "_TRO_ALL");
  // "_xlfn." stays before a name files do not write with it, as the text gave it.
  EXPECT_EQ(normalize_function_name("_xlfn._xlfn.x"), "_XLFN._XLFN.X");
  EXPECT_EQ(normalize_function_name("_xlfn.dispimg"), "_XLFN.DISPIMG");
  EXPECT_EQ(normalize_function_name("_xlfn._xlws.foo"), "_XLFN._XLWS.FOO");
  EXPECT_EQ(normalize_function_name("_XLFN.SUM"), "_XLFN.SUM");
  // The order of prefixes matters: "_xlws." after "_xlfn." comes off with it for SORT, but here
  // the inner "_xlfn." stays.
  EXPECT_EQ(normalize_function_name("_xlws._xlfn.xlookup"), "_XLFN.XLOOKUP");
  // Only ASCII letters change case, so the accented ones stay small.
  EXPECT_EQ(normalize_function_name("\u00e9t\u00e9"), "\u00e9T\u00e9");

  // A function is listed once per call, the outer call first. The tree is a temporary that ends
  // with this statement, so the result has to own its strings.
  auto funcs = parse("=SUM(A1,SUM(B1))")->functions();
  EXPECT_EQ(funcs, (std::vector<std::string>{"SUM", "SUM"}));
  EXPECT_EQ(parse("=LAMBDA(x,x)(1)")->functions(), (std::vector<std::string>{"LAMBDA"}));
}

TEST(Parser, RowWords) {
  // Rows are written from 1 and stored from 0, so "5" gives 4 and 1048576 is the last that fits.
  EXPECT_EQ(word_is_row("5")->row, 4u);
  EXPECT_TRUE(word_is_row("$$5")->abs);
  EXPECT_FALSE(word_is_row("5")->abs);
  EXPECT_EQ(word_is_row("1048576")->row, 1048575u);
  // 4294967296 is 2 to the power 32 and would wrap to 0 in a 32-bit number, so the limit has to
  // hold before the value is narrowed.
  for (std::string_view no : {"", "$", "0", "1048577", "4294967296", "5x", "+5"}) {
    SCOPED_TRACE(no);
    EXPECT_FALSE(word_is_row(no));
  }
}

// A defined name may stand for a union written without parentheses, as files save names over
// several ranges: its tree is the union itself, so that printing it writes it bare again, while a
// union written in parentheses keeps them. Parentheses added must be the ones around the whole text.
TEST(Parser, NameFormulas) {
  struct Case {
    std::string_view text;
    std::string_view tree;   // empty: no tree
    std::string_view print;
  };
  // Parentheses added around "A1,B1)+(C1" would make the readable formula "(A1,B1)+(C1)", in which
  // the first one closes too early; such a text must be refused. In "(B!$A$1,B!$C$1)" the
  // parentheses were written and stay in the tree.
  const Case cases[] = {
      {"B!$A$1,B!$C$1", "Binary(Union, Ref B!$A$1, Ref B!$C$1)", "B!$A$1,B!$C$1"},
      {"=Sheet1!$A$1:$C$9,Sheet1!$E$1:$E$9,'My Sheet'!A1",
       "Binary(Union, Binary(Union, Range Sheet1!$A$1:$C$9, Range Sheet1!$E$1:$E$9), Ref 'My Sheet'!A1)",
       "Sheet1!$A$1:$C$9,Sheet1!$E$1:$E$9,'My Sheet'!A1"},
      {"(B!$A$1,B!$C$1)", "Paren(Binary(Union, Ref B!$A$1, Ref B!$C$1))", "(B!$A$1,B!$C$1)"},
      {"SUM(A1,B1)", "Func SUM(Ref A1, Ref B1)", "SUM(A1,B1)"},
      {"#REF!,#REF!", "Binary(Union, #REF!, #REF!)", "#REF!,#REF!"},
      {"A1,B1)+(C1", "", ""},
      {"A1,", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = parse_name_formula(c.text);
    // An empty tree text marks a row that must fail, so there is nothing to print or read back.
    if (c.tree.empty()) {
      EXPECT_FALSE(r);
      continue;
    }
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(tree_text(*r), c.tree);
    EXPECT_EQ(print(*r), c.print);
    // Reading back takes parse_name_formula() too, since parse() refuses a union outside
    // parentheses.
    auto again = parse_name_formula(print(*r));
    ASSERT_TRUE(again);
    EXPECT_TRUE(*again == *r);
  }
}

TEST(Parser, OtherConventionArrays) {
  // Here 1,5 is one number, "\" parts columns and ";" parts rows, and the local words for true and
  // false become truth values.
  auto r = parse_syntax("={1,5\\verdadero;2\\falso}", true);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(tree_text(*r), "Array{1.5, TRUE; 2, FALSE}");
  // Without the other convention those words mean nothing special: the parser sees a Word, which
  // an array constant cannot hold.
  auto bad = parse("={verdadero}");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "array constants may only contain constants, found Word(\"verdadero\")");
}

}  // namespace
}  // namespace quorvane
