// Formula spelling between the model and files, both ways.
#include "formats/xlsx/cells/fmla.h"

#include <gtest/gtest.h>

#include "formula/parser.h"
#include "formula/printer.h"
#include "model/cell.h"

namespace quorvane {
namespace {

TEST(Fmla, ToFile) {
  struct Case {
    const char *model, *file;
  } cases[] = {
      {"XLOOKUP(A1,B:B,C:C)", "_xlfn.XLOOKUP(A1,B:B,C:C)"},
      {"SORT(A1:A9)", "_xlfn._xlws.SORT(A1:A9)"},
      {"filter(A1:A5,B1:B5)", "_xlfn._xlws.FILTER(A1:A5,B1:B5)"},
      {"=SUM(A1)", "SUM(A1)"},
      {"@A1:A9", "_xlfn.SINGLE(A1:A9)"},
      {"SINGLE(A1:A3)", "_xlfn.SINGLE(A1:A3)"},
      {"A1#", "_xlfn.ANCHORARRAY(A1)"},
      {"A1.:.B9", "_xlfn.TRIMRANGE(A1:B9,3,3)"},
      {"_TRO_LEADING(A1:B9)", "_xlfn.TRIMRANGE(A1:B9,1,1)"},
      {"LET(x,1,x+1)", "_xlfn.LET(_xlpm.x,1,_xlpm.x+1)"},
      {"LAMBDA(a,b,a*b)(2,3)", "_xlfn.LAMBDA(_xlpm.a,_xlpm.b,_xlpm.a*_xlpm.b)(2,3)"},
      {"LET(x,x,x)", "_xlfn.LET(_xlpm.x,x,_xlpm.x)"},
      {"LAMBDA(x,LAMBDA(y,x+y))", "_xlfn.LAMBDA(_xlpm.x,_xlfn.LAMBDA(_xlpm.y,_xlpm.x+_xlpm.y))"},
      {"x+LAMBDA(x,x)(1)", "x+_xlfn.LAMBDA(_xlpm.x,_xlpm.x)(1)"},
      {"LET(f,LAMBDA(v,v*2),f(3))", "_xlfn.LET(_xlpm.f,_xlfn.LAMBDA(_xlpm.v,_xlpm.v*2),_xlpm.f(3))"},
      {"LET(g,LAMBDA(x,x+1),g(2))", "_xlfn.LET(_xlpm.g,_xlfn.LAMBDA(_xlpm.x,_xlpm.x+1),_xlpm.g(2))"},
      {"LAMBDA(fn,fn(1))(ABS)", "_xlfn.LAMBDA(_xlpm.fn,_xlpm.fn(1))(ABS)"},
      {"LAMBDA(x,x*Rate)", "_xlfn.LAMBDA(_xlpm.x,_xlpm.x*Rate)"},
      {"LET(a,1,b,a+1,a+b)", "_xlfn.LET(_xlpm.a,1,_xlpm.b,_xlpm.a+1,_xlpm.a+_xlpm.b)"},
      {"SUM(", "SUM("},
      {"=SUM(", "SUM("},
      // Files have no "@" in table references: "this row" takes its bracketed item.
      {"DeptSales[@[Sales Amount]]", "DeptSales[[#This Row],[Sales Amount]]"},
      {"DeptSales[@Qty]*2", "DeptSales[[#This Row],[Qty]]*2"},
      {"Table1[@]", "Table1[#This Row]"},
      {"Table1[[#This Row],[a'#b]]", "Table1[[#This Row],[a'#b]]"},
      {"Table1[[#This Row],[A]:[B]]", "Table1[[#This Row],[A]:[B]]"},
      {"Table1[Qty]", "Table1[Qty]"},
      // The application's files hold these two bare, though their release brought many prefixed ones.
      {"WORKDAY.INTL(A1,5,11)", "WORKDAY.INTL(A1,5,11)"},
      {"networkdays.intl(A1,B1,1)", "NETWORKDAYS.INTL(A1,B1,1)"},
      // A spill of a computed reference stays a call, prefixed like the operator form.
      {"SUM(ANCHORARRAY(OFFSET(A1,1,1)))", "SUM(_xlfn.ANCHORARRAY(OFFSET(A1,1,1)))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    EXPECT_EQ(fmla::text_to_file(c.model), c.file);
  }
}

// A reference without a table name, standing in a table's cell, is saved with that table's name
// wherever it sits in the formula; one naming a table, a LAMBDA's optional parameter and formulas
// without such a reference are saved as ever.
TEST(Fmla, ReferencesWithoutATableNameTakeTheTable) {
  struct Case {
    const char *model, *file;
  } cases[] = {
      {"[@Qty]*2", "Sales[[#This Row],[Qty]]*2"},
      {"[@[Unit Price]]", "Sales[[#This Row],[Unit Price]]"},
      {"SUM([Qty])+[#Totals]", "SUM(Sales[Qty])+Sales[#Totals]"},
      {"[[#This Row],[Qty]:[Price]]", "Sales[[#This Row],[Qty]:[Price]]"},
      {"IF([@Qty]>0,XLOOKUP([@Item],Other[Item],Other[Qty]),0)",
       "IF(Sales[[#This Row],[Qty]]>0,_xlfn.XLOOKUP(Sales[[#This Row],[Item]],Other[Item],Other[Qty]),0)"},
      {"LAMBDA(a,[b],a+[@Qty])(1)", "_xlfn.LAMBDA(_xlpm.a,_xlop.b,_xlpm.a+Sales[[#This Row],[Qty]])(1)"},
      {"Other[@Qty]", "Other[[#This Row],[Qty]]"},
      {"A1*2", "A1*2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    EXPECT_EQ(fmla::table_text_to_file(c.model, "Sales"), c.file);
    EXPECT_EQ(fmla::to_file(Formula(c.model), "Sales"), c.file);
  }
  // Outside a table there is nothing to name.
  EXPECT_EQ(fmla::to_file(Formula("[@Qty]*2"), ""), "[[#This Row],[Qty]]*2");
  // Rules and lists: the model's text, named; none when nothing needs a name.
  EXPECT_EQ(fmla::with_table_named("=[@Qty]>1", "Sales"), "=Sales[@Qty]>1");
  EXPECT_EQ(fmla::with_table_named("COUNT([Qty])", "Sales"), "COUNT(Sales[Qty])");
  EXPECT_EQ(fmla::with_table_named("Sales[Qty]>1", "Sales"), std::nullopt);
  EXPECT_EQ(fmla::with_table_named("A1>1", "Sales"), std::nullopt);
  EXPECT_EQ(fmla::with_table_named("[@Qty]>1", ""), std::nullopt);
}

TEST(Fmla, OperatorsBecomeCalls) {
  // The spill of an error value is the error value alone.
  auto spill_err = Expr::unary(UnaryOp::Spill, Expr::error(CellError::Ref));
  EXPECT_EQ(fmla::expr_to_file(spill_err), "#REF!");
  for (const auto& [op, k] : {std::pair{UnaryOp::TrimLeading, "1"}, std::pair{UnaryOp::TrimTrailing, "2"},
                              std::pair{UnaryOp::TrimAll, "3"}}) {
    auto range = parse_syntax("A1:B9", false);
    ASSERT_TRUE(range);
    const Expr trimmed = Expr::unary(op, std::move(*range));
    EXPECT_EQ(fmla::expr_to_file(trimmed), std::string("_xlfn.TRIMRANGE(A1:B9,") + k + "," + k + ")");
  }
  // A cell formula uses its stored tree.
  EXPECT_EQ(fmla::to_file(Formula("xlookup(1,A:A,B:B)")), "_xlfn.XLOOKUP(1,A:A,B:B)");
  EXPECT_EQ(fmla::to_file(Formula::unparsed("IFS(A1,1")), "IFS(A1,1");
}

TEST(Fmla, FromFile) {
  struct Case {
    const char *file, *model;
  } cases[] = {
      {"=SUM(A1)", "SUM(A1)"},
      {"_xlfn.XLOOKUP(A1,B:B,C:C)", "XLOOKUP(A1,B:B,C:C)"},
      {"_xlfn._xlws.SORT(A1:A9)", "SORT(A1:A9)"},
      {"_xlfn.LET(_xlpm.x,1,_xlpm.x+1)", "LET(x,1,x+1)"},
      {"_xlfn.LAMBDA(_xlpm.a,_xlpm.b,_xlpm.a*_xlpm.b)(2,3)", "LAMBDA(a,b,a*b)(2,3)"},
      {"_xlpm.x+1", "x+1"},
      {"_xlfn.LET(_xlpm.f,_xlfn.LAMBDA(_xlpm.v,_xlpm.v*2),_xlpm.f(3))", "LET(f,LAMBDA(v,v*2),f(3))"},
      {"_xlfn.LET(_xlpm.Fn,_xlfn.LAMBDA(_xlpm.v,_xlpm.v*2),_xlpm.Fn(3))", "LET(Fn,LAMBDA(v,v*2),Fn(3))"},
      // A function nothing here knows keeps the prefix it was written with, shown as the file
      // wrote it; a known one loses it.
      {"_xlfn.FOO(1)", "_xlfn.FOO(1)"},
      {"_xlfn.DISPIMG(\"ID_1\",1)+_xlfn.CONCAT(\"_xlfn.X(\",'_xlfn.Y('!A1)", "_xlfn.DISPIMG(\"ID_1\",1)+CONCAT(\"_xlfn.X(\",'_xlfn.Y('!A1)"},
      {"_xlfn.WORKDAY.INTL(A1,5)", "WORKDAY.INTL(A1,5)"},
      {"_xludf.FOO(1)", "FOO(1)"},
      {"_xlfn.TRIMRANGE(A1:B9,3,3)", "TRIMRANGE(A1:B9,3,3)"},
      {"SUM(", "SUM("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(fmla::from_file(c.file), c.model);
  }
  // Written back as read: the unknown function behind its prefix, the add-in's without one.
  for (const auto& [file, back] : {std::pair{"_xlfn.FOO(1)", "_xlfn.FOO(1)"}, {"_XLFN.dispimg(\"ID_1\",1)", "_xlfn.DISPIMG(\"ID_1\",1)"},
                                   {"_xludf.FOO(1)", "FOO(1)"}, {"_xlfn._xlws.SORT(A1:A3)", "_xlfn._xlws.SORT(A1:A3)"}}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(fmla::text_to_file(fmla::from_file(file)), back);
  }
  EXPECT_EQ(fmla::from_file("==A1"), fmla::from_file("A1"));
  // "@" and "#" come back as operators and go out again as the same calls.
  for (const char* text : {"_xlfn.SINGLE(A1:A9)", "_xlfn.ANCHORARRAY(A1)", "SUM(_xlfn.ANCHORARRAY(OFFSET(A1,1,1)))",
                           "WORKDAY.INTL(A1,5,11)"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(fmla::text_to_file(fmla::from_file(text)), text);
  }
}

// A defined name written as a bare union reads and writes as one: its references in the model's
// spelling, its functions with their file prefixes, and no parentheses added either way.
TEST(Fmla, NamesWrittenAsABareUnion) {
  struct Case {
    const char* file;
    const char* model;
  };
  const Case cases[] = {
      {"Sheet1!$A$1:$C$9,Sheet1!$E$1:$E$9", "Sheet1!$A$1:$C$9,Sheet1!$E$1:$E$9"},
      {"=B!$A$1,B!$C$1", "B!$A$1,B!$C$1"},
      {"(B!$A$1,B!$C$1)", "(B!$A$1,B!$C$1)"},
      {"_xlfn.XLOOKUP(1,A1:A3,B1:B3),C1", "XLOOKUP(1,A1:A3,B1:B3),C1"},
      {"SUM(", "SUM("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(fmla::name_from_file(c.file), c.model);
    const std::string file = c.file[0] == '=' ? c.file + 1 : c.file;
    EXPECT_EQ(fmla::name_to_file(c.model), file);
  }
}

// The reader parses a formula once and keeps that tree with its print, where it used to parse the
// print again: the text and the tree it keeps are those of the second parse, whatever the file's
// spelling (prefixes, parameters, brackets, quoting, numbers, operators the printer spells anew).
TEST(Fmla, OneParseKeepsTheTextAndTreeOfTwo) {
  const char* const files[] = {
      "=SUM(A1)",
      "_xlfn.XLOOKUP(A1,B:B,C:C)",
      "_xlfn._xlws.SORT(A1:A9)",
      "_xlfn.LET(_xlpm.x,1,_xlpm.x+1)",
      "_xlfn.LAMBDA(_xlpm.a,_xlop.b,IF(ISOMITTED(_xlpm.b),_xlpm.a,_xlpm.b))(2)",
      "_xlfn.BYROW(A1:B3,_xleta.SUM)",
      "_xludf.FOO(1)+week()",
      "_xlfn.FOO(1)+_XLFN.dispimg(\"ID_1\",1)+_xlfn.CONCAT(\"_xlfn.X(\",'_xlfn.Y('!A1)",
      "_xlfn.SINGLE(A1:A9)+_xlfn.ANCHORARRAY(A1)",
      "_xlfn.TRIMRANGE(A1:B9,3,3)",
      "1.50+1E+300-1e-7+0.1*.5",
      "-(-1)+ +1%+--TRUE",
      "A1 B1:C4 ( D1 , E1 )",
      "SUM((A1,B1))",
      "'My Sheet'!A1+'It''s'!$B$2+Sheet1:Sheet3!A1",
      "A:A+1:1+$C:$D+$A$1:B$2",
      "{1,2;3,\"a\"\"b\"}",
      "#N/A+#REF!+IFERROR(#DIV/0!,0)",
      "Table1[[#This Row],[a]]+Table1[#Headers]+Table1[]",
      "\"x\"&\"\"&'S'!A1:A2",
      "IF(A1>=2500,\"high\",IF(A1<>500,\"mid\",\"low\"))",
      "Names.Of.Sorts+_Hidden+\\Back",
  };
  for (const char* file : files) {
    SCOPED_TRACE(file);
    auto tree = fmla::tree_from_file(file);
    ASSERT_TRUE(tree);
    const Formula once = Formula::from_expr(std::move(*tree));
    const Formula twice(*fmla::from_file_checked(file));
    EXPECT_EQ(once.text(), twice.text());
    ASSERT_TRUE(twice.has_tree());
    EXPECT_TRUE(*once.tree() == *twice.tree());
  }
  EXPECT_FALSE(fmla::tree_from_file("SUM("));
}

// A function's name where a function is taken carries "_xleta." in files; an optional LAMBDA
// parameter is declared as "_xlop.b" and used as "_xlpm.b". Both come back unchanged.
TEST(Fmla, FunctionNamesAsArgumentsAndOptionalParameters) {
  struct Case {
    const char *model, *file;
  } cases[] = {
      {"BYROW(A1:B3,SUM)", "_xlfn.BYROW(A1:B3,_xleta.SUM)"},
      {"BYCOL(A1:B3,max)", "_xlfn.BYCOL(A1:B3,_xleta.MAX)"},
      {"MAP(A1:A3,B1:B3,IF)", "_xlfn.MAP(A1:A3,B1:B3,_xleta.IF)"},
      {"REDUCE(0,A1:A3,SUM)", "_xlfn.REDUCE(0,A1:A3,_xleta.SUM)"},
      {"SCAN(0,A1:A3,PRODUCT)", "_xlfn.SCAN(0,A1:A3,_xleta.PRODUCT)"},
      {"MAKEARRAY(2,2,PRODUCT)", "_xlfn.MAKEARRAY(2,2,_xleta.PRODUCT)"},
      {"GROUPBY(B2:B32,C2:C32,SUM)", "_xlfn.GROUPBY(B2:B32,C2:C32,_xleta.SUM)"},
      {"PIVOTBY(A2:A9,B2:B9,C2:C9,PERCENTOF)", "_xlfn.PIVOTBY(A2:A9,B2:B9,C2:C9,_xleta.PERCENTOF)"},
      {"GROUPBY(A2:A9,C2:C9,STDEV.S)", "_xlfn.GROUPBY(A2:A9,C2:C9,_xleta.STDEV.S)"},
      {"GROUPBY(A2:A9,C2:C9,EDATE)", "_xlfn.GROUPBY(A2:A9,C2:C9,_xleta.EDATE)"},
      // A name that is no function's, or a LET name, is not a function's name.
      {"BYROW(A1:B3,MyTotal)", "_xlfn.BYROW(A1:B3,MyTotal)"},
      {"LET(SUM,LAMBDA(r,1),BYROW(A1:B3,SUM))",
       "_xlfn.LET(_xlpm.SUM,_xlfn.LAMBDA(_xlpm.r,1),_xlfn.BYROW(A1:B3,_xlpm.SUM))"},
      // Elsewhere a function's name is left as written.
      {"TYPE(_xleta.SUM)", "TYPE(_xleta.SUM)"},
      {"SUM+1", "SUM+1"},
      {"LAMBDA(a,[b],IF(ISOMITTED(b),a/2,a*b))(6)",
       "_xlfn.LAMBDA(_xlpm.a,_xlop.b,IF(_xlfn.ISOMITTED(_xlpm.b),_xlpm.a/2,_xlpm.a*_xlpm.b))(6)"},
      {"LAMBDA([x],[y],x+y)", "_xlfn.LAMBDA(_xlop.x,_xlop.y,_xlpm.x+_xlpm.y)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    const std::string file = fmla::text_to_file(c.model);
    EXPECT_EQ(file, c.file);
    EXPECT_EQ(fmla::text_to_file(fmla::from_file(file)), file);
  }
  EXPECT_EQ(fmla::from_file("_xlfn.BYROW(A1:B3,_xleta.SUM)"), "BYROW(A1:B3,SUM)");
  EXPECT_EQ(fmla::from_file("_xlfn.LAMBDA(_xlpm.a,_xlop.b,_xlpm.a+_xlpm.b)"), "LAMBDA(a,[b],a+b)");
  EXPECT_EQ(fmla::from_file("TYPE(_xleta.SUM)"), "TYPE(_xleta.SUM)");
  EXPECT_TRUE(tables::is_function_name("sum"));
  EXPECT_TRUE(tables::is_function_name("PERCENTOF"));
  EXPECT_TRUE(tables::is_function_name("Filter"));
  EXPECT_TRUE(tables::is_function_name("XIRR"));
  EXPECT_FALSE(tables::is_function_name("MyTotal"));
  EXPECT_FALSE(tables::is_function_name("_xlws.FILTER"));
}

TEST(Fmla, NamesAndPrefixes) {
  EXPECT_EQ(fmla::strip_param_prefix("_XLPM.y"), "y");
  EXPECT_EQ(fmla::strip_param_prefix("_xlpmx"), "_xlpmx");
  EXPECT_EQ(tables::file_function_name("xlookup"), "_xlfn.XLOOKUP");
  EXPECT_EQ(tables::file_function_name("Sort"), "_xlfn._xlws.SORT");
  EXPECT_EQ(tables::file_function_name("SUM"), std::nullopt);
  EXPECT_EQ(tables::file_function_name("_xlws.SORT"), std::nullopt);
}

TEST(Fmla, AlwaysCalculated) {
  struct Case {
    const char* text;
    bool calc;
  } cases[] = {
      {"SUM(ANCHORARRAY(OFFSET(A1,1,1)))", true},
      {"A1#", false},
      {"IF(A1,INDIRECT(\"B\"&ROW()),0)", true},
      {"1+today()", true},
      {"SUM(A1:A9)", false},
      {"\"OFFSET(A1,1,1)\"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto tree = parse_syntax(c.text, false);
    ASSERT_TRUE(tree);
    EXPECT_EQ(fmla::always_calculated(*tree), c.calc);
  }
}

}  // namespace
}  // namespace quorvane
