// Kept content through every structural edit, through `run`: each workbook whose kept markup once
// lost or misplaced cells (a rule only the extension list holds, controls that move without
// sizing, a table renamed on reading, shape ids beside regenerated notes) goes through a plain
// save; rows and columns inserted and deleted before, inside and at the first line of what its
// kept item names; a sheet renamed, copied, moved and deleted (its own and another); and the undo
// and redo of each. After each, every saved XML part is namespace-well-formed, the workbook's
// shape ids and id blocks are its own, every feature of the sheets names the cells it named where
// they went (on a copy too), and an undo gives back the plain save's parts byte for byte.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kept_matrix_books.h"
#include "kept_matrix_run.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace kept_matrix;

// kept_x: Form holds a rule only the extension list keeps (A1:A3) and List Box 1 (D5:E9), which
// moves with its cells without sizing, among every other kind of kept item (kept_matrix_run.h).
class KeptX : public KeptMatrix {};
TEST_P(KeptX, EveryFeatureNamesItsCells) { check(kept_x()); }

INSTANTIATE_TEST_SUITE_P(
    Edits, KeptX,
    ::testing::Values(
        Case{"plain save", {}, "some Rediz 2010 conditional format extensions are not shown; they are kept for saving"},
        Case{"rows inserted at the rule's first row", {ins_rows("Form", 1)}},
        Case{"rows inserted inside the rule above the list box", {ins_rows("Form", 2, 2)}},
        Case{"a row inserted at the list box's first row", {ins_rows("Form", 5)}},
        Case{"rows inserted inside the list box", {ins_rows("Form", 7, 2)}},
        Case{"the rule's first row deleted", {del_rows("Form", 1)}},
        Case{"a row deleted inside the rule above the list box", {del_rows("Form", 2)}},
        Case{"the list box's first row deleted", {del_rows("Form", 5)}},
        Case{"rows deleted inside the list box", {del_rows("Form", 7, 2)}},
        Case{"the list box's rows all deleted", {del_rows("Form", 5, 5)}, "the scenario 'Hi' named cells the edit deleted and was dropped"},
        Case{"a column inserted at the rule's column", {ins_cols("Form", 1)}},
        Case{"a column inserted at the list box's first column", {ins_cols("Form", 4)}},
        Case{"a column inserted inside the list box", {ins_cols("Form", 5)}},
        Case{"the rule's column deleted", {del_cols("Form", 1)}},
        Case{"the list box's first column deleted", {del_cols("Form", 4)}},
        Case{"a column deleted inside the list box", {del_cols("Form", 5)}},
        Case{"columns deleted through the text boxes' right side", {del_cols("Form", 14, 3)}},
        Case{"rows inserted on the sheet the rule reads", {ins_rows("Data", 1, 2)}},
        Case{"the sheet renamed", {rename("Form", "Entry")}},
        Case{"the sheet it reads renamed", {rename("Data", "Src")}},
        Case{"the sheet it reads renamed to a name written quoted", {rename("Data", "R&D's <x>")}},
        Case{"the sheet renamed to a name written quoted, then copied", {rename("Form", "My Form"), copy("My Form", "My Form (2)", 3)}},
        Case{"the sheet copied", {copy("Form", "Form (2)", 3)}},
        Case{"the sheet deleted", {drop("Form")}},
        Case{"the sheet it reads deleted", {drop("Data")}},
        Case{"another sheet deleted", {drop("Other")}},
        Case{"the sheet moved first", {move("Form", 0)}},
        Case{"the first row deleted on the sheet the rule reads", {del_rows("Data", 1)}},
        Case{"a column deleted on the sheet the rule reads", {del_cols("Data", 1)}},
        Case{"the sheet copied twice", {copy("Form", "Form (2)", 3), copy("Form", "Form (3)", 4)}},
        Case{"the sheet copied, then rows inserted inside the copy's list box", {copy("Form", "Form (2)", 3), ins_rows("Form (2)", 7, 2)}},
        Case{"the sheet copied, then the copy's rule's first row deleted", {copy("Form", "Form (2)", 3), del_rows("Form (2)", 1)}},
        Case{"the sheet renamed, then copied", {rename("Form", "Entry"), copy("Entry", "Entry (2)", 3)}},
        Case{"the sheet copied, then the original deleted", {copy("Form", "Form (2)", 3), drop("Form")}},
        Case{"rows inserted, then the rule's first row deleted, then a column inserted",
             {ins_rows("Form", 2, 2), del_rows("Form", 1), ins_cols("Form", 1)}}),
    name_of);

class T1x : public KeptMatrix {};
TEST_P(T1x, TheRulesNameTheTableAsRenamed) { check(t1x()); }

INSTANTIATE_TEST_SUITE_P(
    Edits, T1x,
    ::testing::Values(Case{"plain save", {}, "table \"T1\" was renamed \"Table1\": its name reads as a cell reference"},
                      Case{"a row inserted at the rule's row", {ins_rows("S", 1)}},
                      Case{"rows inserted below the table", {ins_rows("S", 5, 2)}},
                      Case{"a row inserted inside the table", {ins_rows("S", 2)}},
                      Case{"a column inserted inside the table", {ins_cols("S", 2)}},
                      Case{"a row deleted below the table", {del_rows("S", 5)}},
                      Case{"a column inserted before the rule", {ins_cols("S", 3)}},
                      Case{"a column inserted at the rule's column", {ins_cols("S", 6)}},
                      Case{"a column deleted before the rule", {del_cols("S", 3)}},
                      Case{"the rule's column deleted",
                           {del_cols("S", 6)},
                           "the file's x14:conditionalFormatting markup named cells the edit deleted and was dropped"},
                      Case{"the sheet renamed", {rename("S", "Q")}},
                      Case{"the sheet copied", {copy("S", "S (2)", 2)}},
                      Case{"the pivot's sheet deleted", {drop("P")}},
                      Case{"the sheet deleted", {drop("S")}}),
    name_of);

class CtlNote : public KeptMatrix {};
TEST_P(CtlNote, ShapeIdsStayTheWorkbooksOwn) { check(ctl_note()); }

INSTANTIATE_TEST_SUITE_P(
    Edits, CtlNote,
    ::testing::Values(Case{"plain save", {}},
                      Case{"a row inserted above the note and the box", {ins_rows("Sheet1", 1)}},
                      Case{"a row inserted at the box's first row", {ins_rows("Sheet1", 9)}},
                      Case{"a row inserted inside the box", {ins_rows("Sheet1", 10)}},
                      Case{"a row deleted above the note and the box", {del_rows("Sheet1", 1)}},
                      Case{"the box's first row deleted", {del_rows("Sheet1", 9)}},
                      Case{"a row deleted inside the box", {del_rows("Sheet1", 10)}},
                      Case{"a column inserted before the note and the box", {ins_cols("Sheet1", 1)}},
                      Case{"a column inserted at the box's first column", {ins_cols("Sheet1", 8)}},
                      Case{"a column inserted inside the box", {ins_cols("Sheet1", 9)}},
                      Case{"the box's first column deleted", {del_cols("Sheet1", 8)}},
                      Case{"a column deleted inside the box", {del_cols("Sheet1", 9)}},
                      Case{"the sheet renamed", {rename("Sheet1", "Form")}},
                      Case{"the sheet copied", {copy("Sheet1", "Sheet1 (2)", 1)}},
                      Case{"the sheet copied twice", {copy("Sheet1", "Sheet1 (2)", 1), copy("Sheet1", "Sheet1 (3)", 2)}},
                      Case{"a copy copied", {copy("Sheet1", "Sheet1 (2)", 1), copy("Sheet1 (2)", "Sheet1 (2) (2)", 2)}},
                      Case{"copied, then the sheet deleted", {copy("Sheet1", "Sheet1 (2)", 1), drop("Sheet1")}},
                      Case{"copied, then the copy deleted", {copy("Sheet1", "Sheet1 (2)", 1), drop("Sheet1 (2)")}},
                      Case{"copied, then rows inserted in the copy", {copy("Sheet1", "Sheet1 (2)", 1), ins_rows("Sheet1 (2)", 1)}}),
    name_of);

}  // namespace QV_UNITY_ID
}  // namespace quorvane
