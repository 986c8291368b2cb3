// Choosing and copying the package content that the model does not hold, while a package is read.
#include "formats/xlsx/sheets/kept_read.h"

#include <algorithm>
#include <deque>
#include <tuple>

#include "core/text.h"
#include "formats/package/ooxml_names.h"
#include "formats/package/utf8.h"
#include "formats/package/xml.h"
#include "formats/package/xml_entities.h"

namespace quorvane {
namespace kept {
namespace {

constexpr std::uint64_t max_rels_part = 16'777'216;
constexpr std::size_t max_rels = 10'000;
constexpr std::size_t max_walk_depth = 256;

constexpr std::string_view regenerated[] = {
    "officedocument",    "core-properties",   "extended-properties",
    "worksheet",         "chartsheet",        "dialogsheet",
    "xlmacrosheet",      "drawing",           "chart",
    "chartex",           "chartstyle",        "chartcolorstyle",
    "chartusershapes",   "table",             "pivottable",
    "pivotcachedefinition", "pivotcacherecords", "comments",
    "vmldrawing",        "threadedcomment",   "person",
    "sharedstrings",     "styles",            "theme",
    "sheetmetadata",     "calcchain",         "vbaproject",
    "rdrichvalue",       "rdrichvaluestructure", "rdrichvaluetypes",
    "rdrichvaluewebimage", "rdarray",         "rdsupportingpropertybag",
    "rdsupportingpropertybagstructure", "richvaluerel", "slicer",
    "slicercache",       "timeline",          "timelinecache",
};

}  // namespace

Result<std::vector<KeptRel>, std::string> raw_rels(Package& pkg, std::string_view part) {
  while (!part.empty() && part.front() == '/') part.remove_prefix(1);
  const auto [folder, file] = package::split_dir(part);
  const std::string rels_name = package::rels_part_name(part);
  auto bytes = pkg.read_limited(rels_name, max_rels_part);
  if (!bytes) return Err{bytes.error().text()};
  std::vector<KeptRel> out;
  if (!*bytes) return out;
  auto tree = xml::parse(**bytes);
  if (!tree) return Err{rels_name + ": " + tree.error().text()};
  for (const El& r : tree->children) {
    if (r.name != "Relationship") continue;
    if (out.size() >= max_rels) return Err{rels_name + ": too many relationships"};
    const auto id = r.attr("Id");
    const auto target = r.attr("Target");
    if (!id || !target) continue;
    KeptRel rel;
    rel.id = std::string(*id);
    rel.rel_type = std::string(r.attr("Type").value_or(""));
    rel.external = iequals_ascii(r.attr("TargetMode").value_or(""), "external");
    // A target that is only a location ("#Sheet2!A1") names no part: resolving it would make it
    // the part's own folder.
    const bool location = !rel.external && target->starts_with('#');
    rel.target = rel.external || location ? std::string(*target) : package::resolve(folder, *target);
    out.push_back(std::move(rel));
  }
  return out;
}

bool leads_in_book(const KeptRel& rel) { return !rel.external && rel.target.starts_with('#'); }

std::string_view kind_of(const KeptRel& rel) {
  const std::string_view t = rel.rel_type;
  const std::size_t slash = t.rfind('/');
  return slash == std::string_view::npos ? t : t.substr(slash + 1);
}

bool is_kind(const KeptRel& rel, std::initializer_list<std::string_view> kinds) {
  const std::string_view k = kind_of(rel);
  return std::any_of(kinds.begin(), kinds.end(), [&](std::string_view n) { return iequals_ascii(k, n); });
}

bool rewritten(const KeptRel& rel) {
  if (rel.external) return false;
  const std::string k = ascii_lower(kind_of(rel));
  return std::find(std::begin(regenerated), std::end(regenerated), k) != std::end(regenerated);
}

std::optional<std::string> fixed_content_type(const KeptRel& rel) {
  // A custom XML item is plain XML to every reader, its properties part of one type: a package
  // that typed neither still holds them, and a save types them as the format has them.
  if (is_kind(rel, {"customXml"})) return std::string(names::ct_xml);
  if (is_kind(rel, {"customXmlProps"})) return std::string(names::ct_custom_xml_props);
  // A chart's style and colours likewise.
  if (is_kind(rel, {"chartStyle"})) return std::string(names::ct_chart_style);
  if (is_kind(rel, {"chartColorStyle"})) return std::string(names::ct_chart_colors);
  return std::nullopt;
}

bool foreign_book_part(const KeptRel& rel) {
  if (rel.external || rewritten(rel)) return false;
  // Read or written here under their own rules (links, checkbox marks, the rich values' styles
  // beside the rich values the writer makes), or a shared workbook's revision log, which would no
  // longer tell the cells' history once a save here changed them.
  return !is_kind(rel, {"customXml", "connections", "externalLink", "FeaturePropertyBag", "richStyles",
                        "revisionHeaders", "usernames"});
}

bool unusable_name(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F || c == ':';
  });
}

std::optional<std::string> entity_fault(std::string_view part, std::string_view bytes) {
  std::string storage;
  const std::string_view text = xml::to_utf8(bytes, storage);
  switch (xml::read_prolog(text)) {
    case xml::Prolog::NotXml: return std::nullopt;
    case xml::Prolog::Declares:
      return std::string(part) + " declares XML entities or an outside definition in a <!DOCTYPE>";
    case xml::Prolog::Plain: break;
  }
  const auto name = xml::foreign_entity(text);
  if (!name) return std::nullopt;
  return std::string(part) + " refers to the XML entity " + xml::entity_ref(*name) + ", which it does not declare";
}

std::optional<std::string> map_rel_ids(std::string_view text, const IdMap& map) {
  if (xlsx_detail::utf8_first_fault(text)) return std::nullopt;
  std::vector<std::string> prefixes;  // bound to a relationships namespace; never shrinks
  auto bound = [&](std::string_view p) { return std::find(prefixes.begin(), prefixes.end(), p) != prefixes.end(); };
  xml::Reader reader(text);
  std::string out;
  out.reserve(text.size());
  std::size_t depth = 0;
  for (;;) {
    const xml::Event e = reader.next();
    switch (e.kind) {
      case xml::Tok::Eof:
        return out;
      case xml::Tok::Error:
        return std::nullopt;
      case xml::Tok::End:
        if (depth > 0) --depth;
        out += e.raw;
        break;
      case xml::Tok::Start:
      case xml::Tok::Empty: {
        if (e.kind == xml::Tok::Start && ++depth > max_walk_depth) return std::nullopt;
        std::vector<xml::RawAttr> attrs;
        xml::AttrScan scan(e.body);
        xml::RawAttr a;
        for (;;) {
          const auto step = scan.next(a);
          if (step == xml::AttrScan::Step::Done) break;
          if (step == xml::AttrScan::Step::Malformed) return std::nullopt;
          attrs.push_back(a);
        }
        for (const auto& at : attrs)
          if (at.qname.starts_with("xmlns:") && (at.value == names::ns_rel || at.value == names::ns_rel_strict)) {
            const std::string_view p = at.qname.substr(6);
            if (!bound(p)) prefixes.emplace_back(p);
          }
        out += '<';
        out += e.name;
        for (const auto& at : attrs) {
          out += ' ';
          out += at.qname;
          out += "=\"";
          const std::size_t colon = at.qname.find(':');
          if (!at.qname.starts_with("xmlns") && colon != std::string_view::npos && bound(at.qname.substr(0, colon))) {
            auto mapped = map(at.value);
            if (!mapped) return std::nullopt;
            out += xml::esc_attr(*mapped);
          } else {
            // A value written between single quotes may hold a double quote.
            for (const char c : at.value) {
              if (c == '"') out += "&quot;";
              else out += c;
            }
          }
          out += '"';
        }
        out += e.kind == xml::Tok::Empty ? "/>" : ">";
        break;
      }
      default:
        out += e.raw;
        break;
    }
  }
}

std::optional<std::string> rel_id_attr(std::string_view tag_body) {
  xml::AttrScan scan(tag_body);
  xml::RawAttr a;
  for (;;) {
    const auto step = scan.next(a);
    if (step == xml::AttrScan::Step::Done) return std::nullopt;
    if (step == xml::AttrScan::Step::Malformed) continue;
    const std::size_t colon = a.qname.find(':');
    if (colon == std::string_view::npos || colon == 0 || a.qname.substr(colon + 1) != "id") continue;
    if (xlsx_detail::utf8_first_fault(a.value)) return std::nullopt;
    return std::string(a.value);
  }
}

}  // namespace kept

namespace {

std::uint64_t sat_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }


}  // namespace

KeptReader::KeptReader(Package& pkg, std::string_view source) : source_(source) {
  if (auto rels = kept::raw_rels(pkg, ""))
    for (const auto& rel : *rels)
      if (rel.rel_type.starts_with(names::ns_strict_host)) {
        strict_ = true;
        enabled_ = false;
      }
  auto bytes = pkg.read_limited("[Content_Types].xml", max_types_part);
  if (!bytes || !*bytes) {
    enabled_ = false;
    return;
  }
  auto root = xml::parse(**bytes);
  if (!root) {
    enabled_ = false;
    return;
  }
  for (const El& c : root->children) {
    if (c.name == "Default") {
      const auto ext = c.attr("Extension");
      const auto type = c.attr("ContentType");
      if (ext && type) defaults_[ascii_lower(*ext)] = std::string(*type);
    } else if (c.name == "Override") {
      const auto part = c.attr("PartName");
      const auto type = c.attr("ContentType");
      if (part && type) overrides_[package::normalize(*part)] = std::string(*type);
    }
  }
  byte_budget_ = start_bytes;
  part_budget_ = start_parts;
}

Package& KeptReader::scan_package(read::Ctx& ctx) {
  if (!rescan_ && !source_.empty())
    if (auto p = Package::open(source_)) rescan_.emplace(std::move(*p));
  return rescan_ ? *rescan_ : ctx.pkg;
}

std::optional<std::string> KeptReader::content_type(const std::string& normalized) const {
  if (const auto o = overrides_.find(normalized); o != overrides_.end()) return o->second;
  const std::size_t slash = normalized.rfind('/');
  const std::string_view file = slash == std::string::npos ? std::string_view(normalized)
                                                           : std::string_view(normalized).substr(slash + 1);
  const std::size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  if (const auto d = defaults_.find(std::string(file.substr(dot + 1))); d != defaults_.end()) return d->second;
  return std::nullopt;
}

Result<void, std::string> KeptReader::keep(read::Ctx& ctx, KeptContent& dest, const std::vector<KeptRel>& rels,
                                           Known& known) {
  Known work = known;
  std::vector<KeptPart> all;
  for (const KeptRel& r : rels) {
    if (kept::no_part(r)) continue;
    if (kept::rewritten(r)) return Err{"it refers to " + std::string(kept::kind_of(r))};
    // Each part beside the relationship that reached it, whose kind may say its content type.
    std::deque<std::tuple<std::string, std::size_t, const KeptRel*>> queue{{r.target, 0, &r}};
    Known seen;
    std::uint64_t walk_bytes = 0;
    std::uint64_t walk_parts = 0;
    std::vector<KeptPart> walk;
    while (!queue.empty()) {
      auto [name, depth, via] = std::move(queue.front());
      queue.pop_front();
      const std::string norm = package::normalize(name);
      if (work.contains(norm) || !seen.insert(norm).second) continue;
      if (depth > max_depth) return Err{std::string("its relationships are nested too deeply")};
      if (walk_parts >= part_budget_) return Err{std::string("it has too many parts")};
      if (kept::unusable_name(name)) return Err{std::string("a part has an unusable name")};
      auto type = content_type(norm);
      if (!type) type = kept::fixed_content_type(*via);
      if (!type) return Err{name + " has no content type"};
      auto bytes = ctx.pkg.read_limited(name, max_kept_part);
      if (!bytes) return Err{bytes.error().text()};
      if (!*bytes) return Err{name + " is missing"};
      if (auto why = kept::entity_fault(name, **bytes)) return Err{std::move(*why)};
      const std::uint64_t size = (*bytes)->size();
      walk_bytes = walk_bytes > UINT64_MAX - size ? UINT64_MAX : walk_bytes + size;
      if (walk_bytes > byte_budget_) return Err{std::string("it is too large")};
      auto own = kept::raw_rels(ctx.pkg, name);
      if (!own) return Err{std::move(own).error()};
      for (const KeptRel& sub : *own)
        if (!kept::no_part(sub) && kept::rewritten(sub)) return Err{"it refers to " + std::string(kept::kind_of(sub))};
      ++walk_parts;
      walk.push_back(KeptPart{std::move(name), std::move(*type), std::move(*own),
                                   std::make_shared<const std::string>(std::move(**bytes))});
      // The queue points into the part's own list, whose items stay where they are as the walk grows.
      for (const KeptRel& sub : walk.back().rels)
        if (!kept::no_part(sub)) queue.emplace_back(sub.target, depth + 1, &sub);
    }
    byte_budget_ = sat_sub(byte_budget_, walk_bytes);
    part_budget_ = sat_sub(part_budget_, walk_parts);
    for (auto& p : walk) {
      work.insert(package::normalize(p.name));
      all.push_back(std::move(p));
    }
  }
  known = std::move(work);
  for (auto& p : all) dest.parts.push_back(std::move(p));
  for (const KeptRel& r : rels) {
    const bool present =
        std::any_of(dest.rels.begin(), dest.rels.end(), [&](const KeptRel& d) { return d.id == r.id; });
    if (!present) dest.rels.push_back(r);
  }
  return {};
}

Result<std::vector<KeptRel>, std::string> KeptReader::keep_vml_closure(read::Ctx& ctx, KeptContent& dest,
                                                                            const std::string& vml_part, Known& known) {
  auto own = kept::raw_rels(ctx.pkg, vml_part);
  if (!own) return Err{std::move(own).error()};
  std::vector<KeptRel> internal;
  for (const KeptRel& o : *own)
    if (!o.external) internal.push_back(o);
  // The drawing's own relationships are written with it; only the parts they reach are copied.
  KeptContent reached;
  if (auto ok = keep(ctx, reached, internal, known); !ok) return Err{std::move(ok).error()};
  for (auto& p : reached.parts) dest.parts.push_back(std::move(p));
  return std::move(*own);
}

std::shared_ptr<const KeptContent> KeptReader::workbook(read::Ctx& ctx, std::string_view wb_part, const El& wb_root,
                                                      BookExtensions extensions) {
  KeptContent rec;
  Known known;
  bool model_kept = false;  // the workbook's data model (its relationship of kind powerPivotData)
  // The entries of a part's extension list, in order; one naming other parts goes with them, the
  // relationships that reach them added to `rels` (the part's own, written with it).
  const auto keep_extensions = [&](std::vector<kept::PartExtensions::Entry>& entries, std::string_view part,
                                   std::string_view what, std::vector<std::string>& into,
                                   std::vector<KeptRel>& rels) {
    std::optional<std::vector<KeptRel>> own;  // the part's relationships, read once
    for (kept::PartExtensions::Entry& e : entries) {
      // The list of a data model's tables stands for the model the workbook keeps, and goes with it.
      if (e.uri == kept::data_model_uri && !model_kept) {
        ctx.report.drop("ext:" + e.uri, std::string(what) + ": the list of the data model's tables was dropped with the model");
        continue;
      }
      auto keep_entry = [&]() -> Result<void, std::string> {
        if (!e.names_parts) return {};
        if (!enabled_) return Err{std::string("other parts are not kept from this package")};
        if (!own) {
          auto read = kept::raw_rels(ctx.pkg, part);
          if (!read) return Err{std::move(read).error()};
          own = std::move(*read);
        }
        std::vector<KeptRel> used;
        const auto walked = kept::map_rel_ids(e.text, [&](std::string_view id) -> std::optional<std::string> {
          const KeptRel* r = kept::rel_by_id(*own, id);
          if (!r) return std::nullopt;
          used.push_back(*r);
          return std::string(id);
        });
        if (!walked) return Err{std::string("it refers to a missing relationship")};
        KeptContent reached;
        if (auto ok = keep(ctx, reached, used, known); !ok) return ok;
        for (auto& p : reached.parts) rec.parts.push_back(std::move(p));
        for (KeptRel& r : reached.rels)
          if (!kept::rel_by_id(rels, r.id)) rels.push_back(std::move(r));
        return {};
      };
      if (auto ok = keep_entry()) into.push_back(std::move(e.text));
      else ctx.report.drop("ext:" + e.uri, std::string(what) + ": an extension entry naming other parts was dropped (" +
                                               e.uri + "): " + ok.error());
    }
  };
  const auto keep_all_extensions = [&] {
    keep_extensions(extensions.workbook, wb_part, "the workbook", rec.book_extensions, rec.rels);
    keep_extensions(extensions.styles, extensions.styles_part, "the styles", rec.styles_extensions, rec.styles_rels);
  };
  if (!enabled_) {
    if (strict_) {
      tell_strict(ctx, wb_part, wb_root);
      // The workbook's elements kept as text name no part, and read the same under the
      // transitional names.
      kept::book_settings(ctx, wb_part, rec);
    }
    keep_all_extensions();
    if (rec.empty()) return nullptr;
    return std::make_shared<const KeptContent>(std::move(rec));
  }
  if (auto pkg_rels = kept::raw_rels(ctx.pkg, ""))
    for (const KeptRel& r : *pkg_rels) {
      // The document's sensitivity labels and its thumbnail go back with it: a document marked
      // confidential stays marked. Custom XML data hangs from the package too in some producers'
      // files, an item there alone.
      if (!kept::is_kind(r, {"custom-properties", "extensibility", "webextensiontaskpanes", "classificationlabels",
                             "thumbnail", "customXml"}))
        continue;
      KeptContent tmp;
      if (auto ok = keep(ctx, tmp, {r}, known); !ok) {
        kept::tell_reached(ctx, std::span(&r, 1), std::string(kept::kind_of(r)) + " was dropped: " + ok.error());
        continue;
      }
      for (auto& p : tmp.parts) rec.parts.push_back(std::move(p));
      for (auto& pr : tmp.rels) rec.package_rels.push_back(std::move(pr));
    }
  std::vector<KeptRel> wb_rels;
  if (auto rels = kept::raw_rels(ctx.pkg, wb_part)) {
    wb_rels = std::move(*rels);
    for (const KeptRel& r : wb_rels) {
      if (!kept::is_kind(r, {"customXml", "connections"}) && !kept::foreign_book_part(r)) continue;
      if (auto ok = keep(ctx, rec, {r}, known); !ok) {
        kept::tell_reached(ctx, std::span(&r, 1),
                           std::string(kept::kind_of(r)) + " part " + r.target + " was dropped: " + ok.error());
      } else if (kept::is_kind(r, {"powerPivotData"}) && !kept::no_part(r)) {
        model_kept = true;
      }
    }
  }
  if (const El* refs = wb_root.child("externalReferences")) {
    std::vector<std::string> ids;
    for (const El& ref : refs->kids("externalReference"))
      if (const auto id = ref.attr("id")) ids.emplace_back(*id);
    if (!ids.empty()) {
      std::vector<KeptRel> links;
      for (const std::string& id : ids) {
        const auto it = std::find_if(wb_rels.begin(), wb_rels.end(), [&](const KeptRel& r) {
          return r.id == id && kept::is_kind(r, {"externalLink"});
        });
        if (it == wb_rels.end()) break;
        links.push_back(*it);
      }
      // The links' parts go with their element, and the warning tells of both.
      std::vector<KeptRel> all_links;
      for (const KeptRel& r : wb_rels)
        if (kept::is_kind(r, {"externalLink"})) all_links.push_back(r);
      if (links.size() != ids.size()) {
        kept::tell_reached(ctx, all_links, "links to external workbooks were dropped: a link has no part",
                           {"book:externalReferences"});
      } else if (auto ok = keep(ctx, rec, links, known); !ok) {
        kept::tell_reached(ctx, all_links, "links to external workbooks were dropped: " + ok.error(),
                           {"book:externalReferences"});
      } else {
        std::string x = "<externalReferences xmlns:r=\"" + std::string(names::ns_rel) + "\">";
        for (const std::string& id : ids) x += "<externalReference r:id=\"" + xml::esc_attr(id) + "\"/>";
        x += "</externalReferences>";
        rec.external_references = std::move(x);
        ctx.warn("links to external workbooks were kept; they are not followed or refreshed");
      }
    }
  }
  keep_all_extensions();
  kept::book_settings(ctx, wb_part, rec);
  if (rec.empty()) return nullptr;
  return std::make_shared<const KeptContent>(std::move(rec));
}

std::shared_ptr<const KeptContent> KeptReader::sheet(read::Ctx& ctx, std::string_view part, Sheet& read,
                                                   const SheetText& text) {
  const std::string_view sheet_name = read.name;
  // What is kept as text alone needs no content types.
  const auto set_aside = [&](KeptContent rec) -> std::shared_ptr<const KeptContent> {
    take_sheet_text(text, rec);
    if (rec.empty()) return nullptr;
    return std::make_shared<const KeptContent>(std::move(rec));
  };
  if (!enabled_) {
    KeptContent rec;
    if (strict_) {
      if (auto rels = kept::raw_rels(ctx.pkg, part)) {
        note_strict_sheet(*rels, text);
        tell_dropped_vml(ctx, read, *rels, text, nullptr);
      }
      // The sheet's elements kept as text need no part: written under the transitional names,
      // they say what they said (the Strict form of these elements differs only by namespace).
      // Custom properties name parts, which a Strict package's are not kept with.
      SheetText settings;
      settings.root_tag = text.root_tag;
      for (const auto& [name, element] : text.elements)
        if (name == "customProperties") strict_kinds_.push_back("sheet:customProperties");
        // The header and footer pictures' drawing is a part, not kept from such a package either.
        else if (name == "legacyDrawingHF") strict_kinds_.push_back("sheet:legacyDrawingHF");
        else settings.elements.emplace_back(name, element);
      Known known;
      sheet_settings(ctx, read, {}, settings, rec, known);
    }
    return set_aside(std::move(rec));
  }
  auto rels = kept::raw_rels(ctx.pkg, part);
  if (!rels) {
    ctx.warn("sheet " + kept::quoted(sheet_name) + ": relationships could not be read (" + rels.error() +
             "); unmodelled content was dropped");
    return set_aside({});
  }
  KeptContent rec;
  Known known;
  for (const KeptRel& r : *rels) {
    // An XML map's single cells name the sheet's cells (the register carries them).
    if (!kept::is_kind(r, {"queryTable", "tableSingleCells"})) continue;
    if (auto ok = keep(ctx, rec, {r}, known); !ok)
      kept::tell_reached(ctx, std::span(&r, 1),
                         "sheet " + kept::quoted(sheet_name) + ": " + std::string(kept::kind_of(r)) + " was dropped: " +
                             ok.error());
  }
  // A VML drawing alone may hold shapes of its own (buttons bound to macros, lines).
  const bool elements = std::any_of(rels->begin(), rels->end(), [](const KeptRel& r) {
    return kept::is_kind(r, {"oleObject", "ctrlProp", "control", "image", "package", "printerSettings", "vmlDrawing"});
  });
  std::optional<std::string> background;
  if (elements) sheet_elements(ctx, part, sheet_name, *rels, rec, background, known);
  // The background's model is the sheet's background pictures, none as read (model/kept/kept.h).
  if (background) read.kept_background = Kept<std::size_t, std::string>(read.background_pictures(), std::move(*background));
  sheet_extensions(ctx, read, *rels, text, rec, known);
  sheet_settings(ctx, read, *rels, text, rec, known);
  auto out = set_aside(std::move(rec));
  tell_dropped_vml(ctx, read, *rels, text, out.get());
  return out;
}

void KeptReader::tell_dropped_vml(read::Ctx& ctx, const Sheet& read, const std::vector<KeptRel>& rels,
                                  const SheetText& text, const KeptContent* kept) {
  // The header and footer pictures' drawing is told of by its own reader.
  const auto hf = text.all("legacyDrawingHF");
  const std::optional<std::string> header_footer =
      hf.empty() ? std::nullopt : kept::rel_id_attr(raw::start_tag(hf.front()));
  // The drawing of the notes a save writes stands for one drawing read (merged with a kept one).
  bool notes_drawing = !read.comments.empty();
  std::vector<const KeptRel*> left;
  for (const KeptRel& r : rels) {
    if (!kept::is_kind(r, {"vmlDrawing"}) || kept::no_part(r) || !ctx.pkg.has(r.target)) continue;
    if (header_footer && r.id == *header_footer) continue;
    if (kept && kept->vml && package::normalize(kept->vml->name) == package::normalize(r.target)) {
      notes_drawing = false;
      continue;
    }
    left.push_back(&r);
  }
  if (notes_drawing && !left.empty()) left.erase(left.begin());
  // The pictures the drawing shows go with it.
  for (const KeptRel* r : left)
    kept::tell_reached(ctx, std::span(r, 1),
                       "sheet " + kept::quoted(read.name) + ": the shapes of the VML drawing " + r->target +
                           " (other than notes and controls) were dropped");
}

}  // namespace quorvane
