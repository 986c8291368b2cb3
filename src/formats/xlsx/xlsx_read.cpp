// The XLSX reader: the workbook part, its settings and the workbook-level parts, in a fixed order.
#include "formats/xlsx/xlsx_read.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "core/text.h"
#include "formats/package/read_budget.h"
#include "formats/package/xml_entities.h"
#include "formats/xlsx/cells/phonetic.h"
#include "formats/xlsx/charts/chart_detail.h"
#include "formats/xlsx/kept/kept_features.h"
#include "formats/xlsx/layout/sheet_layout.h"
#include "formats/xlsx/pivots/pivot_part.h"
#include "formats/xlsx/richdata/richdata.h"
#include "formats/xlsx/sheets/kept_read.h"
#include "formats/xlsx/sheets/sheet_io.h"
#include "formats/xlsx/sheets/sheet_text.h"
#include "formats/xlsx/slicers/slicer_kept.h"
#include "formats/xlsx/styles/feature_bags.h"
#include "formats/xlsx/styles/styles_read.h"
#include "formats/xlsx/styles/styles_write.h"
#include "formats/xlsx/styles/theme_part.h"
#include "formats/xlsx/tables/table_part.h"
#include "formats/xlsx/workbook/book_views.h"
#include "formats/xlsx/workbook/workbook_names.h"
#include "formats/xlsx/xlsx_write.h"
#include "formula/parser.h"

namespace quorvane {
namespace {

Visibility visibility_of(const El& sheet) {
  const auto state = sheet.attr("state");
  return state == "hidden" ? Visibility::Hidden : state == "veryHidden" ? Visibility::VeryHidden : Visibility::Visible;
}

constexpr std::uint64_t max_side_part = 536'870'912;
constexpr std::string_view worksheet_content_type = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";

std::string_view trim(std::string_view s) {
  while (!s.empty() && xml::is_xml_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && xml::is_xml_space(s.back())) s.remove_suffix(1);
  return s;
}

// The sheet names given so far, in lower case, with the next suffix to try for each stem, so that
// a file listing many sheets of one name costs no more than a file of distinct names.
struct TakenNames {
  std::unordered_set<std::string> names;
  std::unordered_map<std::string, std::size_t> next_suffix;
};

// The name, and with a report, a warning for each way in which it differs from the raw name.
std::string unique_name_in(TakenNames& taken, std::string_view raw, std::size_t index, ReadReport* report = nullptr) {
  std::string cleaned(raw);
  const bool controls = remove_sheet_name_controls(cleaned);
  const bool removed = std::erase_if(cleaned, [](char c) { return std::string_view("*/:?[\\]").find(c) != std::string_view::npos; }) > 0;
  std::string name(first_chars(cleaned, Workbook::max_sheet_name_chars));
  const bool cut = name.size() < cleaned.size();
  const bool blank = trim(name).empty();
  if (blank) name = "Sheet" + std::to_string(index + 1);
  if (!taken.names.insert(ascii_lower(name)).second) {
    const std::string stem(first_chars(name, 25));
    std::size_t& n = taken.next_suffix.try_emplace(ascii_lower(stem), 2).first->second;
    for (;; ++n) {
      std::string candidate = stem + " (" + std::to_string(n) + ")";
      if (taken.names.insert(ascii_lower(candidate)).second) {
        if (report) report->warn("sheet \"" + name + "\" was renamed \"" + candidate + "\": another sheet has that name");
        name = std::move(candidate);
        break;
      }
    }
  }
  if (report && controls) report->warn(sheet_name_controls_warning(name));
  if (report && removed) report->warn("sheet \"" + name + "\": the characters * / : ? [ \\ ] were removed from its name");
  if (report && cut) report->warn("sheet \"" + name + "\": its name was cut to 31 characters");
  if (report && blank) report->warn("a sheet with a blank name was named \"" + name + "\"");
  return name;
}

// The reading a string item stores in its phonetic runs; empty when it has none.
std::string item_reading(const xml::Node& si, std::string_view text) {
  using xlsx_detail::PhoneticKind;
  std::vector<xlsx_detail::PhoneticRun> runs;
  for (xml::Node r = si.first_child(); r; r = r.next_sibling()) {
    if (r.name() != "rPh") continue;
    xlsx_detail::PhoneticRun run{r.attr_u32("sb").value_or(0), r.attr_u32("eb").value_or(0), {}};
    for (xml::Node t = r.first_child(); t; t = t.next_sibling())
      if (t.name() == "t") run.reading += t.text();
    run.reading = xml::decode_xstring(run.reading);
    runs.push_back(std::move(run));
  }
  if (runs.empty()) return {};
  PhoneticKind kind = PhoneticKind::Katakana;
  if (const xml::Node pr = si.child("phoneticPr")) {
    const std::string_view type = pr.attr("type").value_or("fullwidthKatakana");
    if (type == "halfwidthKatakana") kind = PhoneticKind::HalfWidthKatakana;
    else if (type == "Hiragana") kind = PhoneticKind::Hiragana;
    else if (type == "noConversion") kind = PhoneticKind::AsTyped;
  }
  return xlsx_detail::compose_reading(text, runs, kind);
}

// A part whose markup is written again from what was read, and which refers to an entity (one it
// declares, or one it does not).
std::string entity_as_text_warning(std::string_view part, std::string_view entity) {
  return std::string(part) + " refer to the XML entity " + xml::entity_ref(entity) +
         ", which a saved part cannot declare; it is kept as that text";
}

Result<void, IoError> read_shared_strings(read::Import& imp, std::string_view part,
                                          std::map<std::string, std::string, std::less<>>& readings) {
  auto opened = imp.ctx.pkg.stream_items(part);
  if (!opened) return Err{std::move(opened).error()};
  if (!*opened) {
    imp.ctx.warn("missing part " + std::string(part));
    return {};
  }
  PartStream& stream = **opened;
  bool over = false;
  static constexpr std::string_view names[] = {"si"};
  const xml::Refill refill = [&](std::string& out, std::size_t want) { return stream.more(out, want); };
  // The items are written again from what was read, so a reference to an entity the part declares
  // goes back as the text it was read as: the save stays well-formed, and the report says so.
  xml::ForeignRefs foreign;
  auto tree = xml::parse_streaming_nodes(refill, names, [&](const xml::Node& si) -> Result<void, IoError> {
    if (imp.shared_strings.size() >= imp.string_limit) {
      over = true;
      return Err{IoError::too_large(over_limit_text(imp.string_limit, "shared strings"))};
    }
    imp.shared_strings.push_back(std::make_shared<const std::string>(xml::rich_text(si)));
    if (auto runs = runs_xml(si, imp.palette)) imp.runs.emplace_back(imp.shared_strings.back(), std::move(*runs));
    if (si.child("rPh")) {
      std::string reading = item_reading(si, *imp.shared_strings.back());
      if (!reading.empty() && reading != *imp.shared_strings.back()) readings.emplace(*imp.shared_strings.back(), std::move(reading));
    }
    return {};
  });
  if (!tree && tree.error().kind == IoError::Stopped) return Err{std::move(tree).error()};
  // The part's own outcome (size, checksum, limits) comes first, as when it was read whole.
  if (auto whole = stream.finish(); !whole) {
    imp.shared_strings.clear();
    return Err{std::move(whole).error()};
  }
  if (over) return Err{IoError::too_large(over_limit_text(imp.string_limit, "shared strings"))};
  if (!tree)
    imp.ctx.warn("shared strings are damaged (" + tree.error().text() + "); kept " +
                 std::to_string(imp.shared_strings.size()) + " strings");
  if (foreign.first()) imp.ctx.warn(entity_as_text_warning("the shared strings", *foreign.first()));
  return {};
}

// The differential formats whose font as written says more than the model's font: each format
// with its font's text. Equal formats written two ways cannot be told apart once read, so they
// are left to be written as the model says.
std::shared_ptr<const std::vector<std::pair<Style, std::string>>> kept_dxf_fonts(const std::vector<Style>& dxfs,
                                                                                 const std::vector<std::string>& fonts) {
  // Equal formats share an id of this table; per id, the text to keep, or none.
  StyleTable classes = StyleTable::from_list({});
  struct Entry {
    bool seen = false;
    const std::string* text = nullptr;  // none: the model's font says it all
    bool conflict = false;
  };
  std::vector<Entry> entries;
  bool any = false;
  for (std::size_t i = 0; i < dxfs.size() && i < fonts.size(); ++i) {
    const StyleId id = classes.intern(dxfs[i]);
    if (id >= entries.size()) entries.resize(id + 1);
    Entry& e = entries[id];
    const bool as_model = fonts[i].empty() || fonts[i] == dxf_font_xml(dxfs[i].font);
    const std::string* text = as_model ? nullptr : &fonts[i];
    if (!e.seen) {
      e.seen = true;
      e.text = text;
      any = any || text;
    } else if (!e.text != !text || (e.text && *e.text != *text)) {
      e.conflict = true;
    }
  }
  if (!any) return nullptr;
  std::vector<std::pair<Style, std::string>> kept;
  for (std::size_t id = 0; id < entries.size(); ++id)
    if (entries[id].text && !entries[id].conflict)
      kept.emplace_back(classes.get(static_cast<StyleId>(id)), *entries[id].text);
  if (kept.empty()) return nullptr;
  return std::make_shared<const std::vector<std::pair<Style, std::string>>>(std::move(kept));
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

void read_props(read::Import& imp, std::span<const Rel> package_rels, DocProps& props) {
  if (const Rel* core = find_rel(package_rels, "core-properties"); core && !core->external) {
    if (auto root = imp.ctx.pkg.read_xml(core->target); root && *root) {
      const El& r = **root;
      props.title = trimmed_child_text(r, "title");
      props.subject = trimmed_child_text(r, "subject");
      props.author = trimmed_child_text(r, "creator");
      props.keywords = trimmed_child_text(r, "keywords");
      props.description = trimmed_child_text(r, "description");
    }
  }
  if (const Rel* app = find_rel(package_rels, "extended-properties"); app && !app->external) {
    if (auto root = imp.ctx.pkg.read_xml(app->target); root && *root) props.company = trimmed_child_text(**root, "Company");
  }
}

}  // namespace

const Rel* find_rel(std::span<const Rel> rels, std::string_view kind) {
  for (const Rel& r : rels)
    if (r.kind == kind) return &r;
  return nullptr;
}

std::string unique_name(std::span<const std::shared_ptr<const Sheet>> existing, std::string_view raw, std::size_t index) {
  TakenNames taken;
  for (const auto& s : existing) taken.names.insert(ascii_lower(s->name));
  return unique_name_in(taken, raw, index);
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

// One warning names the extension entries of a part that were dropped; each entry's group is
// recorded as told by it.
void tell_dropped_extensions(read::Ctx& ctx, std::string_view part, const std::vector<std::string>& dropped) {
  const auto w = kept::dropped_extensions_warning(part, dropped);
  if (!w) return;
  for (const std::string& uri : dropped) ctx.report.drop("ext:" + uri, *w);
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

// The extension list entries of a workbook-level part that a save writes back as read; the
// import report names those dropped.
void keep_extensions(read::Ctx& ctx, std::string_view part, std::string_view bytes,
                     std::initializer_list<std::string_view> keep, std::vector<kept::PartExtensions::Entry>& dest) {
  kept::PartExtensions ext = kept::part_extensions(bytes, keep);
  for (kept::PartExtensions::Entry& e : ext.kept) dest.push_back(std::move(e));
  tell_dropped_extensions(ctx, part, ext.dropped);
}

// The styles part (with the checkbox marks of the feature property bags), into the import's
// format tables; the file's custom table styles and their formats go to `settings`.
Result<void, IoError> read_styles_part(read::Import& imp, std::span<const Rel> rels, Workbook& book,
                                       KeptContent& settings, KeptReader::BookExtensions& extensions) {
  read::Ctx& ctx = imp.ctx;
  std::vector<bool> checkbox_flags;
  if (const Rel* bags = find_rel(rels, "FeaturePropertyBag")) {
    auto el = ctx.optional_xml(bags->target);
    if (!el) return Err{std::move(el).error()};
    if (*el) checkbox_flags = feature_bags::checkbox_complements(**el);
  }
  const Rel* styles = find_rel(rels, "styles");
  if (!styles) {
    ctx.warn("no styles part");
    return {};
  }
  auto el = ctx.optional_xml(styles->target);
  if (!el) return Err{std::move(el).error()};
  if (!*el) return {};
  StylesIn in = read_styles(**el, checkbox_flags);
  if (in.normal_font && !in.xfs.empty() && !(*in.normal_font == in.xfs[0].font)) {
    Font normal = *in.normal_font;
    if (normal.name.empty()) normal.name = Style::default_ref().font.name;
    settings.normal_font = Kept<Font, std::string>(in.xfs[0].font, font_xml(normal, false));
  }
  // The first cell format is the file's default format: unstyled cells show it, so it is the
  // workbook's style 0, and any later format equal to it shares that id.
  if (!in.xfs.empty()) imp.styles = StyleTable::with_default(std::move(in.xfs[0]));
  imp.xf_styles.reserve(in.xfs.size());
  for (std::size_t i = 0; i < in.xfs.size(); ++i)
    imp.xf_styles.push_back(i == 0 ? StyleId{0} : imp.styles.intern(std::move(in.xfs[i])));
  book.dxf_fonts = kept_dxf_fonts(in.dxfs, in.dxf_fonts);
  imp.dxfs = std::move(in.dxfs);
  imp.palette = std::move(in.palette);
  imp.num_fmts = std::move(in.num_fmts);
  book.cell_styles = std::move(in.cell_styles);
  if (!in.table_styles.empty()) settings.table_styles = KeptTableStyles{std::move(in.table_styles), std::move(in.table_dxfs)};
  // Slicer and timeline styles with their own formats stand apart from the model's formats.
  if (auto bytes = ctx.pkg.read(styles->target); bytes && *bytes) {
    extensions.styles_part = styles->target;
    keep_extensions(ctx, "the styles", **bytes, {"slicerStyles", "timelineStyles", "dxfs"}, extensions.styles);
    // What the styles hold is written again from what was read, and their extension entries as
    // plain text (kept::part_extensions), so a reference to an entity goes back as the text it was
    // read as.
    std::string storage;
    if (auto entity = xml::foreign_entity(xml::to_utf8(**bytes, storage)))
      ctx.warn(entity_as_text_warning("the styles", *entity));
  }
  return {};
}

// The theme into the model; what the model does not hold of it (script fonts, the formats shapes
// refer to) goes to `settings`, to be written back from the part as read while the theme stays as
// read. A Strict theme (another namespace) is not kept; one that needs other parts keeps its font
// scheme. A part declaring entities keeps nothing as read: its declarations, or the references to
// them in a copied scheme, would reach the saved file. The model's theme is written.
Result<void, IoError> read_theme_part(read::Ctx& ctx, std::span<const Rel> rels, Workbook& book,
                                      KeptContent& settings) {
  const Rel* theme = find_rel(rels, "theme");
  if (!theme) return {};
  auto text = ctx.pkg.read(theme->target);
  if (!text) {
    if (text.error().kind == IoError::TooLarge) return Err{std::move(text).error()};
    ctx.warn("skipped " + theme->target + ": " + text.error().text());
  } else if (!*text) {
    ctx.warn("missing part " + theme->target);
  } else if (auto el = xml::parse(**text); !el) {
    IoError e = std::move(el).error();
    if (e.kind == IoError::Xml) e.detail = theme->target + ": " + e.detail;
    ctx.warn("skipped " + theme->target + ": " + e.text());
  } else {
    book.theme = read_theme(*el);
    auto theme_rels = ctx.rels(theme->target);
    if (auto why = kept::entity_fault(theme->target, **text))
      ctx.warn("the theme is saved as the model holds it, not as it came: " + *why);
    else if (theme_rels && theme_rels->empty() && keeps_as_read(**text))
      settings.theme = Kept<Theme, std::string>(book.theme, std::move(**text));
    else
      settings.theme_fonts = kept_font_scheme(**text);
    // What the theme's own relationships reach (the pictures of picture fills among its styles)
    // is not held: the theme is written from the model, those fills with the fixed ones.
    if (theme_rels && !theme_rels->empty() && !settings.theme)
      for (const Rel& r : *theme_rels)
        ctx.report.drop("rel:" + r.kind, "the theme's " + r.kind + " parts (picture fills of its styles) are not kept; "
                                          "the theme is saved with its colours and fonts only");
  }
  return {};
}

// The shared strings, with the readings their phonetic runs give.
Result<void, IoError> read_strings_part(read::Import& imp, std::span<const Rel> rels, Workbook& book) {
  const Rel* sst = find_rel(rels, "sharedStrings");
  if (!sst) return {};
  std::map<std::string, std::string, std::less<>> readings;
  if (auto r = read_shared_strings(imp, sst->target, readings); !r) return r;
  if (!readings.empty())
    book.phonetic_texts = std::make_shared<const std::map<std::string, std::string, std::less<>>>(std::move(readings));
  return {};
}

// The people who wrote threaded comments, by id.
void read_persons(read::Import& imp, std::span<const Rel> rels) {
  const Rel* person = find_rel(rels, "person");
  if (!person) return;
  if (auto el = imp.ctx.pkg.read_xml(person->target); el && *el)
    for (const El& p : (*el)->kids("person")) {
      const auto id = p.attr("id");
      const auto name = p.attr("displayName");
      if (id && name) imp.persons[std::string(*id)] = std::string(*name);
    }
}

// The workbook-level parts the sheets need before they are read: cell pictures, formats, the
// theme, the shared strings and the people behind threaded comments.
Result<void, IoError> read_book_parts(read::Import& imp, std::span<const Rel> rels, Workbook& book,
                                      KeptContent& settings, KeptReader::BookExtensions& extensions) {
  if (auto pictures = richdata::read(imp.ctx, rels)) imp.pictures = std::move(*pictures);
  else
    imp.ctx.warn("cell-picture data could not be read (" + pictures.error().text() +
                 "); scalar fallbacks were retained");
  imp.rich_errors = richdata::read_errors(imp.ctx, rels);
  for (const Rel& r : rels)
    if (richdata::is_rich_kind(r.kind)) imp.rich_kinds.push_back("rel:" + r.kind);
  std::sort(imp.rich_kinds.begin(), imp.rich_kinds.end());
  imp.rich_kinds.erase(std::unique(imp.rich_kinds.begin(), imp.rich_kinds.end()), imp.rich_kinds.end());
  if (auto r = read_styles_part(imp, rels, book, settings, extensions); !r) return r;
  if (auto r = read_theme_part(imp.ctx, rels, book, settings); !r) return r;
  if (auto r = read_strings_part(imp, rels, book); !r) return r;
  read_persons(imp, rels);
  return {};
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

// Worksheets that would take the package past its budget are refused before any is parsed.
Result<void, IoError> check_sheets_budget(read::Ctx& ctx, const El& wb, std::span<const Rel> rels) {
  const El* sheets = wb.child("sheets");
  if (!sheets) return {};
  std::vector<std::string> parts;
  for (const El& s : sheets->kids("sheet"))
    if (const auto id = s.attr("id"))
      for (const Rel& r : rels)
        if (r.id == *id && r.kind == "worksheet") parts.push_back(r.target);
  return ctx.pkg.check_budget(parts);
}

// Where the file's sheets went: by the file's sheet positions, the model sheet or the kept chart
// sheet each became; by model sheet, the worksheet part it was read from.
struct SheetPlaces {
  std::vector<std::optional<std::size_t>> positions;
  std::vector<std::optional<std::size_t>> chartsheet_positions;
  std::vector<std::string> sheet_parts;
};

const Rel* sheet_rel(std::span<const Rel> rels, const El& sheet) {
  if (const auto id = sheet.attr("id"))
    for (const Rel& r : rels)
      if (r.id == *id) return &r;
  return nullptr;
}

// The worksheet parts of the sheets listed without a relationship id (or with one the workbook's
// relationships lack), found by their place among the package's worksheet parts that no other
// sheet names: what a reader that goes by content types finds. Empty when every sheet has
// its relationship.
std::vector<std::optional<std::string>> parts_by_position(read::Import& imp, const El& wb, std::span<const Rel> rels) {
  const El* sheets = wb.child("sheets");
  if (!sheets) return {};
  std::vector<bool> named;
  // A worksheet relationship no sheet names leads to a part as free as one no relationship names.
  std::unordered_set<std::string> claimed;
  for (const El& s : sheets->kids("sheet")) {
    const Rel* rel = sheet_rel(rels, s);
    named.push_back(rel != nullptr);
    if (rel && !rel->external) claimed.insert(package::normalize(rel->target));
  }
  if (std::all_of(named.begin(), named.end(), [](bool b) { return b; })) return {};
  if (!imp.content_types) {
    auto root = imp.ctx.pkg.read_xml("[Content_Types].xml");
    imp.content_types = root && *root ? ContentTypes::from_xml(**root) : ContentTypes();
  }
  std::vector<std::string> typed;
  for (std::string& part : imp.content_types->parts_of(worksheet_content_type, imp.ctx.pkg.entry_names()))
    if (imp.ctx.pkg.has(part)) typed.push_back(std::move(part));
  return package::parts_by_position(named, typed, claimed);
}

// One worksheet part with its PivotTables and what is kept of it; a part that cannot be read
// becomes an empty sheet with a warning, unless its failure ends the import.
Result<Sheet, IoError> read_worksheet(read::Import& imp, CachesIn& pivot_caches, KeptReader& keeper,
                                      const std::string& part, const std::string& name) {
  read::Ctx& ctx = imp.ctx;
  SheetText text;
  auto sheet = read::read_sheet(imp, part, name, text);
  Sheet result;
  if (sheet) {
    result = std::move(*sheet);
  } else {
    if (sheet.error().ends_import()) return Err{std::move(sheet).error()};
    ctx.warn("sheet \"" + name + "\" could not be read: " + sheet.error().text());
    result = Sheet(name);
  }
  if (auto pivots = read_pivots(imp, pivot_caches, part, name)) {
    result.pivots = std::move(pivots->tables);
    result.kept_pivots = std::move(pivots->kept);
  } else {
    if (pivots.error().ends_import()) return Err{std::move(pivots).error()};
    ctx.warn("PivotTables on sheet \"" + name + "\" could not be read: " + pivots.error().text());
  }
  result.kept = keeper.sheet(ctx, part, result, text);
  kept::find_feature_slots(result);
  return result;
}

// The sheets the workbook element lists, in its order: worksheets into the model, chart sheets
// kept as read, anything else skipped with a warning. A workbook without a worksheet gets an
// empty one.
Result<SheetPlaces, IoError> read_sheets(read::Import& imp, const El& wb, std::span<const Rel> rels,
                                         KeptReader& keeper, Workbook& book) {
  read::Ctx& ctx = imp.ctx;
  CachesIn pivot_caches(wb, rels);
  SheetPlaces places;
  TakenNames taken;
  const std::vector<std::optional<std::string>> by_position = parts_by_position(imp, wb, rels);
  if (const El* sheets = wb.child("sheets"))
    for (const El& s : sheets->kids("sheet")) {
      const std::size_t i = places.positions.size();
      places.positions.emplace_back();
      places.chartsheet_positions.emplace_back();
      const std::string raw(s.attr("name").value_or(""));
      const Rel* rel = sheet_rel(rels, s);
      Rel found;
      if (!rel && i < by_position.size() && by_position[i]) {
        found = Rel{"", "worksheet", *by_position[i], false};
        rel = &found;
        ctx.warn("sheet \"" + raw + "\" names no part; read " + found.target +
                 ", the worksheet part in its place in the package");
      }
      if (!rel) {
        ctx.warn("sheet \"" + raw + "\" has no part; skipped");
        continue;
      }
      if (rel->kind == "chartsheet") {
        if (auto kept = chart::keep_chartsheet(imp, rel->target)) {
          kept->name = raw;
          kept->after = book.sheets.size();
          kept->visibility = visibility_of(s);
          places.chartsheet_positions[i] = book.chartsheets.size();
          book.chartsheets.push_back(std::make_shared<const KeptChartsheet>(std::move(*kept)));
          continue;
        }
      }
      if (rel->kind != "worksheet") {
        ctx.report.drop("rel:" + rel->kind, "sheet \"" + raw + "\" is a " + rel->kind + " and was skipped");
        continue;
      }
      const std::string name = unique_name_in(taken, raw, i, &ctx.report);
      auto sheet = read_worksheet(imp, pivot_caches, keeper, rel->target, name);
      if (!sheet) return Err{std::move(sheet).error()};
      sheet->visibility = visibility_of(s);
      // The workbook's custom views name the sheet they show first by the file's id of it, whether
      // or not the sheet keeps views of its own.
      if ((sheet->kept && !sheet->kept->cells.custom_views.empty()) || wb.child("customWorkbookViews"))
        if (const auto id = s.attr("sheetId")) {
          auto kept = sheet->kept ? std::make_shared<KeptContent>(*sheet->kept) : std::make_shared<KeptContent>();
          kept->sheet_id = std::string(*id);
          sheet->kept = std::move(kept);
        }
      places.positions[i] = book.sheets.size();
      places.sheet_parts.push_back(rel->target);
      book.sheets.push_back(std::make_shared<const Sheet>(std::move(*sheet)));
    }
  if (book.sheets.empty()) {
    ctx.warn("the workbook has no worksheets; added an empty sheet");
    book.sheets.push_back(std::make_shared<const Sheet>(Sheet("Sheet1")));
  }
  return places;
}

// The model sheet the file showed first; the first sheet when that one is no worksheet.
std::size_t shown_sheet(const El& wb, const SheetPlaces& places) {
  std::uint32_t active_tab = 0;
  if (const El* views = wb.child("bookViews"))
    if (const El* view = views->child("workbookView")) active_tab = view->attr_u32("activeTab").value_or(0);
  const auto& positions = places.positions;
  return active_tab < positions.size() && positions[active_tab] ? *positions[active_tab] : 0;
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

// The macros, kept as they are and never run.
Result<void, IoError> read_vba(read::Ctx& ctx, std::span<const Rel> rels, Workbook& book) {
  const Rel* vba = find_rel(rels, "vbaProject");
  if (!vba) return {};
  auto data = ctx.pkg.read_limited(vba->target, max_side_part);
  if (!data) {
    if (data.error().ends_import()) return Err{std::move(data).error()};
    ctx.warn("macros (VBA project) could not be read and were dropped: " + data.error().text());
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
void keep_settings(const El& wb, const SheetPlaces& places, KeptContent settings, Workbook& book) {
  if (const El* calc = wb.child("calcPr"); calc && calc->attr("refMode") == "R1C1") settings.r1c1 = true;
  settings.window = read::keep_book_view(wb, places.positions, places.chartsheet_positions, book);
  settings.custom_views = read::keep_custom_views(wb);
  if (settings.empty()) return;
  auto kept = book.kept ? std::make_shared<KeptContent>(*book.kept) : std::make_shared<KeptContent>();
  kept->r1c1 = settings.r1c1;
  kept->window = std::move(settings.window);
  kept->normal_font = std::move(settings.normal_font);
  kept->table_styles = std::move(settings.table_styles);
  kept->custom_views = std::move(settings.custom_views);
  kept->theme = std::move(settings.theme);
  kept->theme_fonts = std::move(settings.theme_fonts);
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
  if (auto r = read_book_parts(imp, rels, book, settings, extensions); !r) return Err{std::move(r).error()};
  read_book_settings(imp, wb, book);
  if (auto r = check_sheets_budget(ctx, wb, rels); !r) return Err{std::move(r).error()};
  auto places = read_sheets(imp, wb, rels, keeper, book);
  if (!places) return Err{std::move(places).error()};
  book.active_sheet = shown_sheet(wb, *places);
  read_defined_names(wb, places->positions, book);
  tell_lone_filter_names(ctx, wb, places->positions, book);
  read_props(imp, *package_rels, book.props);
  if (auto r = read_vba(ctx, rels, book); !r) return Err{std::move(r).error()};
  // Settings that stand alone: the later versions' workbook properties, calculation features and
  // compatibility version, another program's calculation settings, the Macintosh edition's mark;
  // and entries naming parts, kept with them. Those nothing here knows are told after the rest.
  kept::PartExtensions book_ext;
  if (auto wb_bytes = ctx.pkg.read(part->name); wb_bytes && *wb_bytes)
    book_ext = kept::part_extensions(**wb_bytes, {"workbookPr", "calcFeatures", "version", "extCalcPr", "ArchID"});
  extensions.workbook = std::move(book_ext.kept);
  book.kept = keeper.workbook(ctx, part->name, wb, std::move(extensions));
  keep_vba_signatures(ctx, keeper, rels, book);
  keep_rich_value_types(imp, rels, book);
  if (keeper.enabled()) slicer_kept::read_workbook(ctx, part->name, wb, places->positions, places->sheet_parts, book);
  // A part whose read was stopped may have become a warning; the workbook is not whole then.
  if (work::stopped()) return Err{budget_stop()};
  tell_dropped_extensions(ctx, "the workbook", book_ext.dropped);
  tell_dropped_parts(ctx, *package_rels, rels);
  if (auto w = kept::dropped_alternates_warning("the workbook", dropped_alternates(wb)))
    ctx.report.drop("book:AlternateContent", *w);
  keep_settings(wb, *places, std::move(settings), book);
  take_import(imp, book);
  note_pivot_sources(book);
  return std::pair<Workbook, ReadReport>(std::move(book), std::move(ctx.report));
}

}  // namespace quorvane
