// The view family's command tables: the sheet view commands, and the view modes, windows and
// custom views, each in its fixed order. The handlers live beside them, one topic per file.
#include "engine/cmd/view/view.h"

#include "engine/cmd/automate/automate.h"
#include "engine/cmd/view/handlers.h"

namespace quorvane::cmd::view {
namespace {

// Names run from the outermost menu inwards. This path goes one level deeper than `window_group`
// further down, which stops at the Window group itself.
constexpr MenuPath freeze{{"View", "Window", "Freeze Panes"}};
constexpr MenuPath show{{"View", "Show"}};
constexpr MenuPath zooming{{"View", "Zoom"}};
constexpr MenuPath sheet_options{{"Page Layout", "Sheet Options"}};

// Short names for the `record` column, which keep the table rows narrow. Zoom rows carry this one
// too, although zoom_to bypasses the edit wrapper, because its new snapshot still makes an undo
// step.
constexpr auto undoable = Record::JournalUndo;
constexpr auto neither = Record::Neither;


// Optional, and its absence matters: freeze_panes tells a key that was not written, which
// unfreezes a frozen sheet, from one written as null, which freezes at the active cell.
constexpr Param cell_args[] = {param::cell("cell")};
// Shared by the rows that switch something on or off. It is left optional because sheet_flag and
// formula_bar toggle when no boolean is given.
constexpr Param on_args[] = {param::flag("on")};
// Must stay needed, since the zoom handler dereferences the number unchecked. The range repeats
// the one zoom_to clamps to, so a change to the limits has to be made in both places, and in the
// row's parameter text.
constexpr Param zoom_args[] = {param::number("percent").needed().clamped(10, 400)};
// The size of the visible area, which the caller knows and the engine does not. zoom_selection
// falls back to 1200 by 700 for whichever is missing.
constexpr Param view_size_args[] = {param::number("viewWidth"), param::number("viewHeight")};

// Each row joins an argument list to the handler that reads those keys by name, so a renamed key
// must change in the list, the handler and the parameter text together. The formula bar's row
// differs from the rest in being always available and not recorded, because its handler touches
// session preferences and no workbook. Show Zeros has an empty menu path.
constexpr CommandSpec table[] = {
    //  id                           label                  available needs     args                run                  record    menu             params                                                                                shortcut
    row("view.freezePanes",          "Freeze Panes",        has_doc,  no_needs, cell_args,          freeze_panes,        undoable, freeze,          R"x({cell?: "B2" (rows above and columns left of it freeze)})x",                     ""),
    row("view.freezeTopRow",         "Freeze Top Row",      has_doc,  no_needs, {},                 freeze_top_row,      undoable, freeze,          "{}",                                                                                 ""),
    row("view.freezeFirstColumn",    "Freeze First Column", has_doc,  no_needs, {},                 freeze_first_column, undoable, freeze,          "{}",                                                                                 ""),
    row("view.unfreezePanes",        "Unfreeze Panes",      has_doc,  no_needs, {},                 unfreeze_panes,      undoable, freeze,          "{}",                                                                                 ""),
    row("view.gridlines",            "Gridlines",           has_doc,  no_needs, on_args,            gridlines,           undoable, show,            "{on?}",                                                                              ""),
    row("view.headings",             "Headings",            has_doc,  no_needs, on_args,            headings,            undoable, show,            "{on?}",                                                                              ""),
    row("view.showZeros",            "Show Zeros",          has_doc,  no_needs, on_args,            show_zeros,          undoable, {},              "{on?}",                                                                              ""),
    row("view.rightToLeft",          "Sheet Right-to-Left", has_doc,  no_needs, on_args,            right_to_left,       undoable, sheet_options,   "{on?}",                                                                              ""),
    row("view.zoom",                 "Zoom",                has_doc,  no_needs, zoom_args,          zoom,                undoable, zooming,         "{percent: 10..400}",                                                                 ""),
    row("view.zoom100",              "100%",                has_doc,  no_needs, {},                 zoom100,             undoable, zooming,         "{}",                                                                                 ""),
    row("view.formulaBar",           "Formula Bar",         always,   no_needs, on_args,            formula_bar,         neither,  show,            "{on?: bool}",                                                                        ""),
    row("view.zoomToSelection",      "Zoom to Selection",   has_doc,  no_needs, view_size_args,     zoom_selection,      undoable, zooming,         "{viewWidth?, viewHeight?}",                                                          ""),
};

}  // namespace

// The span points at the constant table, so it stays valid for the whole run and callers need not
// copy the rows.
std::span<const CommandSpec> specs() { return table; }

namespace {

// Paths for the second table. Its Ruler row reuses `show` from the first block, which is still
// visible because both unnamed namespaces belong to the same source file.
constexpr MenuPath workbook_views{{"View", "Workbook Views"}};
constexpr MenuPath window_group{{"View", "Window"}};
constexpr MenuPath macros_group{{"View", "Macros"}};
// The value most rows of the second table use. Split is the exception that takes `undoable`, while
// Switch Windows and Macros take `neither`.
constexpr auto journaled = Record::JournalOnly;

// The three view modes accept a sheet to act on, unlike the freeze, flag and zoom commands of the
// first table, whose handlers work on the active sheet.
constexpr Param sheet_args[] = {param::sheet()};
// Listed in the order custom_views tests them. One action runs per call, so when both `save` and
// `delete` are given, only the save happens. With none of the three, the call changes nothing and
// just answers with the stored views.
constexpr Param custom_view_args[] = {param::text("save"), param::text("show"), param::text("delete")};
// Not marked as needed, in line with the `{index?}` in the row's text, so unhide_window has to
// cope with a call that gives no index.
constexpr Param unhide_args[] = {param::whole("index")};

// Kept out of the table because it is much longer than the other parameter texts. The two literals
// are joined into one string, so the space at the end of the first is needed to part "with" from
// "the file".
constexpr std::string_view page_layout_params =
    "{sheet?} → {view}: pages on paper with rulers; headers and footers are edited in place (per sheet, saved with "
    "the file)";
// The macros are the stored scripts.
using automate::all_scripts;

// Holds the commands on view modes, windows and custom views, with the same columns as the first
// table. Switch Windows is the one row here that is available without a document. The Macros row
// runs a handler of the automate family, brought in by the using declaration above, so a change to
// that handler's signature affects this table too.
constexpr CommandSpec window_table[] = {
    //  id                          label                 available needs     args               run               record     menu            params                                                                                   shortcut
    row("view.normal",              "Normal",             has_doc,  no_needs, sheet_args,        normal_view,      journaled, workbook_views, "{sheet?} → {view} (per sheet, saved with the file)",                                    ""),
    row("view.pageLayout",          "Page Layout",        has_doc,  no_needs, sheet_args,        page_layout_view, journaled, workbook_views, page_layout_params,                                                                       ""),
    row("view.pageBreakPreview",    "Page Break Preview", has_doc,  no_needs, sheet_args,        page_break_view,  journaled, workbook_views, "{sheet?} → {view} (per sheet, saved with the file)",                                    ""),
    row("view.customViews",         "Custom Views…",      has_doc,  no_needs, custom_view_args,  custom_views,     journaled, workbook_views, "{save?: name, show?: name, delete?: name} → list",                                      ""),
    // The frozen panes that stand for a split change in this command's own edit, so it is undone as one step.
    row("view.split",               "Split",              has_doc,  no_needs, {},                split,            undoable,  window_group,   "{} (toggles a split at the active cell; shown as frozen panes in this version)",       ""),
    row("view.newWindow",           "New Window",         has_doc,  no_needs, {},                new_window,       journaled, window_group,   "{} opens a second window on the same workbook (a linked copy)",                         ""),
    row("view.arrangeAll",          "Arrange All",        has_doc,  no_needs, {},                do_nothing,       journaled, window_group,   "{}",                                                                                    ""),
    row("view.hideWindow",          "Hide",               has_doc,  no_needs, {},                hide_window,      journaled, window_group,   "{}",                                                                                    ""),
    row("view.unhideWindow",        "Unhide…",            has_doc,  no_needs, unhide_args,       unhide_window,    journaled, window_group,   "{index?}",                                                                              ""),
    row("view.switchWindows",       "Switch Windows",     always,   no_needs, {},                switch_windows,   neither,   window_group,   "{} → open windows",                                                                     ""),
    row("view.ruler",               "Ruler",              has_doc,  no_needs, on_args,           ruler,            journaled, show,           "{on?} → {on}: rulers in Page Layout view (an application option)",                      ""),
    row("view.macros",              "Macros",             has_doc,  no_needs, {},                all_scripts,      neither,   macros_group,   "{} → scripts",                                                                          ""),
};

}  // namespace

// A separate list from specs(), so a row added to this table does not appear there; a caller that
// wants the whole view family must take both spans.
std::span<const CommandSpec> window_specs() { return window_table; }

}  // namespace quorvane::cmd::view
