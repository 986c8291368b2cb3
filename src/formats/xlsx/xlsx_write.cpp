// The XLSX writer: worksheets first (they fill the shared tables), then the workbook-level parts.
#include "formats/xlsx/xlsx_write.h"

#include <algorithm>

#include "formats/package/ooxml_names.h"
#include "core/work_budget.h"
#include "formats/package/package.h"
#include "formats/package/read_budget.h"
#include "formats/package/xml.h"
#include "formats/package/zip.h"
#include "formats/xlsx/charts/chartsheet.h"
#include "formats/xlsx/comments/document_tasks.h"
#include "formats/xlsx/pivots/pivot_part.h"
#include "formats/xlsx/styles/feature_bags.h"
#include "formats/xlsx/styles/styles_read.h"
#include "formats/xlsx/styles/styles_write.h"
#include "formats/xlsx/styles/theme_part.h"
#include "formats/xlsx/tables/table_part.h"
#include "formats/xlsx/workbook/book_views.h"
#include "formats/xlsx/workbook/doc_props.h"
#include "formats/xlsx/workbook/workbook_part.h"

namespace quorvane {
namespace {

constexpr std::string_view ct_worksheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
constexpr std::string_view ct_styles = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
constexpr std::string_view ct_theme = "application/vnd.openxmlformats-officedocument.theme+xml";
constexpr std::string_view ct_sst = "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
constexpr std::string_view ct_core = "application/vnd.openxmlformats-package.core-properties+xml";
constexpr std::string_view ct_app = "application/vnd.openxmlformats-officedocument.extended-properties+xml";
constexpr std::string_view ct_person = "application/vnd.ms-excel.person+xml";
constexpr std::string_view ct_vba = "application/vnd.ms-office.vbaProject";
constexpr std::string_view decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

std::string app_xml(const DocProps& p) {
  std::string s(decl);
  s += "<Properties xmlns=\"" + std::string(names::ns_extended_properties) + "\" xmlns:vt=\"" +
       std::string(names::ns_doc_props_vtypes) + "\"><Application>Quorvane</Application>";
  if (!p.company.empty()) s += "<Company>" + xml::esc(p.company) + "</Company>";
  s += "</Properties>";
  return s;
}

int rank(std::string_view name) {
  if (name == "_rels/.rels") return 0;
  if (name.starts_with("docProps/")) return 1;
  if (name == "xl/workbook.xml") return 2;
  if (name == "xl/_rels/workbook.xml.rels") return 3;
  return 4;
}

// What the workbook holds that a file cannot take, named so that the save says it: slicers made in
// the program (files keep only the slicers they were read with), tables without a data row between
// a header and a total row, pictures without image data.
std::vector<std::string> not_writable(const Workbook& book) {
  std::vector<std::string> out;
  for (const auto& shared : book.sheets) {
    const Sheet& sheet = *shared;
    const std::string on = " on sheet \"" + sheet.name + "\" was not saved: ";
    for (const Slicer& s : sheet.slicers)
      out.push_back("slicer \"" + s.caption + "\" (table " + s.table + ", column " + s.column + ")" + on +
                    "slicers made in the program are not written to files");
    for (const Table& t : sheet.tables)
      if (!table_part::is_written(t)) out.push_back("table \"" + t.name + "\"" + on + "it has no data row");
    for (const Image& i : sheet.images)
      if (i.bytes().empty()) out.push_back("picture " + std::to_string(i.id) + on + "it holds no image");
  }
  return out;
}

}  // namespace

std::string person_guid(std::uint64_t position) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string hex(12, '0');
  std::uint64_t v = position & 0xFFFFFFFFFFFFull;
  for (int i = 11; i >= 0; --i, v >>= 4) hex[static_cast<std::size_t>(i)] = digits[v & 0xF];
  return "{00000000-0000-4000-8002-" + hex + "}";
}

namespace {

// Every entry of the package into `zip`, which must outlive what borrows its compressors here;
// the caller finishes the archive.
Result<void, IoError> write_entries(const Workbook& book, XlsxKind kind, ZipOut& zip,
                                    std::vector<std::string>* warnings) {
  // A stop met while the package is written names the save.
  const work::Doing doing("saving");
  if (book.sheets.empty()) return Err{IoError::invalid("a workbook needs at least one sheet")};
  for (const auto& sheet : book.sheets)
    for (const auto& [at, pic] : sheet->cell_pictures) {
      const Cell* c = sheet->cells.get(at.row, at.col);
      if (c && c->formula) return Err{IoError::invalid("a static cell picture cannot also contain a formula")};
    }
  BookOut out;
  out.default_type("rels", names::ct_rels);
  out.default_type("xml", names::ct_xml);
  if (book.text_runs) out.sst.seed_runs(*book.text_runs);
  write::Rels wb_rels;
  const ActiveTab active = active_tab(book);
  std::vector<std::string> sheet_ids;
  PivotWriter pivots;
  out.slicers.decide(book, &pivot_saved_as_read);
  // The sheets and the string table are read back as streams of rows and items, under the reader's
  // cap for those: a workbook that would pass it is refused here rather than saved unopenable.
  std::uint64_t streamed = 0;
  const auto within_reach = [&](const ZipDeflate& part) -> Result<void, IoError> {
    streamed += part.size();
    if (streamed <= Package::max_streamed) return {};
    return Err{IoError::too_large("its sheets would take more than " + std::to_string(Package::max_streamed) +
                                  " bytes of XML, more than a file can hold and still be opened again")};
  };
  for (std::size_t i = 0; i < book.sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    // A sheet's text goes to the file as it is compressed, ahead of the parts listed before it
    // (they are known only once every sheet is written): a large sheet is never held whole.
    auto text = zip.stream("xl/worksheets/sheet" + n + ".xml");
    if (!text) return Err{std::move(text).error()};
    auto rels = write_sheet(book, i, !active.chartsheet && i == active.sheet, out, *text);
    if (!rels) return Err{std::move(rels).error()};
    if (work::stopped()) return Err{budget_stop()};
    if (auto r = within_reach(*text); !r) return r;
    pivots.add_sheet(book, i, out, *rels, &out.dxfs);
    out.part("xl/worksheets/sheet" + n + ".xml", ct_worksheet, std::string());
    out.deflated.emplace("xl/worksheets/sheet" + n + ".xml", std::move(*text));
    if (!rels->empty()) out.part("xl/worksheets/_rels/sheet" + n + ".xml.rels", std::nullopt, rels->xml());
    sheet_ids.push_back(wb_rels.add("worksheet", "worksheets/sheet" + n + ".xml"));
  }
  pivots.add_lone_caches(book, out);
  const std::vector<ChartsheetOut> chartsheets = write_chartsheets(book, out, wb_rels);
  // Every thread is written now: a document task kept as read names only ids this save holds.
  const std::optional<KeptContent> tasks =
      book.kept ? comments_part::tasks_mended(*book.kept, out.thread_ids, warnings) : std::nullopt;
  const write::KeptBookText kept = write::write_workbook(tasks ? &*tasks : book.kept.get(), wb_rels, out);
  const std::string extensions = slicer_kept::write_workbook(book, out, wb_rels) + kept.extensions;
  std::string wb_text =
      workbook_xml(book, sheet_ids, out, kept.after_sheets, pivots.workbook_xml(wb_rels), extensions, chartsheets);
  if (warnings) {
    warnings->insert(warnings->end(), pivots.left_out().begin(), pivots.left_out().end());
    for (std::string& line : not_writable(book)) warnings->push_back(std::move(line));
  }

  NumFmts num_fmts;
  out.part("xl/styles.xml", ct_styles,
           write_styles(book, out.dxfs, num_fmts, pivots.number_formats(book), kept.styles_extensions));
  if (!kept.styles_rels.empty()) out.part("xl/_rels/styles.xml.rels", std::nullopt, kept.styles_rels.xml());
  std::move(pivots).finish(book, out, [&num_fmts](std::string_view code) { return num_fmts.find(code); });
  wb_rels.add("styles", "styles.xml");
  const auto& styles = book.styles.styles();
  if (std::any_of(styles.begin(), styles.end(), [](const Style& s) { return s.num_fmt.text() == "checkbox"; })) {
    out.part("xl/featurePropertyBag/featurePropertyBag.xml", feature_bags::ct_bags, feature_bags::checkbox_part());
    wb_rels.add_uri(names::rel_feature_bags, "featurePropertyBag/featurePropertyBag.xml");
  }
  out.part("xl/theme/theme1.xml", ct_theme, theme_part_text(book.theme, book.kept.get()));
  wb_rels.add("theme", "theme/theme1.xml");
  auto sst = zip.stream("xl/sharedStrings.xml");
  if (!sst) return Err{std::move(sst).error()};
  if (auto r = out.sst.write(*sst); !r) return Err{std::move(r).error()};
  if (auto r = within_reach(*sst); !r) return r;
  out.part("xl/sharedStrings.xml", ct_sst, std::string());
  out.deflated.emplace("xl/sharedStrings.xml", std::move(*sst));
  wb_rels.add("sharedStrings", "sharedStrings.xml");
  const KeptPart* rich_types = book.kept && book.kept->rich_value_types ? &*book.kept->rich_value_types : nullptr;
  if (auto r = richdata::write_metadata(out, wb_rels, rich_types); !r) return Err{std::move(r).error()};
  if (!out.persons.empty()) {
    std::string s(decl);
    s += "<personList xmlns=\"" + std::string(names::ns_threaded_comments) + "\" xmlns:x=\"" + std::string(names::ns_main) + "\">";
    for (std::size_t k = 0; k < out.persons.size(); ++k) {
      const std::string p = xml::esc_attr(out.persons[k]);
      s += "<person displayName=\"" + p + "\" id=\"" + person_guid(k) + "\" userId=\"" + p + "\" providerId=\"None\"/>";
    }
    s += "</personList>";
    out.part("xl/persons/person.xml", ct_person, std::move(s));
    wb_rels.add_uri(names::rel_person, "persons/person.xml");
  }
  out.part("xl/workbook.xml", kind.main_content_type(), std::move(wb_text));
  if (kind.macro_enabled() && book.vba_project) {
    wb_rels.add("vbaProject", "vbaProject.bin");
    out.part("xl/vbaProject.bin", ct_vba, std::string(book.vba_project->begin(), book.vba_project->end()));
    // The project goes back unchanged, so its signatures still sign it.
    if (book.kept && !book.kept->vba_rels.empty()) {
      const write::Renames renames = write::write_parts(out, book.kept->vba_parts);
      out.part("xl/_rels/vbaProject.bin.rels", std::nullopt, write::part_rels_xml(book.kept->vba_rels, renames));
    }
  } else if (book.vba_project && warnings) {
    warnings->emplace_back(book.kept && !book.kept->vba_rels.empty()
                               ? "macros (VBA project) and their signatures were left out: this file type cannot hold "
                                 "them; save as .xlsm to keep them"
                               : "macros (VBA project) were left out: this file type cannot hold them; save as .xlsm "
                                 "to keep them");
  }
  out.part("xl/_rels/workbook.xml.rels", std::nullopt, wb_rels.xml());
  out.part("docProps/core.xml", ct_core, doc_props::core_xml(book));
  out.part("docProps/app.xml", ct_app, app_xml(book.props));
  write::Rels pkg_rels;
  pkg_rels.add("officeDocument", "xl/workbook.xml");
  pkg_rels.add("core-properties", "docProps/core.xml");
  pkg_rels.add("extended-properties", "docProps/app.xml");
  write::write_package_rels(pkg_rels, out);
  out.part("_rels/.rels", std::nullopt, pkg_rels.xml());

  // Every part is made: one the budget stopped is not whole, and nothing is written of the package.
  if (work::stopped()) return Err{budget_stop()};
  std::vector<std::size_t> order(out.parts.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return rank(out.parts[a].first) < rank(out.parts[b].first); });
  // At most the compressed parts, the texts still to compress (DEFLATE barely grows any) and the
  // headers; the room left unused is never touched.
  std::uint64_t room = 65536;
  for (const auto& [name, packed] : out.deflated) room += packed.packed_size() + 2 * name.size() + 128;
  for (const auto& [name, text] : out.parts) room += text.size() + text.size() / 1024 + 2 * name.size() + 128;
  for (const auto& [name, bytes] : out.held) room += bytes->size() + bytes->size() / 1024;
  zip.reserve(room);
  if (auto r = zip.add("[Content_Types].xml", out.content_types_xml()); !r) return Err{std::move(r).error()};
  for (const std::size_t i : order) {
    const std::string& name = out.parts[i].first;
    if (const auto packed = out.deflated.find(name); packed != out.deflated.end()) {
      if (work::piece()) return Err{budget_stop()};
      if (auto r = zip.add_deflated(name, std::move(packed->second)); !r) return Err{std::move(r).error()};
      out.deflated.erase(packed);
      continue;
    }
    const auto held = out.held.find(name);
    const std::string_view bytes = held != out.held.end() && held->second ? *held->second : out.parts[i].second;
    // Compressing a part is a piece of the save weighed by its text, so that thousands of small
    // parts look at the budgets as often as a few large ones do.
    if (work::piece(bytes.size())) return Err{budget_stop()};
    if (auto r = zip.add(name, bytes); !r) return Err{std::move(r).error()};
    std::string().swap(out.parts[i].second);  // compressed now: its text need not be held to the end
  }
  if (work::stopped()) return Err{budget_stop()};
  return {};
}

}  // namespace

Result<std::string, IoError> write_xlsx(const Workbook& book, XlsxKind kind, std::vector<std::string>* warnings) {
  ZipOut zip;
  if (auto r = write_entries(book, kind, zip, warnings); !r) return Err{std::move(r).error()};
  return zip.finish();
}

Result<std::uint64_t, IoError> write_xlsx(const Workbook& book, XlsxKind kind, ZipSink& sink,
                                          std::vector<std::string>* warnings) {
  ZipOut zip(sink);
  if (auto r = write_entries(book, kind, zip, warnings); !r) return Err{std::move(r).error()};
  if (auto r = zip.finish(); !r) return Err{std::move(r).error()};
  return zip.size();
}

}  // namespace quorvane
