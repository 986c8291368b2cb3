// The review family's command table: protection, edit ranges, statistics and the accessibility
// check, in their fixed order; the comment navigation rows follow them once they exist. The
// handlers live beside it, one topic per file.
#include "engine/cmd/review/review.h"

#include "engine/cmd/review/handlers.h"

namespace quorvane::cmd::review {
namespace {

// Menu paths shared by the rows below, so that rows of one group name the same place.
constexpr MenuPath protect{{"Review", "Protect"}};
constexpr MenuPath comments{{"Review", "Comments"}};
constexpr MenuPath notes{{"Review", "Notes"}};

constexpr MenuPath proofing{{"Review", "Proofing"}};
// Not called `accessibility`, because that is already the name of the handler in this namespace
// and the table needs both.
constexpr MenuPath accessibility_menu{{"Review", "Accessibility"}};
// These four names cover the combinations of journal and undo step, and keep the record column of
// the table short. Commands that edit the document are `undoable`, save for Allow Edit Ranges; the
// two reports and the two show commands leave no record of either kind.
constexpr auto undoable = Record::JournalUndo;
constexpr auto journaled = Record::JournalOnly;
constexpr auto undo_only = Record::UndoOnly;
constexpr auto neither = Record::Neither;

// Pairs each `RangeAction` with the word a caller writes. A new enumerator needs an entry here
// before it can be asked for by word, and its word belongs in `edit_ranges_text` too.
constexpr auto actions = choices<RangeAction>({
    {RangeAction::List, "list"},
    {RangeAction::Add, "add"},
    {RangeAction::Modify, "modify"},
    {RangeAction::Delete, "delete"},
    {RangeAction::Unlock, "unlock"},
});

// Only a JSON true allows an action on the protected sheet; anything else keeps it forbidden.
constexpr Param protect_args[] = {param::text("password"),     param::flag("formatCells"),   param::flag("formatColumns"),
                                  param::flag("formatRows"),   param::flag("insertRows"),    param::flag("insertColumns"),
                                  param::flag("deleteRows"),   param::flag("deleteColumns"), param::flag("sort"),
                                  param::flag("autofilter"),   param::sheet()};
// No flags here, since unprotecting removes the whole record; the password matters only when the
// sheet's protection has one stored.
constexpr Param unprotect_args[] = {param::text("password"), param::sheet()};
// `on` gets no default in the row, because `protect_workbook` has to see that it is missing in
// order to toggle. A default of false would turn a bare call into a request to unprotect.
constexpr Param workbook_args[] = {param::flag("on"), param::text("password")};
// A missing `action` becomes List, so a call without parameters only asks for the ranges. A word
// outside `actions` is refused with the text given here, the word standing in place of the braces:
// "sort" gives "unknown action `sort`".
constexpr Param edit_range_args[] = {param::word("action", actions).or_(RangeAction::List).refusing("unknown action `{}`"),
                                     param::text("title"),
                                     param::text("password"),
                                     param::text("newTitle"),
                                     param::targets()};
// Shared by Show Comments and Show All Notes. As in `workbook_args`, no default is set, so the
// handlers can tell a missing `on` from false.
constexpr Param on_args[] = {param::flag("on")};

// The parameter texts describe to a reader what the `Param` arrays declare to the code. They are
// written by hand, so a parameter added to an array has to be added to its text as well. A
// question mark marks a parameter that may be left out.
constexpr std::string_view protect_text =
    "{password?, formatCells?, formatColumns?, formatRows?, insertRows?, insertColumns?, deleteRows?, "
    "deleteColumns?, sort?, autofilter?}";
// Spells out the two rules that the parameter list alone does not show: leaving out `on` toggles,
// and the password counts when unprotecting only if one was set.
constexpr std::string_view workbook_text =
    "{on?: bool (default: toggle), password?} (structure protection; unprotecting needs the password when one was set)";
// One text for all five actions, so each parameter but `action` is marked optional, whichever
// action it serves.
constexpr std::string_view edit_ranges_text =
    "{action?: list (default) | add | modify | delete | unlock, title?, range?, password?, newTitle?, sheet?} → ranges";

// Allow Edit Ranges is the one row of the registry that is undoable without being journaled.
// Stepping through comments changes the active sheet and selection only: journaled, never an
// undo step.
constexpr CommandSpec table[] = {
    //  id                          label                  available     needs     args             run               record     menu                params                                                 shortcut
    row("review.protectSheet",      "Protect Sheet…",      has_doc,      no_needs, protect_args,    protect_sheet,    undoable,  protect,            protect_text,                                          ""),
    row("review.unprotectSheet",    "Unprotect Sheet",     has_doc,      no_needs, unprotect_args,  unprotect_sheet,  undoable,  protect,            "{password?}",                                         ""),
    row("review.protectWorkbook",   "Protect Workbook",    has_doc,      no_needs, workbook_args,   protect_workbook, undoable,  protect,            workbook_text,                                         ""),
    row("review.workbookStatistics", "Workbook Statistics", has_doc,      no_needs, {},              stats,            neither,   proofing,           "{}",                                                  ""),
    row("review.allowEditRanges",   "Allow Edit Ranges…",  has_doc,      no_needs, edit_range_args, allow_edit_ranges, undo_only, protect,           edit_ranges_text,                                      "").needing(edit_ranges_needs),
    row("review.checkAccessibility", "Check Accessibility", has_doc,      no_needs, {},              accessibility,    neither,   accessibility_menu, "{} → issues",                                         ""),
    row("review.previousComment",   "Previous Comment",    has_comments, no_needs, {},              previous_comment, journaled, comments,           "{} → {sheet, cell}",                                  ""),
    row("review.nextComment",       "Next Comment",        has_comments, no_needs, {},              next_comment,     journaled, comments,           "{} → {sheet, cell}",                                  ""),
    row("review.showComments",      "Show Comments",       has_doc,      no_needs, on_args,         show_comments,    neither,   comments,           "{on?: bool} (toggles the Comments pane)",             ""),
    row("review.showAllNotes",      "Show All Notes",      has_doc,      no_needs, on_args,         show_all_notes,   neither,   notes,              "{on?: bool}",                                         ""),
    row("review.convertToComments", "Convert to Comments", has_doc,      no_needs, {},              convert_notes,    undoable,  notes,              "{} (every note in the workbook) → {converted}",       ""),
};

}  // namespace

// The span views the constant table without copying it. The table lives as long as the program, so
// callers may keep the span, and they see the rows in the order written above.
std::span<const CommandSpec> specs() { return table; }

}  // namespace quorvane::cmd::review
