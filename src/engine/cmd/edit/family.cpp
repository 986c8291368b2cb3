// The edit family's command table, in the family's fixed order, with the parameter rows its
// commands share.
#include "engine/cmd/edit/family.h"

#include "engine/cmd/edit/handlers.h"
#include "engine/clipboard/arith.h"
#include "engine/clipboard/paste_block.h"
#include "engine/fill/fill.h"

namespace quorvane::cmd::edit_cmds {
namespace {

// Describes each edit command as one constant row: id, label, availability, needs, parameters,
// handler, recording, menu, parameter text and shortcut. Word lists are declared first, parameter
// rows refer to them, and the table refers to those rows, so the order of declarations matters.
// Handlers fetch parameters by the same name strings, as auto_fill does with "target", so a
// renamed parameter must be renamed in its handler too. Defaults are split: some sit on the
// parameter through or_, others are applied by the handler when it finds nothing.
constexpr MenuPath edit_menu{{"Edit"}};
constexpr MenuPath clipboard_group{{"Home", "Clipboard"}};
constexpr MenuPath clear_menu{{"Home", "Editing", "Clear"}};
constexpr MenuPath fill_menu{{"Home", "Editing", "Fill"}};
constexpr MenuPath find_menu{{"Home", "Editing", "Find & Select"}};
// Marks rows whose commands change cells, such as cell.set, the fills and replace. Find, which
// moves just the selection and the active sheet, is journaled instead.
constexpr auto undoable = Record::JournalUndo;
// Undo and redo carry this one, so stepping through the history does not itself become a step to
// undo.
constexpr auto journaled = Record::JournalOnly;
// Only cell.set asks for this in its needs column. The other rows pass no_needs there, and the
// format painter adds its own through needing(painter_needs).
constexpr Needs unlocked = Need::UnlockedCells;

// Moves beyond the sheet are clamped anyway; bounding them first keeps the sums exact.
constexpr double max_step = 4294967296.0;

// "notes" selects the comments, as "comments" does.
constexpr auto special_kinds = choices<Special>({
    {Special::Blanks, "blanks"},
    {Special::Constants, "constants"},
    {Special::Formulas, "formulas"},
    {Special::Comments, "comments"},
    {Special::Comments, "notes"},
    {Special::LastCell, "lastCell"},
    {Special::CurrentRegion, "currentRegion"},
    {Special::Visible, "visible"},
    {Special::ConditionalFormats, "conditionalFormats"},
    {Special::DataValidation, "dataValidation"},
    {Special::Errors, "errors"},
    {Special::Numbers, "numbers"},
    {Special::Text, "text"},
});
// Fill Series: "rows" runs each line along a row and any other word down a column; an unknown
// type adds the step, as linear does, and an unknown unit counts days.
constexpr auto series_directions = choices<SeriesLines>({{SeriesLines::Columns, "columns"}, {SeriesLines::Rows, "rows"}});
// fill_series dereferences this choice without a test, so it must resolve for every call.
// series_args sees to that by giving linear for an absent type as well as for an unknown word. A
// new enumerator needs an entry here before a caller can name it.
constexpr auto series_types = choices<fill::SeriesType>({
    {fill::SeriesType::Linear, "linear"},
    {fill::SeriesType::Growth, "growth"},
    {fill::SeriesType::Date, "date"},
    {fill::SeriesType::AutoFill, "autofill"},
});
// Day is both the default and the fallback, so `dateUnit: "week"` counts days. fill_series copies
// the unit into its spec whatever the series type is, so linear and growth calls carry one too.
constexpr auto date_units = choices<fill::DateUnit>({
    {fill::DateUnit::Day, "day"},
    {fill::DateUnit::Weekday, "weekday"},
    {fill::DateUnit::Month, "month"},
    {fill::DateUnit::Year, "year"},
});
// Find and Replace: only "values" and "workbook" change what is searched; any other word is the
// default (formulas, the active sheet).
constexpr auto look_in_words = choices<LookIn>({{LookIn::Formulas, "formulas"}, {LookIn::Values, "values"}});
// Find and replace share this list and so accept the same words. read_options tests only for
// equality with Workbook, which makes an absent `within` and the word "sheet" come out alike.
constexpr auto within_words = choices<Within>({{Within::Sheet, "sheet"}, {Within::Workbook, "workbook"}});
// Any other word is the series fill.
constexpr auto fill_modes = choices<fill::Mode>({
    {fill::Mode::Series, "series"},
    {fill::Mode::Alternate, "alternate"},
    {fill::Mode::Copy, "copy"},
    {fill::Mode::Formats, "formats"},
    {fill::Mode::Values, "values"},
});

// Shared by the clears, the four directional fills and Flash Fill, so a parameter added here
// reaches all of them. The directional fills read it through first_range() and sheet(), so with
// several ranges they work on the first.
constexpr Param target_args[] = {param::targets()};
// `value` is any JSON value, entered as the text a user would type for it.
constexpr Param cell_set_args[] = {param::cell("cell").picks_sheet(), param::text("input"), param::any("value"),
                                   param::flag("array"), param::sheet()};
// `values` is read by the handler: anything but an array is reported as missing.
constexpr Param set_values_args[] = {param::any("values"), param::targets()};
// One input text serves the whole selection here, whereas range.setValues brings a separate value
// for each cell.
constexpr Param fill_range_args[] = {param::text("input"), param::targets()};
constexpr Param select_args[] = {param::cell("active"), param::targets()};
// A request for 1e12 rows is cut to 4294967296 before the handler adds it to a position. The bound
// is far larger than the sheet's 1,048,576 rows, so it cannot shorten a move that would have
// stayed on the sheet, and a double holds integers of this size exactly.
constexpr Param move_args[] = {param::integer("dr").clamped(-max_step, max_step),
                               param::integer("dc").clamped(-max_step, max_step), param::flag("extend"),
                               param::flag("jump"), param::flag("page")};
// Neither flag has a default attached here. The table's parameter text promises forward as true
// and byRow as false, so the handler has to keep to that when a flag is absent.
constexpr Param next_args[] = {param::flag("forward"), param::flag("byRow")};
// Two names for one destination: the edit.goTo row lists both in requiring(), while its message
// and parameter text speak only of `reference`.
constexpr Param go_to_args[] = {param::text("reference"), param::text("range")};
// An absent kind means blanks, but an unknown word is refused and quoted back, so "blnks" gives
// "unknown kind `blnks`". The fill words behave differently and fall back to a default.
constexpr Param special_args[] = {param::word("kind", special_kinds).or_("blanks").refusing("unknown kind `{}`")};
// Shared by undo and redo. The parameter text promises one step when `steps` is left out, but no
// default is attached here, so the handlers must deal with its absence.
constexpr Param steps_args[] = {param::whole("steps")};
// Copy and cut share this row, so a parameter added for one is accepted by the other as well.
constexpr Param copy_args[] = {param::flag("html"), param::targets()};
// `text` and `html` bring clipboard content in with the call itself. That is why edit.paste is
// available whenever has_doc holds, while edit.pasteSpecial, which has neither parameter, is tied
// to has_clipboard.
constexpr Param paste_args[] = {param::cell("at"), param::text("text"), param::text("html"), param::sheet()};
// Bad words end differently here. An unknown `what` refuses the command, and it has no default. An
// unknown `operation` goes on as Other and tells the caller that no arithmetic was done, while an
// absent one is None. Keeping Other apart from None stops a mistyped word from passing as a plain
// paste.
constexpr Param paste_special_args[] = {param::word("what", clipboard::paste_kinds).refusing("unknown `what`: {}"),
                                        param::word("operation", clipboard::operations)
                                            .or_(clipboard::Operation::None)
                                            .unknown_as(clipboard::Operation::Other)
                                            .telling("pasted without arithmetic"),
                                        param::flag("skipBlanks"), param::flag("transpose"),
                                        param::flag("link"), param::cell("at"), param::sheet()};
// Source and target are plain texts because auto_fill parses them itself and words its own
// refusals. Without a readable source it uses the first target range, which is why targets() is
// listed too. Mode resolves for absent and unknown words alike, and mode_of depends on this: it
// dereferences the choice without a test.
constexpr Param auto_fill_args[] = {param::text("source"), param::text("target"),
                                    param::word("mode", fill_modes).or_(fill::Mode::Series).unknown_as_default(),
                                    param::targets()};
// Direction has no or_ on purpose of the handler: when it is absent, fill_series chooses from the
// shape. A1:E2 spans 1 row step and 4 column steps, and 1 < 4 runs the series along rows; the
// square A1:B2 gives 1 < 1, which is false, and runs down columns. A word that is given but
// unknown skips this choice and means columns.
constexpr Param series_args[] = {param::word("direction", series_directions).unknown_as(SeriesLines::Columns),
                                 param::word("type", series_types).or_(fill::SeriesType::Linear).unknown_as_default(),
                                 param::number("step"), param::number("stop"),
                                 param::word("dateUnit", date_units).or_(fill::DateUnit::Day).unknown_as_default(),
                                 param::targets()};
// An absent lookIn or within equals neither Values nor Workbook in the handler's comparisons, so
// it means formulas and the active sheet. A mistyped word ends the same way but also tells the
// caller what was searched. An absent `all` is false here, which makes find go to the next match.
constexpr Param find_args[] = {param::text("what"),      param::flag("matchCase"), param::flag("wholeCell"),
                               param::word("lookIn", look_in_words).unknown_as_default().telling("searched formulas"), param::flag("byColumns"),
                               param::flag("all"),       param::word("within", within_words).unknown_as_default().telling("searched the sheet")};
// There is no lookIn because replace works on the text a cell is edited with. An absent `all` is
// true in the handler, the reverse of find, so `what` and `with` alone change each matching cell.
constexpr Param replace_args[] = {param::text("what"),      param::text("with"), param::flag("matchCase"),
                                  param::flag("wholeCell"), param::flag("all"),
                                  param::word("within", within_words).unknown_as_default().telling("searched the sheet")};
// One command serves both halves of the painter: `apply` holds the range to paste onto, and a call
// without it picks formats up.
constexpr Param painter_args[] = {param::flag("sticky"), param::text("apply")};

// The longer parameter texts, as callers have always read them.
constexpr std::string_view cell_set_params = "{cell?: \"B2\", input: \"text, number or =formula\", sheet?, array?: bool}";
constexpr std::string_view set_values_params =
    "{range?: \"A1\", values: [[...]] (rows of numbers/strings/bools/null; strings starting with = are formulas)}";
// As an example of the adjustment, =A1 written for B1 and entered over B1:B2 reads =A2 in B2.
constexpr std::string_view fill_range_params =
    "{range?, input}: enters the same input in every selected cell (relative formulas adjust)";
// Written by hand, not built from special_kinds, so a new kind must be added in both places.
// "notes" is accepted without being listed, as a second spelling of comments.
constexpr std::string_view special_params =
    "{kind: blanks|constants|formulas|comments|lastCell|currentRegion|visible|conditionalFormats|dataValidation|errors|"
    "numbers|text}";
// Copy and cut share one parameter text.
constexpr std::string_view copy_params =
    "{range?, html?: bool} → {range, text, html?} (html: a styled HTML table, only when requested and small enough)";
constexpr std::string_view paste_params =
    "{at?: \"C3\", text?: \"tab-separated text from the system clipboard\", html?: \"the clipboard's HTML flavour; "
    "cells the source recorded as numbers (x:num, sdval) stay numbers\"}";
// The words the command really accepts come from clipboard::paste_kinds and clipboard::operations.
// A word added there stays unknown to callers until this text names it.
constexpr std::string_view paste_special_params =
    "{what: all|formulas|values|formats|comments|validation|allExceptBorders|columnWidths|formulasAndNumberFormats|"
    "valuesAndNumberFormats, operation?: none|add|subtract|multiply|divide, skipBlanks?, transpose?, link?}";
// With alternate, a lone 1 in A1 dragged down gives 1, 2, 3, while 1, 2 in A1:A2 repeats as 1, 2,
// 1, 2.
constexpr std::string_view auto_fill_params =
    "{source: \"A1:A2\", target: \"A1:A10\", mode?: series|alternate|copy|formats|values}: the fill-handle drag "
    "(alternate = Ctrl+drag: a lone number counts up, any other series copies)";
// The step of 1 shown here is applied by fill_series, not by the parameter row, so the two must be
// changed together. An absent stop is handed to the fill engine as empty.
constexpr std::string_view series_params =
    "{range?, direction?: columns|rows, type?: linear|growth|date|autofill, step?: 1, stop?, dateUnit?: "
    "day|weekday|month|year}";
// `what` is the one entry without a question mark: read_options refuses a missing and an empty one
// with the same message.
constexpr std::string_view find_params =
    "{what, matchCase?, wholeCell?, lookIn?: formulas|values, byColumns?, all?: bool, within?: sheet|workbook}";
constexpr std::string_view painter_params =
    "{sticky?: bool} — first call picks up the selection's formats; with {apply: \"C3:D4\"} pastes them";

// An empty menu means the command has no menu path, and an empty argument list that it takes no
// parameters. requiring() pairs parameter names with the message for their absence; cell.set names
// two because either `input` or `value` can carry the entry. The four directional fills share the
// name edit.fill through naming(), though each keeps its own id and handler. Undo and redo have
// their own availability tests, can_undo and can_redo, in place of has_doc.
constexpr CommandSpec table[] = {
    //  id                         label                     available      needs     args                run               record     menu             params                                                          shortcut
    row("cell.set",                "Enter Cell",             has_doc,       unlocked, cell_set_args,      cell_set,         undoable,  {},              cell_set_params,                                                "").requiring({"input", "value"}, "missing `input` (or `value`)"),
    row("range.setValues",         "Set Values",             has_doc,       no_needs, set_values_args,    range_set_values, undoable,  {},              set_values_params,                                              ""),
    row("range.fill",              "Fill Range With Input",  has_doc,       no_needs, fill_range_args,    range_fill,       undoable,  {},              fill_range_params,                                              "Ctrl+Enter"),
    row("selection.set",           "Select",                 has_doc,       no_needs, select_args,        select,           journaled, {},              R"({range: "A1:B2,D4" | cell, active?: "A1", sheet?})",         ""),
    row("selection.move",          "Move Selection",         has_doc,       no_needs, move_args,          move,             journaled, {},              "{dr, dc, extend?: bool, jump?: bool (Ctrl+arrow), page?: bool}", ""),
    row("selection.next",          "Next Cell in Selection", has_doc,       no_needs, next_args,          next,             journaled, {},              "{forward?: true, byRow?: false} (Enter/Tab inside a selection)", ""),
    row("edit.selectAll",          "Select All",             has_doc,       no_needs, {},                 select_all,       journaled, edit_menu,       "{} (current region first, then the whole sheet)",              "Cmd+A"),
    row("selection.currentRegion", "Select Current Region",  has_doc,       no_needs, {},                 current_region,   journaled, {},              "{}",                                                           "Ctrl+Shift+8"),
    row("selection.row",           "Select Entire Row",      has_doc,       no_needs, {},                 whole_rows,       journaled, {},              "{}",                                                           "Shift+Space"),
    row("selection.column",        "Select Entire Column",   has_doc,       no_needs, {},                 whole_columns,    journaled, {},              "{}",                                                           "Ctrl+Space"),
    row("edit.goTo",               "Go To…",                 has_doc,       no_needs, go_to_args,         go_to,            journaled, find_menu,       R"({reference: "B5" | "Sheet2!A1:C3" | name})",                 "Ctrl+G").requiring({"reference", "range"}, "missing `reference`"),
    row("edit.goToSpecial",        "Go To Special…",         has_doc,       no_needs, special_args,       go_to_special,    journaled, find_menu,       special_params,                                                 ""),
    row("edit.undo",               "Undo",                   can_undo,      no_needs, steps_args,         undo,             journaled, edit_menu,       "{steps?: 1}",                                                  "Cmd+Z"),
    row("edit.redo",               "Redo",                   can_redo,      no_needs, steps_args,         redo,             journaled, edit_menu,       "{steps?: 1}",                                                  "Cmd+Y"),
    row("edit.copy",               "Copy",                   has_doc,       no_needs, copy_args,          copy,             journaled, clipboard_group, copy_params,                                                    "Cmd+C"),
    row("edit.cut",                "Cut",                    has_doc,       no_needs, copy_args,          cut,              journaled, clipboard_group, copy_params,                                                    "Cmd+X"),
    row("edit.paste",              "Paste",                  has_doc,       no_needs, paste_args,         paste,            undoable,  clipboard_group, paste_params,                                                   "Cmd+V"),
    row("edit.pasteSpecial",       "Paste Special…",         has_clipboard, no_needs, paste_special_args, paste_special,    undoable,  clipboard_group, paste_special_params,                                           "Ctrl+Cmd+V"),
    row("edit.clearClipboard",     "Cancel Copy",            has_doc,       no_needs, {},                 clear_clipboard,  journaled, {},              "{}",                                                           "Escape"),
    row("edit.clearAll",           "Clear All",              has_doc,       no_needs, target_args,        clear_all,        undoable,  clear_menu,      "{range?}",                                                     ""),
    row("edit.clearFormats",       "Clear Formats",          has_doc,       no_needs, target_args,        clear_formats,    undoable,  clear_menu,      "{range?}",                                                     ""),
    row("edit.clearContents",      "Clear Contents",         has_doc,       no_needs, target_args,        clear_contents,   undoable,  clear_menu,      "{range?}",                                                     "Delete"),
    row("edit.clearComments",      "Clear Comments and Notes", has_doc,     no_needs, target_args,        clear_comments,   undoable,  clear_menu,      "{range?}",                                                     ""),
    row("edit.clearHyperlinks",    "Clear Hyperlinks",       has_doc,       no_needs, target_args,        clear_hyperlinks, undoable,  clear_menu,      "{range?}",                                                     ""),
    row("edit.fillDown",           "Fill Down",              has_doc,       no_needs, target_args,        fill_down,        undoable,  fill_menu,       "{range?}",                                                     "Cmd+D").naming("edit.fill"),
    row("edit.fillRight",          "Fill Right",             has_doc,       no_needs, target_args,        fill_right,       undoable,  fill_menu,       "{range?}",                                                     "Cmd+R").naming("edit.fill"),
    row("edit.fillUp",             "Fill Up",                has_doc,       no_needs, target_args,        fill_up,          undoable,  fill_menu,       "{range?}",                                                     "").naming("edit.fill"),
    row("edit.fillLeft",           "Fill Left",              has_doc,       no_needs, target_args,        fill_left,        undoable,  fill_menu,       "{range?}",                                                     "").naming("edit.fill"),
    row("edit.autoFill",           "AutoFill",               has_doc,       no_needs, auto_fill_args,     auto_fill,        undoable,  {},              auto_fill_params,                                               ""),
    row("edit.fillSeries",         "Series…",                has_doc,       no_needs, series_args,        fill_series,      undoable,  fill_menu,       series_params,                                                  ""),
    row("edit.flashFill",          "Flash Fill",             has_doc,       no_needs, target_args,        flash_fill,       undoable,  fill_menu,       "{range?}",                                                     "Ctrl+E"),
    row("edit.find",               "Find…",                  has_doc,       no_needs, find_args,          find,             journaled, find_menu,       find_params,                                                    "Cmd+F"),
    row("edit.replace",            "Replace…",               has_doc,       no_needs, replace_args,       replace,          undoable,  find_menu,       "{what, with, matchCase?, wholeCell?, all?: true, within?: sheet|workbook}", "Ctrl+H"),
    row("edit.formatPainter",      "Format Painter",         has_doc,       no_needs, painter_args,       format_painter,   undoable,  clipboard_group, painter_params,                                                 "").needing(painter_needs),
    row("edit.beginEdit",          "Edit Cell",              has_doc,       no_needs, {},                 begin_edit,       journaled, {},              "{}",                                                           "F2"),
};

}  // namespace

// The span refers to the table without copying it. The table has static storage, so a caller may
// keep the span for the whole run.
std::span<const CommandSpec> specs() { return table; }

}  // namespace quorvane::cmd::edit_cmds
