// Page rendering: every laid-out page of the chosen sheets drawn into one PDF document, with
// repeated titles, headings, cells, header and footer, page numbers running across sheets.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/print/layout.h"
#include "pdf/document.h"

namespace quorvane {
struct Workbook;
namespace cf {
class CfCache;
}
namespace pdf {
class Page;
}
}  // namespace quorvane

namespace quorvane::print {

struct RenderedPdf {
  pdf::PdfFile file;        // the whole file, in pieces
  std::uint64_t pages = 0;  // pages drawn; 0 leaves the writer's one blank page
};

// `title` is the document's display title (&F, and the PDF title when the workbook has none);
// `path_text` its path, empty without one (&Z). The calling thread's work budget is looked at
// after every page (and every few thousand cells inside one): none when it stopped the work,
// and then nothing of the document is kept.
std::optional<RenderedPdf> render_pdf(const Workbook& wb, const std::vector<SheetLayout>& layouts,
                                      std::string_view title, std::string_view path_text);

// Draws the cells of one block: gridlines, fills and data bars, borders, pictures in cells and
// text. `cf` is the sheet's conditional-format cache, null when the sheet has no rules;
// `zero_cols` the sheet's runs of hidden columns when the caller keeps them across blocks (null:
// found here).
class ZeroColumns;
void draw_block(pdf::Page& page, const Block& block, const PrintSettings& settings, cf::CfCache* cf,
                const ZeroColumns* zero_cols = nullptr);

}  // namespace quorvane::print
