// The what-if family's command table, in the family's fixed order.
#include "engine/cmd/whatif/whatif.h"

#include "engine/cmd/whatif/handlers.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::whatif {
namespace {

constexpr MenuPath what_if_menu{{"Data", "Forecast", "What-If Analysis"}};
constexpr auto undoable = Record::JournalUndo;
constexpr auto query = Record::Neither;

// The handlers read their cells themselves, so that each fault is reported in the order the
// parameters are checked; a value of another JSON type reads as absent. A goal's `to` is a
// number or a number written as text, and a scenario's `values` hold a value of any type each.
constexpr Param goal_seek_args[] = {param::text("set"), param::any("to"), param::text("changing")};
constexpr Param manager_args[] = {param::text("sheet")};
constexpr Param add_args[] = {param::text("name"), param::text("changing"), param::array("values"), param::text("comment"),
                              param::flag("replace")};
constexpr Param name_args[] = {param::text("name")};
constexpr Param summary_args[] = {param::text("resultCells")};
constexpr Param data_table_args[] = {param::text("range"), param::text("rowInput"), param::text("columnInput")};

constexpr CommandSpec table[] = {
    //  id                      label                available needs                    args                  run               record    menu          params  shortcut
    row("data.goalSeek",        "Goal Seek…",        has_doc,  no_needs,                goal_seek_args,       goal_seek,        undoable, what_if_menu, "{set: \"B5\" (formula cell), to: number, changing: \"B2\" (constant cell)} → {value, result, iterations, converged}. Secant search with bisection once the answer is bracketed; stops within Maximum Change (0.001) or after Maximum Iterations (100) from File › Options › Formulas. Writes the found value into `changing`.", ""),
    row("data.scenarioManager", "Scenario Manager…", has_doc,  no_needs,                manager_args,         scenario_manager, query,    what_if_menu, "{sheet?} → {scenarios: [{name, sheet, changing, values, comment}]} (scenarios of the active sheet; `sheet: \"*\"` lists all)", ""),
    row("data.scenarioAdd",     "Add Scenario",      has_doc,  no_needs,                add_args,             scenario_add,     undoable, {},           "{name, changing: \"B2:B4\" or \"B2,B4\" (≤32 cells, active sheet), values?: [..] (default: the cells' current values), comment?, replace?: bool}", ""),
    row("data.scenarioShow",    "Show Scenario",     has_doc,  no_needs,                name_args,            scenario_show,    undoable, {},           "{name} writes the scenario's values into its changing cells", "").requiring({"name"}),
    row("data.scenarioDelete",  "Delete Scenario",   has_doc,  no_needs,                name_args,            scenario_delete,  undoable, {},           "{name}", "").requiring({"name"}),
    row("data.scenarioSummary", "Scenario Summary",  has_doc,  Need::Structure,         summary_args,         scenario_summary, undoable, {},           "{resultCells?: \"B10\" or \"B10:B12,D4\"} inserts a \"Scenario Summary\" sheet: changing cells and result cells for the current values and each scenario", ""),
    row("data.dataTable",       "Data Table…",       has_doc,  no_needs,                data_table_args,      data_table,       undoable, what_if_menu, "{range: \"D2:E10\", rowInput?: \"B1\", columnInput?: \"B2\"} one-variable (values down the first column with columnInput, or across the top row with rowInput; formulas in the other edge) or two-variable (formula in the top-left corner). Computes every result by substitution and writes static values (a snapshot, not a live {=TABLE()}); ≤100,000 cells.", ""),
};

}  // namespace

std::span<const CommandSpec> specs() { return table; }

}  // namespace quorvane::cmd::whatif
