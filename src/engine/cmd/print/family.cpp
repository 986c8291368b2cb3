// The print family's command table. Handlers live beside it, one topic per file.
#include "engine/cmd/print/print.h"

#include "engine/cmd/print/handlers.h"

namespace quorvane::cmd::print {
namespace {

constexpr MenuPath export_menu{{"File", "Export"}};
constexpr MenuPath file_menu{{"File"}};
constexpr MenuPath setup_menu{{"Page Layout", "Page Setup"}};
constexpr auto journaled = Record::JournalOnly;
constexpr auto undoable = Record::JournalUndo;
constexpr auto neither = Record::Neither;

constexpr std::string_view sheets_words[] = {"active", "all"};
constexpr Synonym sheets_spellings[] = {{"workbook", "all"}};

// What every print reads: which sheets, a range of the active sheet (a text, its sheet prefix
// ignored) and whether to fit each sheet on one page; Export and Print also read a path.
constexpr Param sheets_arg = param::word("sheets", sheets_words).or_("active").with_synonyms(sheets_spellings);
constexpr Param export_args[] = {param::text("path"), sheets_arg, param::text("range"), param::flag("fitToPage")};
constexpr Param preview_args[] = {param::whole("page"), sheets_arg, param::text("range"), param::flag("fitToPage")};
// Null counts here: it clears a range and sets a page count to 0. The breaks are lists of numbers
// or texts ("46", "K"), and `header` and `footer` are a margin (a number) or the text printed
// there.
constexpr Param margin_members[] = {param::number("left"),   param::number("right"), param::number("top"),
                                    param::number("bottom"), param::number("header"), param::number("footer")};
constexpr Param row_break_item[] = {param::whole("row").lenient()};
constexpr Param col_break_item[] = {param::column("column")};
constexpr Param setup_args[] = {
    param::sheet(),
    param::word("orientation", ::quorvane::print::page_orientations),
    // Stored as typed, once the word is known to have a size.
    param::word("paper", ::quorvane::print::paper_names).loosely(),
    param::records("margins", margin_members).or_object(),
    param::number("left"),
    param::number("right"),
    param::number("top"),
    param::number("bottom"),
    param::any("header"),  // a margin in inches, or the header's text
    param::any("footer"),
    param::text("titleRows"),
    param::text("titleCols"),
    param::text("printArea"),
    param::records("rowBreaks", row_break_item),
    param::records("colBreaks", col_break_item),
    param::number("scale").clamped(10, 400),
    param::whole("fitWidth"),
    param::whole("fitHeight"),
    param::flag("fitToPage"),
    param::flag("centerH"),
    param::flag("centerV"),
    param::flag("gridlines"),
    param::flag("headings"),
};

constexpr std::string_view export_text =
    R"x({path?, sheets?: active|all, range?: "A1:F40" (active sheet), fitToPage?: bool} → {pages, bytes, )x"
    R"x(path} or {pages, bytes, base64} when no path. Honours each sheet's Page Setup.)x";
constexpr std::string_view print_text =
    R"x({path?, sheets?: active|all, range?, fitToPage?: bool} → {pages, bytes, base64} — the PDF the UI )x"
    R"x(hands to the system print dialog)x";
constexpr std::string_view preview_text =
    R"x({page? (1-based), sheets?: active|all, range?, fitToPage?} → {pages, pageList: [{page, sheet, )x"
    R"x(range, rows, columns, scale, paper, orientation, width, height}]})x";
constexpr std::string_view setup_text =
    R"x({sheet?, orientation?: portrait|landscape, paper?: Letter|Legal|A4|A3|A5|Tabloid|Executive|Ledger|)x"
    R"x(B5, margins?: {left,right,top,bottom,header,footer} (inches; also accepted as top-level keys), )x"
    R"x(scale?: 10..400, fitWidth?, fitHeight? (pages; 0 = automatic), fitToPage?: bool, centerH?, )x"
    R"x(centerV?, gridlines?, headings?, header?: "&L&A&RPage &P of &N", footer?, printArea?: "A1:F50" )x"
    R"x(("" clears), titleRows?: "1:2", titleCols?: "A:A", rowBreaks?: [46, 91], colBreaks?: ["K"]} → )x"
    R"x(the sheet's print settings)x";

constexpr CommandSpec table[] = {
    //  id                      label            available needs     args          run            record     menu         params        shortcut
    row("file.exportPdf",       "Export as PDF", has_doc,  no_needs, export_args,  export_pdf,    journaled, export_menu, export_text,  ""),
    row("file.print",           "Print…",        has_doc,  no_needs, export_args,  print,         journaled, file_menu,   print_text,   "Cmd+P"),
    row("file.printPreview",    "Print Preview", has_doc,  no_needs, preview_args, print_preview, neither,   file_menu,   preview_text, ""),
    row("pageLayout.pageSetup", "Page Setup…",   has_doc,  no_needs, setup_args,   page_setup,    undoable,  setup_menu,  setup_text,   ""),
};

}  // namespace

std::span<const CommandSpec> specs() { return table; }

}  // namespace quorvane::cmd::print
