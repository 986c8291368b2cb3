// One worksheet part: its elements in schema order, and the side parts that hang off it.
#include "xlsx/kept_sheet.h"
#include "xlsx/names.h"
#include "xlsx/sheet_io.h"
#include "xlsx/sheet_rules.h"

namespace quorvane {

std::pair<std::string, write::Rels> write_sheet(const Workbook& book, std::size_t index, bool is_active_tab,
                                                BookOut& out) {
  if (index >= book.sheets.size()) return {};
  write::Rels rels;
  write::SheetOut so{book, index, book.sheet(index), out, rels, is_active_tab};
  const Sheet& sheet = so.sheet;

  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"";
  s += names::ns_main;
  s += "\" xmlns:r=\"";
  s += names::ns_rel;
  s += "\">";
  // sheetPr, dimension, sheetViews, sheetFormatPr, cols
  write::sheet_data_xml(so, write::table_header_names(sheet), s);
  // sheetProtection, protectedRanges
  write::auto_filter_xml(so, s);
  // mergeCells
  write::cond_formats_xml(so, s);
  write::validations_xml(so, s);
  // hyperlinks, printOptions
  write::SheetKept kept = write::SheetKept::write(so);
  // pageMargins, pageSetup (with kept.page_setup_id()), headerFooter, rowBreaks, colBreaks, drawing
  if (!sheet.comments.empty()) {
    const std::uint32_t k = ++out.comments;
    if (write::write_comment_parts(so, k))
      rels.add_uri(names::rel_threaded_comment, "../threadedComments/threadedComment" + std::to_string(k) + ".xml");
    s += "<legacyDrawing r:id=\"" + kept.note_drawing(so, k) + "\"/>";
  } else if (const auto id = kept.lone_vml(so)) {
    s += "<legacyDrawing r:id=\"" + *id + "\"/>";
  }
  s += kept.elements();
  write::table_parts_xml(so, s);
  // extLst with the sparklines
  s += "</worksheet>";
  return {std::move(s), std::move(rels)};
}

}  // namespace quorvane
