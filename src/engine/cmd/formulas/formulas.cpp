// The formulas family's command table: the Formulas ribbon tab's commands in their fixed order.
// The handlers live beside it, one topic per file.
#include "engine/cmd/formulas/formulas.h"

#include "engine/cmd/formulas/handlers.h"
#include "model/workbook.h"

namespace quorvane::cmd::formulas {
namespace {

// Binds each command of the Formulas family to its label, availability, accepted arguments,
// handler, recording mode, menu path, parameter text and shortcut. Two constant tables hold the
// rows, and specs() and library_specs() hand them out as spans. The parameter arrays name the keys
// that handlers later read from Params, so a key spelled differently here and in its handler would
// not meet. The parameter texts are written separately from those arrays, so a change to one has
// to be carried to the other by hand.
constexpr MenuPath library{{"Formulas", "Function Library"}};
constexpr MenuPath names{{"Formulas", "Defined Names"}};
constexpr MenuPath auditing{{"Formulas", "Formula Auditing"}};
constexpr MenuPath calculation{{"Formulas", "Calculation"}};

// Used by rows such as defineName and deleteName, whose handlers change the workbook through
// edit().
constexpr auto undoable = Record::JournalUndo;
constexpr auto journaled = Record::JournalOnly;
// Suits rows that only read: the Name Manager evaluates each visible name and returns a list, and
// the category menus filter the catalogue, so neither leaves a change to record.
constexpr auto neither = Record::Neither;

// `range` is a text of ranges, of which the first counts, on the active sheet; `function` is any
// function name.
constexpr Param auto_sum_args[] = {param::text("function"), param::text("range"), param::flag("enter")};
constexpr Param insert_function_args[] = {param::text("name")};
// The catalogue's categories, letter case ignored; any other name lists no function.
constexpr auto categories = choices<Category>({
    {Category::Financial, "Financial"},
    {Category::Logical, "Logical"},
    {Category::Text, "Text"},
    {Category::DateTime, "DateTime"},
    {Category::Lookup, "Lookup"},
    {Category::MathTrig, "MathTrig"},
    {Category::Statistical, "Statistical"},
    {Category::Engineering, "Engineering"},
    {Category::Information, "Information"},
    {Category::Database, "Database"},
    {Category::Compatibility, "Compatibility"},
    {Category::Web, "Web"},
    {Category::Cube, "Cube"},
    {Category::AddIn, "AddIn"},
});
// Shared by formulas.functions and formulas.moreFunctions, so both treat a category word alike. An
// unknown word becomes no_category, which is no real category: functions_in tests for it before
// asking for a category's name and returns an empty list. That keeps a misspelt word distinct from
// a missing one, for which more_functions falls back to Statistical.
constexpr Param category_arg =
    param::word("category", categories).folded().unknown_ignored(no_category).empty_ignored().telling("listed no function");
constexpr Param functions_args[] = {category_arg, param::text("search")};
// The name is not marked needed because define_name opens its dialog when there is none. A missing
// scope or oldScope means the workbook, and oldScope is read only along with oldName. With oldName
// "Tax" and name "Rate", the Tax entry must exist and no other entry may already be Rate in the
// target scope; Tax is then replaced and the formulas using it are rewritten. Without oldName, an
// entry of the same name and scope is simply replaced. Relative parts of refersTo are stored as
// seen from A1: with B3 active, "=C5" moves back two rows and one column and is stored as B3.
constexpr Param define_name_args[] = {param::text("name"),    param::text("refersTo"), param::text("scope"),
                                      param::text("comment"), param::text("oldName"),  param::text("oldScope")};
// delete_name dereferences the name without testing it, so it relies on needed() here. A missing
// scope removes the name in every scope, unlike in define_name, where it means the workbook;
// "Workbook" removes just the workbook's entry. If nothing matches, the command fails with "no
// such name".
constexpr Param delete_name_args[] = {param::text("name").needed(), param::text("scope")};
constexpr Param from_selection_args[] = {param::flag("top"),   param::flag("left"),    param::flag("bottom"),
                                         param::flag("right"), param::flag("replace"), param::text("range")};
// Both trace commands use this array, so a parameter added for one is accepted by the other as
// well.
constexpr Param cell_args[] = {param::cell("cell")};
constexpr Param on_args[] = {param::flag("on")};
constexpr Param evaluate_formula_args[] = {param::cell("cell"), param::text("formula")};
// The formula is needed here but optional in evaluate_formula_args, which is why the two commands
// do not share one array.
constexpr Param evaluate_args[] = {param::text("formula").needed(), param::cell("cell")};
// Unknown `mode` words leave the mode alone, so `mode` is a text; `maxIterations` may be written
// as a whole float.
constexpr auto calc_modes = choices<CalcMode>({
    {CalcMode::Automatic, "automatic"},
    {CalcMode::AutomaticExceptTables, "automaticExceptTables"},
    {CalcMode::Manual, "manual"},
});
// The limits and defaults callers are told about stand in calc_options_params, not here, so the
// two need to be kept in step.
constexpr Param calc_options_args[] = {param::word("mode", calc_modes).unknown_as_default().telling("left the mode as it was"), param::flag("iterative"), param::number("maxIterations"),
                                       param::number("maxChange")};

// The longer parameter texts, as callers have always read them.
constexpr std::string_view insert_function_params =
    R"x({name?: "VLOOKUP"} (UI opens the dialog; with a name, starts the formula in the active cell))x";
// Adjacent literals join with nothing between them, so the space that ends each piece is part of
// the text: without it, "also" and "renames" would run together. The raw form lets the inner
// quotes stand unescaped.
constexpr std::string_view define_name_params =
    R"x({name, refersTo?: "=Sheet1!$A$1:$A$10" (default: the selection), scope?: "Workbook"|sheet name, )x"
    R"x(comment?, oldName?, oldScope?} (oldName: edit that name (Name Manager › Edit); a new name also )x"
    R"x(renames it in formulas))x";
constexpr std::string_view from_selection_params =
    "{range?, top?: true, left?: false, bottom?: false, right?: false, replace?: false (existing names "
    "are kept and listed in `skipped`)}";
constexpr std::string_view calc_options_params =
    "{mode?: automatic|automaticExceptTables|manual, iterative?: bool (Enable iterative calculation), "
    "maxIterations?: 1–32767 (100), maxChange?: number (0.001)} → the settings. File › Options › Formulas "
    "› Calculation options; stored in the workbook.";

// Cells are positional, so the column order must follow row()'s parameters. calculateNow and
// calculateSheet run the same handler with no arguments, so calc_now gets nothing from its
// parameters to tell them apart; the rows differ just in id, label and shortcut. Rows with {} as
// their menu carry no menu path.
constexpr CommandSpec table[] = {
    //  id                             label                    available needs     args                   run                    record     menu         params                                                                 shortcut
    row("formulas.autoSum",            "AutoSum",               has_doc,  no_needs, auto_sum_args,         auto_sum,              undoable,  library,     "{function?: SUM|AVERAGE|COUNT|MAX|MIN, range?}",                      "Cmd+Shift+T"),
    row("formulas.insertFunction",     "Insert Function…",      has_doc,  no_needs, insert_function_args,  insert_function,       undoable,  library,     insert_function_params,                                                "Shift+F3"),
    row("formulas.functions",          "List Functions",        always,   no_needs, functions_args,        list_functions,        neither,   {},          "{category?, search?} → [{name, category, signature, description}]",   ""),
    row("formulas.defineName",         "Define Name…",          has_doc,  no_needs, define_name_args,      define_name,           undoable,  names,       define_name_params,                                                    ""),
    row("formulas.deleteName",         "Delete Name",           has_doc,  no_needs, delete_name_args,      delete_name,           undoable,  {},          R"x({name, scope?: "Workbook"|sheet name (default: every scope)})x",   ""),
    row("formulas.nameManager",        "Name Manager",          has_doc,  no_needs, {},                    name_manager,          neither,   names,       "{} → names with values",                                              "Cmd+F3"),
    row("formulas.createFromSelection", "Create from Selection", has_doc, no_needs, from_selection_args,   create_from_selection, undoable,  names,       from_selection_params,                                                 "Cmd+Shift+F3"),
    row("formulas.tracePrecedents",    "Trace Precedents",      has_doc,  no_needs, cell_args,             trace_precedents,      neither,   auditing,    "{cell?} → ranges",                                                    ""),
    row("formulas.traceDependents",    "Trace Dependents",      has_doc,  no_needs, cell_args,             trace_dependents,      neither,   auditing,    "{cell?} → cells",                                                     ""),
    row("formulas.removeArrows",       "Remove Arrows",         has_doc,  no_needs, {},                    remove_arrows,         journaled, auditing,    "{}",                                                                  ""),
    row("formulas.showFormulas",       "Show Formulas",         has_doc,  no_needs, on_args,               show_formulas,         undoable,  auditing,    "{on?}",                                                               "Ctrl+`"),
    row("formulas.errorChecking",      "Error Checking",        has_doc,  no_needs, {},                    error_checking,        neither,   auditing,    "{} → cells with errors",                                              ""),
    row("formulas.evaluateFormula",    "Evaluate Formula",      has_doc,  no_needs, evaluate_formula_args, evaluate_formula,      neither,   auditing,    "{cell?, formula?} → steps",                                           ""),
    row("formulas.evaluate",           "Evaluate",              has_doc,  no_needs, evaluate_args,         evaluate,              neither,   {},          R"x({formula: "=SUM(A1:A3)", cell?} → value without changing the sheet)x", ""),
    row("formulas.calculateNow",       "Calculate Now",         has_doc,  no_needs, {},                    calc_now,              journaled, calculation, "{}",                                                                  "F9"),
    row("formulas.calculateSheet",     "Calculate Sheet",       has_doc,  no_needs, {},                    calc_now,              journaled, calculation, "{}",                                                                  "Shift+F9"),
    row("formulas.calculationOptions", "Calculation Options",   has_doc,  no_needs, calc_options_args,     calc_options,          undoable,  calculation, calc_options_params,                                                   ""),
};

}  // namespace

// The table is a constant with static storage, so the span stays valid for the whole run, and its
// length comes from the array, so a new row needs no count changed.
std::span<const CommandSpec> specs() { return table; }

namespace {

// use_in_formula dereferences the name untested and puts "=" before it, so "Tax" starts an edit
// with "=Tax"; without needed() a missing name would reach that dereference.
constexpr Param name_args[] = {param::text("name").needed()};
// category_arg is visible here because the unnamed namespaces of one source file are the same
// namespace.
constexpr Param category_args[] = {category_arg};
constexpr Param watch_args[] = {param::text("add"), param::text("remove")};

// Lists categories that have no menu row of their own below. The accepted words come from
// category_arg, which also takes the others, so "Financial" gives the same list as
// formulas.financial.
constexpr std::string_view more_functions_params =
    "{category?: Statistical|Engineering|Information|Database|Compatibility|Web|Cube}";

// The six single-category rows are always available because their handlers ignore the session and
// parameters and filter function_list() alone. Each category is fixed in its handler, not in the
// row, so a new category menu needs both. The filter keeps the catalogue's order by name. The
// handler called text does not clash with param::text, which is qualified.
constexpr CommandSpec library_table[] = {
    //  id                          label                 available needs     args               run               record     menu            params                                                                                   shortcut
    row("formulas.recentlyUsed",    "Recently Used",      has_doc,  no_needs, {},                recently_used,    neither,   library,        "{} → recently used functions in this workbook",                                         ""),
    row("formulas.financial",       "Financial",          always,   no_needs, {},                financial,        neither,   library,        "{}",                                                                                    ""),
    row("formulas.logical",         "Logical",            always,   no_needs, {},                logical,          neither,   library,        "{}",                                                                                    ""),
    row("formulas.text",            "Text",               always,   no_needs, {},                text,             neither,   library,        "{}",                                                                                    ""),
    row("formulas.dateTime",        "Date & Time",        always,   no_needs, {},                date_time,        neither,   library,        "{}",                                                                                    ""),
    row("formulas.lookupReference", "Lookup & Reference", always,   no_needs, {},                lookup_reference, neither,   library,        "{}",                                                                                    ""),
    row("formulas.mathTrig",        "Math & Trig",        always,   no_needs, {},                math_trig,        neither,   library,        "{}",                                                                                    ""),
    row("formulas.moreFunctions",   "More Functions",     always,   no_needs, category_args,     more_functions,   neither,   library,        more_functions_params,                                                                    ""),
    row("formulas.useInFormula",    "Use in Formula",     has_doc,  no_needs, name_args,         use_in_formula,   undoable,  names,          "{name} (inserts the name into the cell being edited)",                                  ""),
    row("formulas.watchWindow",     "Watch Window",       has_doc,  no_needs, watch_args,        watch_window,     neither,   auditing,       R"({add?: "Sheet1!B5", remove?: "…"} → watched cells with current values)",              ""),
};

}  // namespace

// These rows are not part of what specs() returns, so a caller wanting the whole family has to
// take both spans.
std::span<const CommandSpec> library_specs() { return library_table; }

}  // namespace quorvane::cmd::formulas
