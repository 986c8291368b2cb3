// The review family's command table: protection, edit ranges, statistics and the accessibility
// check, in their fixed order; the comment navigation rows follow them once they exist. The
// handlers live beside it, one topic per file.
#include "engine/cmd/review/review.h"

#include "engine/cmd/review/handlers.h"

namespace quorvane::cmd::review {
namespace {

constexpr MenuPath protect{{"Review", "Protect"}};

constexpr CommandSpec rows[] = {
    {.id = "review.protectSheet", .label = "Protect Sheet…", .enabled = has_doc, .run = protect_sheet,
     .record = Record::JournalUndo, .menu = protect,
     .params = "{password?, formatCells?, formatColumns?, formatRows?, insertRows?, insertColumns?, deleteRows?, "
               "deleteColumns?, sort?, autofilter?}",
     .shortcut = ""},
    {.id = "review.unprotectSheet", .label = "Unprotect Sheet", .enabled = has_doc, .run = unprotect_sheet,
     .record = Record::JournalUndo, .menu = protect, .params = "{password?}", .shortcut = ""},
    {.id = "review.protectWorkbook", .label = "Protect Workbook", .enabled = has_doc, .run = protect_workbook,
     .record = Record::JournalUndo, .menu = protect,
     .params = "{on?: bool (default: toggle), password?} (structure protection; unprotecting needs the password when "
               "one was set)",
     .shortcut = ""},
    {.id = "review.workbookStatistics", .label = "Workbook Statistics", .enabled = has_doc, .run = stats,
     .record = Record::Neither, .menu = {{"Review", "Proofing"}}, .params = "{}", .shortcut = ""},
    // The one row of the registry that is undoable without being journaled.
    {.id = "review.allowEditRanges", .label = "Allow Edit Ranges…", .enabled = has_doc, .run = allow_edit_ranges,
     .record = Record::UndoOnly, .menu = protect,
     .params = "{action?: list (default) | add | modify | delete | unlock, title?, range?, password?, newTitle?, "
               "sheet?} → ranges",
     .shortcut = ""},
    {.id = "review.checkAccessibility", .label = "Check Accessibility", .enabled = has_doc, .run = accessibility,
     .record = Record::Neither, .menu = {{"Review", "Accessibility"}}, .params = "{} → issues", .shortcut = ""},
};

}  // namespace

std::span<const CommandSpec> specs() { return rows; }

}  // namespace quorvane::cmd::review
