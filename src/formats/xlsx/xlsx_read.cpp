// The XLSX reader: the workbook part, its settings and what is kept beside it, in a fixed order.
#include "formats/xlsx/xlsx_read.h"

#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "formats/package/read_budget.h"
#include "formats/package/xml_entities.h"
#include "formats/xlsx/book_parts_read.h"
#include "formats/xlsx/layout/sheet_layout.h"
#include "formats/xlsx/pivots/pivot_part.h"
#include "formats/xlsx/richdata/richdata.h"
#include "formats/xlsx/sheet_list_read.h"
#include "formats/xlsx/sheets/kept_read.h"
#include "formats/xlsx/sheets/sheet_io.h"
#include "formats/xlsx/slicers/slicer_kept.h"
#include "formats/xlsx/styles/styles_read.h"
#include "formats/xlsx/tables/table_part.h"
#include "formats/xlsx/workbook/book_views.h"
#include "formats/xlsx/workbook/workbook_names.h"
#include "formats/xlsx/xlsx_write.h"
#include "formula/parser.h"

namespace quorvane {
namespace {

constexpr std::uint64_t max_side_part = 536'870'912;
// The core properties part kept as read: a few elements of text.
constexpr std::uint64_t max_core_bytes = 1'048'576;

std::string_view trim(std::string_view s) {
  while (!s.empty() && xml::is_xml_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && xml::is_xml_space(s.back())) s.remove_suffix(1);
  return s;
}

void read_calc(const El& root, CalcSettings& calc) {
  const El* c = root.child("calcPr");
  if (!c) return;
  const auto mode = c->attr("calcMode");
  if (mode == "autoNoTable") calc.mode = CalcMode::AutomaticExceptTables;
  else if (mode == "manual") calc.mode = CalcMode::Manual;
  else calc.mode = CalcMode::Automatic;
  if (c->flag("iterate", false)) calc.iterative = true;
  if (const auto n = c->attr_u32("iterateCount")) calc.max_iterations = *n == 0 ? 1 : std::min<std::uint32_t>(*n, 32'767);
  if (const auto d = c->attr_f64("iterateDelta"); d && std::isfinite(*d)) calc.max_change = std::fabs(*d);
  if (c->attr_bool("fullPrecision") == false) calc.precision_as_displayed = true;
}

std::string trimmed_child_text(const El& root, std::string_view name) {
  const El* c = root.child(name);
  return c ? std::string(trim(c->text)) : std::string();
}

// The document properties, and the core properties part as read beside them (`Workbook::kept_props`):
// what the model does not hold of it goes back with the model's.
void read_props(read::Import& imp, std::span<const Rel> package_rels, Workbook& book) {
  DocProps& props = book.props;
  std::optional<std::string> core_text;
  if (const Rel* core = find_rel(package_rels, "core-properties"); core && !core->external) {
    if (auto root = imp.ctx.pkg.read_xml(core->target); root && *root) {
      const El& r = **root;
      props.title = trimmed_child_text(r, "title");
      props.subject = trimmed_child_text(r, "subject");
      props.author = trimmed_child_text(r, "creator");
      props.keywords = trimmed_child_text(r, "keywords");
      props.description = trimmed_child_text(r, "description");
      // A part the model's reader could take apart: a copy carrying entity declarations is not made.
      if (auto bytes = imp.ctx.pkg.read_limited(core->target, max_core_bytes);
          bytes && *bytes && r.name == "coreProperties" && !kept::entity_fault(core->target, **bytes))
        core_text = std::move(**bytes);
    }
  }
  if (const Rel* app = find_rel(package_rels, "extended-properties"); app && !app->external) {
    if (auto root = imp.ctx.pkg.read_xml(app->target); root && *root) props.company = trimmed_child_text(**root, "Company");
  }
  if (core_text) book.kept_props = Kept<DocProps, std::string>(props, std::move(*core_text));
}

}  // namespace

const Rel* find_rel(std::span<const Rel> rels, std::string_view kind) {
  for (const Rel& r : rels)
    if (r.kind == kind) return &r;
  return nullptr;
}

std::string over_limit_text(std::uint64_t limit, std::string_view what) {
  const std::string digits = std::to_string(limit);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return "the workbook holds more than " + grouped + " " + std::string(what);
}

namespace {

// The workbook part: its name in the package and its tree.
struct WorkbookPart {
  std::string name;
  El root;
};

// The workbook part the package's relationships name, or the usual one when that is missing.
Result<WorkbookPart, IoError> workbook_part(read::Ctx& ctx, std::span<const Rel> package_rels) {
  std::string name = "xl/workbook.xml";
  if (const Rel* office = find_rel(package_rels, "officeDocument"); office && !office->external) name = office->target;
  auto root = ctx.pkg.read_xml(name);
  if (!root) return Err{std::move(root).error()};
  if (!*root) {
    if (ctx.pkg.has("xl/workbook.xml") && name != "xl/workbook.xml") {
      name = "xl/workbook.xml";
      root = ctx.pkg.read_xml(name);
      if (!root) return Err{std::move(root).error()};
      if (!*root) return Err{IoError::invalid("no workbook part")};
    } else if (ctx.pkg.has("content.xml")) {
      return Err{IoError::invalid("this is an OpenDocument file, not XLSX")};
    } else {
      return Err{IoError::invalid("no workbook part")};
    }
  }
  if ((*root)->name != "workbook")
    return Err{IoError::invalid("unexpected root element <" + (*root)->name + "> in workbook part")};
  return WorkbookPart{std::move(name), std::move(**root)};
}

// Parts no save writes back, on purpose: a digital signature, which a saved copy (other bytes)
// would only break, and a shared workbook's revision log, which would no longer tell the history
// of cells a save here has changed.
void tell_dropped_parts(read::Ctx& ctx, std::span<const Rel> package_rels, std::span<const Rel> book_rels) {
  const std::string signature = "the digital signature was dropped: a saved copy is no longer the file that was signed";
  for (const Rel& r : package_rels)
    if (r.kind == "origin")
      for (const char* kind : {"origin", "signature", "certificate"})
        ctx.report.drop("rel:digital-signature/" + std::string(kind), signature);
  const std::string log =
      "the shared workbook's revision log was dropped: it would no longer tell the history of the cells";
  for (const Rel& r : book_rels) {
    if (r.kind != "revisionHeaders" && r.kind != "usernames") continue;
    ctx.report.drop("rel:" + r.kind, log);
    if (r.kind != "revisionHeaders" || r.external) continue;
    // The log's own parts (one per saved revision) go with it, and the warning tells of them too.
    ReadReport quiet;  // a damaged relationship part of the log matters no more than the log
    if (auto inner = ctx.pkg.rels(r.target, quiet))
      for (const Rel& part : *inner)
        if (!part.external) ctx.report.drop("rel:" + part.kind, log);
  }
}

// The settings of the workbook element: the date system, calculation and structure protection.
void read_book_settings(read::Import& imp, const El& wb, Workbook& book) {
  if (const El* pr = wb.child("workbookPr")) {
    if (pr->flag("date1904", false)) {
      imp.date1904 = true;
      book.date_system = DateSystem::D1904;
    }
    if (!pr->flag("dateCompatibility", true)) imp.iso_days = IsoDays::Calendar;
  }
  read_calc(wb, book.calc);
  if (const El* prot = wb.child("workbookProtection")) {
    if (prot->flag("lockStructure", false)) {
      book.protected_structure = true;
      book.structure_password = read_password(*prot, "workbook");
    }
    // The element as read beside the structure protection: the windows and revisions locks and
    // their passwords, which the model does not hold, go back as written, an attribute of another
    // namespace with the declaration of its prefix.
    const std::string attrs = raw::TreeText{}.inside(wb).attrs_declared(
        *prot, [](std::string_view name) { return !xml::is_declaration(name); });
    if (!attrs.empty())
      book.kept_protection = Kept<StructureProtection>(book.structure_protection(), std::move(attrs));
  }
}

// The hidden name of a sheet's filter range is the sheet's AutoFilter in another form, and a save
// names the AutoFilter again; one with no AutoFilter beside it (an advanced filter's range, or one
// left behind) is not kept, and that is said.
void tell_lone_filter_names(read::Ctx& ctx, const El& wb, std::span<const std::optional<std::size_t>> positions,
                            const Workbook& book) {
  const El* names = wb.child("definedNames");
  if (!names) return;
  for (const El& el : names->kids("definedName")) {
    if (!iequals_ascii(el.attr("name").value_or(""), "_xlnm._FilterDatabase")) continue;
    const auto pos = el.attr_u32("localSheetId");
    if (pos && (*pos >= positions.size() || !positions[*pos])) continue;  // its sheet is not read
    const Sheet* sheet = pos ? book.sheets[*positions[*pos]].get() : nullptr;
    if (sheet && sheet->autofilter) continue;
    ctx.report.drop("book:definedNames", sheet ? "sheet " + kept::quoted(sheet->name) +
                                                     ": the hidden name of a filter range with no AutoFilter "
                                                     "(_FilterDatabase) is not kept"
                                               : std::string("the hidden name of a filter range with no sheet "
                                                             "(_FilterDatabase) is not kept"));
  }
}

// The names local to a sheet the reader skipped go with it, told by the warning that skipped it.
void tell_names_of_skipped(read::Ctx& ctx, const El& wb, std::span<const std::string> skipped) {
  const El* names = wb.child("definedNames");
  if (!names) return;
  for (const El& el : names->kids("definedName"))
    if (const auto pos = el.attr_u32("localSheetId"); pos && *pos < skipped.size() && !skipped[*pos].empty())
      ctx.report.drop("book:definedNames", skipped[*pos]);
}

// The macros, kept as they are and never run.
Result<void, IoError> read_vba(read::Ctx& ctx, std::span<const Rel> rels, Workbook& book) {
  const Rel* vba = find_rel(rels, "vbaProject");
  if (!vba) return {};
  auto data = ctx.pkg.read_limited(vba->target, max_side_part);
  if (!data) {
    if (data.error().ends_import()) return Err{std::move(data).error()};
    // The project's signatures go with it.
    const std::string text = "macros (VBA project) could not be read and were dropped: " + data.error().text();
    ctx.report.drop("rel:vbaProject", text);
    if (auto own = kept::raw_rels(ctx.pkg, vba->target)) kept::tell_reached(ctx, *own, text);
  } else if (!*data) {
    ctx.warn("macros (VBA project) reference a missing part and were dropped");
  } else {
    book.vba_project = std::vector<std::uint8_t>((*data)->begin(), (*data)->end());
    ctx.warn("macros (VBA project) were kept but not executed");
  }
  return {};
}

// The VBA project's signatures, kept with the project, which a save writes unchanged: a signature
// that still matches the project it signs goes back with it.
void keep_vba_signatures(read::Ctx& ctx, KeptReader& keeper, std::span<const Rel> rels, Workbook& book) {
  if (!book.vba_project) return;
  const Rel* vba = find_rel(rels, "vbaProject");
  if (!vba) return;
  auto own = kept::raw_rels(ctx.pkg, vba->target);
  if (!own) return;
  std::vector<KeptRel> signatures;
  for (const KeptRel& r : *own)
    if (kept::is_kind(r, {"vbaProjectSignature", "vbaProjectSignatureAgile", "vbaProjectSignatureV3"}))
      signatures.push_back(r);
  if (signatures.empty()) return;
  KeptContent reached;
  KeptReader::Known known;
  if (auto ok = keeper.keep(ctx, reached, signatures, known); !ok) {
    for (const KeptRel& r : signatures)
      ctx.report.drop("rel:" + std::string(kept::kind_of(r)),
                      "the VBA project's signature was dropped: " + ok.error());
    return;
  }
  auto kept = book.kept ? std::make_shared<KeptContent>(*book.kept) : std::make_shared<KeptContent>();
  kept->vba_rels = std::move(reached.rels);
  kept->vba_parts = std::move(reached.parts);
  book.kept = std::move(kept);
}

// The rich-value types part, beside the pictures in cells a save writes as rich values: it says
// which keys of the values stay out of the file and of comparisons, and names nothing else.
void keep_rich_value_types(read::Import& imp, std::span<const Rel> rels, Workbook& book) {
  const Rel* types = find_rel(rels, "rdRichValueTypes");
  if (!types || std::none_of(imp.pictures.begin(), imp.pictures.end(), [](const auto& p) { return p != nullptr; }))
    return;
  auto bytes = imp.ctx.pkg.read_limited(types->target, richdata::max_part_bytes);
  std::optional<std::string> why;
  if (!bytes) why = bytes.error().text();
  else if (!*bytes) why = types->target + " is missing";
  else why = kept::entity_fault(types->target, **bytes);
  if (why) {
    imp.ctx.report.drop("rel:rdRichValueTypes", "the rich-value types part was dropped: " + *why);
    return;
  }
  auto kept = book.kept ? std::make_shared<KeptContent>(*book.kept) : std::make_shared<KeptContent>();
  kept->rich_value_types = KeptPart{types->target, std::string(richdata::ct_rich_value_types), {},
                                    std::make_shared<const std::string>(std::move(**bytes))};
  book.kept = std::move(kept);
}

// Workbook settings the model does not hold, written back as read: those gathered from the parts
// (the custom table styles, the theme part), the R1C1 reference style readers show formulas in
// and the window.
void keep_settings(const El& wb, const read::SheetPlaces& places, KeptContent settings, Workbook& book) {
  if (const El* calc = wb.child("calcPr"); calc && calc->attr("refMode") == "R1C1") settings.r1c1 = true;
  settings.window = read::keep_book_view(wb, places.positions, places.chartsheet_positions, book);
  settings.custom_views = read::keep_custom_views(wb);
  settings.pivot_caches = places.lone_caches;
  if (settings.empty()) return;
  auto kept = book.kept ? std::make_shared<KeptContent>(*book.kept) : std::make_shared<KeptContent>();
  kept->r1c1 = settings.r1c1;
  kept->window = std::move(settings.window);
  kept->normal_font = std::move(settings.normal_font);
  kept->table_styles = std::move(settings.table_styles);
  kept->custom_views = std::move(settings.custom_views);
  kept->theme = std::move(settings.theme);
  kept->theme_fonts = std::move(settings.theme_fonts);
  kept->pivot_caches = std::move(settings.pivot_caches);
  book.kept = std::move(kept);
}

// The blocks of alternate content of the workbook part, which nothing here keeps, by what each
// offered; but for the folder the file was last saved in (absPath), which a save anywhere else
// would make wrong, and which the saving program writes afresh.
std::vector<std::string> dropped_alternates(const El& wb) {
  std::vector<std::string> out;
  for (const El& alternate : wb.kids("AlternateContent")) {
    const El* choice = alternate.child("Choice");
    if (choice && choice->children.size() == 1 && choice->children.front().name == "absPath") continue;
    out.push_back(kept::alternate_name(alternate));
  }
  return out;
}

// What the import gathered for the whole workbook: the formats, the formatted texts.
void take_import(read::Import& imp, Workbook& book) {
  book.apply_name_call_case();
  book.styles = std::move(imp.styles);
  book.unformatted_blank = imp.blank_unformatted;
  if (!imp.runs.empty()) book.text_runs = std::make_shared<const TextRuns>(std::move(imp.runs));
}

// What each PivotTable's source gave, now that every sheet is read: the table is saved as read
// while its source still gives the same.
void note_pivot_sources(Workbook& book) {
  for (std::size_t i = 0; i < book.sheets.size(); ++i) {
    if (book.sheets[i]->pivots.empty()) continue;
    Sheet* sheet = book.sheet_mut(i);
    for (PivotTable& t : sheet->pivots) {
      if (!t.kept) continue;
      PivotTable read = t;
      read.kept = {};
      const auto digest = pivot_source_digest(book, t, i);
      t.kept = t.kept.rewritten([&](PivotTable& snapshot, PivotMarkup& m) {
        snapshot = std::move(read);
        m.source_digest = digest;
        return true;
      });
    }
  }
}

}  // namespace

void follow_cut_texts(Workbook& book, const CutShared& cut) {
  if (!book.text_runs || cut.empty()) return;
  TextRuns runs;
  runs.reserve(book.text_runs->size());
  bool changed = false;
  for (const auto& [text, xml] : *book.text_runs) {
    const auto it = cut.find(text.get());
    if (it == cut.end() || it->second.first != text) {
      runs.emplace_back(text, xml);
      continue;
    }
    // The text as read is held by no cell now: its runs go with its cut.
    changed = true;
    if (auto kept = cut_runs_xml(xml, utf8_length(*it->second.second))) runs.emplace_back(it->second.second, std::move(*kept));
  }
  if (changed) book.text_runs = std::make_shared<const TextRuns>(std::move(runs));
}

Result<std::pair<Workbook, ReadReport>, IoError> read_xlsx(std::string_view bytes, ReadLimits limits) {
  const work::Doing doing("reading");
  auto pkg = Package::open(bytes);
  if (!pkg) return Err{std::move(pkg).error()};
  read::Ctx ctx(std::move(*pkg));
  ctx.pkg.warn_duplicates(ctx.report);
  read::Import imp(ctx);
  imp.cell_limit = limits.cells;
  imp.string_limit = limits.shared_strings;
  imp.palette = default_palette();

  auto package_rels = ctx.rels("");
  if (!package_rels) return Err{std::move(package_rels).error()};
  auto part = workbook_part(ctx, *package_rels);
  if (!part) return Err{std::move(part).error()};
  const El& wb = part->root;
  auto wb_rels = ctx.rels(part->name);
  if (!wb_rels) return Err{std::move(wb_rels).error()};
  const std::vector<Rel>& rels = *wb_rels;
  KeptReader keeper(ctx.pkg, bytes);

  Workbook book = Workbook::without_sheets();
  KeptContent settings;  // what the model does not hold of the workbook's settings and parts
  KeptReader::BookExtensions extensions;
  // A table whose name no formula can use is renamed, and every formula of the file read naming
  // the new name.
  imp.table_renames = table_part::unusable_tables(ctx.pkg, wb, rels);
  const ReadTableRenames renamed_tables(imp.table_renames.formulas);
  if (auto r = read::read_book_parts(imp, rels, book, settings, extensions); !r) return Err{std::move(r).error()};
  read_book_settings(imp, wb, book);
  if (auto r = read::check_sheets_budget(ctx, wb, rels); !r) return Err{std::move(r).error()};
  auto places = read::read_sheets(imp, wb, rels, keeper, book);
  if (!places) return Err{std::move(places).error()};
  book.active_sheet = read::shown_sheet(wb, *places);
  read_defined_names(wb, places->positions, book);
  tell_names_of_skipped(ctx, wb, places->skipped);
  tell_lone_filter_names(ctx, wb, places->positions, book);
  read_props(imp, *package_rels, book);
  if (auto r = read_vba(ctx, rels, book); !r) return Err{std::move(r).error()};
  // Settings that stand alone: the later versions' workbook properties, calculation features and
  // compatibility version, another program's calculation settings, the Macintosh edition's mark;
  // and entries naming parts, kept with them. Those nothing here knows are told after the rest.
  kept::PartExtensions book_ext;
  // The list of a data model's tables goes back with the model it lists, when the workbook holds one.
  const bool model = std::any_of(rels.begin(), rels.end(), [&](const Rel& r) {
    return r.kind == "powerPivotData" && !r.external && ctx.pkg.has(r.target);
  });
  if (auto wb_bytes = ctx.pkg.read(part->name); wb_bytes && *wb_bytes)
    book_ext = model ? kept::part_extensions(**wb_bytes, {"workbookPr", "calcFeatures", "version", "extCalcPr", "ArchID",
                                                          "dataModel"})
                     : kept::part_extensions(**wb_bytes, {"workbookPr", "calcFeatures", "version", "extCalcPr", "ArchID"});
  extensions.workbook = std::move(book_ext.kept);
  book.kept = keeper.workbook(ctx, part->name, wb, std::move(extensions));
  keep_vba_signatures(ctx, keeper, rels, book);
  keep_rich_value_types(imp, rels, book);
  if (keeper.enabled()) slicer_kept::read_workbook(ctx, part->name, wb, places->positions, places->sheet_parts, book);
  // A part whose read was stopped may have become a warning; the workbook is not whole then.
  if (work::stopped()) return Err{budget_stop()};
  read::tell_dropped_extensions(ctx, "the workbook", book_ext.dropped);
  tell_dropped_parts(ctx, *package_rels, rels);
  if (auto w = kept::dropped_alternates_warning("the workbook", dropped_alternates(wb)))
    ctx.report.drop("book:AlternateContent", *w);
  keep_settings(wb, *places, std::move(settings), book);
  take_import(imp, book);
  note_pivot_sources(book);
  return std::pair<Workbook, ReadReport>(std::move(book), std::move(ctx.report));
}

}  // namespace quorvane
