// The file family's command table, first in the registry.
#include "engine/cmd/file/file.h"

#include "engine/cmd/file/handlers.h"

namespace quorvane::cmd::file {
namespace {

// Declares one constant table in which each row ties a command id to its label, availability,
// accepted arguments, handler, record kind, menu place, parameter text and shortcut. The constants
// before the table are pieces that the rows use, and specs() hands out a view of the finished
// array. Argument names form a contract with the handlers, which look the same strings up in
// Params, so a rename has to be made on both sides.
constexpr MenuPath file_menu{{"File"}};
constexpr MenuPath export_menu{{"File", "Export"}};
constexpr MenuPath window_menu{{"Window"}};
constexpr auto journaled = Record::JournalOnly;
// Taken by file.properties alone, the row whose handler makes its change through edit().
constexpr auto undoable = Record::JournalUndo;
constexpr auto neither = Record::Neither;

// These words must equal the names sample::build() looks up, byte for byte. A word added here but
// unknown there passes the row and is then refused by new_workbook(). The refusal and the
// parameter text of file.new spell the words out by hand, so they change along with this list.
constexpr std::string_view sample_words[] = {"budget", "sales", "grades"};

// The refusal names the samples there are, so that a caller who misspelt one sees the right word.
constexpr Param new_args[] = {param::word("sample", sample_words).refusing("unknown sample `{}` (budget, sales, grades)")};
// No argument is marked as needed, because open_workbook() chooses: `base64` wins over `path`, and
// with neither it queues the open dialog. `name` is read along with `base64` and falls back to
// Book.xlsx.
constexpr Param open_args[] = {param::text("path"), param::text("base64"), param::text("name"), param::text("password")};
constexpr Param path_args[] = {param::text("path")};
constexpr Param bytes_args[] = {param::text("format").or_("xlsx")};
// An absent `force` counts as false in close_workbook(), so a dirty document then stays open.
constexpr Param close_args[] = {param::flag("force")};
constexpr Param export_csv_args[] = {param::text("path").needed(), param::sheet()};
constexpr Param export_html_args[] = {param::text("path").needed()};
// The same six keys stand in properties(), which leaves a property as it was when its key is
// absent.
constexpr Param property_args[] = {param::text("title"),   param::text("subject"),  param::text("author"),
                                   param::text("company"), param::text("keywords"), param::text("description")};
// Must stay needed: activate() dereferences the number without testing that it is there. The upper
// bound is checked in the handler, so with two documents open 0 and 1 pass and 2 is refused.
constexpr Param window_args[] = {param::whole("index").needed()};

// The longer parameter texts, as callers have always read them.
constexpr std::string_view open_text =
    "{path} | {name, base64}, plus {password} for a password-protected workbook (xlsx, xlsm, xls import, xlsb and ods "
    "data import, csv, tsv, txt, json)";
constexpr std::string_view save_text = "{path?} (xlsx by default; .csv/.tsv/.json/.html/.pdf by extension)";
constexpr std::string_view save_as_text = "{path} (.xlsx, .csv, .tsv, .json, .html, or .pdf: a PDF of the active sheet)";
constexpr std::string_view properties_text = "{title?, subject?, author?, company?, keywords?, description?}";
constexpr std::string_view options_text =
    "{} → {calculation: {mode, iterative, maxIterations, maxChange}} for the active workbook (the interface opens "
    "File › Options; change settings with their own commands, e.g. formulas.calculationOptions, view.theme, "
    "app.language.set)";

constexpr CommandSpec table[] = {
    //  id                 label               available  needs     args              run             record     menu         params                                          shortcut
    row("file.new",        "New Workbook",     always,    no_needs, new_args,         new_workbook,   journaled, file_menu,   R"({sample?: "budget"|"sales"|"grades"})",      "Cmd+N"),
    row("file.open",       "Open…",            always,    no_needs, open_args,        open_workbook,  journaled, file_menu,   open_text,                                      "Cmd+O")
        .asking("`path` or `base64`"),
    row("file.save",       "Save",             has_doc,   no_needs, path_args,        save,           journaled, file_menu,   save_text,                                      "Cmd+S"),
    row("file.saveAs",     "Save As…",         has_doc,   no_needs, path_args,        save_as,        journaled, file_menu,   save_as_text,                                   "Cmd+Shift+S"),
    row("file.saveBytes",  "Encode Workbook",  has_doc,   no_needs, bytes_args,       save_bytes,     neither,   {},          "{format?: xlsx|csv|tsv|json|html} → {base64}", ""),
    row("file.close",      "Close",            has_doc,   no_needs, close_args,       close_workbook, journaled, file_menu,   "{force?: bool}",                               "Cmd+W"),
    row("file.exportCsv",  "Export as CSV",    has_doc,   no_needs, export_csv_args,  export_csv,     journaled, export_menu, "{path, sheet?}",                               "").naming("file.export"),
    row("file.exportHtml", "Save as Web Page", has_doc,   no_needs, export_html_args, export_html,    journaled, export_menu, "{path}",                                       "").naming("file.export"),
    row("file.properties", "Properties",       has_doc,   no_needs, property_args,    properties,     undoable,  file_menu,   properties_text,                                ""),
    row("file.options",    "Options",          always,    no_needs, {},               options,        neither,   file_menu,   options_text,                                   ""),
    row("window.activate", "Switch Window",    has_doc,   no_needs, window_args,      activate,       journaled, window_menu, "{index}",                                      ""),
};

}  // namespace

// The view points at a constant with static storage, so it stays valid for the whole run.
std::span<const CommandSpec> specs() { return table; }

}  // namespace quorvane::cmd::file
