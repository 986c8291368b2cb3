// `quorvane-cli eval` as a person at a shell meets it: an array result printed as tab-separated
// rows, numbers in full. The functions' own edge cases are cases of tests/calc/cases
// (date_and_array_edges.cases), which need no process per case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/bus/command.h"
#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;

TEST(EvalFunctions, PrintsAnArrayAsTabbedRowsWithNumbersInFull) {
  if (!find_command("formulas.evaluate")) GTEST_SKIP() << "the engine has no formula evaluation";
  auto o = run_program({"eval", "SEQUENCE(2,3)"});
  EXPECT_EQ(o.out, "1\t2\t3\n4\t5\t6\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
  const std::string big = "1" + std::string(308, '0');
  o = run_program({"eval", "SEQUENCE(1,2,1e308,1e308)"});
  EXPECT_EQ(o.out, big + "\t#NUM!\n");
  EXPECT_EQ(o.status, 0);
}

// Values the desktop application saved, as a person typing them meets them: odd coupons counted
// by basis, complex texts and Bessel functions.
TEST(EvalFunctions, SavedValuesOfOddCouponsComplexAndBessel) {
  if (!find_command("formulas.evaluate")) GTEST_SKIP() << "the engine has no formula evaluation";
  struct Case {
    const char* formula;
    const char* out;
  } cases[] = {
      {"ODDFPRICE(43891,47543,43845,44256,0.075,0.05,120,1,0)", "131.53696747314225\n"},
      {"ODDFPRICE(43891,47543,43845,44256,0.075,0.05,120,1,2)", "131.44721361650284\n"},
      {"ODDLPRICE(43891,47543,43845,0.075,0.0589,120,2,2)", "122.36705839417525\n"},
      {"ODDLPRICE(43891,47543,43845,0.08,0.0711,120,2,3)", "116.47102012136368\n"},
      {"COMPLEX(1E-20,0)", "1E-20\n"},
      {"IMDIV(\"3.1+2j\",\"-3+2i\")", "#NUM!\n"},
      {"ROUND(BESSELJ(8,3),15)", "-0.291132207065952\n"},
      {"ROUND(BESSELI(10,9),12)", "52.319292503563\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    auto o = run_program({"eval", c.formula});
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.status, 0);
  }
}

// Cells the desktop application saved, typed at the shell: which error two data sets answer
// with (paired sets counted first, then pair by pair; the two-sample tests the first set's errors
// first), ADDRESS with abs_num 5 to 8, and scientific TEXT codes at zero.
TEST(EvalFunctions, SavedValuesOfTwoDataSetsAddressAndScientificText) {
  if (!find_command("formulas.evaluate")) GTEST_SKIP() << "the engine has no formula evaluation";
  struct Case {
    const char* formula;
    const char* out;
  } cases[] = {
      {"CORREL({#NUM!,#REF!},{#REF!,-0.72,-1})", "#N/A\n"},
      {"CORREL({\"t\",TRUE,#VALUE!},{#VALUE!,#N/A,#DIV/0!})", "#VALUE!\n"},
      {"CORREL({#DIV/0!,#NAME?,#NULL!},{#NULL!,#NUM!,#REF!})", "#DIV/0!\n"},
      {"INTERCEPT({#NULL!,#NUM!,#REF!,0.075,0.175},{#VALUE!,#N/A,#DIV/0!,#NAME?,#NULL!})", "#NUM!\n"},
      {"STEYX({#REF!,10},{#N/A,#DIV/0!})", "#REF!\n"},
      {"FORECAST(0.025,{\"t\",TRUE,#VALUE!},{#NAME?,#NULL!,#NUM!})", "#NAME?\n"},
      {"T.TEST({1,#DIV/0!,4,#VALUE!},{0,-1,3},1,1)", "#N/A\n"},
      {"CHISQ.TEST({TRUE,#VALUE!},{#N/A,#DIV/0!})", "#VALUE!\n"},
      {"F.TEST({1,#DIV/0!,4,#VALUE!},{0,-1,3})", "#DIV/0!\n"},
      {"CHISQ.TEST({1,#DIV/0!,4,#VALUE!},{0,-1,3})", "#N/A\n"},
      {"T.TEST({1,#DIV/0!,4,#VALUE!},{0,-1,3},1,2)", "#DIV/0!\n"},
      {"CHISQ.TEST({4,\"\",\"t\"},{\"\",\"t\",TRUE})", "#DIV/0!\n"},
      {"TEXT(CHISQ.TEST({10,0.1;10,3.2},{0.7;0.7;0.7;0.7}),\"0.00E+00\")", "9.66E-58\n"},
      {"ADDRESS(2,3,5)", "#VALUE!\n"},
      {"ADDRESS(23,45,5,0)", "#VALUE!\n"},
      {"ADDRESS(1,2,4,0,\"address\")", "address!R[1]C[2]\n"},
      {"TEXT(0,\"|#,e-#|\")", "|0e0|\n"},
      {"TEXT(0,\"|####.####|e-|#|\")", "|0000.|e|0|\n"},
      {"TEXT(0,\"|?|e-|?|\")", "|0|e|0|\n"},
      {"TEXT(1.2345678E+142,\"|#.#|e+|????|\")", "|1.2|e|+ 142|\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    auto o = run_program({"eval", std::string("=") + c.formula});
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
  }
}

// Rules of the function families as a script meets them: a typed minutes-and-seconds time, the
// error two data sets answer with, SUBTOTAL's count of error cells, INDEX over one row, LARGE
// below k = 1 and a scientific TEXT code.
TEST(EvalFunctions, FamilyRulesThroughRun) {
  if (!find_command("range.setValues")) GTEST_SKIP() << "the engine has no range commands";
  auto o = run_program(
      {"run", "--quiet", "--cmd",
       R"j(range.setValues={"range":"A1:F1","values":[["23:59.5",true,"#VALUE!","#N/A","#DIV/0!","#NAME?"]]})j",
       "--cmd",
       R"j(range.setValues={"range":"A2:F2","values":[["=A1*86400","=CORREL(B1:D1,D1:F1)","=SUBTOTAL(3,E1:F1)",)j"
       R"j("=INDEX(A1:C1,2,-1)","=LARGE({2,3,4,5},0.99)","=TEXT(123456.789,\"|#%e-#|\")"]]})j",
       "--print", "A2:F2", "--csv"});
  EXPECT_EQ(o.out, "1439.5,#N/A,2,#VALUE!,#NUM!,|1%e5|\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
}

// Cells a recent desktop build saved, typed at the shell: cash flows judging their single
// argument first, the binary search among equal keys, PERCENTOF over errors and small rules.
TEST(EvalFunctions, SavedValuesOfCashFlowsBinarySearchAndSmallRules) {
  if (!find_command("formulas.evaluate")) GTEST_SKIP() << "the engine has no formula evaluation";
  struct Case {
    const char* formula;
    const char* out;
  } cases[] = {
      {"XIRR({-10,1,5,0.0001,4.5},{1,99,55,4,9},TRUE)", "#VALUE!\n"},
      {"XNPV(TRUE,{-10,1,5,0.0001,4.5},{1,99,55,4,9})", "#VALUE!\n"},
      {"XIRR({-10,#N/A,1,2,7},{3,#VALUE!,7,4,9},#REF!)", "#REF!\n"},
      {"XNPV(0,{-10,1,5,0.0001,4.5},{1,99,55,4,9})", "#NUM!\n"},
      {"XLOOKUP(5,{1;2;3;4;5;5;5;6;7;7;7;8;9},{\"aa\";\"a\";\"b\";\"c\";\"d\";\"e\";\"f\";\"g\";\"h\";\"i\";\"j\";\"k\";\"l\"},,-1,2)", "d\n"},
      {"XLOOKUP(5,{9;8;7;7;7;6;5;5;5;4;3;2;1},{\"aa\";\"a\";\"b\";\"c\";\"d\";\"e\";\"f\";\"g\";\"h\";\"i\";\"j\";\"k\";\"l\"},,-1,-2)", "h\n"},
      {"XLOOKUP(7.1,{9;8;7;7;7;6;5;5;5;4;3;2;1},{\"aa\";\"a\";\"b\";\"c\";\"d\";\"e\";\"f\";\"g\";\"h\";\"i\";\"j\";\"k\";\"l\"},,-1,-2)", "b\n"},
      {"PERCENTOF({#VALUE!,#N/A},{2,2.3,-0.2,-2})", "#NUM!\n"},
      {"PERCENTOF({0,2,2.3},{2,2.3,-0.2,-2})", "2.047619047619048\n"},
      {"AND(TRUE,\"0\")", "#VALUE!\n"},
      {"HYPGEOM.DIST(0,2,3,3,TRUE)", "0\n"},
      {"SHEET(1/0)", "#DIV/0!\n"},
      {"DATEDIF(8,1987,\"YD\")", "153\n"},
      {"SUBTOTAL(3,#REF!)", "#REF!\n"},
      {"PERCENTRANK.INC({12,-1,7.5,56,12,-4,3},40)", "0.939\n"},
      {"Z.TEST({5},2,1)", "#DIV/0!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    auto o = run_program({"eval", std::string("=") + c.formula});
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.status, 0);
  }
}

// Rules that need cells, as a script meets them: INDEX of a block with a row alone, an empty
// cell as TEXTAFTER's if_not_found, WEEKNUM of a cell holding TRUE, XIRR passing over an empty
// value cell.
TEST(EvalFunctions, SavedCellRulesThroughRun) {
  if (!find_command("range.setValues")) GTEST_SKIP() << "the engine has no range commands";
  auto o = run_program(
      {"run", "--quiet", "--cmd",
       R"j(range.setValues={"range":"A1:C1","values":[[-10,1,5]]})j", "--cmd",
       R"j(range.setValues={"range":"E1:F1","values":[[4.5,true]]})j", "--cmd",
       R"j(range.setValues={"range":"A2:E2","values":[[1,99,55,4,9]]})j", "--cmd",
       R"j(range.setValues={"range":"A3:D3","values":[["=INDEX(A1:E2,2)","=TEXTAFTER(\"a,b\",\";\",1,0,0,F9)",)j"
       R"j("=WEEKNUM(F1)","=XIRR(A1:E1,A2:E2)"]]})j",
       "--print", "A3:D3", "--csv"});
  EXPECT_EQ(o.out, "#REF!,,#VALUE!,0.599164241552353\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
}

// Cells the ninth round's saved workbooks hold, typed at the shell: logical functions over a
// direct text, INDEX's negative position, small rules and the digits of two ratios.
TEST(EvalFunctions, SavedValuesOfTheNinthRound) {
  if (!find_command("formulas.evaluate")) GTEST_SKIP() << "the engine has no formula evaluation";
  struct Case {
    const char* formula;
    const char* out;
  } cases[] = {
      {"AND(\"1\",1)", "#VALUE!\n"},
      {"AND(TRUE,\"ciao\",#REF!,\"0\")", "#REF!\n"},
      {"OR(\"TRUE\")", "TRUE\n"},
      {"INDEX({1,2,3,4,5;6,\"X\",8,9,10;11,12,13,14,15;16,17,18,19,20;21,22,23,24,\"25\"},6,-1)", "#VALUE!\n"},
      {"PMT(-1,1,-100)", "#NUM!\n"},
      {"T.DIST(0,0,1)", "#NUM!\n"},
      {"FORECAST.ETS(0,{1,2,3,4},{1,2,3,4})", "#NUM!\n"},
      {"REGEXEXTRACT(\"abc\",\"b\",2)", "#VALUE!\n"},
      {"MAP({1,2;3,3},LAMBDA(a,a+1),LAMBDA(b,b+3))", "#VALUE!\n"},
      {"HYPGEOMDIST(1,2,5,100)", "0.09595959595959595\n"},
      {"CHISQ.INV.RT(2/15,5)", "8.445480112856497\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    auto o = run_program({"eval", c.formula});
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
  }
}

// The ninth round's rules that need cells, each in a workbook built by commands: INDEX over a
// range, LINEST over sets of different sizes, GROUPBY under a heading, FREQUENCY with an empty
// bins cell, and SUBTOTAL with a row hidden by hand outside a filter, counted by codes 1 to 11
// whether the filter has a criterion or not (only the rows the filter hid are left out).
TEST(EvalFunctions, NinthRoundCellRulesThroughRun) {
  if (!find_command("range.setValues") || !find_command("data.filterBy")) GTEST_SKIP() << "the engine has no range or filter commands";
  struct Case {
    const char* what;
    std::vector<std::string> commands;
    const char* print;
    const char* out;
  } cases[] = {
      {"INDEX over a range",
       {R"j(range.setValues={"range":"B2:F3","values":[[1,2,3,4,5],[6,7,8,9,10]]})j",
        R"j(range.setValues={"range":"H1:I1","values":[["=INDEX($B$2:$F$6,6,-1)","=INDEX($B$2:$F$6,6,1)"]]})j"},
       "H1:I1", "#VALUE!,#REF!\n"},
      {"LINEST over thirteen y cells and twelve x rows",
       {R"j(range.setValues={"range":"A1:B12","values":[[1,2],[2,4],[3,7],[4,8],[5,11],[6,12],[7,15],[8,16],[9,19],[10,20],[11,23],[12,24]]})j",
        R"j(range.setValues={"range":"D1","values":[["=LINEST(B1:B13,A1:A12^{1,2})"]]})j"},
       "D1", "#REF!\n"},
      {"GROUPBY under a heading",
       {R"j(range.setValues={"range":"B1:C4","values":[["Project type","Revenue"],["Design",10],["Build",20],["Design",5]]})j",
        R"j(range.setValues={"range":"E1","values":[["=GROUPBY(B1:B4,C1:C4,SUM)"]]})j"},
       "E1:F3", "Build,20\nDesign,15\nTotal,35\n"},
      {"FREQUENCY with an empty bins cell",
       {R"j(range.setValues={"range":"A1:A5","values":[[1],[2],[3],[0],[-1]]})j",
        R"j(range.setValues={"range":"C1","values":[["=FREQUENCY(A1:A5,B1)"]]})j"},
       "C1:C2", "2\n3\n"},
      {"SUBTOTAL beside a filter without a criterion",
       {R"j(range.setValues={"range":"A1:A5","values":[["Item"],[1],[2],[3],[4]]})j",
        R"j(range.setValues={"range":"A7:A8","values":[[10],[100]]})j",
        R"j(range.setValues={"range":"C1:D1","values":[["=SUBTOTAL(9,A2:A9)","=SUBTOTAL(109,A2:A9)"]]})j",
        R"j(home.hideRows={"rows":"8:8"})j", R"j(data.filter={"range":"A1:A5"})j"},
       "C1:D1", "120,20\n"},
      {"SUBTOTAL beside a filter with a criterion",
       {R"j(range.setValues={"range":"A1:A5","values":[["Item"],[1],[2],[3],[4]]})j",
        R"j(range.setValues={"range":"A7:A8","values":[[10],[100]]})j",
        R"j(range.setValues={"range":"C1:D1","values":[["=SUBTOTAL(9,A2:A9)","=SUBTOTAL(109,A2:A9)"]]})j",
        R"j(home.hideRows={"rows":"8:8"})j", R"j(data.filter={"range":"A1:A5"})j",
        R"j(data.filterBy={"column":"A","custom":{"op":">","value":"1"}})j"},
       "C1:D1", "119,19\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"run", "--quiet"};
    for (const std::string& cmd : c.commands) {
      args.push_back("--cmd");
      args.push_back(cmd);
    }
    for (const char* tail : {"--print", c.print, "--csv"}) args.push_back(tail);
    auto o = run_program(args);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
  }
}

}  // namespace
}  // namespace quorvane::cli
