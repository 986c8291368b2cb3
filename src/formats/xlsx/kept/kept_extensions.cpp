// The worksheet content kept from the elements its reader handed over as written: ignored-error
// marks, the header and footer pictures' drawing, and the extension list entries the model does
// not hold.
#include <algorithm>

#include "core/work_budget.h"
#include "formats/package/utf8.h"
#include "formats/package/xml.h"
#include "formats/package/xml_entities.h"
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
  // Custom views that name no other part need no keeping of parts (those that do were kept with
  // their printer settings, or told, with the sheet's parts).
  if (dest.cells.custom_views.empty())
    for (const std::string_view views : text.all("customSheetViews")) {
      std::string entry = raw::self_contained(views, root);
      bool names_parts = false;
      const auto walked = kept::map_rel_ids(entry, [&](std::string_view id) -> std::optional<std::string> {
        names_parts = true;
        return std::string(id);
      });
      if (walked && !names_parts) dest.cells.custom_views.push_back(kept::with_slots_of(std::move(entry), "KeptCells::custom_views"));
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
    if (auto ok = keep_drawing(); !ok) ctx.warn(sheet_q + "header and footer pictures were dropped: " + ok.error());
    break;  // one drawing serves every header and footer
  }

  // A consolidation with a source in another workbook names that workbook through a relationship
  // (its link path), which is kept with it; its sources here follow edits as any consolidation's.
  if (dest.data_consolidate.empty())
    if (const auto found = text.all("dataConsolidate"); !found.empty()) {
      std::string entry = raw::self_contained(found.front(), root);
      if (auto ok = keep_with_parts(entry, "it refers to a missing relationship"))
        dest.data_consolidate.push_back(kept::cell_list_with_slots(std::move(entry)));
      else ctx.warn(sheet_q + "the consolidation sources were dropped: " + ok.error());
    }

  // The sheet's custom views, with the printer settings their page setups name.
  for (const std::string_view views : text.all("customSheetViews")) {
    const std::string entry = raw::self_contained(views, root);
    if (auto ok = keep_with_parts(entry, "they refer to a missing relationship"))
      dest.cells.custom_views.push_back(kept::with_slots_of(entry, "KeptCells::custom_views"));
    else ctx.warn(sheet_q + "custom views were dropped: " + ok.error());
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
      if (auto ok = keep_with_parts(entry, "it refers to a missing relationship"))
        dest.cells.extensions.push_back(kept::with_slots_of(entry, "KeptCells::extensions"));
      else ctx.warn(sheet_q + std::string(what) + " were dropped: " + ok.error());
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
