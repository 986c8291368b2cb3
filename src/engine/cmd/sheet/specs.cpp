// The sheet family's registry rows.
#include "engine/cmd/sheet/specs.h"

#include "engine/cmd/sheet/cells.h"
#include "engine/cmd/sheet/handlers.h"
#include "engine/cmd/sheet/insert_copied.h"
#include "engine/cmd/sheet/lines.h"

namespace quorvane::cmd::sheet {
namespace {

constexpr MenuPath insert_menu{{"Home", "Cells", "Insert"}};
constexpr MenuPath delete_menu{{"Home", "Cells", "Delete"}};
constexpr MenuPath format_menu{{"Home", "Cells", "Format"}};
constexpr MenuPath hide_menu{{"Home", "Cells", "Format", "Hide & Unhide"}};

constexpr std::string_view insert_copied_params =
    "{at?: \"B3\", shift?: down|right}: inserts the copied cells at `at` (the active cell) and pastes them there. "
    "Whole copied rows or columns insert whole rows or columns; other blocks shift the cells at `at` down (default) "
    "or right. A cut of whole rows or columns moves them (Insert Cut Cells)";

constexpr CommandSpec rows[] = {
    {.id = "home.insertRows", .label = "Insert Sheet Rows", .enabled = has_doc, .run = insert_rows,
     .record = Record::JournalUndo, .menu = insert_menu, .params = R"({rows?: "3:5", count?})", .shortcut = "Ctrl+Shift+="},
    {.id = "home.insertColumns", .label = "Insert Sheet Columns", .enabled = has_doc, .run = insert_columns,
     .record = Record::JournalUndo, .menu = insert_menu, .params = R"({cols?: "B:C"})", .shortcut = ""},
    {.id = "home.deleteRows", .label = "Delete Sheet Rows", .enabled = has_doc, .run = delete_rows,
     .record = Record::JournalUndo, .menu = delete_menu, .params = "{rows?}", .shortcut = "Cmd+-"},
    {.id = "home.deleteColumns", .label = "Delete Sheet Columns", .enabled = has_doc, .run = delete_columns,
     .record = Record::JournalUndo, .menu = delete_menu, .params = "{cols?}", .shortcut = ""},
    {.id = "sheet.moveColumns", .label = "Move Columns", .enabled = has_doc, .run = move_columns,
     .record = Record::JournalUndo, .menu = {}, .params = R"({cols?: "B:C", before: zero-based column index})", .shortcut = ""},
    {.id = "home.insertCells", .label = "Insert Cells…", .enabled = has_doc, .run = insert_cells,
     .record = Record::JournalUndo, .menu = insert_menu, .params = "{range?, shift: right|down|row|column}", .shortcut = ""},
    {.id = "home.insertCopiedCells", .label = "Insert Copied Cells", .enabled = has_clipboard, .run = insert_copied_cells,
     .record = Record::JournalUndo, .menu = insert_menu, .params = insert_copied_params, .shortcut = ""},
    {.id = "home.deleteCells", .label = "Delete Cells…", .enabled = has_doc, .run = delete_cells,
     .record = Record::JournalUndo, .menu = delete_menu, .params = "{range?, shift: left|up|row|column}", .shortcut = ""},
    {.id = "home.insertSheet", .label = "Insert Sheet", .enabled = has_doc, .run = insert_sheet,
     .record = Record::JournalUndo, .menu = insert_menu, .params = "{name?, before?: index}", .shortcut = "Shift+F11"},
    {.id = "home.deleteSheet", .label = "Delete Sheet", .enabled = has_doc, .run = delete_sheet,
     .record = Record::JournalUndo, .menu = delete_menu, .params = "{sheet?}", .shortcut = ""},
    {.id = "sheet.rename", .label = "Rename Sheet", .enabled = has_doc, .run = rename_sheet,
     .record = Record::JournalUndo, .menu = format_menu, .params = "{sheet?, name}", .shortcut = ""},
    {.id = "sheet.move", .label = "Move or Copy Sheet…", .enabled = has_doc, .run = move_sheet,
     .record = Record::JournalUndo, .menu = format_menu, .params = "{sheet?, to: index, copy?: bool}", .shortcut = ""},
    {.id = "sheet.tabColor", .label = "Tab Color", .enabled = has_doc, .run = tab_color,
     .record = Record::JournalUndo, .menu = format_menu, .params = R"({sheet?, color: "#FF0000"|"none"})",
     .shortcut = ""},
    {.id = "sheet.hide", .label = "Hide Sheet", .enabled = has_doc, .run = hide_sheet, .record = Record::JournalUndo,
     .menu = hide_menu, .params = "{sheet?}", .shortcut = ""},
    {.id = "sheet.unhide", .label = "Unhide Sheet…", .enabled = has_doc, .run = unhide_sheet,
     .record = Record::JournalUndo, .menu = hide_menu, .params = "{sheet}", .shortcut = ""},
    {.id = "sheet.activate", .label = "Activate Sheet", .enabled = has_doc, .run = activate,
     .record = Record::JournalOnly, .menu = {}, .params = "{sheet: index | name}", .shortcut = ""},
    {.id = "sheet.next", .label = "Next Sheet", .enabled = has_doc, .run = next_sheet, .record = Record::JournalOnly,
     .menu = {}, .params = "{}", .shortcut = "Ctrl+PageDown"},
    {.id = "sheet.previous", .label = "Previous Sheet", .enabled = has_doc, .run = previous_sheet,
     .record = Record::JournalOnly, .menu = {}, .params = "{}", .shortcut = "Ctrl+PageUp"},
};

}  // namespace

std::span<const CommandSpec> specs() { return rows; }

}  // namespace quorvane::cmd::sheet
