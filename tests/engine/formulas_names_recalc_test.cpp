// Changing a defined name recalculates the formulas that may read it differently, found through
// the index of name mentions, and what depends on them; the index itself.
#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/names/name_uses.h"
#include "formula/parser.h"
#include "session_fixture.h"
#include "watching_calc.h"

namespace quorvane {
namespace {

using engine_testing::WatchingCalc;
using engine_testing::HeadlessFixture;
using engine_testing::obj;

class NameChanges : public HeadlessFixture {
 protected:
  // Rate = 0.5 read by B1:B3 (a filled shape) and, through Double, by E1; D1 reads TaxRate, which
  // is not defined yet; C1 sums the B column, F1 reads no name; G1 reads B2's text and H1 a name
  // given as a text, so both are computed again whatever name changes.
  void SetUp() override {
    HeadlessFixture::SetUp();
    set("A1", "1");
    set("A2", "2");
    set("A3", "3");
    run("formulas.defineName", obj({{"name", "Rate"}, {"refersTo", "=0.5"}}));
    run("formulas.defineName", obj({{"name", "Double"}, {"refersTo", "=Rate*2"}}));
    run("range.fill", obj({{"range", "B1:B3"}, {"input", "=Rate*A1"}}));
    set("C1", "=SUM(B1:B3)");
    set("D1", "=IFERROR(TaxRate*10,-1)");
    set("E1", "=Double+A1");
    set("F1", "=A1+1");
    set("G1", "=FORMULATEXT(B2)");
    set("H1", "=IFERROR(INDIRECT(\"Rate\")*10,-1)");
    auto noting = std::make_unique<WatchingCalc>(std::move(doc().calc));
    calc = noting.get();
    doc().calc = std::move(noting);
  }
  std::vector<std::string> recalculated() {
    std::vector<std::string> out = calc->changed;
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

  WatchingCalc* calc = nullptr;
};

TEST_F(NameChanges, RecalculateOnlyTheFormulasThatMayReadTheNameDifferently) {
  using Cells = std::vector<std::string>;
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> params;
    Cells recalculated;
    std::vector<std::pair<std::string, std::string>> shown;  // cell, value
    std::string b2;                                          // B2's formula after
  } cases[] = {
      // The rewritten copies mean what they meant: only the cell that named TaxRate before and
      // the one reading Double (whose formula now names TaxRate) are computed again.
      {"rename",
       {{"name", "TaxRate"}, {"oldName", "Rate"}, {"refersTo", "=0.5"}},
       {"D1", "E1", "G1", "H1"},
       {{"B2", "1"}, {"C1", "3"}, {"D1", "5"}, {"E1", "2"}, {"G1", "=TaxRate*A2"}},
       "=TaxRate*A2"},
      {"rename with a new definition",
       {{"name", "TaxRate"}, {"oldName", "Rate"}, {"refersTo", "=0.25"}},
       {"B1", "B2", "B3", "D1", "E1", "G1", "H1"},
       {{"B2", "0.5"}, {"C1", "1.5"}, {"D1", "2.5"}, {"E1", "1.5"}, {"G1", "=TaxRate*A2"}},
       "=TaxRate*A2"},
      {"new definition",
       {{"name", "Rate"}, {"refersTo", "=2"}},
       {"B1", "B2", "B3", "E1", "G1", "H1"},
       {{"B2", "4"}, {"C1", "12"}, {"D1", "-1"}, {"E1", "5"}, {"G1", "=Rate*A2"}},
       "=Rate*A2"},
      {"a name nothing reads",
       {{"name", "Unused"}, {"refersTo", "=7"}},
       {"G1", "H1"},
       {{"C1", "3"}, {"F1", "2"}},
       "=Rate*A2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    JsonObject params;
    for (const auto& [key, value] : c.params) params.set(key, Json(value));
    run("formulas.defineName", Json(std::move(params)));
    EXPECT_EQ(calc->full, 0);
    EXPECT_EQ(recalculated(), c.recalculated);
    for (const auto& [cell, value] : c.shown) EXPECT_EQ(shown(cell), value) << cell;
    EXPECT_EQ(input("B2"), c.b2);
    EXPECT_EQ(shown("F1"), "2");
  }
}

// Undoing a rename and renaming again finds the formulas of the restored sheet, and a rename after
// an edit finds the edited cells.
TEST_F(NameChanges, TheIndexFollowsEditsAndUndo) {
  run("formulas.defineName", obj({{"name", "TaxRate"}, {"oldName", "Rate"}, {"refersTo", "=0.5"}}));
  run("edit.undo");
  EXPECT_EQ(input("B3"), "=Rate*A3");
  set("G1", "=Rate*100");
  run("formulas.defineName", obj({{"name", "Fee"}, {"oldName", "Rate"}, {"refersTo", "=0.1"}}));
  EXPECT_EQ(input("B3"), "=Fee*A3");
  EXPECT_EQ(input("G1"), "=Fee*100");
  EXPECT_EQ(shown("G1"), "10");
  EXPECT_EQ(shown("C1"), "0.6");
  EXPECT_EQ(shown("D1"), "-1");
}

std::vector<std::string> mentions(const char* formula) {
  std::vector<std::string> out;
  if (auto tree = parse(formula)) names::mentioned_names(*tree, out);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(NameUses, MentionsAreNamesAndUnknownCallsWithoutTheirSheet) {
  using Keys = std::vector<std::string>;
  EXPECT_EQ(mentions("Rate*A1+SUM(Rate,1)"), (Keys{"rate", "rate"}));
  EXPECT_EQ(mentions("Sheet2!Fee+'My Sheet'!Other"), (Keys{"fee", "other"}));
  EXPECT_EQ(mentions("MyFn(2)+ROUND(1,0)"), (Keys{"myfn"}));
  EXPECT_EQ(mentions("INDIRECT(\"x\")&FORMULATEXT(A1)"), (Keys{"formulatext", "indirect"}));
  EXPECT_EQ(mentions("A1:B2+\"Rate\""), Keys{});
}

TEST(NameUses, KeptPerSheetObjectUntilTheSheetIsReplaced) {
  Workbook wb;
  Sheet* sheet = wb.sheet_mut(0);
  sheet->set_cell(0, 0, Cell::with_formula(Formula("Rate*2")));
  sheet->set_cell(1, 0, Cell::with_formula(Formula("SUM(rate,Fee)")));
  sheet->set_cell(2, 0, Cell::with_formula(Formula("1+1")));
  const auto snapshot = std::make_shared<const Workbook>(wb);
  names::NameUses uses;
  const names::SheetNameUses& first = uses.of(snapshot->sheets[0]);
  const std::vector<CellRef> rate(first.cells("rate").begin(), first.cells("rate").end());
  EXPECT_EQ(rate, (std::vector<CellRef>{CellRef{0, 0}, CellRef{1, 0}}));
  EXPECT_EQ(first.cells("fee").size(), 1u);
  EXPECT_TRUE(first.cells("sum").empty());
  EXPECT_EQ(&uses.of(snapshot->sheets[0]), &first);

  Workbook edited = *snapshot;
  edited.sheet_mut(0)->set_cell(2, 0, Cell::with_formula(Formula("Rate")));
  uses.keep_only(edited);
  EXPECT_EQ(uses.of(edited.sheets[0]).cells("rate").size(), 3u);
}

}  // namespace
}  // namespace quorvane
