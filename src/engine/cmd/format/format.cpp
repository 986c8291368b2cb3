// The format family's command table, in the family's fixed order, with the parameter rows its
// commands share.
#include "engine/cmd/format/format.h"

#include "engine/cmd/format/handlers.h"
#include "engine/cmd/format/words.h"
#include "engine/style/borders.h"

namespace quorvane::cmd::format {
namespace {

// These paths place the commands in the menus. Several rows share each one, so a change here moves
// all of its commands together.
constexpr MenuPath font_group{{"Home", "Font"}};
constexpr MenuPath alignment_group{{"Home", "Alignment"}};
constexpr MenuPath number_group{{"Home", "Number"}};
constexpr MenuPath styles_group{{"Home", "Styles"}};
// Holds the Format Cells dialog, the row and column sizes and the cell lock, although their needs
// differ: the menu place and the permission are chosen separately in each row.
constexpr MenuPath cells_format{{"Home", "Cells", "Format"}};
constexpr MenuPath hide_menu{{"Home", "Cells", "Format", "Hide & Unhide"}};
// Every command in the first table changes the workbook, so all of its rows use this mode. The
// add-ins row further down, which changes nothing, uses `neither`.
constexpr auto undoable = Record::JournalUndo;
// The needs are what the bus checks against sheet protection before a handler runs. The handlers
// here do not check it again, so a row with the wrong need would let its command through, or
// refuse it, under the wrong permission.
constexpr Needs cells = Need::FormatCells;
// Row heights, row autofit and hiding or showing rows ask for this instead of `cells`, because a
// protected sheet can allow formatting of rows and of cells independently.
constexpr Needs row_sizes = Need::FormatRows;
// The same for columns, including the default width, which takes no column range but still changes
// column sizes.
constexpr Needs col_sizes = Need::FormatColumns;

// A command's own parameters come before its targets, so that their faults are reported first.
constexpr Param target_args[] = {param::targets()};
// For the commands that can be switched on and off. `on` has no default on purpose: its absence
// tells the handler to flip the active cell's state, and a default of true or false would end the
// toggling.
constexpr Param on_args[] = {param::flag("on"), param::targets()};
// Any other style underlines once.
constexpr Param underline_args[] = {param::flag("on"), param::word("style", underline_words).or_(Underline::Single).unknown_as_default(),
                                    param::targets()};
// Because the name is marked as needed, font_name takes the text without testing for it. Dropping
// the mark means adding a test there.
constexpr Param font_name_args[] = {param::text("name").needed(), param::targets()};
// The limits are the two ends of the size ladder in the step commands, so typed and stepped sizes
// share one range. The check comes before the rounding to half points: 0.8 is refused although it
// would round to 1.
constexpr Param font_size_args[] = {param::number("size").needed().within(1, 409, "The number must be between 1 and 409."), param::targets()};
// Shared by font and fill, whose handlers both use the colour without a test and so rely on it
// being needed. They differ in the automatic colour: the font takes it as its colour, while the
// fill is removed.
constexpr Param color_args[] = {param::colour("color").needed(), param::targets()};
// A preset not listed changes no line (the cells are still rewritten); a style not listed is thin.
constexpr Param border_args[] = {param::word("preset", style::border_presets)
                                     .or_(style::BorderPreset::Bottom)
                                     .unknown_ignored(style::BorderPreset::Unlisted)
                                     .telling("drew no border"),
                                 param::word("style", style::border_lines).or_(BorderStyle::Thin).unknown_as_default(),
                                 param::colour("color"), param::targets()};
// All parts of the change travel in one object, so font, fill, borders, alignment, number format
// and protection can be changed by a single command instead of one for each.
constexpr Param format_cells_args[] = {param::style("style"), param::targets()};
// `on` counts by its presence alone: any value makes the command set its alignment.
constexpr Param halign_args[] = {param::any("on"), param::targets()};
// Any other text means horizontal text, as no angle does.
constexpr Param angle_args[] = {param::word("angle", angle_words).or_number().clamped(-90, 90).unknown_as_default().telling("set horizontal text"),
                                param::targets()};
// Neither text is marked as needed, because either one is enough. The command's row refuses a call
// with neither through `requiring`, which finds the parameters by name, so the names there and
// here must stay the same.
constexpr Param number_format_args[] = {param::text("format"), param::text("code"), param::targets()};
// The symbol may be left out, and no default is given here, so choosing one is left to the
// handler.
constexpr Param accounting_args[] = {param::text("symbol"), param::targets()};
// Without a name the command asks for "Normal", the built-in style that starts from the workbook's
// default and adds no colours, size or lines of its own. Calling it bare therefore works as a
// reset.
constexpr Param cell_style_args[] = {param::text("name").or_("Normal"), param::targets()};
// Heights and widths are pixels; 546 is 409.5 points.
constexpr Param row_height_args[] = {param::number("height").needed().within(0, 546, "Row height must be between 0 and 409 points."), param::rows()};
// Two ways of giving one size, in different units. As with the number format, neither is needed
// alone and the row's `requiring` refuses a call that has neither of them.
constexpr Param col_width_args[] = {param::number("width"), param::number("chars"), param::cols()};
// An excessive width is brought into range instead of being refused as a row height is: 2000
// becomes 1800 and -5 becomes 0. There is no target parameter, since a default applies to no
// particular columns.
constexpr Param default_width_args[] = {param::number("width").needed().clamped(0, 1800)};
// Autofit, hide and unhide for rows need nothing but the rows themselves, so they share this list;
// cols_args does the same for columns.
constexpr Param rows_args[] = {param::rows()};
constexpr Param cols_args[] = {param::cols()};

// Each row ties an id to its parameter list and its handler, and the two must fit: handlers
// dereference values that the list promises through `needed` or a default. Double Underline shares
// the underline list, but its handler ignores `style`. Halign rows use halign_args, where `on` is
// only tested for presence, and must not be given on_args, which reads it as a flag. The params
// text is what callers read and is written by hand, so it has to be changed along with the list.
constexpr CommandSpec table[] = {
    //  id                         label                       available needs      args                run                 record    menu             params                               shortcut
    row("home.bold",               "Bold",                     has_doc, cells,     on_args,            bold,               undoable, font_group,      "{range?, on?: bool}",               "Cmd+B"),
    row("home.italic",             "Italic",                   has_doc, cells,     on_args,            italic,             undoable, font_group,      "{range?, on?}",                     "Cmd+I"),
    row("home.underline",          "Underline",                has_doc, cells,     underline_args,     underline,          undoable, font_group,      "{range?, on?, style?: single|double|singleAccounting|doubleAccounting}", "Cmd+U"),
    row("home.doubleUnderline",    "Double Underline",         has_doc, cells,     underline_args,     double_underline,   undoable, font_group,      "{range?}",                          ""),
    row("home.strikethrough",      "Strikethrough",            has_doc, cells,     on_args,            strikethrough,      undoable, font_group,      "{range?, on?}",                     "Cmd+Shift+X"),
    row("home.superscript",        "Superscript",              has_doc, cells,     on_args,            superscript,        undoable, font_group,      "{range?, on?}",                     ""),
    row("home.subscript",          "Subscript",                has_doc, cells,     on_args,            subscript,          undoable, font_group,      "{range?, on?}",                     ""),
    row("home.fontName",           "Font",                     has_doc, cells,     font_name_args,     font_name,          undoable, font_group,      R"({range?, name: "Calibri"})",      ""),
    row("home.fontSize",           "Font Size",                has_doc, cells,     font_size_args,     font_size,          undoable, font_group,      "{range?, size: 11}",                ""),
    row("home.increaseFontSize",   "Increase Font Size",       has_doc, cells,     target_args,        increase_font_size, undoable, font_group,      "{range?}",                          "Cmd+Shift+>"),
    row("home.decreaseFontSize",   "Decrease Font Size",       has_doc, cells,     target_args,        decrease_font_size, undoable, font_group,      "{range?}",                          "Cmd+Shift+<"),
    row("home.fontColor",          "Font Color",               has_doc, cells,     color_args,         font_color,         undoable, font_group,      R"({range?, color: "#C00000" | "auto" | {theme: 4, tint: -0.25}})", ""),
    row("home.fillColor",          "Fill Color",               has_doc, cells,     color_args,         fill_color,         undoable, font_group,      R"({range?, color: "#FFFF00" | "none" | {theme, tint}})", ""),
    row("home.borders",            "Borders",                  has_doc, cells,     border_args,        borders,            undoable, font_group,      "{range?, preset: bottom|top|left|right|none|all|outside|thickOutside|thickBottom|doubleBottom|topBottom|topThickBottom|topDoubleBottom|insideHorizontal|insideVertical|inside|diagonalDown|diagonalUp, style?: thin|medium|thick|dashed|dotted|double|hair…, color?}", ""),
    row("home.formatCells",        "Format Cells…",            has_doc, cells,     format_cells_args,  format_cells,       undoable, cells_format,    "{range?, style: {font?, fill?, borders?, align?, numFmt?, protection?}} (partial Style JSON merged in)", "Cmd+1"),
    row("home.alignLeft",          "Align Left",               has_doc, cells,     halign_args,        align_left,         undoable, alignment_group, "{range?}",                          "Cmd+L"),
    row("home.alignCenter",        "Center",                   has_doc, cells,     halign_args,        align_center,       undoable, alignment_group, "{range?}",                          "Cmd+E"),
    row("home.alignRight",         "Align Right",              has_doc, cells,     halign_args,        align_right,        undoable, alignment_group, "{range?}",                          ""),
    row("home.justify",            "Justify",                  has_doc, cells,     halign_args,        justify,            undoable, alignment_group, "{range?}",                          ""),
    row("home.alignTop",           "Top Align",                has_doc, cells,     target_args,        align_top,          undoable, alignment_group, "{range?}",                          ""),
    row("home.alignMiddle",        "Middle Align",             has_doc, cells,     target_args,        align_middle,       undoable, alignment_group, "{range?}",                          ""),
    row("home.alignBottom",        "Bottom Align",             has_doc, cells,     target_args,        align_bottom,       undoable, alignment_group, "{range?}",                          ""),
    row("home.wrapText",           "Wrap Text",                has_doc, cells,     on_args,            wrap_text,          undoable, alignment_group, "{range?, on?}",                     ""),
    row("home.shrinkToFit",        "Shrink to Fit",            has_doc, cells,     on_args,            shrink_to_fit,      undoable, {},              "{range?, on?}",                     ""),
    row("home.increaseIndent",     "Increase Indent",          has_doc, cells,     target_args,        increase_indent,    undoable, alignment_group, "{range?}",                          "Ctrl+Alt+Tab"),
    row("home.decreaseIndent",     "Decrease Indent",          has_doc, cells,     target_args,        decrease_indent,    undoable, alignment_group, "{range?}",                          "Ctrl+Alt+Shift+Tab"),
    row("home.orientation",        "Orientation",              has_doc, cells,     angle_args,         orientation,        undoable, alignment_group, R"({range?, angle: -90..90 | "vertical" | "counterclockwise" | "clockwise" | "up" | "down" | 0})", ""),
    row("home.mergeCenter",        "Merge & Center",           has_doc, cells,     target_args,        merge_center,       undoable, alignment_group, "{range?}",                          ""),
    row("home.mergeAcross",        "Merge Across",             has_doc, cells,     target_args,        merge_across,       undoable, alignment_group, "{range?}",                          ""),
    row("home.mergeCells",         "Merge Cells",              has_doc, cells,     target_args,        merge_cells,        undoable, alignment_group, "{range?}",                          ""),
    row("home.unmergeCells",       "Unmerge Cells",            has_doc, cells,     target_args,        unmerge_cells,      undoable, alignment_group, "{range?}",                          ""),
    row("home.numberFormat",       "Number Format",            has_doc, cells,     number_format_args, number_format,      undoable, number_group,    R"({range?, format: "General"|"Number"|"Currency"|"Accounting"|"Short Date"|"Long Date"|"Time"|"Percentage"|"Fraction"|"Scientific"|"Text" | code: "0.00"})", "").requiring({"format", "code"}, "missing `format` or `code`"),
    row("home.accounting",         "Accounting Number Format", has_doc, cells,     accounting_args,    accounting,         undoable, number_group,    R"({range?, symbol?: "$"})",         ""),
    row("home.percent",            "Percent Style",            has_doc, cells,     target_args,        percent,            undoable, number_group,    "{range?}",                          "Ctrl+Shift+%"),
    row("home.comma",              "Comma Style",              has_doc, cells,     target_args,        comma,              undoable, number_group,    "{range?}",                          ""),
    row("home.increaseDecimal",    "Increase Decimal",         has_doc, cells,     target_args,        increase_decimal,   undoable, number_group,    "{range?}",                          ""),
    row("home.decreaseDecimal",    "Decrease Decimal",         has_doc, cells,     target_args,        decrease_decimal,   undoable, number_group,    "{range?}",                          ""),
    row("home.cellStyle",          "Cell Styles",              has_doc, cells,     cell_style_args,    cell_style,         undoable, styles_group,    R"({range?, name: "Good"|"Bad"|"Neutral"|"Heading 1"|"Title"|"Total"|"Accent1"…|"Normal"})", ""),
    row("home.rowHeight",          "Row Height…",              has_doc, row_sizes, row_height_args,    row_height,         undoable, cells_format,    R"({rows?: "2:5" | "2:2,4:5", height: 20 (points on screen)})", ""),
    row("home.columnWidth",        "Column Width…",            has_doc, col_sizes, col_width_args,     col_width,          undoable, cells_format,    R"({cols?: "B:D" | "B:B,D:F", width: 64 (points) | chars: 8.43})", "").requiring({"width", "chars"}, "missing `width`"),
    row("home.autofitRowHeight",   "AutoFit Row Height",       has_doc, row_sizes, rows_args,          autofit_rows,       undoable, cells_format,    "{rows?}",                           ""),
    row("home.autofitColumnWidth", "AutoFit Column Width",     has_doc, col_sizes, cols_args,          autofit_cols,       undoable, cells_format,    "{cols?}",                           ""),
    row("home.defaultWidth",       "Default Width…",           has_doc, col_sizes, default_width_args, default_width,      undoable, cells_format,    "{width: 64}",                       ""),
    row("home.hideRows",           "Hide Rows",                has_doc, row_sizes, rows_args,          hide_rows,          undoable, hide_menu,       "{rows?}",                           "Cmd+9"),
    row("home.hideColumns",        "Hide Columns",             has_doc, col_sizes, cols_args,          hide_columns,       undoable, hide_menu,       "{cols?}",                           "Cmd+0"),
    row("home.unhideRows",         "Unhide Rows",              has_doc, row_sizes, rows_args,          unhide_rows,        undoable, hide_menu,       "{rows?}",                           "Cmd+Shift+9"),
    row("home.unhideColumns",      "Unhide Columns",           has_doc, col_sizes, cols_args,          unhide_columns,     undoable, hide_menu,       "{cols?}",                           "Cmd+Shift+0"),
    row("home.lockCell",           "Lock Cell",                has_doc, cells,     on_args,            lock_cell,          undoable, cells_format,    "{range?, on?}",                     ""),
};

}  // namespace

// The span points into the constant table, which lives as long as the program, so callers may keep
// it. The function stands outside the unnamed namespace because other files call it, while the
// table itself stays private to this one.
std::span<const CommandSpec> specs() { return table; }

namespace {

// This reopens the same unnamed namespace, so the rows below can use the groups, needs and record
// mode defined above.
constexpr MenuPath add_ins_group{{"Home", "Add-ins"}};
// For a command that only answers and leaves the workbook as it was, so there is no change to
// undo.
constexpr auto neither = Record::Neither;

// The preset each edge draws; any other edge, or none, draws the grid.
constexpr auto edges = choices<style::BorderPreset>({
    {style::BorderPreset::All, "grid"},
    {style::BorderPreset::Top, "top"},
    {style::BorderPreset::Bottom, "bottom"},
    {style::BorderPreset::Left, "left"},
    {style::BorderPreset::Right, "right"},
    {style::BorderPreset::Outside, "outline"},
});
constexpr Param draw_border_args[] = {param::word("edge", edges).or_(style::BorderPreset::All).unknown_as_default(),
                                      param::word("style", style::border_lines).or_(BorderStyle::Thin).unknown_as_default(),
                                      param::colour("color"), param::targets()};
// There are no targets, because the command reads one cell and restyles none. Without `fromCell`
// the handler takes the active cell. The name is needed, and the handler uses it without a test.
constexpr Param new_cell_style_args[] = {param::text("name").needed(), param::cell("fromCell")};

// New Cell Style has no formatting need because it only adds to the workbook's list of named
// styles, but that is still a change, so it can be undone. Add-ins is available at all times: its
// handler uses neither the session nor the parameters and works with no workbook open. Draw Border
// ends in the same drawing routine as home.borders, and differs in its words and its default: the
// grid instead of the bottom line.
constexpr CommandSpec style_table[] = {
    //  id                          label                 available needs     args               run               record     menu            params                                                                                   shortcut
    row("home.drawBorder",          "Draw Border",        has_doc,  cells,    draw_border_args,  draw_border,      undoable,  font_group,     "{range, edge: top|bottom|left|right|grid, style?, color?}",                             "").naming("home.borders"),
    row("home.newCellStyle",        "New Cell Style…",    has_doc,  no_needs, new_cell_style_args, new_cell_style,   undoable,  styles_group,   R"({name, fromCell?: "A1" (default: active cell)})",                                     ""),
    row("home.addIns",              "Add-ins",            always,   no_needs, {},                add_ins,          neither,   add_ins_group,  "{} → Quorvane extends through MCP and scripts instead of add-ins",                      ""),
};

}  // namespace

// Kept apart from specs(), so whoever registers the family has to take both spans; a row added to
// style_table does not show up in the first. This span too stays valid for the whole run.
std::span<const CommandSpec> style_specs() { return style_table; }

}  // namespace quorvane::cmd::format
