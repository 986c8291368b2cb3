// Reading slicers and timelines to keep: a sheet's parts and shapes, the workbook's caches.
#include <algorithm>
#include <set>
#include <map>

#include "core/text.h"
#include "formats/package/utf8.h"
#include "formats/xlsx/sheets/kept_read.h"
#include "formats/xlsx/slicers/slicer_kept.h"

namespace quorvane::slicer_kept {
namespace {

using List = KeptSlicers::List;

// 16 MiB in bytes (16 × 1,048,576), the bound part_text applies when its caller gives none.
// Slicer, timeline and cache parts are read under it; read_shapes passes Package::max_part
// instead.
constexpr std::uint64_t max_part = 16'777'216;

// The extension-list entries naming slicer and timeline parts (on a sheet) or caches (on the
// workbook), by their uri.
struct Entry {
  std::string_view uri;
  List list;
};
// The same uris stand as literals in entries() of the writer, for the sheet and for the workbook.
// A uri changed on one side only would make a saved file's slicers invisible to this reader.
constexpr Entry sheet_entries[] = {{"{A8765BA9-456A-4dab-B4F3-ACF838C121DE}", List::Slicers},
                                   {"{3A4CF648-6AED-40f4-86FF-DC5316D8AED3}", List::TableSlicers},
                                   {"{7E03D99C-DC04-49d9-9315-930204A7B6E9}", List::Timelines}};
constexpr Entry book_entries[] = {{"{BBE1A952-AA13-448e-AADC-164F8A28A991}", List::Slicers},
                                  {"{46BE6895-7355-4a93-B00E-2C351335B9C9}", List::TableSlicers},
                                  {"{D0CA8CA8-9F24-4464-BF8E-62219DCF47F9}", List::Timelines}};

// Compares without regard to ASCII case, since the uris are GUIDs whose hex digits come in mixed
// case ("4dab" beside "ACF8"). An unknown uri gives none, and the callers then pass over that
// entry without a warning.
std::optional<List> list_of(std::span<const Entry> entries, std::string_view uri) {
  for (const Entry& e : entries)
    if (iequals_ascii(e.uri, uri)) return e.list;
  return std::nullopt;
}

// A part's text, when it is there, within its bound (`limit`), UTF-8, and free of a document type
// declaration that declares entities or points outside: the part is written back as it is.
Result<std::string, std::string> part_text(read::Ctx& ctx, const KeptRel& rel, std::uint64_t limit = max_part) {
  // The checks run from cheap to costly, and each failure gives a reason the callers put into
  // their warning. An external target or an unusable name is turned down before the package is
  // touched.
  if (rel.external || kept::unusable_name(rel.target)) return Err{std::string("it has no part")};
  auto bytes = ctx.pkg.read_limited(rel.target, limit);
  if (!bytes) return Err{bytes.error().kind == IoError::TooLarge ? std::string("it is too large") : bytes.error().text()};
  // Two levels of result: the outer one fails when reading fails, while an empty inner one means
  // the package has no such part.
  if (!*bytes) return Err{rel.target + " is missing"};
  if (xlsx_detail::utf8_first_fault(**bytes)) return Err{std::string("it is not UTF-8")};
  if (auto why = kept::entity_fault(rel.target, **bytes)) return Err{std::move(*why)};
  return std::move(**bytes);
}

// The first element of that local name at any depth of the text, as its start tag.
std::string_view first_tag(std::string_view text, std::string_view local) {
  xml::Reader reader(text);
  for (;;) {
    const xml::Event e = reader.next();
    if (e.kind == xml::Tok::Eof || e.kind == xml::Tok::Error) return {};
    if (e.kind != xml::Tok::Start && e.kind != xml::Tok::Empty) continue;
    const std::size_t colon = e.name.find(':');
    if ((colon == std::string_view::npos ? e.name : e.name.substr(colon + 1)) == local) return e.raw;
  }
}

// The drawing's anchors that show a slicer or a timeline. The drawing is read under the cap of
// any part read whole (it may be far larger than a slicer's own parts); one that cannot be read
// gives the reason, and the sheet's slicers go whole rather than without their shapes.
Result<void, std::string> read_shapes(read::Ctx& ctx, const std::vector<KeptRel>& rels, KeptSlicers& into) {
  // A sheet of two drawing elements shows the objects of both in one drawing: the anchors are
  // gathered from each, once per part.
  std::set<std::string> seen;
  for (const KeptRel& r : rels) {
    // The target is normalized before it goes into `seen`, so two spellings of one path count as
    // one drawing and its anchors are not gathered twice.
    if (!kept::is_kind(r, {"drawing"}) || !seen.insert(package::normalize(r.target)).second) continue;
    auto text = part_text(ctx, r, Package::max_part);
    if (!text) return Err{"their drawing could not be read: " + text.error()};
    const std::string_view root = raw::start_tag(*text);
    const std::vector<raw::NsDecl> scope = raw::ns_decls(root);
    const std::size_t at = text->find(root);
    for (const raw::Child& anchor : raw::children(std::string_view(*text).substr(at))) {
      const std::string_view data = first_tag(anchor.text, "graphicData");
      const std::string_view uri = raw::attr(data, "uri").value_or("");
      // Only the end of the uri is tested, which leaves the rest of the namespace open. The two
      // tests cannot both hold: a uri ending in "/timeslicer" does not end in "/slicer", because
      // its slash stands before "time".
      const bool timeline = uri.ends_with("/timeslicer");
      if (!timeline && !uri.ends_with("/slicer")) continue;
      const std::string_view shows = first_tag(anchor.text, timeline ? "timeslicer" : "slicer");
      const auto name = raw::attr(shows, "name");
      if (!name) continue;
      // The anchor is cut out of its drawing and later written into another one, so the prefixes
      // it borrows from the old root are declared on it here. The timeline flag stays with the
      // name because write_sheet keys the two kinds apart ("s" or "t" before the name): a slicer
      // and a timeline may share a name.
      into.shapes.push_back(KeptSlicers::Shape{std::string(*name), timeline, raw::self_contained(anchor.text, scope)});
    }
  }
  return {};
}

// `sheet` is an index into `sheet_parts`, and so the model sheet's own index, not its place in the
// file.
struct FileTable {
  std::size_t sheet = 0;
  std::string name;
  std::map<std::uint32_t, std::string> columns;  // column id -> name
};

// The tables of the file by their own ids: their sheets, names and columns.
std::map<std::uint32_t, FileTable> file_tables(read::Ctx& ctx, std::span<const std::string> sheet_parts) {
  std::map<std::uint32_t, FileTable> out;
  for (std::size_t s = 0; s < sheet_parts.size(); ++s) {
    auto rels = kept::raw_rels(ctx.pkg, sheet_parts[s]);
    // A sheet whose relationships cannot be read, or a table part that cannot, is passed over in
    // silence here; a cache that needs such a table is then dropped with "its table is missing".
    if (!rels) continue;
    for (const KeptRel& r : *rels) {
      if (!kept::is_kind(r, {"table"}) || r.external) continue;
      auto root = ctx.optional_xml(r.target);
      if (!root || !*root) continue;
      const auto id = (*root)->attr_u32("id");
      if (!id) continue;
      FileTable t{s, std::string((*root)->attr("displayName").value_or((*root)->attr("name").value_or(""))), {}};
      if (const El* cols = (*root)->child("tableColumns"))
        for (const El& c : cols->kids("tableColumn"))
          if (const auto cid = c.attr_u32("id")) t.columns[*cid] = std::string(c.attr("name").value_or(""));
      // emplace leaves an existing entry alone, so of two tables with one id the first met is
      // kept.
      out.emplace(*id, std::move(t));
    }
  }
  return out;
}

}  // namespace

bool names_sheet_parts(std::string_view uri) { return list_of(sheet_entries, uri).has_value(); }

// Follows each known extension entry through its relationship id to a part and keeps that part's
// text. A part that cannot be read costs only itself and a warning, but a drawing that cannot be
// read costs the whole sheet's slicers. `dest` is set last, so it is untouched on every early
// return.
void read_sheet(read::Ctx& ctx, std::string_view sheet_name, const std::vector<KeptRel>& rels,
                const SheetText& text, KeptContent& dest) {
  auto kept = std::make_shared<KeptSlicers>();
  for (const std::string_view list : text.all("extLst"))
    for (const raw::Child& ext : raw::children(list)) {
      if (ext.local != "ext") continue;
      const auto which = list_of(sheet_entries, raw::attr(ext.start_tag, "uri").value_or(""));
      if (!which) continue;
      for (const raw::Child& group : raw::children(ext.text))
        for (const raw::Child& ref : raw::children(group.text)) {
          const auto id = kept::rel_id_attr(ref.start_tag);
          const KeptRel* r = id ? kept::rel_by_id(rels, *id) : nullptr;
          if (!r) continue;
          if (auto part = part_text(ctx, *r)) kept->parts.push_back(KeptSlicers::Part{*which, std::move(*part)});
          else ctx.warn("sheet " + kept::quoted(sheet_name) + ": slicers were dropped: " + part.error());
        }
    }
  // Without parts the drawing is not read at all: shapes are written only for names found in a
  // written part.
  if (kept->parts.empty()) return;
  if (auto shown = read_shapes(ctx, rels, *kept); !shown) {
    ctx.warn("sheet " + kept::quoted(sheet_name) + ": slicers were dropped: " + shown.error());
    return;
  }
  dest.slicers = std::move(kept);
}

// Runs once the sheets are in the model, because each cache is tied to model ids looked up there.
// For every reference in the workbook's extension list, `made` either completes a cache or gives
// the reason it is dropped; one bad cache does not affect the others.
void read_workbook(read::Ctx& ctx, std::string_view wb_part, const El& wb_root,
                   std::span<const std::optional<std::size_t>> positions, std::span<const std::string> sheet_parts,
                   Workbook& book) {
  const El* ext_list = wb_root.child("extLst");
  if (!ext_list) return;
  auto rels = kept::raw_rels(ctx.pkg, wb_part);
  if (!rels) return;
  // The model sheet of each sheet id of the file.
  std::map<std::uint32_t, std::size_t> sheet_of_id;
  if (const El* sheets = wb_root.child("sheets")) {
    std::size_t k = 0;
    for (const El& s : sheets->kids("sheet")) {
      // Counts every sheet element, even one without an id or a model sheet, to stay in step with
      // `positions`. With positions {0, none, 1}, the third sheet's id maps to model sheet 1 and
      // the second's to nothing.
      const std::size_t at = k++;
      if (const auto id = s.attr_u32("sheetId"); id && at < positions.size() && positions[at])
        sheet_of_id[*id] = *positions[at];
    }
  }
  // Filled at the first cache that filters a table and reused for the rest, so a workbook without
  // such caches does not have its table parts read for this.
  std::optional<std::map<std::uint32_t, FileTable>> tables;
  auto kept = std::make_shared<KeptSlicers>();
  for (const El& ext : ext_list->kids("ext")) {
    const auto which = list_of(book_entries, ext.attr("uri").value_or(""));
    if (!which) continue;
    for (const El& group : ext.children)
      for (const El& ref : group.children) {
        const auto id = ref.attr("id");
        const KeptRel* r = id ? kept::rel_by_id(*rels, *id) : nullptr;
        if (!r) continue;
        KeptSlicers::Cache cache;
        cache.list = *which;
        auto made = [&]() -> Result<void, std::string> {
          auto text = part_text(ctx, *r);
          if (!text) return Err{std::move(text).error()};
          // write_workbook writes the cache part without relationships of its own, so any ids
          // inside it would point nowhere. Relationships that cannot be read count as a reason to
          // drop it too.
          if (auto own = kept::raw_rels(ctx.pkg, r->target); !own || !own->empty())
            return Err{std::string("it refers to other parts")};
          auto root = xml::parse(*text);
          if (!root) return Err{root.error().text()};
          cache.name = std::string(root->attr("name").value_or(""));
          // The name is the key that ties things together on saving: Plan's sets hold it
          // lower-cased, and the slicers refer to their cache by it.
          if (cache.name.empty()) return Err{std::string("it has no name")};
          if (const El* pivots = root->child("pivotTables"))
            for (const El& p : pivots->kids("pivotTable")) {
              const auto tab = p.attr_u32("tabId");
              const auto it = tab ? sheet_of_id.find(*tab) : sheet_of_id.end();
              if (it == sheet_of_id.end() || it->second >= book.sheets.size())
                return Err{std::string("its PivotTable's sheet is missing")};
              const std::string_view name = p.attr("name").value_or("");
              const auto& list = book.sheet(it->second).pivots;
              const auto t = std::find_if(list.begin(), list.end(),
                                          [&](const PivotTable& pt) { return iequals_ascii(pt.name, name); });
              if (t == list.end()) return Err{"PivotTable \"" + std::string(name) + "\" is missing"};
              // One id for each pivotTable element, in document order: write_workbook pairs the
              // k-th element with pivots[k] when it renews tabId. That is why a single missing
              // PivotTable drops the cache instead of being skipped.
              cache.pivots.push_back(t->id);
            }
          // The first tableSlicerCache among the extension entries is the one used.
          const El* t = nullptr;
          if (const El* list = root->child("extLst"))
            for (const El& e : list->kids("ext"))
              if (!t) t = e.child("tableSlicerCache");
          if (t) {
            if (!tables) tables = file_tables(ctx, sheet_parts);
            const auto it = tables->find(t->attr_u32("tableId").value_or(0));
            if (it == tables->end()) return Err{std::string("its table is missing")};
            const auto col = it->second.columns.find(t->attr_u32("column").value_or(0));
            if (col == it->second.columns.end()) return Err{std::string("its table column is missing")};
            const auto& list = book.sheet(it->second.sheet).tables;
            const auto model = std::find_if(list.begin(), list.end(),
                                            [&](const Table& m) { return iequals_ascii(m.name, it->second.name); });
            if (model == list.end()) return Err{std::string("its table is missing")};
            cache.table = model->id;
            // The column is kept by name, not by the file's id, since column_id works out the id
            // afresh on each save. For a table without a written query, a column now standing
            // second is written as 2.
            cache.column = col->second;
          }
          if (cache.pivots.empty() && !cache.table) return Err{std::string("it filters nothing this workbook holds")};
          // Moved only after the last check, when the text is no longer needed for parsing.
          cache.xml = std::move(*text);
          return {};
        };
        if (auto ok = made()) kept->caches.push_back(std::move(cache));
        else ctx.warn("slicer cache " + r->target + " was dropped: " + ok.error());
      }
  }
  if (kept->caches.empty()) return;
  ctx.warn("slicers and timelines are not shown; they are kept for saving");
  // The book's kept content is held as const, so it is copied, given the caches and put back as a
  // new object; whatever else was kept before stays in it.
  KeptContent rec = book.kept ? *book.kept : KeptContent{};
  rec.slicers = std::move(kept);
  book.kept = std::make_shared<const KeptContent>(std::move(rec));
}

}  // namespace quorvane::slicer_kept
