// The review family's command table: protection, edit ranges, statistics and the accessibility
// check, in their fixed order; the comment navigation rows follow them once they exist. The
// handlers live beside it, one topic per file.
#include "engine/cmd/review/review.h"

#include "engine/cmd/review/handlers.h"

namespace quorvane::cmd::review {
namespace {

constexpr MenuPath protect{{"Review", "Protect"}};
constexpr MenuPath comments{{"Review", "Comments"}};
constexpr MenuPath notes{{"Review", "Notes"}};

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
    // Stepping changes the active sheet and selection only: journaled, never an undo step.
    {.id = "review.previousComment", .label = "Previous Comment", .enabled = has_comments, .run = previous_comment,
     .record = Record::JournalOnly, .menu = comments, .params = "{} → {sheet, cell}", .shortcut = ""},
    {.id = "review.nextComment", .label = "Next Comment", .enabled = has_comments, .run = next_comment,
     .record = Record::JournalOnly, .menu = comments, .params = "{} → {sheet, cell}", .shortcut = ""},
    {.id = "review.showComments", .label = "Show Comments", .enabled = has_doc, .run = show_comments,
     .record = Record::Neither, .menu = comments, .params = "{on?: bool} (toggles the Comments pane)",
     .shortcut = ""},
    {.id = "review.showAllNotes", .label = "Show All Notes", .enabled = has_doc, .run = show_all_notes,
     .record = Record::Neither, .menu = notes, .params = "{on?: bool}", .shortcut = ""},
    {.id = "review.convertToComments", .label = "Convert to Comments", .enabled = has_doc, .run = convert_notes,
     .record = Record::JournalUndo, .menu = notes, .params = "{} (every note in the workbook) → {converted}",
     .shortcut = ""},
};

}  // namespace

std::span<const CommandSpec> specs() { return rows; }

}  // namespace quorvane::cmd::review
