// One worksheet part: its elements in schema order, and the side parts that hang off it.
#include "core/work_budget.h"
#include "formats/package/ooxml_names.h"
#include "formats/package/read_budget.h"
#include "formats/package/write_budget.h"
#include "formats/xlsx/drawings/drawing_part.h"
#include "formats/xlsx/kept/kept_sheet.h"
#include "formats/xlsx/layout/sheet_layout.h"
#include "formats/xlsx/page_setup/sheet_print.h"
#include "formats/xlsx/rules/sheet_rules.h"
#include "formats/xlsx/sheets/sheet_io.h"
#include "formats/xlsx/slicers/slicer_kept.h"

namespace quorvane {
namespace {

// The worksheet's text; with `stream`, all of it but a tail has gone there by the end.
Result<std::pair<std::string, write::Rels>, IoError> sheet_text(const Workbook& book, std::size_t index,
                                                                bool is_active_tab, BookOut& out, ZipDeflate* stream) {
  if (index >= book.sheets.size()) return std::pair<std::string, write::Rels>{};
  write::Rels rels;
  write::SheetOut so{book, index, book.sheet(index), out, rels, is_active_tab};
  const Sheet& sheet = so.sheet;
  const std::map<CellRef, std::string> header_names = write::table_header_names(sheet);

  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"";
  // Room for the cells up front: growing a large text by doubling copies it and holds both copies
  // at once, while room that stays unused is never touched and costs no memory.
  if (stream) s.reserve(2 * ZipDeflate::chunk);
  else s.reserve(std::min<std::uint64_t>(sheet.cells.len(), 50'000'000) * 64 + 65536);
  s += names::ns_main;
  s += "\" xmlns:r=\"";
  s += names::ns_rel;
  s += "\">";
  write::sheet_pr_xml(so, s);
  write::dimension_xml(so, header_names, s);
  write::sheet_views_xml(so, s);
  write::sheet_format_pr_xml(so, s);
  write::cols_xml(so, s);
  if (auto r = write::sheet_data_xml(so, header_names, s, stream); !r) return Err{std::move(r).error()};
  // Kept elements stand at their places; known once the kept relationships are (below).
  const std::size_t sheet_calc_at = s.size();
  // The text after the rows counts as it grows: what each group of elements adds is noted
  // against the memory budget (the heap is measured once per megabyte noted), and a stop met
  // there ends the part.
  std::size_t noted = s.size();
  const auto grew = [&] {
    if (s.size() > noted) static_cast<void>(memory_budget::allow(s.size() - noted));
    noted = s.size();
    return work::stopped();
  };
  // Lists of cells kept as read stand where the schema puts them.
  const KeptContent* as_read = sheet.kept.get();
  const auto slotted_list = [&](std::vector<KeptText> KeptContent::*list) {
    if (as_read)
      for (const KeptText& item : as_read->*list) s += item.markup();
  };
  write::sheet_protection_xml(so, s);
  write::protected_ranges_xml(so, s);
  slotted_list(&KeptContent::scenarios);
  write::auto_filter_xml(so, s);
  // A sort state outside a filter stands here, before the consolidation sources, which may name
  // another workbook through a kept relationship; both known below.
  const std::size_t sort_state_at = s.size();
  // The custom views stand here; their page setups name the kept relationships, known below.
  const std::size_t custom_views_at = s.size();
  write::merge_cells_xml(so, s);
  const std::size_t phonetic_at = s.size();
  if (grew()) return Err{budget_stop()};
  write::cond_formats_xml(so, s);
  if (grew()) return Err{budget_stop()};
  write::validations_xml(so, s);
  if (grew()) return Err{budget_stop()};
  // External hyperlinks take the first relationship ids of the worksheet.
  write::hyperlinks_xml(so, s);
  write::print_options_xml(so, s);
  write::SheetKept kept = write::SheetKept::write(so);
  // Inserted from the last place to the first, so each earlier place still stands where it was.
  s.insert(phonetic_at, kept.as_read("phoneticPr"));
  s.insert(custom_views_at, kept.custom_views());
  s.insert(sort_state_at, kept.as_read("sortState") + kept.consolidation());
  s.insert(sheet_calc_at, kept.as_read("sheetCalcPr"));
  write::page_margins_xml(so, s);
  write::page_setup_xml(so, kept.page_setup_id(), s);
  write::header_footer_xml(so, s);
  write::breaks_xml(so, s);
  s += kept.as_read("customProperties");
  slotted_list(&KeptContent::cell_watches);
  s += kept.ignored_errors();
  s += kept.as_read("smartTags");
  const std::string slicers = slicer_kept::write_sheet(so);
  // After the kept parts' relationships, before the comments'.
  drawing::write_sheet_drawing(so, s);
  if (!sheet.comments.empty()) {
    const std::uint32_t k = ++out.comments;
    if (write::write_comment_parts(so, k))
      rels.add_uri(names::rel_threaded_comment, "../threadedComments/threadedComment" + std::to_string(k) + ".xml");
    s += "<legacyDrawing r:id=\"" + kept.note_drawing(so, k) + "\"/>";
  } else if (const auto id = kept.lone_vml(so)) {
    s += "<legacyDrawing r:id=\"" + *id + "\"/>";
  }
  s += kept.elements();
  s += kept.as_read("webPublishItems");
  write::table_parts_xml(so, s);
  // The extension list is written in place: a long text in it (a sparkline's formula, markup kept
  // as read) is made once, in the part's text, each writer asking the memory budget for its room.
  const std::size_t ext_at = s.size();
  s += "<extLst>";
  const std::size_t ext_from = s.size();
  if (room_to_append(s, so.cf_extension.size())) s += so.cf_extension;
  write::validations_extension_xml(so, s);
  write::sparklines_xml(so, s);
  if (room_to_append(s, slicers.size())) s += slicers;
  const std::string& kept_extensions = kept.extensions();
  if (room_to_append(s, kept_extensions.size())) s += kept_extensions;
  if (s.size() == ext_from) {
    s.resize(ext_at);
  } else {
    s += "</extLst>";
  }
  s += "</worksheet>";
  if (grew()) return Err{budget_stop()};
  return std::pair{std::move(s), std::move(rels)};
}

}  // namespace

std::pair<std::string, write::Rels> write_sheet(const Workbook& book, std::size_t index, bool is_active_tab,
                                                BookOut& out) {
  auto r = sheet_text(book, index, is_active_tab, out, nullptr);
  return r ? std::move(*r) : std::pair<std::string, write::Rels>{};  // only a stream can fail
}

Result<write::Rels, IoError> write_sheet(const Workbook& book, std::size_t index, bool is_active_tab, BookOut& out,
                                         ZipDeflate& into) {
  auto r = sheet_text(book, index, is_active_tab, out, &into);
  if (!r) return Err{std::move(r).error()};
  // A part whose writing the budget stopped is not whole: the save fails with the budget's message.
  if (work::stopped()) return Err{budget_stop()};
  if (auto done = into.finish(r->first); !done) return Err{std::move(done).error()};
  return std::move(r->second);
}

}  // namespace quorvane
