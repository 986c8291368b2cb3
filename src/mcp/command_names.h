// The engine commands the front ends run, each named once here: the tools, resources and
// subcommands refer to these constants, and a test binds every one to a registered row.
#pragma once

#include <string_view>

namespace quorvane::commands {

// The string is the id by which a command is looked up and run, so it must equal the id of the
// registered row exactly. The constant may be renamed freely, as the compiler finds its uses; a
// changed string still compiles. A new constant must also be added to `all` by hand, or the test
// that goes through that list passes it by.
inline constexpr std::string_view file_new = "file.new";
inline constexpr std::string_view file_open = "file.open";
inline constexpr std::string_view file_save = "file.save";
inline constexpr std::string_view file_save_as = "file.saveAs";
inline constexpr std::string_view export_csv = "file.exportCsv";
inline constexpr std::string_view export_html = "file.exportHtml";
inline constexpr std::string_view export_pdf = "file.exportPdf";
// save_workbook runs this to learn from the `path` in the result whether the workbook already has
// a file.
inline constexpr std::string_view inspect_document = "document.inspect";
// The constant follows the tool's name and not the id, so the two can differ, as they do for this
// one.
inline constexpr std::string_view read_range = "sheet.read";
inline constexpr std::string_view get_cell = "cell.get";
inline constexpr std::string_view set_cell = "cell.set";
inline constexpr std::string_view set_values = "range.setValues";
// Besides serving the select tool, this is run by filter to apply its `range` before filtering.
inline constexpr std::string_view select = "selection.set";
inline constexpr std::string_view activate_sheet = "sheet.activate";
inline constexpr std::string_view undo = "edit.undo";
inline constexpr std::string_view redo = "edit.redo";
inline constexpr std::string_view evaluate = "formulas.evaluate";
inline constexpr std::string_view functions = "formulas.functions";
inline constexpr std::string_view bold = "home.bold";
inline constexpr std::string_view italic = "home.italic";
inline constexpr std::string_view underline = "home.underline";
inline constexpr std::string_view font_name = "home.fontName";
inline constexpr std::string_view font_size = "home.fontSize";
inline constexpr std::string_view font_color = "home.fontColor";
inline constexpr std::string_view fill_color = "home.fillColor";
inline constexpr std::string_view number_format = "home.numberFormat";
// Each alignment is a command of its own that is sent nothing but a range. format_range picks one
// from `horizontalAlign`: "center" leads to home.alignCenter.
inline constexpr std::string_view align_left = "home.alignLeft";
inline constexpr std::string_view align_center = "home.alignCenter";
inline constexpr std::string_view align_right = "home.alignRight";
inline constexpr std::string_view justify = "home.justify";
inline constexpr std::string_view wrap_text = "home.wrapText";
inline constexpr std::string_view borders = "home.borders";
inline constexpr std::string_view insert_chart = "insert.chart";
inline constexpr std::string_view insert_table = "insert.table";
inline constexpr std::string_view sort = "data.sort";
// The filter tool sends this command no range; it sets the selection first instead.
inline constexpr std::string_view filter_by = "data.filterBy";

// Every name above, for the test that binds them to the registry.
inline constexpr std::string_view all[] = {
    file_new,   file_open,   file_save,      export_pdf, inspect_document, read_range,   get_cell,
    set_cell,   set_values,  select,         activate_sheet, undo,         redo,         evaluate,
    functions,  bold,        italic,         underline,  font_name,        font_size,    font_color,
    fill_color, number_format, align_left,   align_center, align_right,    justify,      wrap_text,
    borders,    insert_chart, insert_table,  sort,       filter_by,        file_save_as, export_csv,
    export_html,
};

}  // namespace quorvane::commands
