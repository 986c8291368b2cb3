// Writing slicers and timelines kept from a file: what is still alive, with fresh references.
#include <algorithm>
#include <functional>

#include "core/text.h"
#include "formats/package/ooxml_names.h"
#include "formats/xlsx/pivots/pivot_part.h"
#include "formats/xlsx/sheets/book_io.h"
#include "formats/xlsx/sheets/sheet_io.h"
#include "formats/xlsx/slicers/slicer_kept.h"
#include "formats/xlsx/tables/table_part.h"

namespace quorvane::slicer_kept {
namespace {

using List = KeptSlicers::List;

constexpr std::string_view decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

struct Kind {
  std::string_view folder;  // under xl/
  std::string_view stem;
  std::string_view content_type;
  std::string_view rel_type;
};
constexpr Kind slicer_part{"slicers", "slicer", "application/vnd.ms-excel.slicer+xml", names::rel_slicer};
constexpr Kind timeline_part{"timelines", "timeline", "application/vnd.ms-excel.timeline+xml", names::rel_timeline};
constexpr Kind slicer_cache{"slicerCaches", "slicerCache", "application/vnd.ms-excel.slicerCache+xml", names::rel_slicer_cache};
constexpr Kind timeline_cache{"timelineCaches", "timelineCache", "application/vnd.ms-excel.timelineCache+xml", names::rel_timeline_cache};

std::size_t slot(List l) { return static_cast<std::size_t>(l); }

// The extension-list entries of a sheet or of the workbook, each list in its own form.
std::string entries(const std::string (&refs)[3], bool workbook) {
  std::string s;
  if (!refs[0].empty())
    s += std::string("<ext uri=\"") + (workbook ? "{BBE1A952-AA13-448e-AADC-164F8A28A991}" : "{A8765BA9-456A-4dab-B4F3-ACF838C121DE}") +
         "\" xmlns:x14=\"" + std::string(names::ns_x14) + "\">" + (workbook ? "<x14:slicerCaches>" : "<x14:slicerList>") +
         refs[0] + (workbook ? "</x14:slicerCaches>" : "</x14:slicerList>") + "</ext>";
  if (!refs[1].empty())
    s += std::string("<ext uri=\"") + (workbook ? "{46BE6895-7355-4a93-B00E-2C351335B9C9}" : "{3A4CF648-6AED-40f4-86FF-DC5316D8AED3}") +
         "\" xmlns:x15=\"" + std::string(names::ns_x15) + "\">" +
         (workbook ? "<x15:slicerCaches xmlns:x14=\"" : "<x15:slicerList xmlns:x14=\"") + std::string(names::ns_x14) + "\">" +
         refs[1] + (workbook ? "</x15:slicerCaches>" : "</x15:slicerList>") + "</ext>";
  if (!refs[2].empty())
    s += std::string("<ext uri=\"") + (workbook ? "{D0CA8CA8-9F24-4464-BF8E-62219DCF47F9}" : "{7E03D99C-DC04-49d9-9315-930204A7B6E9}") +
         "\" xmlns:x15=\"" + std::string(names::ns_x15) + "\">" + (workbook ? "<x15:timelineCacheRefs>" : "<x15:timelineRefs>") +
         refs[2] + (workbook ? "</x15:timelineCacheRefs>" : "</x15:timelineRefs>") + "</ext>";
  return s;
}

std::string ref(List l, bool workbook, std::string_view rid) {
  if (l == List::Timelines)
    return std::string(workbook ? "<x15:timelineCacheRef" : "<x15:timelineRef") + " r:id=\"" + std::string(rid) + "\"/>";
  return std::string(workbook ? "<x14:slicerCache" : "<x14:slicer") + " r:id=\"" + std::string(rid) + "\"/>";
}

// The root element of a part as written, split into its start tag (from the part's start) and
// its children; none when it has no root.
struct Root {
  std::string head;  // the declaration and the start tag
  std::string close;
  std::vector<raw::Child> children;
};
std::optional<Root> root_of(std::string_view part) {
  const std::string_view tag = raw::start_tag(part);
  if (tag.empty() || tag.ends_with("/>")) return std::nullopt;
  const std::size_t at = static_cast<std::size_t>(tag.data() - part.data());
  std::size_t name_end = 1;
  while (name_end < tag.size() && !xml::is_xml_space(tag[name_end]) && tag[name_end] != '>') ++name_end;
  Root r{std::string(decl) + std::string(tag), "</" + std::string(tag.substr(1, name_end - 1)) + ">",
         raw::children(part.substr(at))};
  return r;
}

// The element text with the child that `pick` finds replaced by what `change` makes of it,
// recursively along the names in `path`.
std::string edited(std::string_view element, std::span<const std::string_view> path,
                   const std::function<std::string(std::string_view child, std::size_t k)>& change) {
  std::string out;
  std::size_t pos = 0;
  std::size_t k = 0;
  for (const raw::Child& c : raw::children(element)) {
    if (c.local != path.front()) continue;
    const std::size_t at = static_cast<std::size_t>(c.text.data() - element.data());
    out.append(element.substr(pos, at - pos));
    out += path.size() == 1 ? change(c.text, k++) : edited(c.text, path.subspan(1), change);
    pos = at + c.text.size();
  }
  out.append(element.substr(pos));
  return out;
}

const PivotTable* pivot_by_id(const Workbook& book, std::uint32_t id, std::size_t* sheet) {
  for (std::size_t s = 0; s < book.sheets.size(); ++s)
    for (const PivotTable& t : book.sheet(s).pivots)
      if (t.id == id) {
        if (sheet) *sheet = s;
        return &t;
      }
  return nullptr;
}

// The table with that id and the id this save writes it under.
const Table* table_by_id(const Workbook& book, std::uint32_t id, std::uint32_t* written) {
  std::uint32_t n = 0;
  for (const auto& sheet : book.sheets)
    for (const Table& t : sheet->tables) {
      if (!table_part::is_written(t)) continue;
      ++n;
      if (t.id != id) continue;
      if (written) *written = n;
      return &t;
    }
  return nullptr;
}

// The id this save writes a table column under; none when the table no longer has it.
std::optional<std::uint64_t> column_id(const Table& t, std::string_view name) {
  const std::vector<std::string> cols = table_part::table_columns(t);
  for (std::size_t i = 0; i < cols.size(); ++i) {
    if (!iequals_ascii(cols[i], name)) continue;
    if (const TableQuery* q = table_part::written_query(t)) return q->column_ids[i];
    return i + 1;
  }
  return std::nullopt;
}

// Shape ids of a drawing's kept anchors, clear of the model objects' own (2 and up).
constexpr std::uint32_t first_kept_shape = 100'000;

}  // namespace

void Plan::decide(const Workbook& book, AsRead as_read) {
  alive.clear();
  used.clear();
  written.clear();
  const KeptContent* kept = book.kept.get();
  if (!kept || !kept->slicers) return;
  for (const KeptSlicers::Cache& c : kept->slicers->caches) {
    bool ok = !c.pivots.empty() || c.table;
    for (const std::uint32_t id : c.pivots) {
      std::size_t sheet = 0;
      const PivotTable* t = pivot_by_id(book, id, &sheet);
      // The cache names the PivotTable's cache items by position: they hold only while the
      // table's cache is the one read.
      ok = ok && t && as_read(book, sheet, *t);
    }
    if (c.table) {
      const Table* t = table_by_id(book, *c.table, nullptr);
      ok = ok && t && column_id(*t, c.column);
    }
    if (ok) alive.insert(ascii_lower(c.name));
  }
}

std::string write_sheet(write::SheetOut& so) {
  const KeptContent* kept = so.sheet.kept.get();
  if (!kept || !kept->slicers) return {};
  Plan& plan = so.out.slicers;
  std::string refs[3];
  std::set<std::string> shown;  // "s" or "t" and the lower-cased name
  for (const KeptSlicers::Part& part : kept->slicers->parts) {
    const bool timeline = part.list == List::Timelines;
    auto root = root_of(part.xml);
    if (!root) continue;
    std::string body;
    for (const raw::Child& c : root->children) {
      const auto cache = raw::attr(c.start_tag, "cache");
      const auto name = raw::attr(c.start_tag, "name");
      if (!cache || !name || !plan.alive.contains(ascii_lower(*cache))) continue;
      // A name shows one slicer in the workbook: a copied sheet's copies are not written again.
      const std::string key = (timeline ? "t" : "s") + ascii_lower(*name);
      if (!plan.written.insert(key).second) continue;
      plan.used.insert(ascii_lower(*cache));
      shown.insert(key);
      body.append(c.text);
    }
    if (body.empty()) continue;
    const Kind& kind = timeline ? timeline_part : slicer_part;
    const std::string n = std::to_string(++(timeline ? plan.timeline_parts : plan.slicer_parts));
    const std::string file = std::string(kind.stem) + n + ".xml";
    so.out.part("xl/" + std::string(kind.folder) + "/" + file, kind.content_type, root->head + body + root->close);
    refs[slot(part.list)] += ref(part.list, false, so.rels.add_uri(kind.rel_type, "../" + std::string(kind.folder) + "/" + file));
  }
  std::uint32_t shape = first_kept_shape;
  for (const KeptSlicers::Shape& s : kept->slicers->shapes) {
    if (!shown.contains((s.timeline ? "t" : "s") + ascii_lower(s.name))) continue;
    // An anchor that names a part of the package could not find it again.
    if (s.xml.find(":embed=") != std::string::npos || s.xml.find(":link=") != std::string::npos) continue;
    std::string text = s.xml;
    const std::string id = std::to_string(++shape);
    constexpr std::string_view key = "cNvPr id=\"";
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
      const std::size_t from = at + key.size();
      const std::size_t end = text.find('"', from);
      if (end == std::string::npos) break;
      text.replace(from, end - from, id);
    }
    so.kept_anchors += text;
  }
  return entries(refs, false);
}

std::string write_workbook(const Workbook& book, BookOut& out, write::Rels& wb_rels) {
  const KeptContent* kept = book.kept.get();
  if (!kept || !kept->slicers) return {};
  Plan& plan = out.slicers;
  std::string refs[3];
  for (const KeptSlicers::Cache& c : kept->slicers->caches) {
    const std::string key = ascii_lower(c.name);
    if (!plan.alive.contains(key) || !plan.used.contains(key)) {
      out.dropped_names.insert(key);
      continue;
    }
    std::string text = c.xml;
    if (!c.pivots.empty()) {
      // The sheets hold the PivotTables at the places this save gives them.
      static constexpr std::string_view path[] = {"pivotTables", "pivotTable"};
      const std::size_t at = static_cast<std::size_t>(raw::start_tag(text).data() - text.data());
      text = text.substr(0, at) + edited(std::string_view(text).substr(at), path, [&](std::string_view p, std::size_t k) {
               std::size_t sheet = 0;
               if (k < c.pivots.size() && pivot_by_id(book, c.pivots[k], &sheet))
                 return raw::with_attr(p, "tabId", std::to_string(sheet + 1));
               return std::string(p);
             });
    }
    if (c.table) {
      std::uint32_t written = 0;
      const Table* t = table_by_id(book, *c.table, &written);
      const auto col = t ? column_id(*t, c.column) : std::nullopt;
      if (!col) continue;
      static constexpr std::string_view path[] = {"extLst", "ext", "tableSlicerCache"};
      const std::size_t at = static_cast<std::size_t>(raw::start_tag(text).data() - text.data());
      text = text.substr(0, at) + edited(std::string_view(text).substr(at), path, [&](std::string_view e, std::size_t) {
               return raw::with_attr(raw::with_attr(e, "tableId", std::to_string(written)), "column", std::to_string(*col));
             });
    }
    const bool timeline = c.list == List::Timelines;
    const Kind& kind = timeline ? timeline_cache : slicer_cache;
    const std::string file = std::string(kind.stem) + std::to_string(++(timeline ? plan.timeline_caches : plan.slicer_caches)) + ".xml";
    out.part("xl/" + std::string(kind.folder) + "/" + file, kind.content_type, std::move(text));
    refs[slot(c.list)] += ref(c.list, true, wb_rels.add_uri(kind.rel_type, std::string(kind.folder) + "/" + file));
  }
  return entries(refs, true);
}

}  // namespace quorvane::slicer_kept
