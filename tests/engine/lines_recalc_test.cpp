// Inserting and deleting lines recalculates only what moving lines can change; the results equal
// a full recalculation's.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "calc/calc_state.h"
#include "calc/edit_oracle.h"
#include "engine/file/file_io.h"
#include "session_fixture.h"
#include "watching_calc.h"

namespace quorvane {
namespace {

using engine_testing::WatchingCalc;
using engine_testing::HeadlessFixture;

class LinesRecalc : public HeadlessFixture {
 protected:
  void fresh() {
    HeadlessFixture::SetUp();
    auto counting = std::make_unique<WatchingCalc>(std::move(doc().calc));
    calc = counting.get();
    doc().calc = std::move(counting);
  }
  void script(const std::vector<std::pair<std::string, std::string>>& commands) {
    for (const auto& [id, params] : commands) run(id, engine_testing::json(params));
  }
  std::uint64_t computed() const { return calc->engine_state()->last_computed; }
  // Runs a line edit, which must recalculate by lines (no full run), computing `expected`
  // formulas and leaving what a full recalculation would.
  void expect_by_lines(std::string_view command, std::string_view params, std::uint64_t expected) {
    calc->full = 0;
    calc->by_lines = 0;
    run(command, engine_testing::json(params));
    EXPECT_EQ(calc->by_lines, 1);
    EXPECT_EQ(calc->full, 0);
    EXPECT_EQ(computed(), expected);
    EXPECT_TRUE(calc::testing::same_as_full(*doc().wb));
  }

  WatchingCalc* calc = nullptr;
};

using LineScript = std::vector<std::pair<std::string, std::string>>;

// Every line command and every block shift at a few places over workbooks whose formulas read the
// moved lines in each way a move can change a result: grown and shrunk areas, areas the moved strip
// runs through, positions, formula texts, other sheets, 3-D spans, names, tables, spills, blocked
// spills, array blocks, conditions and areas intersected by a moved formula's own row.
TEST_F(LinesRecalc, EveryLineEditEqualsAFullRecalculation) {
  const LineScript base = {
      {"range.setValues", R"j({"range":"A1:B6","values":[[1,10],[2,20],[3,30],[4,40],[5,50],[6,60]]})j"},
      {"cell.set", R"j({"cell":"C1","input":"=SUM(A1:A6)"})j"},
      {"cell.set", R"j({"cell":"C2","input":"=COUNTBLANK(A1:B6)"})j"},
      {"cell.set", R"j({"cell":"C3","input":"=ROWS(A2:A5)*10+COLUMNS(A2:B2)"})j"},
      {"cell.set", R"j({"cell":"C4","input":"=ROW(A5)*100+COLUMN(B5)"})j"},
      {"cell.set", R"j({"cell":"C5","input":"=FORMULATEXT(C1)"})j"},
      {"cell.set", R"j({"cell":"C6","input":"=CELL(\"address\",A4)"})j"},
      {"cell.set", R"j({"cell":"C7","input":"=INDIRECT(\"A4\")+OFFSET(A1,3,1)"})j"},
      {"cell.set", R"j({"cell":"C8","input":"=IF(A3>2,INDEX(A1:A6,4),MATCH(5,A1:A6,0))"})j"},
      {"cell.set", R"j({"cell":"C9","input":"=A6*2"})j"},
      {"cell.set", R"j({"cell":"C10","input":"=C9+ROW()"})j"},
      {"cell.set", R"j({"cell":"C11","input":"=SUM(A5:B6)"})j"},
      {"cell.set", R"j({"cell":"C12","input":"=SUM(D1:E4)"})j"},
      {"range.fill", R"j({"range":"D1:D6","input":"=A1+B1"})j"},
      {"cell.set", R"j({"cell":"E1","input":"=SUMPRODUCT((A1:A6>3)*B1:B6)"})j"},
      {"cell.set", R"j({"cell":"E2","input":"=SUMIF(A2:A4,\">2\",B2)"})j"},
      {"cell.set", R"j({"cell":"C13","input":"=ROW(A5)+ROW()*10"})j"},
      {"cell.set", R"j({"cell":"C14","input":"=COLUMN(B5)+COLUMN()*10"})j"},
  };
  const struct {
    const char* what;
    LineScript setup;
  } books[] = {
      {"one sheet", {}},
      {"other sheets and 3-D spans",
       {{"home.insertSheet", R"j({"name":"Two","before":1})j"},
        {"home.insertSheet", R"j({"name":"Three","before":2})j"},
        {"cell.set", R"j({"sheet":"Two","cell":"A1","input":"=SUM(Sheet1!A2:A5)"})j"},
        {"cell.set", R"j({"sheet":"Two","cell":"A2","input":"=Sheet1!A1:A6"})j"},
        {"cell.set", R"j({"sheet":"Two","cell":"A4","input":"=@Sheet1!A1:A6"})j"},
        {"cell.set", R"j({"sheet":"Two","cell":"A5","input":"=SUM(Sheet1:Three!A4)"})j"},
        {"cell.set", R"j({"sheet":"Two","cell":"A6","input":"=Sheet1!C9+1"})j"},
        {"cell.set", R"j({"sheet":"Two","cell":"A7","input":"=ROW(Sheet1!A5)"})j"},
        {"cell.set", R"j({"sheet":"Two","cell":"A8","input":"=COLUMN(Sheet1!B5)"})j"},
        {"cell.set", R"j({"sheet":"Three","cell":"A4","input":"7"})j"},
        {"cell.set", R"j({"sheet":"Three","cell":"B1","input":"=INDIRECT(\"Sheet1!A3\")"})j"}}},
      {"names",
       {{"formulas.defineName", R"j({"name":"Block","refersTo":"=Sheet1!$A$2:$A$5"})j"},
        {"formulas.defineName", R"j({"name":"Rate","refersTo":"=2"})j"},
        {"cell.set", R"j({"cell":"F1","input":"=SUM(Block)*Rate"})j"},
        {"cell.set", R"j({"cell":"F2","input":"=ROWS(Block)"})j"}}},
      {"a table",
       {{"range.setValues", R"j({"range":"H1:I4","values":[["Key","Amount"],["a",1],["b",2],["c",3]]})j"},
        {"insert.table", R"j({"range":"H1:I4","header":true})j"},
        {"cell.set", R"j({"cell":"F3","input":"=SUM(Table1[Amount])"})j"},
        {"cell.set", R"j({"cell":"F4","input":"=ROWS(Table1[Key])"})j"}}},
      {"a spill and a blocked spill",
       {{"cell.set", R"j({"cell":"G1","input":"=SEQUENCE(4)"})j"},
        {"cell.set", R"j({"cell":"J1","input":"=SEQUENCE(3)"})j"},
        {"cell.set", R"j({"cell":"J3","input":"x"})j"},
        {"cell.set", R"j({"cell":"F5","input":"=SUM(G1#)"})j"}}},
      {"a blocked spill alone",
       {{"cell.set", R"j({"cell":"J1","input":"=SEQUENCE(3)"})j"}, {"cell.set", R"j({"cell":"J3","input":"x"})j"}}},
      {"an array block",
       {{"selection.set", R"j({"range":"G2:G5"})j"},
        {"cell.set", R"j({"cell":"G2","input":"=A2:A5*3","array":true})j"},
        {"cell.set", R"j({"cell":"F6","input":"=SUM(G2:G5)"})j"}}},
      {"formulas intersecting areas by their own row",
       {{"home.insertSheet", R"j({"name":"Two","before":1})j"},
        {"range.setValues", R"j({"sheet":"Two","range":"A1:A6","values":[[11],[12],[13],[14],[15],[16]]})j"},
        {"cell.set", R"j({"sheet":"Sheet1","cell":"K2","input":"=@Two!$A$1:$A$6"})j"},
        {"cell.set", R"j({"sheet":"Sheet1","cell":"K3","input":"=@$A$1:$A$6+1"})j"},
        {"cell.set", R"j({"sheet":"Sheet1","cell":"K4","input":"=SUM(A3:K3)"})j"}}},
  };
  const struct {
    const char* command;
    const char* params;
  } edits[] = {
      {"home.insertRows", R"j({"sheet":"Sheet1","rows":"1:1"})j"},  {"home.insertRows", R"j({"sheet":"Sheet1","rows":"3:4"})j"},
      {"home.insertRows", R"j({"sheet":"Sheet1","rows":"6:6"})j"},  {"home.insertRows", R"j({"sheet":"Sheet1","rows":"20:20"})j"},
      {"home.deleteRows", R"j({"sheet":"Sheet1","rows":"1:1"})j"},  {"home.deleteRows", R"j({"sheet":"Sheet1","rows":"3:4"})j"},
      {"home.deleteRows", R"j({"sheet":"Sheet1","rows":"6:7"})j"},  {"home.insertColumns", R"j({"sheet":"Sheet1","cols":"A:A"})j"},
      {"home.insertColumns", R"j({"sheet":"Sheet1","cols":"B:B"})j"}, {"home.deleteColumns", R"j({"sheet":"Sheet1","cols":"A:A"})j"},
      {"home.deleteColumns", R"j({"sheet":"Sheet1","cols":"B:B"})j"},
      {"home.insertCells", R"j({"sheet":"Sheet1","range":"A2:A3","shift":"down"})j"},
      {"home.insertCells", R"j({"sheet":"Sheet1","range":"B3:C3","shift":"down"})j"},
      {"home.insertCells", R"j({"sheet":"Sheet1","range":"D2","shift":"down"})j"},
      {"home.insertCells", R"j({"sheet":"Sheet1","range":"K1","shift":"down"})j"},
      {"home.insertCells", R"j({"sheet":"Sheet1","range":"A2:B2","shift":"right"})j"},
      {"home.insertCells", R"j({"sheet":"Sheet1","range":"A3:A4","shift":"right"})j"},
      {"home.deleteCells", R"j({"sheet":"Sheet1","range":"A2:A3","shift":"up"})j"},
      {"home.deleteCells", R"j({"sheet":"Sheet1","range":"B4","shift":"up"})j"},
      {"home.deleteCells", R"j({"sheet":"Sheet1","range":"C3:D4","shift":"up"})j"},
      {"home.deleteCells", R"j({"sheet":"Sheet1","range":"K1:K2","shift":"up"})j"},
      {"home.deleteCells", R"j({"sheet":"Sheet1","range":"A1:A2","shift":"left"})j"},
      {"home.deleteCells", R"j({"sheet":"Sheet1","range":"B3","shift":"left"})j"},
  };
  for (const auto& book : books) {
    for (const auto& e : edits) {
      SCOPED_TRACE(std::string(book.what) + ", " + e.command + " " + e.params);
      fresh();
      script(base);
      script(book.setup);
      calc->full = 0;
      // A shift the sheet refuses (it would split a table or an array block) leaves it as it was.
      (void)s.execute_headless(e.command, engine_testing::json(e.params));
      EXPECT_TRUE(calc::testing::same_as_full(*doc().wb));
    }
  }
}

// A column of copies reading their own row's inputs is left alone by an insertion or a deletion of
// lines or of a block, and so are single cells read where a deletion joins the lines; only what
// reads the moved cells differently is computed, with what depends on it. A spill
// on the edited sheet still has everything computed.
TEST_F(LinesRecalc, OnlyWhatMovingLinesCanChangeIsComputed) {
  const struct {
    const char* what;
    LineScript extra;
    const char* command;
    const char* params;
    std::uint64_t computed;
  } cases[] = {
      {"copies reading their own row", {}, "home.insertRows", R"j({"sheet":"Sheet1","rows":"1:1"})j", 0},
      {"a sum over the column grows", {{"cell.set", R"j({"cell":"C1","input":"=SUM(B1:B100)"})j"}},
       "home.insertRows", R"j({"rows":"50:50"})j", 1},
      {"a sum above the insertion", {{"cell.set", R"j({"cell":"C1","input":"=SUM(B1:B10)"})j"}},
       "home.insertRows", R"j({"rows":"50:50"})j", 0},
      {"a chain from a ROW call", {{"cell.set", R"j({"cell":"C1","input":"=ROW(B60)"})j"}, {"cell.set", R"j({"cell":"C2","input":"=C1+1"})j"}},
       "home.insertRows", R"j({"rows":"50:50"})j", 2},
      {"a deletion shrinks the sum", {{"cell.set", R"j({"cell":"C1","input":"=SUM(B1:B100)"})j"}},
       "home.deleteRows", R"j({"rows":"50:51"})j", 1},
      {"a deletion shrinks a sum to one cell", {{"cell.set", R"j({"cell":"C1","input":"=SUM(B49:B51)"})j"}},
       "home.deleteRows", R"j({"rows":"50:51"})j", 1},
      {"a cell every copy reads beside a deletion",
       {{"range.fill", R"j({"range":"C1:C100","input":"=B1+$A$1+A$50"})j"}}, "home.deleteRows", R"j({"rows":"2:3"})j", 0},
      {"columns move", {{"cell.set", R"j({"cell":"C1","input":"=SUM(A1:B1)"})j"}},
       "home.insertColumns", R"j({"sheet":"Sheet1","cols":"B:B"})j", 1},
      {"a moved sum over another sheet",
       {{"home.insertSheet", R"j({"name":"Two"})j"},
        {"cell.set", R"j({"sheet":"Sheet1","cell":"C60","input":"=SUM(Two!A1:A3)"})j"}},
       "home.insertRows", R"j({"sheet":"Sheet1","rows":"50:50"})j", 0},
      {"a moved formula intersecting another sheet's column",
       {{"home.insertSheet", R"j({"name":"Two"})j"},
        {"cell.set", R"j({"sheet":"Sheet1","cell":"C60","input":"=@Two!A1:A100"})j"}},
       "home.insertRows", R"j({"sheet":"Sheet1","rows":"50:50"})j", 1},
      {"a block moving with its inputs", {}, "home.insertCells", R"j({"range":"A50:B50","shift":"down"})j", 0},
      {"inputs moving under their readers", {}, "home.insertCells", R"j({"range":"A50","shift":"down"})j", 0},
      {"a sum the strip runs through", {{"cell.set", R"j({"cell":"C1","input":"=SUM(A1:B100)"})j"}},
       "home.insertCells", R"j({"range":"A50","shift":"down"})j", 1},
      {"a sum beside the strip", {{"cell.set", R"j({"cell":"C1","input":"=SUM(B1:B100)"})j"}},
       "home.insertCells", R"j({"range":"A50","shift":"down"})j", 0},
      {"a deletion within the strip", {{"cell.set", R"j({"cell":"C1","input":"=SUM(A1:A100)"})j"}},
       "home.deleteCells", R"j({"range":"A50:A51","shift":"up"})j", 3},
      {"a block shifted right", {}, "home.insertCells", R"j({"range":"A50","shift":"right"})j", 0},
      {"a spill on the sheet", {{"cell.set", R"j({"cell":"D1","input":"=SEQUENCE(3)"})j"}},
       "home.insertRows", R"j({"sheet":"Sheet1","rows":"1:1"})j", 101},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    run("range.fill", engine_testing::json(R"j({"range":"A1:A100","input":"7"})j"));
    run("range.fill", engine_testing::json(R"j({"range":"B1:B100","input":"=A1*2"})j"));
    script(c.extra);
    expect_by_lines(c.command, c.params, c.computed);
  }
}

// What a move changes reaches its readers however far they lie: a closure of a few steps is found
// by passes over the formulas, leaving the graph's reverse index unmade; a longer chain, or a wide
// front of seeds, has the index made and walked instead. Either way the same formulas are
// computed, with the results of a full recalculation, and a later edit of an input finds its
// readers.
TEST_F(LinesRecalc, ClosuresNearAndFarEqualAFullRecalculation) {
  const auto chain = [](int length) {
    LineScript out = {{"cell.set", R"j({"cell":"D1","input":"=ROW(B60)"})j"}};
    for (int i = 2; i <= length; ++i)
      out.push_back({"cell.set", R"j({"cell":"D)j" + std::to_string(i) + R"j(","input":"=D)j" + std::to_string(i - 1) + R"j(+B1"})j"});
    return out;
  };
  const struct {
    const char* what;
    LineScript extra;
    const char* command;
    const char* params;
    std::uint64_t computed;
    bool index;  // the reverse index is made
  } cases[] = {
      {"copies reading their own row", {}, "home.deleteRows", R"j({"rows":"50:51"})j", 0, false},
      {"a chain of three", chain(3), "home.insertRows", R"j({"rows":"50:50"})j", 3, false},
      {"a chain of five", chain(5), "home.deleteRows", R"j({"rows":"40:40"})j", 5, false},
      {"a chain of twelve", chain(12), "home.insertRows", R"j({"rows":"50:50"})j", 12, true},
      {"a chain across sheets",
       {{"home.insertSheet", R"j({"name":"Two"})j"},
        {"cell.set", R"j({"sheet":"Two","cell":"A1","input":"=ROW(Sheet1!B70)"})j"},
        {"cell.set", R"j({"sheet":"Sheet1","cell":"E1","input":"=Two!A1*2"})j"},
        {"cell.set", R"j({"sheet":"Two","cell":"A2","input":"=SUM(Sheet1!E1:E2)"})j"}},
       "home.insertRows", R"j({"sheet":"Sheet1","rows":"50:50"})j", 3, false},
      {"a wide front", {{"range.fill", R"j({"range":"C1:C5000","input":"=ROW()"})j"}, {"range.fill", R"j({"range":"D1:D5000","input":"=C1+1"})j"}},
       "home.insertRows", R"j({"rows":"50:50"})j", 10000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    run("range.fill", engine_testing::json(R"j({"range":"A1:A100","input":"7"})j"));
    run("range.fill", engine_testing::json(R"j({"range":"B1:B20000","input":"=A1*2"})j"));
    script(c.extra);
    expect_by_lines(c.command, c.params, c.computed);
    EXPECT_EQ(calc->engine_state()->graph.index_made(), c.index);
    run("cell.set", engine_testing::json(R"j({"cell":"A1","input":"9"})j"));
    EXPECT_TRUE(calc::testing::same_as_full(*doc().wb));
  }
}

// Circles found before are listed at their new places, as a full recalculation lists them (the
// cell that closes each).
TEST_F(LinesRecalc, CirclesAreListedWhereTheyMoved) {
  fresh();
  run("cell.set", engine_testing::json(R"j({"cell":"A1","input":"=A2"})j"));
  run("cell.set", engine_testing::json(R"j({"cell":"A2","input":"=A1"})j"));
  run("home.insertRows", engine_testing::json(R"j({"rows":"1:1"})j"));
  EXPECT_EQ(run("formulas.errorChecking").get("circular")->dump(), R"(["Sheet1!A2"])");
}

// Manual mode keeps the full recalculation a structural edit has always made there.
TEST_F(LinesRecalc, ManualModeRecalculatesEverything) {
  fresh();
  run("range.fill", engine_testing::json(R"j({"range":"A1:A10","input":"=ROW()"})j"));
  run("formulas.calculationOptions", engine_testing::json(R"j({"mode":"manual"})j"));
  run("home.insertRows", engine_testing::json(R"j({"sheet":"Sheet1","rows":"1:1"})j"));
  EXPECT_EQ(computed(), 10u);
}

// A column of one formula object reading its position (a fill of a formula without relative
// references) beside copies reading it: every formula reads what moved, so the shift computes
// every node as a full recalculation does, with the same results, for every line edit. The
// position read is the row for an edit moving rows, the column for one moving columns.
TEST_F(LinesRecalc, AColumnOfPositionReadersComputesEveryFormula) {
  const struct {
    const char* command;
    const char* params;
    const char* reader;
  } edits[] = {
      {"home.insertRows", R"j({"rows":"1:1"})j", "=ROW()*2"},
      {"home.insertRows", R"j({"rows":"2000:2002"})j", "=ROW()*2"},
      {"home.deleteRows", R"j({"rows":"1:2"})j", "=ROW()*2"},
      {"home.deleteRows", R"j({"rows":"4500:4600"})j", "=ROW()*2"},
      {"home.insertColumns", R"j({"cols":"A:A"})j", "=COLUMN()*2"},
      {"home.deleteColumns", R"j({"cols":"C:C"})j", "=COLUMN()*2"},
      {"home.insertCells", R"j({"range":"B10","shift":"down"})j", "=ROW()*2"},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(std::string(e.command) + " " + e.params);
    fresh();
    run("range.fill", engine_testing::json(std::string(R"j({"range":"B1:B5000","input":")j") + e.reader + R"j("})j"));
    run("range.fill", engine_testing::json(R"j({"range":"C1:C5000","input":"=B1+1"})j"));
    run("cell.set", engine_testing::json(R"j({"cell":"D1","input":"=SUM(B1:C5000)"})j"));
    std::uint64_t formulas = 0;
    calc->full = 0;
    run(e.command, engine_testing::json(e.params));
    doc().wb->sheet(0).cells.for_each([&](CellRef, const Cell& c) { formulas += c.formula ? 1 : 0; });
    EXPECT_EQ(calc->full, 0);
    if (std::string(e.command) != "home.insertCells") EXPECT_EQ(computed(), formulas);
    EXPECT_TRUE(calc::testing::same_as_full(*doc().wb));
  }
}

// ROW reads a position that a move of columns (or of a block to the right) cannot change, and
// COLUMN one that a move of rows (or of a block down) cannot: a column of either, the copies
// reading it and another sheet's formulas reading the edited one are left alone by the other
// axis's edits; only a sum whose area the edit split is computed.
TEST_F(LinesRecalc, PositionsAcrossTheMoveAreNotComputed) {
  const struct {
    const char* command;
    const char* params;
    const char* reader;
    std::uint64_t computed;
  } edits[] = {
      {"home.insertColumns", R"j({"sheet":"Sheet1","cols":"A:A"})j", "=ROW()*2+ROW(A7)", 0},
      {"home.insertColumns", R"j({"sheet":"Sheet1","cols":"D:D"})j", "=ROW()*2+ROW(A7)", 1},
      {"home.deleteColumns", R"j({"sheet":"Sheet1","cols":"A:A"})j", "=ROW()*2+ROW(F7)", 0},
      {"home.insertCells", R"j({"sheet":"Sheet1","range":"A1:A400","shift":"right"})j", "=ROW()*2+ROW(A7)", 0},
      {"home.deleteCells", R"j({"sheet":"Sheet1","range":"A1:A400","shift":"left"})j", "=ROW()*2+ROW(F7)", 0},
      {"home.insertRows", R"j({"sheet":"Sheet1","rows":"1:1"})j", "=COLUMN()*2+COLUMN(G1)", 0},
      {"home.insertRows", R"j({"sheet":"Sheet1","rows":"50:50"})j", "=COLUMN()*2+COLUMN(G1)", 1},
      {"home.deleteRows", R"j({"sheet":"Sheet1","rows":"1:1"})j", "=COLUMN()*2+COLUMN(G9)", 0},
      {"home.insertCells", R"j({"sheet":"Sheet1","range":"A1:E1","shift":"down"})j", "=COLUMN()*2+COLUMN(G1)", 0},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(std::string(e.command) + " " + e.params);
    fresh();
    run("range.fill", engine_testing::json(std::string(R"j({"range":"C3:C302","input":")j") + e.reader + R"j("})j"));
    run("range.fill", engine_testing::json(R"j({"range":"D3:D302","input":"=C3+1"})j"));
    run("cell.set", engine_testing::json(R"j({"cell":"E303","input":"=SUM(C3:D302)"})j"));
    run("home.insertSheet", engine_testing::json(R"j({"name":"Two"})j"));
    const std::string other = e.reader[1] == 'R' ? "=ROW(Sheet1!C5)+Sheet1!D5" : "=COLUMN(Sheet1!C5)+Sheet1!D5";
    run("range.fill", engine_testing::json(R"j({"sheet":"Two","range":"A1:A20","input":")j" + other + R"j("})j"));
    expect_by_lines(e.command, e.params, e.computed);
  }
}

// Copies moving with every cell they read take the formula the cell as many lines on held (the
// same copy at the new place), so a shifted column of copies keeps its formula objects; the last
// copies, which have no such neighbour, get moved ones. Texts read as a rewrite makes them.
TEST_F(LinesRecalc, CopiesMovingWithTheirInputsKeepTheirFormulas) {
  const struct {
    const char* command;
    const char* params;
    std::uint32_t moved_from;  // the first row (zero-based) holding a moved copy after the edit
  } edits[] = {
      {"home.insertRows", R"j({"rows":"1:2"})j", 2},
      {"home.insertRows", R"j({"rows":"100:100"})j", 100},
      {"home.deleteRows", R"j({"rows":"5:7"})j", 4},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(std::string(e.command) + " " + e.params);
    fresh();
    run("range.fill", engine_testing::json(R"j({"range":"A1:A300","input":"7"})j"));
    run("range.fill", engine_testing::json(R"j({"range":"B1:B300","input":"=A1*2+A2"})j"));
    std::vector<FormulaPtr> before;
    for (std::uint32_t r = 0; r < 300; ++r) before.push_back(doc().wb->sheet(0).cell(r, 1)->formula.ptr());
    run(e.command, engine_testing::json(e.params));
    const Sheet& sheet = doc().wb->sheet(0);
    std::size_t kept = 0;
    sheet.cells.for_each([&](CellRef at, const Cell& c) {
      if (at.col != 1) return;
      if (at.row >= e.moved_from)
        EXPECT_EQ(c.formula->text(), "A" + std::to_string(at.row + 1) + "*2+A" + std::to_string(at.row + 2)) << at.a1();
      if (at.row < 300 && c.formula.ptr() == before[at.row]) ++kept;
    });
    EXPECT_TRUE(calc::testing::same_as_full(*doc().wb));
    EXPECT_GE(kept, 300u - 110u);
  }
}

// Undo after each line edit, block shift and sheet copy gives back the workbook as it was: the file saved
// from it is the file saved before the edit, byte for byte, and a later edit of an input
// recomputes what reads it as a full recalculation would.
TEST_F(LinesRecalc, UndoRestoresTheSavedFileByteForByte) {
  const LineScript book = {
      {"range.setValues", R"j({"range":"A1:A6","values":[[1],[2],[3],[4],[5],[6]]})j"},
      {"range.fill", R"j({"range":"B1:B6","input":"=ROW()*2"})j"},
      {"range.fill", R"j({"range":"C1:C6","input":"=A1+B1"})j"},
      {"cell.set", R"j({"cell":"D1","input":"=SUM(C1:C6)+$A$2"})j"},
      {"cell.set", R"j({"cell":"D2","input":"=\"t\"&A3"})j"},
      {"home.insertSheet", R"j({"name":"Two"})j"},
      {"cell.set", R"j({"sheet":"Two","cell":"A1","input":"=SUM(Sheet1!A2:A5)*Sheet1!D1"})j"},
  };
  const struct {
    const char* command;
    const char* params;
  } edits[] = {
      {"home.insertRows", R"j({"sheet":"Sheet1","rows":"1:1"})j"},
      {"home.insertRows", R"j({"sheet":"Sheet1","rows":"3:4"})j"},
      {"home.deleteRows", R"j({"sheet":"Sheet1","rows":"2:3"})j"},
      {"home.insertColumns", R"j({"sheet":"Sheet1","cols":"A:A"})j"},
      {"home.deleteColumns", R"j({"sheet":"Sheet1","cols":"B:B"})j"},
      {"home.insertCells", R"j({"sheet":"Sheet1","range":"A2:B2","shift":"down"})j"},
      {"home.insertCells", R"j({"sheet":"Sheet1","range":"A3","shift":"right"})j"},
      {"home.deleteCells", R"j({"sheet":"Sheet1","range":"A2","shift":"up"})j"},
      {"home.deleteCells", R"j({"sheet":"Sheet1","range":"B4:B5","shift":"left"})j"},
      {"sheet.move", R"j({"sheet":"Sheet1","to":1,"copy":true})j"},
      {"sheet.move", R"j({"sheet":"Two","to":0,"copy":true})j"},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(std::string(e.command) + " " + e.params);
    fresh();
    script(book);
    auto saved = io::save_bytes(*doc().wb, "before.xlsx");
    ASSERT_TRUE(saved);
    run(e.command, engine_testing::json(e.params));
    run("edit.undo");
    auto again = io::save_bytes(*doc().wb, "after.xlsx");
    ASSERT_TRUE(again);
    EXPECT_TRUE(*saved == *again);
    run("cell.set", engine_testing::json(R"j({"sheet":"Sheet1","cell":"A3","input":"30"})j"));
    EXPECT_TRUE(calc::testing::same_as_full(*doc().wb));
  }
}

}  // namespace
}  // namespace quorvane
