// The print family's command table. Handlers live beside it, one topic per file.
#include "engine/cmd/print/print.h"

#include "engine/cmd/print/handlers.h"

namespace quorvane::cmd::print {
namespace {

constexpr MenuPath export_menu{{"File", "Export"}};
constexpr MenuPath file_menu{{"File"}};
constexpr auto journaled = Record::JournalOnly;
constexpr auto undoable = Record::JournalUndo;
constexpr auto neither = Record::Neither;

constexpr auto sheets_words = choices<PrintSheets>({{PrintSheets::Active, "active"}, {PrintSheets::All, "all"}});
constexpr Synonym sheets_spellings[] = {{"workbook", "all"}};

// What every print reads: which sheets, a range of the active sheet (a text, its sheet prefix
// ignored) and whether to fit each sheet on one page; Export and Print also read a path.
constexpr Param sheets_arg = param::word("sheets", sheets_words)
                                 .or_(PrintSheets::Active)
                                 .with_synonyms(sheets_spellings)
                                 .refusing("`sheets` must be active or all, not `{}`");
constexpr Param export_args[] = {param::text("path"), sheets_arg, param::text("range"), param::flag("fitToPage")};
constexpr Param preview_args[] = {param::whole("page"), sheets_arg, param::text("range"), param::flag("fitToPage")};

constexpr std::string_view export_text =
    R"x({path?, sheets?: active|all, range?: "A1:F40" (active sheet), fitToPage?: bool} → {pages, bytes, )x"
    R"x(path} or {pages, bytes, base64} when no path. Honours each sheet's Page Setup.)x";
constexpr std::string_view print_text =
    R"x({path?, sheets?: active|all, range?, fitToPage?: bool} → {pages, bytes, base64} — the PDF the UI )x"
    R"x(hands to the system print dialog)x";
constexpr std::string_view preview_text =
    R"x({page? (1-based), sheets?: active|all, range?, fitToPage?} → {pages, pageList: [{page, sheet, )x"
    R"x(range, rows, columns, scale, paper, orientation, width, height}]})x";

constexpr CommandSpec table[] = {
    //  id                      label            available needs     args          run            record     menu         params        shortcut
    row("file.exportPdf",       "Export as PDF", has_doc,  no_needs, export_args,  export_pdf,    journaled, export_menu, export_text,  ""),
    row("file.print",           "Print…",        has_doc,  no_needs, export_args,  print,         journaled, file_menu,   print_text,   "Cmd+P"),
    row("file.printPreview",    "Print Preview", has_doc,  no_needs, preview_args, print_preview, neither,   file_menu,   preview_text, ""),
};

}  // namespace

std::span<const CommandSpec> specs() { return table; }

}  // namespace quorvane::cmd::print
