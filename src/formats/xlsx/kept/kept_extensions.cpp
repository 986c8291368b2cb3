// The worksheet content kept from the elements its reader handed over as written: ignored-error
// marks, the header and footer pictures' drawing, custom views with the printer settings they
// name, and the extension list entries the model does not hold.
#include <algorithm>
#include <set>

#include "core/work_budget.h"
#include "formats/package/ooxml_names.h"
#include "formats/package/utf8.h"
#include "formats/package/xml.h"
#include "formats/package/xml_entities.h"
#include "formats/package/xml_splice.h"
#include "formats/xlsx/kept/kept_lists.h"
#include "formats/xlsx/kept/kept_slots.h"
#include "formats/xlsx/sheets/kept_read.h"
#include "formats/xlsx/slicers/slicer_kept.h"

namespace quorvane {
namespace {

// Extension list entries kept as written, by the local name of the element they carry: protected
// ranges and ignored-error marks of the later form, web add-ins shown on the sheet, and the page
// layout view of the Macintosh edition.
constexpr std::string_view kept_entries[] = {"protectedRanges", "ignoredErrors", "webExtensions", "PLV"};
// How many unknown entries a warning names.
constexpr std::size_t max_named_entries = 3;
// The groups one warning records as told: a sheet of thousands of entries records no more.
constexpr std::size_t max_told_entries = 64;

// The relationship ids an element names, in order, each once; none when it cannot be walked.
std::optional<std::vector<std::string>> rel_ids_of(std::string_view element) {
  std::vector<std::string> ids;
  const auto walked = kept::map_rel_ids(element, [&](std::string_view id) -> std::optional<std::string> {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.emplace_back(id);
    return std::string(id);
  });
  if (!walked) return std::nullopt;
  return ids;
}

// The markup without the relationship-id attributes whose values `gone` holds (a custom view's
// page setup then prints with the printer's defaults, as one that never named settings does);
// every other byte stays as written. None when it cannot be read, or an element to change holds
// another.
std::optional<std::string> without_rel_ids(std::string_view markup, const std::set<std::string>& gone) {
  const auto spans = xml::Spans::parse(markup);
  if (!spans) return std::nullopt;
  xml::Splice splice(*spans);
  for (xml::Spans::Id id = 0; id < spans->size(); ++id) {
    const xml::Spans::Span& s = spans->at(id);
    auto scope = xml::declarations_around(*spans, id);
    xml::AttrScan own(s.attrs);
    for (xml::RawAttr a; own.next(a) != xml::AttrScan::Step::Done;)
      if (a.qname.starts_with("xmlns:")) scope.emplace_back(std::string(a.qname.substr(6)), std::string(a.value));
    const auto is_rels = [&](std::string_view prefix) {
      // The innermost declaration of the prefix holds: the element's own last.
      for (auto d = scope.rbegin(); d != scope.rend(); ++d)
        if (d->first == prefix) return d->second == names::ns_rel || d->second == names::ns_rel_strict;
      return false;
    };
    std::string attrs;
    bool dropped = false;
    xml::AttrScan scan(s.attrs);
    for (xml::RawAttr a;;) {
      const auto step = scan.next(a);
      if (step == xml::AttrScan::Step::Done) break;
      if (step == xml::AttrScan::Step::Malformed) return std::nullopt;
      const std::size_t colon = a.qname.find(':');
      if (colon != std::string_view::npos && !a.qname.starts_with("xmlns") && a.qname.substr(colon + 1) == "id" &&
          is_rels(a.qname.substr(0, colon)) && gone.contains(std::string(a.value))) {
        dropped = true;
        continue;
      }
      attrs += ' ';
      attrs += a.qname;
      attrs += "=\"";
      // A value written between single quotes may hold a double quote.
      for (const char c : a.value) attrs += c == '"' ? std::string("&quot;") : std::string(1, c);
      attrs += '"';
    }
    if (!dropped) continue;
    const std::string rest = s.empty ? std::string("/>") : std::string(markup.substr(s.tag_end - 1, s.end - s.tag_end + 1));
    splice.replace(id, "<" + std::string(s.qname) + attrs + rest);
  }
  return splice.result();
}

}  // namespace

namespace kept {

PartExtensions part_extensions(std::string_view bytes, std::initializer_list<std::string_view> keep) {
  PartExtensions out;
  std::string storage;
  const std::string_view text = xml::to_utf8(bytes, storage);
  if (xlsx_detail::utf8_first_fault(text)) return out;
  xml::Reader reader(text);
  xml::Event e = reader.next();
  while (e.kind != xml::Tok::Start && e.kind != xml::Tok::Eof && e.kind != xml::Tok::Error) e = reader.next();
  if (e.kind != xml::Tok::Start) return out;
  const std::string_view root = text.substr(e.offset);
  const std::vector<raw::NsDecl> root_decls = raw::ns_decls(e.raw);
  // The children are walked one at a time, never listed: a part read whole may hold millions of
  // them (in its extension list, say) at the cost of a few bytes each.
  const auto on_ext = [&](const std::vector<raw::NsDecl>& scope, const raw::Child& ext) {
    if (ext.local != "ext") return true;
    const std::string_view uri = raw::attr(ext.start_tag, "uri").value_or("");
    // What a reader here takes in, the writer writes again from the model.
    if (xml::is_read_extension(uri)) return true;
    const auto inner = raw::first_child(ext.text);
    if (!inner) return true;
    std::string entry = raw::self_contained(ext.text, scope);
    // An entry naming other parts by relationship goes only with them, its ids renumbered.
    bool names_parts = false;
    const auto walked = map_rel_ids(entry, [&](std::string_view id) -> std::optional<std::string> {
      names_parts = true;
      return std::string(id);
    });
    const bool wanted = std::find(keep.begin(), keep.end(), inner->local) != keep.end();
    if (walked && (names_parts || wanted))
      out.kept.push_back(PartExtensions::Entry{std::string(uri), xml::plain_entities(entry), names_parts});
    else out.dropped.emplace_back(uri.empty() ? "no uri" : uri);
    return true;
  };
  const bool whole = raw::each_child(root, [&](const raw::Child& list) {
    if (list.local != "extLst") return true;
    std::vector<raw::NsDecl> scope = root_decls;
    for (raw::NsDecl& d : raw::ns_decls(list.start_tag)) scope.push_back(std::move(d));
    // A damaged list keeps nothing of itself, as a damaged part keeps nothing.
    PartExtensions before = out;
    if (!raw::each_child(list.text, [&](const raw::Child& ext) { return on_ext(scope, ext); })) out = std::move(before);
    return true;
  });
  if (!whole) return PartExtensions{};
  return out;
}

std::optional<std::string> dropped_extensions_warning(std::string_view part, const std::vector<std::string>& dropped) {
  if (dropped.empty()) return std::nullopt;
  std::string named;
  for (std::size_t i = 0; i < dropped.size() && i < max_named_entries; ++i) named += (i == 0 ? "" : ", ") + dropped[i];
  if (dropped.size() > max_named_entries) named += ", …";
  return std::string(part) + ": " + std::to_string(dropped.size()) +
         (dropped.size() == 1 ? " extension entry" : " extension entries") + " this program does not know " +
         (dropped.size() == 1 ? "was" : "were") + " dropped (" + named + ")";
}

std::string alternate_name(const El& alternate) {
  const El* choice = alternate.child("Choice");
  if (!choice || choice->children.empty()) return "(nothing)";
  const El& offered = choice->children.front();
  return offered.prefix.view().empty() ? offered.name : std::string(offered.prefix.view()) + ":" + offered.name;
}

std::optional<std::string> dropped_alternates_warning(std::string_view where, const std::vector<std::string>& dropped) {
  if (dropped.empty()) return std::nullopt;
  std::string named;
  for (std::size_t i = 0; i < dropped.size() && i < max_named_entries; ++i) named += (i == 0 ? "" : ", ") + dropped[i];
  if (dropped.size() > max_named_entries) named += ", …";
  return std::string(where) + ": " +
         (dropped.size() == 1 ? std::string("alternate content")
                              : std::to_string(dropped.size()) + " blocks of alternate content") +
         " this program does not know " + (dropped.size() == 1 ? "was" : "were") + " dropped (" + named + ")";
}

}  // namespace kept

void take_sheet_text(const SheetText& text, KeptContent& dest) {
  const KeptContent& aside = text.set_aside;
  // Their formulas name the tables as the import named them; their slots are found in that text.
  const std::pair<std::vector<KeptText> KeptCells::*, std::string_view> rules[] = {
      {&KeptCells::extension_rules, "KeptCells::extension_rules"},
      {&KeptCells::validations, "KeptCells::validations"},
      {&KeptCells::extension_validations, "KeptCells::extension_validations"}};
  for (const auto& [list, field] : rules)
    for (const KeptText& x : aside.cells.*list)
      (dest.cells.*list).push_back(kept::with_slots_of(kept::with_read_table_names(std::string(x.markup())), field));
  dest.outline_pr = aside.outline_pr;
  dest.sheet_pr_attrs = aside.sheet_pr_attrs;
  dest.zero_height = aside.zero_height;
  const std::vector<raw::NsDecl> root = raw::ns_decls(text.root_tag);
  for (const std::string_view e : text.all("ignoredErrors"))
    dest.cells.ignored_errors.push_back(kept::with_slots_of(raw::self_contained(e, root), "KeptCells::ignored_errors"));
  // A list that names another workbook's cells through a relationship is kept with that
  // relationship (KeptReader::sheet_extensions).
  // Each list's references are found once, here: its slots (kept_lists.h).
  const std::pair<const char*, std::vector<KeptText>*> slotted[] = {{"scenarios", &dest.scenarios},
                                                                      {"dataConsolidate", &dest.data_consolidate},
                                                                      {"cellWatches", &dest.cell_watches}};
  const auto names_no_part = [](const std::string& entry) {
    bool names_parts = false;
    const auto walked = kept::map_rel_ids(entry, [&](std::string_view id) -> std::optional<std::string> {
      names_parts = true;
      return std::string(id);
    });
    return walked && !names_parts;
  };
  for (const auto& [name, list] : slotted)
    if (const auto found = text.all(name); !found.empty()) {
      std::string entry = raw::self_contained(found.front(), root);
      if (names_no_part(entry)) *list = {kept::cell_list_with_slots(std::move(entry))};
    }
  // Custom views kept with the sheet's parts were kept with their printer settings. Where no
  // part of the sheet is kept (a Strict package, relationships that cannot be read, whose
  // warnings say so) the views stay all the same, without the settings they named.
  if (dest.cells.custom_views.empty())
    for (const std::string_view views : text.all("customSheetViews")) {
      std::string entry = raw::self_contained(views, root);
      const auto ids = rel_ids_of(entry);
      std::optional<std::string> left;
      if (ids) left = ids->empty() ? std::optional<std::string>(std::move(entry))
                                   : without_rel_ids(entry, std::set<std::string>(ids->begin(), ids->end()));
      if (left) dest.cells.custom_views.push_back(kept::with_slots_of(std::move(*left), "KeptCells::custom_views"));
      break;
    }
}

void KeptReader::sheet_extensions(read::Ctx& ctx, const Sheet& read, const std::vector<KeptRel>& rels,
                                  const SheetText& text, KeptContent& dest, Known& known) {
  const std::string sheet_q = "sheet " + kept::quoted(read.name) + ": ";
  const std::vector<raw::NsDecl> root = raw::ns_decls(text.root_tag);
  // An XML map's single cells, kept by relationship before this, are a list of cells too.
  kept::hold_single_cells(dest);
  // Keeps the parts an element names by relationship, so that it can go back with them; the
  // refusal says what was missing when an id names no relationship of the sheet.
  // The relationships an element names, those the sheet has.
  auto named_rels = [&](std::string_view entry) {
    std::vector<KeptRel> used;
    kept::map_rel_ids(entry, [&](std::string_view id) -> std::optional<std::string> {
      if (const KeptRel* r = kept::rel_by_id(rels, id)) used.push_back(*r);
      return std::string(id);
    });
    return used;
  };
  auto keep_with_parts = [&](const std::string& entry, std::string_view missing) -> Result<void, std::string> {
    std::vector<KeptRel> used;
    const auto walked = kept::map_rel_ids(entry, [&](std::string_view id) -> std::optional<std::string> {
      if (const KeptRel* r = kept::rel_by_id(rels, id)) used.push_back(*r);
      else return std::nullopt;
      return std::string(id);
    });
    if (!walked) return Err{std::string(missing)};
    return keep(ctx, dest, used, known);
  };

  // Pictures of the header and footer: a drawing of their own, with the images it names.
  for (const std::string_view hf : text.all("legacyDrawingHF")) {
    auto keep_drawing = [&]() -> Result<void, std::string> {
      const auto id = kept::rel_id_attr(raw::start_tag(hf));
      const KeptRel* r = id ? kept::rel_by_id(rels, *id) : nullptr;
      if (!r || r->external || !kept::is_kind(*r, {"vmlDrawing"})) return Err{std::string("it has no drawing")};
      if (kept::unusable_name(r->target)) return Err{std::string("a part has an unusable name")};
      if (byte_budget_ == 0) return Err{std::string("it is too large")};
      auto data = ctx.pkg.read_limited(r->target, std::min(byte_budget_, max_vml));
      if (!data) return Err{data.error().kind == IoError::TooLarge ? std::string("it is too large") : data.error().text()};
      if (!*data) return Err{r->target + " is missing"};
      byte_budget_ = byte_budget_ > (*data)->size() ? byte_budget_ - (*data)->size() : 0;
      if (auto why = kept::entity_fault(r->target, **data)) return Err{std::move(*why)};
      auto own = keep_vml_closure(ctx, dest, r->target, known);
      if (!own) return Err{std::move(own).error()};
      dest.parts.push_back(KeptPart{r->target, std::string(kept::ct_vml), std::move(*own),
                                         std::make_shared<const std::string>(std::move(**data))});
      known.insert(package::normalize(r->target));
      dest.rels.push_back(*r);
      dest.header_footer_drawing = Kept<bool, std::string>(read.print.has_picture_code(), raw::self_contained(hf, root));
      return {};
    };
    // The drawing and the pictures it shows are one kind of content, the element's own: a save
    // that loses them loses no other drawing.
    if (auto ok = keep_drawing(); !ok)
      ctx.report.drop("sheet:legacyDrawingHF", sheet_q + "header and footer pictures were dropped: " + ok.error());
    break;  // one drawing serves every header and footer
  }

  // A consolidation with a source in another workbook names that workbook through a relationship
  // (its link path), which is kept with it; its sources here follow edits as any consolidation's.
  if (dest.data_consolidate.empty())
    if (const auto found = text.all("dataConsolidate"); !found.empty()) {
      std::string entry = raw::self_contained(found.front(), root);
      if (auto ok = keep_with_parts(entry, "it refers to a missing relationship"))
        dest.data_consolidate.push_back(kept::cell_list_with_slots(std::move(entry)));
      else kept::tell_reached(ctx, named_rels(entry), sheet_q + "the consolidation sources were dropped: " + ok.error(),
                              {"sheet:dataConsolidate"});
    }

  // The sheet's custom views, with the printer settings their page setups name, each kept with
  // its part on its own. Settings the save cannot keep leave the views that named them, which
  // then print with the printer's defaults, and the sheet says which went; the views stay.
  for (const std::string_view views : text.all("customSheetViews")) {
    std::string entry = raw::self_contained(views, root);
    const auto ids = rel_ids_of(entry);
    std::set<std::string> gone;
    std::optional<std::string> why;
    std::set<std::string> kinds;  // of the relationships that went, for the drop list
    for (const std::string& id : ids ? *ids : std::vector<std::string>{}) {
      const KeptRel* r = kept::rel_by_id(rels, id);
      auto ok = r ? keep(ctx, dest, {*r}, known) : Result<void, std::string>(Err{std::string("they refer to a missing relationship")});
      if (ok) continue;
      gone.insert(id);
      if (!why) why = std::move(ok).error();
      if (r) kinds.insert("rel:" + std::string(kept::kind_of(*r)));
    }
    std::optional<std::string> left = ids ? std::optional<std::string>(entry) : std::nullopt;
    if (left && !gone.empty()) left = without_rel_ids(entry, gone);
    if (!left) {
      ctx.report.drop("sheet:customSheetViews", sheet_q + "custom views were dropped: their XML cannot be read");
      break;
    }
    if (!gone.empty()) {
      const std::string warning = sheet_q + "printer settings of custom views were dropped: " + *why;
      if (kinds.empty()) ctx.warn(warning);
      for (const std::string& kind : kinds) ctx.report.drop(kind, warning);
    }
    dest.cells.custom_views.push_back(kept::with_slots_of(std::move(*left), "KeptCells::custom_views"));
    break;  // a sheet holds one list of them
  }

  // Entries nothing here reads or keeps are dropped, and the sheet says which (by their uri).
  std::vector<std::string> unknown;
  std::vector<std::string> told;  // every dropped entry's uri, named or counted by the warning
  std::size_t unknown_count = 0;
  for (const std::string_view list : text.all("extLst")) {
    std::vector<raw::NsDecl> scope = root;
    for (raw::NsDecl& d : raw::ns_decls(raw::start_tag(list))) scope.push_back(std::move(d));
    for (const raw::Child& ext : raw::children(list)) {
      if (ext.local != "ext") continue;
      // The reader fails once the work is stopped: the entries left are passed over.
      if (work::piece(ext.text.size())) return;
      const auto inner = raw::children(ext.text);
      const std::string_view what = inner.empty() ? std::string_view() : inner.front().local;
      const bool kept_here = std::find(std::begin(kept_entries), std::end(kept_entries), what) != std::end(kept_entries);
      if (!kept_here) {
        const std::string_view uri = raw::attr(ext.start_tag, "uri").value_or("");
        if (!inner.empty() && !xml::is_read_extension(uri) && !slicer_kept::names_sheet_parts(uri)) {
          if (unknown.size() < max_named_entries) unknown.emplace_back(uri.empty() ? "no uri" : uri);
          if (told.size() < max_told_entries) told.emplace_back(uri.empty() ? "no uri" : uri);
          ++unknown_count;
        }
        continue;
      }
      const std::string entry = raw::self_contained(ext.text, scope);
      if (auto ok = keep_with_parts(entry, "it refers to a missing relationship")) {
        dest.cells.extensions.push_back(kept::with_slots_of(entry, "KeptCells::extensions"));
      } else {
        const std::string_view uri = raw::attr(ext.start_tag, "uri").value_or("");
        const std::string group = "ext:" + std::string(uri.empty() ? "no uri" : uri);
        kept::tell_reached(ctx, named_rels(entry), sheet_q + std::string(what) + " were dropped: " + ok.error(), {group});
      }
    }
  }
  if (unknown_count != 0) {
    std::string named;
    for (const std::string& u : unknown) named += (named.empty() ? "" : ", ") + u;
    if (unknown_count > unknown.size()) named += ", …";
    const std::string warning = sheet_q + std::to_string(unknown_count) +
                                (unknown_count == 1 ? " extension entry" : " extension entries") +
                                " this program does not know " + (unknown_count == 1 ? "was" : "were") +
                                " dropped (" + named + ")";
    // Each entry's group is told by the warning, so that a comparison of the saved copy knows.
    for (const std::string& uri : told) ctx.report.drop("ext:" + uri, warning);
  }
  slicer_kept::read_sheet(ctx, read.name, rels, text, dest);
}

}  // namespace quorvane
