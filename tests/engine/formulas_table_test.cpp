// The formulas family's command table: ids, labels, shortcuts, menu paths, parameter texts and
// recording flags in their fixed order.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/cmd/formulas/formulas.h"
#include "engine/bus/command.h"

namespace quorvane {
namespace {

// Compares the family's specs with a hand-written table, row by row at the same index, then checks
// that the combined registry carries the same ids in the same order. Texts are compared exactly,
// so a command that is added, removed, moved or reworded needs the same change in the table, at
// the same position. Group holds only the second menu level, as the first is the same for the
// whole family.
struct Row {
  std::string_view id, label, shortcut, group;
  // The first flag selects which predicate a spec must carry, and only formulas.functions sets it.
  // The other two are independent: formulas.removeArrows, formulas.calculateNow and
  // formulas.calculateSheet are journaled but not undoable.
  bool always, journaled, undoable;
  std::string_view params;
};

// The whole table; group "" means no menu path.
const Row expected[] = {
    {"formulas.autoSum", "AutoSum", "Cmd+Shift+T", "Function Library", false, true, true,
     "{function?: SUM|AVERAGE|COUNT|MAX|MIN, range?}"},
    {"formulas.insertFunction", "Insert Function…", "Shift+F3", "Function Library", false, true, true,
     "{name?: \"VLOOKUP\"} (UI opens the dialog; with a name, starts the formula in the active cell)"},
    {"formulas.functions", "List Functions", "", "", true, false, false,
     "{category?, search?} → [{name, category, signature, description}]"},
    {"formulas.defineName", "Define Name…", "", "Defined Names", false, true, true,
     "{name, refersTo?: \"=Sheet1!$A$1:$A$10\" (default: the selection), scope?: \"Workbook\"|sheet name, comment?, "
     "oldName?, oldScope?} (oldName: edit that name (Name Manager › Edit); a new name also renames it in formulas)"},
    {"formulas.deleteName", "Delete Name", "", "", false, true, true,
     "{name, scope?: \"Workbook\"|sheet name (default: every scope)}"},
    {"formulas.nameManager", "Name Manager", "Cmd+F3", "Defined Names", false, false, false, "{} → names with values"},
    {"formulas.createFromSelection", "Create from Selection", "Cmd+Shift+F3", "Defined Names", false, true, true,
     "{range?, top?: true, left?: false, bottom?: false, right?: false, replace?: false (existing names are kept and "
     "listed in `skipped`)}"},
    {"formulas.tracePrecedents", "Trace Precedents", "", "Formula Auditing", false, false, false, "{cell?} → ranges"},
    {"formulas.traceDependents", "Trace Dependents", "", "Formula Auditing", false, false, false, "{cell?} → cells"},
    {"formulas.removeArrows", "Remove Arrows", "", "Formula Auditing", false, true, false, "{}"},
    {"formulas.showFormulas", "Show Formulas", "Ctrl+`", "Formula Auditing", false, true, true, "{on?}"},
    {"formulas.errorChecking", "Error Checking", "", "Formula Auditing", false, false, false, "{} → cells with errors"},
    {"formulas.evaluateFormula", "Evaluate Formula", "", "Formula Auditing", false, false, false,
     "{cell?, formula?} → steps"},
    {"formulas.evaluate", "Evaluate", "", "", false, false, false,
     "{formula: \"=SUM(A1:A3)\", cell?} → value without changing the sheet"},
    {"formulas.calculateNow", "Calculate Now", "F9", "Calculation", false, true, false, "{}"},
    {"formulas.calculateSheet", "Calculate Sheet", "Shift+F9", "Calculation", false, true, false, "{}"},
    {"formulas.calculationOptions", "Calculation Options", "", "Calculation", false, true, true,
     "{mode?: automatic|automaticExceptTables|manual, iterative?: bool (Enable iterative calculation), maxIterations?: "
     "1–32767 (100), maxChange?: number (0.001)} → the settings. File › Options › Formulas › Calculation options; "
     "stored in the workbook."},
};

TEST(FormulasTable, RowsInTheirFixedOrderWithExactTexts) {
  const auto rows = cmd::formulas::specs();
  // Has to stop the test on a mismatch, because the loop indexes the expected table by positions
  // in rows and a longer list would read past its end.
  ASSERT_EQ(rows.size(), std::size(expected));
  for (std::size_t next = 0; next < rows.size(); ++next) {
    const CommandSpec& row = rows[next];
    const Row& want = expected[next];
    // An id out of place ends the test here, since after an insertion or a swap the later checks
    // would hold one command against another's row. The field checks below carry on, so one run
    // shows every wrong field of a row.
    ASSERT_EQ(row.id, want.id);
    SCOPED_TRACE(std::string(want.id));
    EXPECT_EQ(row.label, want.label);
    EXPECT_EQ(row.shortcut, want.shortcut);
    EXPECT_EQ(row.params, want.params);
    EXPECT_EQ(row.journaled(), want.journaled);
    EXPECT_EQ(row.undoable(), want.undoable);
    // Compares addresses without calling anything, so a different predicate that gives the same
    // answers would still fail.
    EXPECT_EQ(row.enabled, want.always ? &always : &has_doc);
    const std::vector<std::string> menu = row.menu.list();
    if (want.group.empty()) {
      EXPECT_TRUE(menu.empty());
    } else {
      EXPECT_EQ(menu, (std::vector<std::string>{"Formulas", std::string(want.group)}));
    }
  }
  // The family's rows reach the registry whole and in order (other families have "formulas."
  // rows of their own: the function-library menus).
  std::vector<std::string_view> registered;
  // The registry has to be the outer loop, so that the collected ids stand in registry order. With
  // the loops swapped they would follow rows, and the order check at the end could not fail.
  for (const CommandSpec& row : command_specs())
    for (const CommandSpec& own : rows)
      if (row.id == own.id) registered.push_back(row.id);
  // A missing id makes the list shorter and an id registered twice makes it longer. Equal sizes
  // also keep the indexing below in bounds.
  ASSERT_EQ(registered.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(registered[i], rows[i].id);
}

}  // namespace
}  // namespace quorvane
