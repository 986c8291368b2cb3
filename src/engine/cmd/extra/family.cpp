// The extra family's command table, in the family's fixed order. Rows of one topic stand
// together; the handlers live beside the table, one topic per file.
#include "engine/cmd/extra/extra.h"

#include "engine/cmd/extra/chart_design.h"
#include "engine/cmd/extra/data_import.h"
#include "engine/cmd/extra/handlers.h"
#include "engine/cmd/insert/charts.h"
#include "engine/style/borders.h"

namespace quorvane::cmd::extra {
namespace {

// Binds the extra family's command ids to the functions that run them. A row joins an id and label
// with an availability test, the needs to be met, the accepted arguments, the handler, how the
// call is recorded, the menu place, a text describing the parameters and a shortcut. The constants
// ahead of the table are the pieces that rows are built from, so changing one changes every row
// that names it. No state is held here: a handler gets the Session and the Params, and specs()
// hands the table out as a read-only span.
constexpr MenuPath workbook_views{{"View", "Workbook Views"}};
constexpr MenuPath window_group{{"View", "Window"}};
constexpr MenuPath show_group{{"View", "Show"}};
constexpr MenuPath macros_group{{"View", "Macros"}};
constexpr MenuPath scripting{{"Automate", "Scripting Tools"}};
constexpr MenuPath cell_controls{{"Insert", "Cell Controls"}};
constexpr MenuPath themes_group{{"Page Layout", "Themes"}};
constexpr MenuPath page_setup{{"Page Layout", "Page Setup"}};
constexpr MenuPath font_group{{"Home", "Font"}};
constexpr MenuPath styles_group{{"Home", "Styles"}};
constexpr MenuPath add_ins_group{{"Home", "Add-ins"}};
// The function-library rows are lookups: all eight are recorded as neither, and only
// formulas.recentlyUsed asks for an open document, because it reports on the functions of one
// workbook.
constexpr MenuPath library{{"Formulas", "Function Library"}};
constexpr MenuPath defined_names{{"Formulas", "Defined Names"}};
constexpr MenuPath auditing{{"Formulas", "Formula Auditing"}};
constexpr MenuPath chart_layouts{{"Chart Design", "Chart Layouts"}};
constexpr MenuPath shape_styles{{"Format", "Shape Styles"}};
// The rows under this path act on charts, images and shapes by kind and id. The exception is
// arrange.selectionPane, which only lists the objects, so it asks for no needs and is recorded as
// neither.
constexpr MenuPath arrange_menu{{"Page Layout", "Arrange"}};
constexpr MenuPath get_data{{"Data", "Get & Transform Data"}};

// For rows whose effect is taken back as one undo step. The handler has to make its change in the
// command's own edit for that, as the notes at view.split and automate.recordActions say.
constexpr auto undoable = Record::JournalUndo;
// Being saved with the file does not make a row undoable: view.normal, view.pageLayout and
// view.pageBreakPreview set a view that is kept per sheet and are still journaled only, so
// switching views adds no undo step.
constexpr auto journaled = Record::JournalOnly;
// Mostly for rows that answer a question, such as automate.allScripts or formulas.financial.
// formulas.watchWindow also stands here although it takes `add` and `remove`, so changes to the
// watch list are neither journaled nor undoable.
constexpr auto neither = Record::Neither;
// Asked for by table.resize, insert.checkbox and home.drawBorder. A row with no_needs can still be
// refused when it runs: table.removeDuplicates leaves the sheet's protection to the command behind
// it.
constexpr Needs cells = Need::FormatCells;
constexpr Needs objects = Need::EditObjects;
// The three import rows ask for this because each puts its result on a new sheet, which changes
// the list of sheets and not just cells.
constexpr Needs structure = Need::Structure;

constexpr std::string_view placement_words[] = {"overCells"};
// `grid` has to stay in this list, as draw_border_args falls back to it both for a missing edge
// and for a word that is not listed.
constexpr std::string_view edges[] = {"grid", "top", "bottom", "left", "right", "outline"};
constexpr std::string_view anchor_words[] = {"moveAndSize", "moveOnly", "absolute"};

constexpr Param sheet_args[] = {param::sheet()};
// None of the three is marked as needed, so an empty call is valid and simply answers the list.
// The row is journaled only, so saving, showing or deleting a view leaves no undo step.
constexpr Param custom_view_args[] = {param::text("save"), param::text("show"), param::text("delete")};
constexpr Param unhide_args[] = {param::whole("index")};
constexpr Param on_args[] = {param::flag("on")};
// One command both starts and stops a recording, so both arguments are optional: {} starts, and
// {stop: true, name: "Tidy"} stops and names the script. Marking `name` as needed would refuse a
// plain start.
constexpr Param record_args[] = {param::flag("stop"), param::text("name")};
// Only the name is demanded. A call without `commands` passes this list, and the shape of the
// entries, {command, params}, is not stated here either, so both are left to new_script.
constexpr Param new_script_args[] = {param::text("name").needed(), param::array("commands")};
// Shared by automate.runScript, automate.deleteScript and formulas.useInFormula. The first two
// take a script's name and the last a defined name, so a rule added here for script names would
// bind defined names as well.
constexpr Param name_args[] = {param::text("name").needed()};
constexpr Param target_args[] = {param::targets()};
// Neither argument is needed, so the row's Space shortcut can run it without naming a cell. It
// takes one cell, unlike insert.checkbox, whose targets() can cover a range.
constexpr Param toggle_args[] = {param::cell("cell"), param::sheet()};
// The colours are read the way the Themes command reads them.
constexpr Param theme_colour_args[] = {param::text("name"), param::texts("colors"), param::text("majorFont"),
                                       param::text("minorFont")};
// The keys are `major` and `minor` here but `majorFont` and `minorFont` in theme_colour_args. The
// two rows have separate handlers, so one spelling does not carry over to the other.
constexpr Param theme_font_args[] = {param::text("major"), param::text("minor")};
constexpr Param effects_args[] = {param::text("name")};
// A background always floats at A1 under its own alternative text: `alt` and `at` are taken and
// replaced, and a picture in a cell could never be cleared as a background.
constexpr Param background_args[] = {
    param::flag("clear"),
    param::text("path"),
    param::text("base64"),
    param::text("mime"),
    param::number("width").within(0, 100'000),
    param::number("height").within(0, 100'000),
    param::word("placement", placement_words),
    param::word("anchorMode", anchor_words),
    param::text("alt"),
    param::text("at"),
};
// An edge outside the list is read as `grid` and not refused: {edge: "diagonal"} and a call with
// no edge both draw the grid. The style falls back to `thin` when it is left out, but it has no
// unknown_as_default, so a misspelt style is not quietly turned into a thin line.
constexpr Param draw_border_args[] = {param::word("edge", edges).or_("grid").unknown_as_default(),
                                      param::word("style", border_line_words).or_("thin"),
                                      param::colour("color"), param::targets()};
constexpr Param cell_style_args[] = {param::text("name").needed(), param::cell("fromCell")};
// Plain text and not a word list, so a category that more_functions_params does not name gets
// through. Judging the value is left to more_functions, and a new category has to be added to that
// text by hand.
constexpr Param category_args[] = {param::text("category")};
// The cells are taken as text because a watch names its sheet too, as in Sheet1!B5. Both are
// optional: a call with neither just answers the watched cells and their values.
constexpr Param watch_args[] = {param::text("add"), param::text("remove")};

// The longer parameter texts, as callers read them.
constexpr std::string_view page_layout_params =
    "{sheet?} → {view}: pages on paper with rulers; headers and footers are edited in place (per sheet, saved with "
    "the file)";
// Adjacent literals are joined with nothing between them, so a piece that breaks between two words
// carries the space at its end. Without it this text would read "theyare" at the second break.
constexpr std::string_view checkbox_params =
    "{range?} (TRUE/FALSE and empty cells draw as checkboxes, empty ones become FALSE, other values show as they "
    "are; click or Space toggles; Delete unchecks, then removes; Clear Formats removes and keeps the values)";
constexpr std::string_view more_functions_params =
    "{category?: Statistical|Engineering|Information|Database|Compatibility|Web|Cube}";
// Nothing checks this text against add_element_args, which an included header declares, so a
// change to the arguments has to be repeated here. The keys after the semicolon belong to
// `trendline` alone, and leaving out `series` there means all series.
constexpr std::string_view add_element_params =
    "{chart?, element: title|legend|dataLabels|gridlines|axisTitles|smooth|trendline, on?: bool, position?: "
    "bottom|top|left|right; trendline: series?: index (default all), type?: "
    "linear|exponential|linearForecast|movingAverage|logarithmic|power|polynomial, order?: 2..6, period?: 2..255, "
    "forward?, backward?, displayEquation?, displayRSquared?}";
// A raw literal, since the text holds quotes of its own. It ends at the first closing bracket
// followed directly by a quote, so that pair must not appear inside the text. An empty
// `categories` clears the labels, which is not the same as leaving the key out.
constexpr std::string_view select_data_params =
    R"({chart?, range?: "Sheet1!A1:D7", byRows?: bool, categories?: "Sheet1!A2:A7" (Horizontal (Category) Axis Labels for every series; "" clears), removeSeries?: [index…]})";

// Rows stand in registry order, so the place of a new row matters. Some handlers serve two rows:
// from_csv runs data.fromTextCsv and data.getData, all_scripts runs view.macros and
// automate.allScripts, and do_nothing runs view.arrangeAll and pageLayout.themeEffects. A change
// to one of these shows in both commands. The nine rows marked `always` can run with no workbook
// open, so their handlers must not count on an active document; all nine are recorded as neither.
// Rows with an empty menu path, such as automate.runScript, have no menu place and are reached by
// id or shortcut.
constexpr CommandSpec table[] = {
    //  id                          label                 available needs     args               run               record     menu            params                                                                                   shortcut
    row("chart.addElement",         "Add Chart Element",  has_doc,  objects,  add_element_args,  chart_add_element, undoable, chart_layouts,  add_element_params,                                                                      ""),
    row("chart.quickLayout",        "Quick Layout",       has_doc,  objects,  quick_layout_args, chart_quick_layout, undoable, chart_layouts, "{chart?, layout: 1..6}",                                                                ""),
    row("chart.changeColors",       "Change Colors",      has_doc,  objects,  change_colors_args, chart_change_colors, undoable, MenuPath{{"Chart Design", "Chart Styles"}}, "{chart?, palette: colorful|monochrome|accent1..accent6 | colors: [hex…]}", ""),
    row("chart.selectData",         "Select Data…",       has_doc,  objects,  select_data_args,  chart_select_data, undoable, MenuPath{{"Chart Design", "Data"}}, select_data_params,                                                  ""),
    row("chart.changeType",         "Change Chart Type…", has_doc,  objects,  insert::chart_set_args, chart_change_type, undoable, MenuPath{{"Chart Design", "Type"}}, "{chart?, type, subtype?}",                                          ""),
    row("chart.move",               "Move Chart…",        has_doc,  objects,  move_chart_args,   chart_move,       undoable,  MenuPath{{"Chart Design", "Location"}}, R"({chart?, sheet?: name (moves to that sheet), at?: "B2"})",    ""),
    row("chart.formatSelection",    "Format Selection",   has_doc,  objects,  format_selection_args, chart_format_selection, undoable, MenuPath{{"Format", "Current Selection"}}, "{chart?, series?: index, color?: hex}",             ""),
    row("chart.shapeFill",          "Shape Fill",         has_doc,  objects,  shape_fill_args,   shape_fill,       undoable,  shape_styles,   "{chart? | kind: shape, id?, series?, color: hex}",                                      ""),
    row("chart.shapeOutline",       "Shape Outline",      has_doc,  objects,  shape_outline_args, shape_outline,   undoable,  shape_styles,   "{kind: shape, id?, color: hex}",                                                        ""),
    row("arrange.bringForward",     "Bring Forward",      has_doc,  objects,  arrange_args,      arrange_bring_forward, undoable, arrange_menu, "{kind: chart|image|shape, id, toFront?: bool}",                                       "").naming("arrange"),
    row("arrange.sendBackward",     "Send Backward",      has_doc,  objects,  arrange_args,      arrange_send_backward, undoable, arrange_menu, "{kind: chart|image|shape, id, toBack?: bool}",                                        "").naming("arrange"),
    row("arrange.selectionPane",    "Selection Pane",     has_doc,  no_needs, {},                arrange_selection_pane, neither, arrange_menu, "{} → objects on the sheet in stacking order",                                         ""),
    row("arrange.align",            "Align",              has_doc,  objects,  align_args,        arrange_align,    undoable,  arrange_menu,   "{kind: chart|image|shape, ids: [..], align: left|center|right|top|middle|bottom}",      ""),
    row("arrange.group",            "Group",              has_doc,  objects,  group_args,        arrange_group,    undoable,  arrange_menu,   "{kind, ids} (moves objects together: aligns their anchors to the first)",               ""),
    row("arrange.rotate",           "Rotate",             has_doc,  objects,  rotate_args,       arrange_rotate,   undoable,  arrange_menu,   "{kind: shape, id, flip?: horizontal|vertical} (swaps width/height for 90° turns)",      ""),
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
    row("view.ruler",               "Ruler",              has_doc,  no_needs, on_args,           ruler,            journaled, show_group,     "{on?} → {on}: rulers in Page Layout view (an application option)",                      ""),
    row("view.macros",              "Macros",             has_doc,  no_needs, {},                all_scripts,      neither,   macros_group,   "{} → scripts",                                                                          ""),
    row("table.resize",             "Resize Table",       has_doc,  cells,    resize_args,       table_resize,     undoable,  MenuPath{{"Table Design", "Properties"}}, R"({table?, range: "A1:F20"})",                                ""),
    // The Data tab's command checks the sheet's protection itself.
    row("table.removeDuplicates",   "Remove Duplicates",  has_doc,  no_needs, table_duplicates_args, table_remove_duplicates, undoable, MenuPath{{"Table Design", "Tools"}}, "{table?, columns?}",                                     ""),
    row("data.fromTextCsv",         "From Text/CSV",      has_doc,  structure, import_args,      from_csv,         undoable,  get_data,       R"({path | text, delimiter?: ",", sheet?: new sheet name} → imports into a new sheet as a table)", "").asking("`path` or `text`"),
    row("data.getData",             "Get Data",           has_doc,  structure, import_args,      from_csv,         undoable,  get_data,       "{path | text} (CSV/TSV/JSON array of objects) → new sheet table",                       "").asking("`path` or `text`"),
    row("data.fromTableRange",      "From Table/Range",   has_doc,  structure, from_range_args,  from_table_range, undoable,  get_data,       "{range?} → copies the table/range to a new sheet as a table",                           ""),
    row("data.queriesConnections",  "Queries & Connections", has_doc, no_needs, {},              queries,          neither,   MenuPath{{"Data", "Queries & Connections"}}, "{} → imported tables",                                     ""),
    // Saving the recording changes the workbook in this command's own edit, so it is undone as one step.
    row("automate.recordActions",   "Record Actions",     has_doc,  no_needs, record_args,       record_actions,   undoable,  scripting,      "{stop?: bool, name?: script name when stopping}",                                       ""),
    row("automate.newScript",       "New Script",         has_doc,  no_needs, new_script_args,   new_script,       undoable,  scripting,      "{name, commands: [{command, params}] }",                                                ""),
    row("automate.allScripts",      "All Scripts",        has_doc,  no_needs, {},                all_scripts,      neither,   scripting,      "{} → saved scripts",                                                                    ""),
    row("automate.runScript",       "Run Script",         has_doc,  no_needs, name_args,         run_script,       undoable,  {},             "{name}",                                                                                ""),
    row("automate.deleteScript",    "Delete Script",      has_doc,  no_needs, name_args,         delete_script,    undoable,  {},             "{name}",                                                                                ""),
    row("insert.checkbox",          "Checkbox",           has_doc,  cells,    target_args,       insert_checkbox,  undoable,  cell_controls,  checkbox_params,                                                                          ""),
    row("cell.toggleCheckbox",      "Toggle Checkbox",    has_doc,  no_needs, toggle_args,       toggle_checkbox,  undoable,  {},             "{cell?}",                                                                               "Space"),
    row("pageLayout.themeColors",   "Colors",             has_doc,  no_needs, theme_colour_args, theme_colors,     undoable,  themes_group,   "{name: theme name | colors: [12 hex]}",                                                 "").naming("pageLayout.theme"),
    row("pageLayout.themeFonts",    "Fonts",              has_doc,  no_needs, theme_font_args,   theme_fonts,      undoable,  themes_group,   "{major, minor}",                                                                        ""),
    row("pageLayout.themeEffects",  "Effects",            has_doc,  no_needs, effects_args,      do_nothing,       undoable,  themes_group,   "{name} (chart effects preset; stored with the theme name)",                             ""),
    row("pageLayout.background",    "Background",         has_doc,  objects,  background_args,   background,       undoable,  page_setup,     "{path? | clear?: bool} (sheet background picture)",                                     "").naming("insert.picture"),
    row("home.drawBorder",          "Draw Border",        has_doc,  cells,    draw_border_args,  draw_border,      undoable,  font_group,     "{range, edge: top|bottom|left|right|grid, style?, color?}",                             "").naming("home.borders"),
    row("home.newCellStyle",        "New Cell Style…",    has_doc,  no_needs, cell_style_args,   new_cell_style,   undoable,  styles_group,   R"({name, fromCell?: "A1" (default: active cell)})",                                     ""),
    row("home.addIns",              "Add-ins",            always,   no_needs, {},                add_ins,          neither,   add_ins_group,  "{} → Quorvane extends through MCP and scripts instead of add-ins",                      ""),
    row("formulas.recentlyUsed",    "Recently Used",      has_doc,  no_needs, {},                recently_used,    neither,   library,        "{} → recently used functions in this workbook",                                         ""),
    row("formulas.financial",       "Financial",          always,   no_needs, {},                financial,        neither,   library,        "{}",                                                                                    ""),
    row("formulas.logical",         "Logical",            always,   no_needs, {},                logical,          neither,   library,        "{}",                                                                                    ""),
    row("formulas.text",            "Text",               always,   no_needs, {},                text,             neither,   library,        "{}",                                                                                    ""),
    row("formulas.dateTime",        "Date & Time",        always,   no_needs, {},                date_time,        neither,   library,        "{}",                                                                                    ""),
    row("formulas.lookupReference", "Lookup & Reference", always,   no_needs, {},                lookup_reference, neither,   library,        "{}",                                                                                    ""),
    row("formulas.mathTrig",        "Math & Trig",        always,   no_needs, {},                math_trig,        neither,   library,        "{}",                                                                                    ""),
    row("formulas.moreFunctions",   "More Functions",     always,   no_needs, category_args,     more_functions,   neither,   library,        more_functions_params,                                                                    ""),
    row("formulas.useInFormula",    "Use in Formula",     has_doc,  no_needs, name_args,         use_in_formula,   undoable,  defined_names,  "{name} (inserts the name into the cell being edited)",                                  ""),
    row("formulas.watchWindow",     "Watch Window",       has_doc,  no_needs, watch_args,        watch_window,     neither,   auditing,       R"({add?: "Sheet1!B5", remove?: "…"} → watched cells with current values)",              ""),
};

}  // namespace

// The table has static storage, so the span stays valid for the life of the program and callers
// need not copy the rows. This is the only way to the table from outside, as it sits in an unnamed
// namespace.
std::span<const CommandSpec> specs() { return table; }

}  // namespace quorvane::cmd::extra
