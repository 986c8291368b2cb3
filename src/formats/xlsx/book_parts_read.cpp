// The workbook-level parts the sheets need before they are read: cell pictures, formats (with the
// feature property bags' checkbox marks), the theme, the shared strings and their readings, and
// the people behind threaded comments.
#include "formats/xlsx/book_parts_read.h"

#include <algorithm>
#include <map>

#include "formats/package/xml_entities.h"
#include "formats/xlsx/cells/phonetic.h"
#include "formats/xlsx/kept/kept_features.h"
#include "formats/xlsx/richdata/richdata.h"
#include "formats/xlsx/styles/feature_bags.h"
#include "formats/xlsx/styles/styles_read.h"
#include "formats/xlsx/styles/styles_write.h"
#include "formats/xlsx/styles/theme_part.h"
#include "formats/xlsx/xlsx_read.h"

namespace quorvane {
namespace {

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

// The extension list entries of a workbook-level part that a save writes back as read; the
// import report names those dropped.
void keep_extensions(read::Ctx& ctx, std::string_view part, std::string_view bytes,
                     std::initializer_list<std::string_view> keep, std::vector<kept::PartExtensions::Entry>& dest) {
  kept::PartExtensions ext = kept::part_extensions(bytes, keep);
  for (kept::PartExtensions::Entry& e : ext.kept) dest.push_back(std::move(e));
  read::tell_dropped_extensions(ctx, part, ext.dropped);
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
}  // namespace

namespace read {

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

// One warning names the extension entries of a part that were dropped; each entry's group is
// recorded as told by it.
void tell_dropped_extensions(read::Ctx& ctx, std::string_view part, const std::vector<std::string>& dropped) {
  const auto w = kept::dropped_extensions_warning(part, dropped);
  if (!w) return;
  for (const std::string& uri : dropped) ctx.report.drop("ext:" + uri, *w);
}

}  // namespace read
}  // namespace quorvane
