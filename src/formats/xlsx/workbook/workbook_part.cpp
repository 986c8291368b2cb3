// The workbook part's text: sheets, active tab, defined names with print names, protection, calc settings.
#include "formats/xlsx/workbook/workbook_part.h"

#include <algorithm>
#include <set>

#include "core/text.h"
#include "core/work_budget.h"
#include "formats/package/ooxml_names.h"
#include "formats/package/write_budget.h"
#include "formats/package/xml.h"
#include "formats/xlsx/cells/fmla.h"
#include "formats/xlsx/layout/sheet_layout.h"
#include "formats/xlsx/sheets/kept_rule.h"
#include "formats/xlsx/workbook/book_views.h"
#include "formula/printer.h"

namespace quorvane {
namespace {

// The workbook's kept elements of that local name (file sharing, smart tag settings, web
// publishing and the like), as read.
std::string book_settings_xml(const Workbook& book, std::string_view element) {
  if (!book.kept) return {};
  std::string s;
  for (const KeptText& item : book.kept->book_settings) {
    const std::string_view x = item.markup();
    const std::size_t end = x.find_first_of(" \t\r\n/>", 1);
    std::string_view qname = x.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
    if (const std::size_t colon = qname.rfind(':'); colon != std::string_view::npos) qname.remove_prefix(colon + 1);
    if (qname == element) s += x;
  }
  return s;
}

// The workbook's protection: the structure lock from the model, merged over the element as read.
// The file's windows and revisions locks, with their passwords, stay whatever the model says now.
// The model owns the structure lock and its verifier: a verifier the model did not take (a
// password guarding only the windows lock) goes back only while the structure protection is as
// read; once a command turned it on or off, the old hash would stand beside the new one, or
// guard a lock the password given to the command has opened.
std::string book_protection_xml(const Workbook& book) {
  const StructureProtection now = book.structure_protection();
  std::string own;
  if (now.on && now.password) own = password_attrs(*now.password, "workbook");
  std::string rest;
  if (const auto read = book.kept_protection.against(now)) {
    const std::string as_read =
        read.holds
            ? *read.markup
            : kept::attrs_without(*read.markup, {"workbookPassword", "workbookPasswordCharacterSet",
                                                 "workbookAlgorithmName", "workbookHashValue", "workbookSaltValue",
                                                 "workbookSpinCount"});
    rest = kept::merge_attrs(own, as_read, {"lockStructure"}).substr(own.size());
  }
  if (!now.on) return rest.empty() ? std::string() : "<workbookProtection" + rest + "/>";
  return "<workbookProtection" + own + rest + " lockStructure=\"1\"/>";
}

}  // namespace

std::string abs_range(const RangeRef& r) {
  const auto row = [](std::uint32_t x) { return std::to_string(std::uint64_t(x) + 1); };
  if (r.start.col == 0 && r.end.col == CellRef::max_col) {
    if (r.start.row == 0 && r.end.row == CellRef::max_row) return "$A$1:$XFD$1048576";
    return "$" + row(r.start.row) + ":$" + row(r.end.row);
  }
  if (r.start.row == 0 && r.end.row == CellRef::max_row)
    return "$" + col_to_letters(r.start.col) + ":$" + col_to_letters(r.end.col);
  const std::string a = "$" + col_to_letters(r.start.col) + "$" + row(r.start.row);
  if (r.start == r.end) return a;
  return a + ":$" + col_to_letters(r.end.col) + "$" + row(r.end.row);
}

std::string workbook_xml(const Workbook& book, const std::vector<std::string>& sheet_rel_ids, const BookOut& out,
                         std::string_view kept_xml, std::string_view pivot_caches_xml, std::string_view extensions,
                         std::span<const ChartsheetOut> chartsheets) {
  const ActiveTab active_as = active_tab(book);
  const std::size_t active = active_as.sheet;
  bool any_visible = active_as.chartsheet.has_value();  // the chart sheet shown first
  for (const auto& s : book.sheets) any_visible = any_visible || s->visibility == Visibility::Visible;
  // Chart sheets stand among the worksheets, so what names a sheet by its place counts them too.
  const auto place = [&](std::size_t i) {
    return i + static_cast<std::size_t>(std::count_if(chartsheets.begin(), chartsheets.end(),
                                                      [&](const ChartsheetOut& c) { return c.after <= i; }));
  };

  std::string sheets;
  const auto chartsheets_at = [&](std::size_t after) {
    for (std::size_t k = 0; k < chartsheets.size(); ++k) {
      const ChartsheetOut& c = chartsheets[k];
      if (c.after != after) continue;
      sheets += "<sheet name=\"" + xml::esc_attr(first_chars(c.name, Workbook::max_sheet_name_chars)) +
                "\" sheetId=\"" + std::to_string(book.sheets.size() + k + 1) + "\"";
      if (c.visibility != Visibility::Visible)
        sheets += c.visibility == Visibility::Hidden ? " state=\"hidden\"" : " state=\"veryHidden\"";
      sheets += " r:id=\"" + c.rid + "\"/>";
    }
  };
  for (std::size_t i = 0; i < book.sheets.size(); ++i) {
    chartsheets_at(i);
    const Sheet& sh = book.sheet(i);
    sheets += "<sheet name=\"" + xml::esc_attr(first_chars(sh.name, Workbook::max_sheet_name_chars)) + "\" sheetId=\"" +
              std::to_string(i + 1) + "\"";
    if (sh.visibility != Visibility::Visible && !(i == active && !any_visible))
      sheets += sh.visibility == Visibility::Hidden ? " state=\"hidden\"" : " state=\"veryHidden\"";
    sheets += " r:id=\"" + (i < sheet_rel_ids.size() ? sheet_rel_ids[i] : "rId" + std::to_string(i + 1)) + "\"/>";
  }
  chartsheets_at(book.sheets.size());

  std::string names;
  std::set<std::pair<std::string, std::optional<std::size_t>>> written;
  for (const DefinedName& n : book.names) {
    // Weighed by their formulas; the writer fails once the work is stopped.
    if (work::piece(n.formula.size())) break;
    if (n.scope && *n.scope >= book.sheets.size()) continue;
    if (!written.emplace(ascii_lower(n.name), n.scope).second) continue;
    // A slicer cache that went takes the name that stood for it.
    if (!n.scope && out.dropped_names.contains(ascii_lower(n.name)) && n.formula == "#N/A") continue;
    names += "<definedName name=\"" + xml::esc_attr(xml::encode_unwritable(n.name)) + "\"";
    if (n.scope) names += " localSheetId=\"" + std::to_string(place(*n.scope)) + "\"";
    if (n.hidden) names += " hidden=\"1\"";
    if (!n.comment.empty()) names += " comment=\"" + xml::esc_attr(xml::encode_unwritable(n.comment)) + "\"";
    // Appended in place: a name of many megabytes is made once in its file form and once here.
    names += '>';
    xml::append_esc(names, fmla::name_to_file(n.formula));
    names += "</definedName>";
  }
  for (std::size_t k = 0; k < out.chartex_names.size(); ++k)
    names += "<definedName name=\"_xlchart.v1." + std::to_string(k) + "\" hidden=\"1\">" +
             xml::esc(fmla::text_to_file(out.chartex_names[k])) + "</definedName>";
  for (std::size_t i = 0; i < book.sheets.size(); ++i) {
    const Sheet& sh = book.sheet(i);
    const std::string q = quote_sheet(sh.name);
    if (!sh.print.print_areas.empty()) {
      std::string areas;
      for (const RangeRef& area : sh.print.print_areas) {
        if (!areas.empty()) areas += ",";
        areas += q + "!" + abs_range(area);
      }
      names += "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"" + std::to_string(place(i)) + "\">" +
               xml::esc(areas) + "</definedName>";
    } else if (const auto kept = sh.print.kept_print_area.against(true); kept.holds) {
      names += "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"" + std::to_string(place(i)) + "\">" +
               xml::esc(*kept.markup) + "</definedName>";
    }
    std::string titles;
    if (const auto& c = sh.print.title_cols) titles = q + "!" + abs_range(RangeRef::cols(c->first, c->second));
    if (const auto& r = sh.print.title_rows) {
      if (!titles.empty()) titles += ",";
      titles += q + "!" + abs_range(RangeRef::rows(r->first, r->second));
    }
    if (const auto kept = sh.print.kept_print_titles.against(true); titles.empty() && kept.holds) titles = *kept.markup;
    if (!titles.empty())
      names += "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"" + std::to_string(place(i)) + "\">" + xml::esc(titles) +
               "</definedName>";
    // Readers find a sheet's AutoFilter by this hidden name of the sheet, and some import none
    // without it; a filter over a table's cells is not written, and neither is its name.
    if (const auto& f = sh.autofilter;
        f && std::none_of(sh.tables.begin(), sh.tables.end(), [&](const Table& t) { return f->range.intersection(t.range); }))
      names += "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"" + std::to_string(place(i)) +
               "\" hidden=\"1\">" + xml::esc(q + "!" + abs_range(f->range)) + "</definedName>";
  }

  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook xmlns=\"";
  s += names::ns_main;
  s += "\" xmlns:r=\"";
  s += names::ns_rel;
  s += "\">";
  s += book_settings_xml(book, "fileSharing");
  s += book.date_system == DateSystem::D1904 ? "<workbookPr date1904=\"1\"/>" : "<workbookPr/>";
  s += book_protection_xml(book);
  // A chart sheet shown first stands after the worksheets before it and the chart sheets before it.
  std::size_t position = place(active);
  for (std::size_t j = 0; j < chartsheets.size(); ++j)
    if (active_as.chartsheet && chartsheets[j].source == *active_as.chartsheet) position = chartsheets[j].after + j;
  s += book_views_xml(book, position, book.sheets.size() + chartsheets.size());
  s += "<sheets>" + sheets + "</sheets>";
  s += kept_xml;
  if (!names.empty() && room_to_append(s, names.size())) {
    s += "<definedNames>";
    s += names;
    s += "</definedNames>";
  }
  const CalcSettings& c = book.calc;
  s += "<calcPr calcId=\"191029\"";
  if (c.mode == CalcMode::AutomaticExceptTables) s += " calcMode=\"autoNoTable\"";
  if (c.mode == CalcMode::Manual) s += " calcMode=\"manual\"";
  if (c.iterative) s += " iterate=\"1\"";
  if (c.iterative || c.max_iterations != 100) s += " iterateCount=\"" + std::to_string(c.max_iterations) + "\"";
  if (c.iterative || !(c.max_change == 0.001)) s += " iterateDelta=\"" + xml::num(c.max_change) + "\"";
  if (c.precision_as_displayed) s += " fullPrecision=\"0\"";
  if (book.kept && book.kept->r1c1) s += " refMode=\"R1C1\"";
  if (out.full_calc) s += " fullCalcOnLoad=\"1\"";
  s += "/>";
  s += book_settings_xml(book, "oleSize");
  // The views name their first sheet by the id this save gives it.
  s += custom_views_xml(book, [&](std::string_view name) -> std::optional<std::size_t> {
    if (const auto i = book.sheet_index(name)) return *i + 1;
    for (std::size_t k = 0; k < chartsheets.size(); ++k)
      if (chartsheets[k].source < book.chartsheets.size() && iequals_ascii(book.chartsheets[chartsheets[k].source]->name, name))
        return book.sheets.size() + k + 1;
    return std::nullopt;
  });
  s += pivot_caches_xml;
  for (const std::string_view e : {"smartTagPr", "smartTagTypes", "webPublishing", "fileRecoveryPr", "webPublishObjects"})
    s += book_settings_xml(book, e);
  if (!extensions.empty()) s += "<extLst>" + std::string(extensions) + "</extLst>";
  s += "</workbook>";
  return s;
}

}  // namespace quorvane
