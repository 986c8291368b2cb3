// Formula auditing: precedents, dependents, error cells and circular references.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/cmd/formulas/formulas.h"
#include "engine/bus/command.h"
#include "session_fixture.h"

namespace quorvane {
namespace {

using engine_testing::HeadlessFixture;
using engine_testing::obj;

using Auditing = HeadlessFixture;

// Tests the auditing commands by entering formulas and comparing their JSON answers as text, which
// also fixes the order of keys and entries. Tracing looks one step back or forward from a cell,
// while error checking scans for cells holding errors and adds the circular cells known from the
// last recalculation. The later tests cover the limit on the error list, availability without a
// workbook, and the command that removes arrows.
TEST_F(Auditing, PrecedentsInRecordedOrder) {
  add_sheet("Sheet2");
  set("B5", "=SUM(A1:A3)+B1");
  set("C1", "=Sheet2!A1:B2");
  set("C2", "=SUM(A:C)+SUM(2:4)");
  set("D1", "7");
  // Ranges are reported as written, with whole columns and rows kept as "A:C" and "2:4" and not
  // spread into cells. A constant and an empty cell both give an empty list.
  struct Case {
    const char* cell;
    const char* json;
  } cases[] = {
      {"B5", R"x([{"range":"A1:A3","sheet":"Sheet1"},{"range":"B1","sheet":"Sheet1"}])x"},
      {"C1", R"x([{"range":"A1:B2","sheet":"Sheet2"}])x"},
      {"C2", R"x([{"range":"A:C","sheet":"Sheet1"},{"range":"2:4","sheet":"Sheet1"}])x"},
      {"D1", "[]"},
      {"Z100", "[]"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(run("formulas.tracePrecedents", obj({{"cell", c.cell}})).dump(), c.json) << c.cell;
  // Without `cell`, the active cell.
  run("selection.set", obj({{"range", "B5"}}));
  EXPECT_EQ(run("formulas.tracePrecedents").dump(), cases[0].json);
}

TEST_F(Auditing, DependentsSortedOnceEach) {
  set("C1", "=A1*2");
  set("C2", "=SUM(A1:A10)");
  set("D1", "=A1+A1");
  set("B3", "=SUM(A1,A1:A2,A:A)");
  // The order is by row, then column: C1, D1, C2, B3. D1 reads A1 twice and B3 three times, yet
  // each is listed once.
  EXPECT_EQ(run("formulas.traceDependents", obj({{"cell", "A1"}})).dump(),
            R"x([{"cell":"C1","sheet":"Sheet1"},{"cell":"D1","sheet":"Sheet1"},{"cell":"C2","sheet":"Sheet1"},)x"
            R"x({"cell":"B3","sheet":"Sheet1"}])x");
  // Only direct dependents.
  set("E1", "=C1");
  EXPECT_EQ(run("formulas.traceDependents", obj({{"cell", "C1"}})).dump(), R"x([{"cell":"E1","sheet":"Sheet1"}])x");
  EXPECT_EQ(run("formulas.traceDependents", obj({{"cell", "Q9"}})).dump(), "[]");
}

TEST_F(Auditing, ErrorsAndTheirFormulas) {
  // Both keys are present even when there is nothing to report.
  EXPECT_EQ(run("formulas.errorChecking").dump(), R"x({"circular":[],"errors":[]})x");
  set("A1", "=1/0");
  EXPECT_EQ(run("formulas.errorChecking").dump(),
            R"x({"circular":[],"errors":[{"cell":"A1","error":"#DIV/0!","formula":"=1/0","sheet":"Sheet1"}]})x");
  // A typed error constant has no formula.
  set("A1", "#N/A");
  EXPECT_EQ(run("formulas.errorChecking").dump(),
            R"x({"circular":[],"errors":[{"cell":"A1","error":"#N/A","formula":null,"sheet":"Sheet1"}]})x");
}

TEST_F(Auditing, CircularCellsFromTheLastRecalculation) {
  set("A1", "=B1");
  set("B1", "=A1");
  const Json out = run("formulas.errorChecking");
  EXPECT_EQ(out.get("errors")->dump(),
            R"x([{"cell":"A1","error":"#CIRC!","formula":"=B1","sheet":"Sheet1"},)x"
            R"x({"cell":"B1","error":"#CIRC!","formula":"=A1","sheet":"Sheet1"}])x");
  // The recalculation lists the cell at which it found the loop closing, sheet name unquoted.
  const JsonArray& circular = *out.get("circular")->as_array();
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(circular.empty()) << out.dump();
  for (const Json& c : circular) EXPECT_TRUE(c.dump() == R"x("Sheet1!A1")x" || c.dump() == R"x("Sheet1!B1")x") << c.dump();
}

TEST_F(Auditing, ErrorListStopsAtTenThousandInSheetThenRowOrder) {
  auto copy = std::make_shared<Workbook>(*doc().wb);
  Sheet first("First"), second("Second");
  // Cells are filled in an order unlike the expected one, Second before First and column B before
  // A, so the result cannot simply echo the order of insertion.
  for (std::uint32_t r = 0; r < 6000; ++r) {
    second.set_value(r, 0, Value::error(CellError::NA));
    first.set_value(r, 1, Value::error(CellError::Value));
    first.set_value(r, 0, Value::error(CellError::Num));
  }
  copy->sheets = {Workbook::share(std::move(first)), Workbook::share(std::move(second))};
  doc().wb = copy;
  // The workbook was swapped in directly, not through a command, so the calculation state has to
  // be rebuilt to match it.
  doc().calc->rebuild(*copy);
  const Json out = run("formulas.errorChecking");
  const JsonArray& errors = *out.get("errors")->as_array();
  // With two errors in each row, 10,000 entries cover rows 1 to 5000, so the last one is B5000.
  ASSERT_EQ(errors.size(), 10'000u);
  EXPECT_EQ(errors[0].dump(), R"x({"cell":"A1","error":"#NUM!","formula":null,"sheet":"First"})x");
  EXPECT_EQ(errors[1].dump(), R"x({"cell":"B1","error":"#VALUE!","formula":null,"sheet":"First"})x");
  // 12,000 on the first sheet fill the list; the second sheet is never reached.
  EXPECT_EQ(errors.back().dump(), R"x({"cell":"B5000","error":"#VALUE!","formula":null,"sheet":"First"})x");
}

TEST(FormulasAvailability, OnlyTheCatalogueAnswersWithoutAWorkbook) {
  Session empty;
  std::size_t rows = 0;
  for (const CommandSpec& row : cmd::formulas::specs()) {
    ++rows;
    // Empty parameters are enough, since a missing workbook is reported rather than any missing
    // parameter.
    auto r = empty.execute_headless(row.id, Json::object());
    if (row.id == "formulas.functions") {
      EXPECT_TRUE(r && r->is_array());
    } else {
      ASSERT_FALSE(r) << row.id;
      EXPECT_EQ(r.error().text(), "command `" + std::string(row.id) + "` is not available right now: no workbook open");
    }
  }
  // Guards against an empty command table, with which the loop would check nothing.
  EXPECT_GT(rows, 0u);
}

TEST_F(Auditing, RemoveArrowsIsJournaledAndChangesNothing) {
  // The address is compared, so replacing the workbook with an equal copy would also fail.
  const auto* before = doc().wb.get();
  EXPECT_TRUE(run("formulas.removeArrows", Json::object()).is_null());
  EXPECT_EQ(doc().wb.get(), before);
  // No undo step is made although the call is journaled, as the next lines check.
  EXPECT_TRUE(doc().undo.empty());
  ASSERT_EQ(s.journal.size(), 1u);
  EXPECT_EQ(s.journal[0].id, "formulas.removeArrows");
}

}  // namespace
}  // namespace quorvane
