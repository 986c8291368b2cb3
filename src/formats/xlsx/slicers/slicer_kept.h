// Slicers and timelines read from a file: their parts, their caches, the extension-list entries
// naming them and the drawing shapes showing them, kept as written while the PivotTables and
// tables they filter exist, and dropped cleanly with every reference once they do not.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/package/write_out.h"
#include "formats/xlsx/sheets/read_ctx.h"
#include "formats/xlsx/sheets/sheet_text.h"
#include "formats/xlsx/sheets/slicer_plan.h"
#include "model/kept_content/content.h"
#include "model/kept_content/slicers.h"
#include "model/workbook.h"

namespace quorvane {

struct BookOut;
namespace write {
struct SheetOut;
}

namespace slicer_kept {

// Whether a worksheet's extension-list entry of that uri names slicer or timeline parts.
bool names_sheet_parts(std::string_view uri);

// One worksheet's slicer and timeline parts, from the extension-list entries that name them, and
// the shapes of its drawing that show them; set on `dest` when there is any.
void read_sheet(read::Ctx& ctx, std::string_view sheet_name, const std::vector<KeptRel>& rels,
                const SheetText& text, KeptContent& dest);
// The workbook's slicer and timeline caches, each tied to the PivotTables or the table it filters
// by their ids in `book`, whose sheets are read: `positions` maps each sheet of the file, in order,
// to the model sheet it became, and `sheet_parts` names each model sheet's part.
void read_workbook(read::Ctx& ctx, std::string_view wb_part, const El& wb_root,
                   std::span<const std::optional<std::size_t>> positions, std::span<const std::string> sheet_parts,
                   Workbook& book);

// The sheet's slicer and timeline parts (what of them is alive) with their relationships; returns
// the entries of the worksheet's extension list, and adds the shapes of what was written to the
// drawing's kept anchors of `so`.
std::string write_sheet(write::SheetOut& so);
// The workbook's caches that some written slicer or timeline names, with their relationships and
// the names of the sheets, PivotTables and tables they filter as this save gives them; returns the
// entries of the workbook's extension list. The defined names of the other caches go into
// `dropped_names`.
std::string write_workbook(const Workbook& book, BookOut& out, write::Rels& wb_rels);

}  // namespace slicer_kept
}  // namespace quorvane
