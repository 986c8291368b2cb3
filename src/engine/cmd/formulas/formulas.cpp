// The formulas family's command table: the Formulas ribbon tab's commands in their fixed order.
// The handlers live beside it, one topic per file.
#include "engine/cmd/formulas/formulas.h"

#include "engine/cmd/formulas/handlers.h"

namespace quorvane::cmd::formulas {
namespace {

constexpr MenuPath library{{"Formulas", "Function Library"}};
constexpr MenuPath names{{"Formulas", "Defined Names"}};
constexpr MenuPath auditing{{"Formulas", "Formula Auditing"}};
constexpr MenuPath calculation{{"Formulas", "Calculation"}};

constexpr CommandSpec rows[] = {
    {.id = "formulas.autoSum", .label = "AutoSum", .enabled = has_doc, .run = auto_sum, .record = Record::JournalUndo,
     .menu = library, .params = "{function?: SUM|AVERAGE|COUNT|MAX|MIN, range?}", .shortcut = "Cmd+Shift+T"},
    {.id = "formulas.insertFunction", .label = "Insert Function…", .enabled = has_doc, .run = insert_function,
     .record = Record::JournalUndo, .menu = library,
     .params = R"x({name?: "VLOOKUP"} (UI opens the dialog; with a name, starts the formula in the active cell))x",
     .shortcut = "Shift+F3"},
    {.id = "formulas.functions", .label = "List Functions", .enabled = always, .run = list_functions,
     .record = Record::Neither, .menu = {},
     .params = "{category?, search?} → [{name, category, signature, description}]", .shortcut = ""},
    {.id = "formulas.defineName", .label = "Define Name…", .enabled = has_doc, .run = define_name,
     .record = Record::JournalUndo, .menu = names,
     .params = R"x({name, refersTo?: "=Sheet1!$A$1:$A$10" (default: the selection), scope?: "Workbook"|sheet name, )x"
               R"x(comment?, oldName?, oldScope?} (oldName: edit that name (Name Manager › Edit); a new name also )x"
               R"x(renames it in formulas))x",
     .shortcut = ""},
    {.id = "formulas.deleteName", .label = "Delete Name", .enabled = has_doc, .run = delete_name,
     .record = Record::JournalUndo, .menu = {},
     .params = R"x({name, scope?: "Workbook"|sheet name (default: every scope)})x", .shortcut = ""},
    {.id = "formulas.nameManager", .label = "Name Manager", .enabled = has_doc, .run = name_manager,
     .record = Record::Neither, .menu = names, .params = "{} → names with values", .shortcut = "Cmd+F3"},
    {.id = "formulas.createFromSelection", .label = "Create from Selection", .enabled = has_doc,
     .run = create_from_selection, .record = Record::JournalUndo, .menu = names,
     .params = "{range?, top?: true, left?: false, bottom?: false, right?: false, replace?: false (existing names "
               "are kept and listed in `skipped`)}",
     .shortcut = "Cmd+Shift+F3"},
    {.id = "formulas.tracePrecedents", .label = "Trace Precedents", .enabled = has_doc, .run = trace_precedents,
     .record = Record::Neither, .menu = auditing, .params = "{cell?} → ranges", .shortcut = ""},
    {.id = "formulas.traceDependents", .label = "Trace Dependents", .enabled = has_doc, .run = trace_dependents,
     .record = Record::Neither, .menu = auditing, .params = "{cell?} → cells", .shortcut = ""},
    {.id = "formulas.removeArrows", .label = "Remove Arrows", .enabled = has_doc, .run = remove_arrows,
     .record = Record::JournalOnly, .menu = auditing, .params = "{}", .shortcut = ""},
    {.id = "formulas.showFormulas", .label = "Show Formulas", .enabled = has_doc, .run = show_formulas,
     .record = Record::JournalUndo, .menu = auditing, .params = "{on?}", .shortcut = "Ctrl+`"},
    {.id = "formulas.errorChecking", .label = "Error Checking", .enabled = has_doc, .run = error_checking,
     .record = Record::Neither, .menu = auditing, .params = "{} → cells with errors", .shortcut = ""},
    {.id = "formulas.evaluateFormula", .label = "Evaluate Formula", .enabled = has_doc, .run = evaluate_formula,
     .record = Record::Neither, .menu = auditing, .params = "{cell?, formula?} → steps", .shortcut = ""},
    {.id = "formulas.evaluate", .label = "Evaluate", .enabled = has_doc, .run = evaluate,
     .record = Record::Neither, .menu = {},
     .params = R"x({formula: "=SUM(A1:A3)", cell?} → value without changing the sheet)x", .shortcut = ""},
    {.id = "formulas.calculateNow", .label = "Calculate Now", .enabled = has_doc, .run = calc_now,
     .record = Record::JournalOnly, .menu = calculation, .params = "{}", .shortcut = "F9"},
    {.id = "formulas.calculateSheet", .label = "Calculate Sheet", .enabled = has_doc, .run = calc_now,
     .record = Record::JournalOnly, .menu = calculation, .params = "{}", .shortcut = "Shift+F9"},
    {.id = "formulas.calculationOptions", .label = "Calculation Options", .enabled = has_doc, .run = calc_options,
     .record = Record::JournalUndo, .menu = calculation,
     .params = "{mode?: automatic|automaticExceptTables|manual, iterative?: bool (Enable iterative calculation), "
               "maxIterations?: 1–32767 (100), maxChange?: number (0.001)} → the settings. File › Options › Formulas "
               "› Calculation options; stored in the workbook.",
     .shortcut = ""},
};

}  // namespace

std::span<const CommandSpec> specs() { return rows; }

}  // namespace quorvane::cmd::formulas
