// The sheet family's command table, in the family's fixed order, with the parameter rows its
// commands share.
#include "engine/cmd/sheet/specs.h"

#include "engine/cmd/sheet/handlers.h"
#include "formula/adjust.h"

namespace quorvane::cmd::sheet {
namespace {

// Declares at compile time how each command of the family is offered and called, from its
// availability and permissions to its handler, undo record and help text. The constants ahead of
// the table are the pieces its rows share. Handlers look parameters up by name, so a key changed
// here has to change there too. Fixed permissions stand in the row itself, while those that depend
// on the call, the selection or the clipboard come from a function attached with `needing`.
constexpr MenuPath insert_menu{{"Home", "Cells", "Insert"}};
constexpr MenuPath delete_menu{{"Home", "Cells", "Delete"}};
constexpr MenuPath format_menu{{"Home", "Cells", "Format"}};
constexpr MenuPath hide_menu{{"Home", "Cells", "Format", "Hide & Unhide"}};
// Used by every row but activate, next and previous, which take the journal-only record and so add
// no undo step.
constexpr auto undoable = Record::JournalUndo;
constexpr auto journaled = Record::JournalOnly;
// Asked by the rows that insert, delete, rename, move, hide or unhide a sheet, so that a protected
// workbook structure refuses them. The tab colour row doesn't ask for it.
constexpr Needs structure = Need::Structure;

// A copied block moves the cells at its place down (rows) or right (columns).
constexpr auto copied_shifts = choices<Axis>({{Axis::Row, "down"}, {Axis::Column, "right"}});
// The word names the way the existing cells move, so "down" and "right" here face "up" and "left"
// in delete_shifts for the same two enum values.
constexpr auto insert_shifts = choices<Shift>({
    {Shift::Vertical, "down"},
    {Shift::Horizontal, "right"},
    {Shift::Rows, "row"},
    {Shift::Columns, "column"},
});
constexpr auto delete_shifts = choices<Shift>({
    {Shift::Vertical, "up"},
    {Shift::Horizontal, "left"},
    {Shift::Rows, "row"},
    {Shift::Columns, "column"},
});
// Other spellings of the whole-line words: "entireRow" is read as "row" and so becomes
// Shift::Rows, for inserting and deleting alike.
constexpr Synonym entire_lines[] = {{"entireRow", "row"}, {"entireColumn", "column"}};

// The line commands read their lines from `rows` (`cols`), else `range`, as A1 texts; a value
// of another type is passed over, so the selection decides.
constexpr Param row_args[] = {param::text("rows"), param::text("range"), param::whole("count"), param::sheet()};
// The first key must be the one `lines` reads for the axis, `cols` for columns and `rows` for
// rows; the other keys are the same for both.
constexpr Param col_args[] = {param::text("cols"), param::text("range"), param::whole("count"), param::sheet()};
// `before` has to stay needed, since move_columns dereferences it unchecked.
constexpr Param move_col_args[] = {param::text("cols"), param::text("range"), param::whole("count"),
                                   param::whole("before").needed(), param::sheet()};
// Shift words other than the known ones mean the default shift.
constexpr Param insert_cell_args[] = {
    param::word("shift", insert_shifts).or_(Shift::Vertical).unknown_as_default().with_synonyms(entire_lines),
    param::targets()};
// A word known only to the insert command counts as unknown here: "right" is not among
// delete_shifts, so it falls back to Shift::Vertical and the cells move up instead of the call
// being refused.
constexpr Param delete_cell_args[] = {
    param::word("shift", delete_shifts).or_(Shift::Vertical).unknown_as_default().with_synonyms(entire_lines),
    param::targets()};
// Unlike the two commands above, a wrong shift word is refused. With no word the handler takes
// Axis::Row, which is down, and for whole copied rows or columns the shift is not used, as the
// shape of the copy decides the axis. Without `at` the handler uses the start of the last selected
// range, or the active cell when there is none.
constexpr Param copied_args[] = {
    param::cell("at"), param::word("shift", copied_shifts).refusing("unknown `shift`: {} (down or right)"), param::sheet()};
// Both are optional: without a name the workbook supplies the next one, and without `before` the
// sheet goes right after the active one, so with sheet 1 active it lands at 2. A `before` past the
// end is cut to the end.
constexpr Param insert_sheet_args[] = {param::text("name"), param::whole("before")};
// Shared by delete, hide, unhide and activate, whose one parameter is the sheet.
constexpr Param sheet_args[] = {param::sheet()};
constexpr Param rename_args[] = {param::sheet(), param::text("name").needed()};
constexpr Param move_args[] = {param::sheet(), param::whole("to").needed(), param::flag("copy")};
constexpr Param tab_color_args[] = {param::sheet(), param::colour("color")};

// The pieces join into one string with nothing between them, so each piece but the last ends in
// its own space.
constexpr std::string_view insert_copied_params =
    "{at?: \"B3\", shift?: down|right}: inserts the copied cells at `at` (the active cell) and pastes them there. "
    "Whole copied rows or columns insert whole rows or columns; other blocks shift the cells at `at` down (default) "
    "or right. A cut of whole rows or columns moves them (Insert Cut Cells)";

constexpr CommandSpec table[] = {
    //  id                        label                   available      needs                                     args               run                  record     menu         params                                         shortcut
    row("home.insertRows",        "Insert Sheet Rows",    has_doc,       Need::InsertRows,                         row_args,          insert_rows,         undoable,  insert_menu, R"({rows?: "3:5", count?})",                    "Ctrl+Shift+="),
    row("home.insertColumns",     "Insert Sheet Columns", has_doc,       Need::InsertColumns,                      col_args,          insert_columns,      undoable,  insert_menu, R"({cols?: "B:C"})",                             ""),
    row("home.deleteRows",        "Delete Sheet Rows",    has_doc,       Need::DeleteRows,                         row_args,          delete_rows,         undoable,  delete_menu, "{rows?}",                                      "Cmd+-").needing(delete_rows_needs),
    row("home.deleteColumns",     "Delete Sheet Columns", has_doc,       Need::DeleteColumns,                      col_args,          delete_columns,      undoable,  delete_menu, "{cols?}",                                      "").needing(delete_columns_needs),
    row("sheet.moveColumns",      "Move Columns",         has_doc,       Need::InsertColumns | Need::DeleteColumns, move_col_args,    move_columns,        undoable,  {},          R"({cols?: "B:C", before: zero-based column index})", "").needing(move_columns_needs),
    row("home.insertCells",       "Insert Cells…",        has_doc,       no_needs,                                 insert_cell_args,  insert_cells,        undoable,  insert_menu, "{range?, shift: right|down|row|column}",       "").needing(insert_cells_needs),
    row("home.insertCopiedCells", "Insert Copied Cells",  has_clipboard, no_needs,                                 copied_args,       insert_copied_cells, undoable,  insert_menu, insert_copied_params,                           "").needing(insert_copied_needs),
    row("home.deleteCells",       "Delete Cells…",        has_doc,       no_needs,                                 delete_cell_args,  delete_cells,        undoable,  delete_menu, "{range?, shift: left|up|row|column}",         "").needing(delete_cells_needs),
    row("home.insertSheet",       "Insert Sheet",         has_doc,       structure,                                insert_sheet_args, insert_sheet,        undoable,  insert_menu, "{name?, before?: index}",                      "Shift+F11"),
    row("home.deleteSheet",       "Delete Sheet",         has_doc,       structure,                                sheet_args,        delete_sheet,        undoable,  delete_menu, "{sheet?}",                                     ""),
    row("sheet.rename",           "Rename Sheet",         has_doc,       structure,                                rename_args,       rename_sheet,        undoable,  format_menu, "{sheet?, name}",                               ""),
    row("sheet.move",             "Move or Copy Sheet…",  has_doc,       structure,                                move_args,         move_sheet,          undoable,  format_menu, "{sheet?, to: index, copy?: bool}",             ""),
    row("sheet.tabColor",         "Tab Color",            has_doc,       no_needs,                                 tab_color_args,    tab_color,           undoable,  format_menu, R"({sheet?, color: "#FF0000"|"none"})",         ""),
    row("sheet.hide",             "Hide Sheet",           has_doc,       structure,                                sheet_args,        hide_sheet,          undoable,  hide_menu,   "{sheet?}",                                     ""),
    row("sheet.unhide",           "Unhide Sheet…",        has_doc,       structure,                                sheet_args,        unhide_sheet,        undoable,  hide_menu,   "{sheet}",                                      ""),
    row("sheet.activate",         "Activate Sheet",       has_doc,       no_needs,                                 sheet_args,        activate,            journaled, {},          "{sheet: index | name}",                        ""),
    row("sheet.next",             "Next Sheet",           has_doc,       no_needs,                                 {},                next_sheet,          journaled, {},          "{}",                                           "Ctrl+PageDown"),
    row("sheet.previous",         "Previous Sheet",       has_doc,       no_needs,                                 {},                previous_sheet,      journaled, {},          "{}",                                           "Ctrl+PageUp"),
};

}  // namespace

// The span only views the table, which has static storage, so callers may keep it for as long as
// the program runs.
std::span<const CommandSpec> specs() { return table; }

}  // namespace quorvane::cmd::sheet
