// The print family's command table. Handlers live beside it, one topic per file.
#include "engine/cmd/print/print.h"

#include "engine/cmd/print/handlers.h"

namespace quorvane::cmd::print {
namespace {

constexpr CommandSpec rows[] = {
    {.id = "file.exportPdf", .label = "Export as PDF", .enabled = has_doc, .run = export_pdf,
     .record = Record::JournalOnly, .menu = {{"File", "Export"}},
     .params = R"x({path?, sheets?: active|all, range?: "A1:F40" (active sheet), fitToPage?: bool} → {pages, bytes, )x"
               R"x(path} or {pages, bytes, base64} when no path. Honours each sheet's Page Setup.)x",
     .shortcut = ""},
    {.id = "file.print", .label = "Print…", .enabled = has_doc, .run = print, .record = Record::JournalOnly,
     .menu = {{"File"}},
     .params = R"x({path?, sheets?: active|all, range?, fitToPage?: bool} → {pages, bytes, base64} — the PDF the UI )x"
               R"x(hands to the system print dialog)x",
     .shortcut = "Cmd+P"},
    {.id = "file.printPreview", .label = "Print Preview", .enabled = has_doc, .run = print_preview,
     .record = Record::Neither, .menu = {{"File"}},
     .params = R"x({page? (1-based), sheets?: active|all, range?, fitToPage?} → {pages, pageList: [{page, sheet, )x"
               R"x(range, rows, columns, scale, paper, orientation, width, height}]})x",
     .shortcut = ""},
    {.id = "pageLayout.pageSetup", .label = "Page Setup…", .enabled = has_doc, .run = page_setup,
     .record = Record::JournalUndo, .menu = {{"Page Layout", "Page Setup"}},
     .params = R"x({sheet?, orientation?: portrait|landscape, paper?: Letter|Legal|A4|A3|A5|Tabloid|Executive|Ledger|)x"
               R"x(B5, margins?: {left,right,top,bottom,header,footer} (inches; also accepted as top-level keys), )x"
               R"x(scale?: 10..400, fitWidth?, fitHeight? (pages; 0 = automatic), fitToPage?: bool, centerH?, )x"
               R"x(centerV?, gridlines?, headings?, header?: "&L&A&RPage &P of &N", footer?, printArea?: "A1:F50" )x"
               R"x(("" clears), titleRows?: "1:2", titleCols?: "A:A", rowBreaks?: [46, 91], colBreaks?: ["K"]} → )x"
               R"x(the sheet's print settings)x",
     .shortcut = ""},
};

}  // namespace

std::span<const CommandSpec> specs() { return rows; }

}  // namespace quorvane::cmd::print
