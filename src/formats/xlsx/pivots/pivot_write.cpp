// Writing PivotTables: cache definition and records parts, pivot table parts, the workbook's list.
#include "formats/xlsx/pivots/pivot_part.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/text.h"
#include "core/work_budget.h"
#include "formats/package/ooxml_names.h"
#include "formats/xlsx/pivots/pivot_merge.h"
#include "formats/xlsx/sheets/kept_write.h"
#include "formats/xlsx/styles/styles_write.h"

namespace quorvane {
namespace {

using pivot::Cache;
using pivot::CField;

constexpr std::string_view decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view rank_ext = "{E15A36E0-9728-4e99-A89B-3F7291B0FE68}";
// Besides being written out, this value is how finish tells cache definitions from table parts
// among the parts as read.
constexpr std::string_view ct_definition =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheDefinition+xml";
constexpr std::string_view ct_records = "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheRecords+xml";
constexpr std::string_view ct_table = "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotTable+xml";

// Both tables are indexed by the numeric value of PivotFunc and must keep the enum's order. The
// captions match those the reader uses, so a value without a name gets the same default text on
// both sides.
constexpr std::string_view func_captions[] = {"Sum", "Count",  "Average", "Max", "Min", "Product",
                                              "Count", "StdDev", "StdDevp", "Var", "Varp"};
constexpr std::string_view func_names[] = {"sum",    "count",  "average", "max", "min", "product",
                                           "countNums", "stdDev", "stdDevp", "var", "varp"};

// A field without a date grouping gives range, the format's word for grouping by plain intervals.
std::string_view group_by_text(PivotDateGroup g) {
  switch (g) {
    case PivotDateGroup::Years: return "years";
    case PivotDateGroup::Quarters: return "quarters";
    case PivotDateGroup::Months: return "months";
    case PivotDateGroup::Days: return "days";
    case PivotDateGroup::None: break;
  }
  return "range";
}

std::string q(std::uint64_t n) { return std::to_string(n); }

// Writes a summary of what a column holds, then its distinct values. Item positions in the table
// part count through this list, so the values must go out in the order of f.items.
std::string shared_items_xml(const CField& f, DateSystem sys) {
  const pivot::Stats& st = f.stats;
  std::string s = "<sharedItems";
  if (!f.group) {
    // For a column holding 1 and 2.5, containsSemiMixedTypes and containsString are written as 0,
    // followed by containsNumber, a minValue of 1 and a maxValue of 2.5. Blanks, booleans or
    // errors suppress the semi-mixed flag but not the string one.
    if (!st.text) {
      if (!st.blank && !st.boolean && !st.error) s += " containsSemiMixedTypes=\"0\"";
      s += " containsString=\"0\"";
    }
    if (st.blank) s += " containsBlank=\"1\"";
    // Blanks don't count as a type: numbers with blanks are not mixed, numbers with text are.
    if (int(st.number) + int(st.text) + int(st.boolean) + int(st.error) >= 2) s += " containsMixedTypes=\"1\"";
    if (st.number) {
      s += " containsNumber=\"1\"";
      if (!st.fraction) s += " containsInteger=\"1\"";
      s += " minValue=\"" + xml::num(st.min) + "\" maxValue=\"" + xml::num(st.max) + "\"";
    }
    if (st.long_text) s += " longText=\"1\"";
  } else {
    // A grouped field is described as dates, so its smallest and largest values go out as date
    // texts. They are written together or not at all, in case one of them can't be expressed as a
    // date.
    s += " containsSemiMixedTypes=\"0\" containsNonDate=\"0\" containsDate=\"1\" containsString=\"0\"";
    if (st.blank) s += " containsBlank=\"1\"";
    const auto lo = pivot::iso_datetime(sys, st.min);
    const auto hi = pivot::iso_datetime(sys, st.max);
    if (lo && hi) s += " minDate=\"" + *lo + "\" maxDate=\"" + *hi + "\"";
  }
  // Without listed items the element carries just the summary and closes itself, with no count.
  if (!f.has_items) return s + "/>";
  s += " count=\"" + q(f.items.size()) + "\">";
  for (const Value& v : f.items) s += pivot::item_xml(v, sys, false);
  return s + "</sharedItems>";
}

// The base is the field whose dates are grouped, and par names a further field tied to this one
// when there is one. The start and end dates are written as a pair or left out.
std::string field_group_xml(const pivot::Group& g, DateSystem sys) {
  std::string s = "<fieldGroup";
  if (g.par) s += " par=\"" + q(*g.par) + "\"";
  s += " base=\"" + q(g.base) + "\"><rangePr groupBy=\"" + std::string(group_by_text(g.by)) + "\"";
  const auto start = pivot::iso_datetime(sys, g.start);
  const auto end = pivot::iso_datetime(sys, g.end);
  if (start && end) s += " startDate=\"" + *start + "\" endDate=\"" + *end + "\"";
  s += "/><groupItems count=\"" + q(g.items.size()) + "\">";
  for (const std::string& item : g.items) s += "<s v=\"" + xml::esc_attr(item) + "\"/>";
  return s + "</groupItems></fieldGroup>";
}

// The records id decides how the cache is declared: with one, the definition points to its records
// and states their number; without one, it says that no data was saved. Either way refreshOnLoad
// asks the application to rebuild the cache when it opens the file.
std::string definition_xml(const Cache& cache, DateSystem sys, const std::optional<std::string>& records_id) {
  std::string s(decl);
  s += "<pivotCacheDefinition xmlns=\"" + std::string(names::ns_main) + "\" xmlns:r=\"" + std::string(names::ns_rel) + "\"";
  if (records_id) s += " r:id=\"" + *records_id + "\" recordCount=\"" + q(cache.record_count) + "\"";
  else s += " saveData=\"0\"";
  s += " refreshOnLoad=\"1\" refreshedBy=\"Quorvane\" createdVersion=\"6\" refreshedVersion=\"6\" "
       "minRefreshableVersion=\"3\">";
  s += "<cacheSource type=\"worksheet\">" + cache.source_xml + "</cacheSource>";
  s += "<cacheFields count=\"" + q(cache.fields.size()) + "\">";
  for (const CField& f : cache.fields) {
    // 14 is the built-in short date format, given to grouped fields; all others get General.
    s += "<cacheField name=\"" + xml::esc_attr(f.name) + "\" numFmtId=\"" + (f.group ? "14" : "0") + "\"";
    if (f.formula) s += " formula=\"" + xml::esc_attr(*f.formula) + "\"";
    // A field that is not a source column, either derived or calculated, is marked as such and has
    // no shared items. Its formula or group stands in their place.
    if (!f.source) s += " databaseField=\"0\"";
    s += ">";
    if (f.source) s += shared_items_xml(f, sys);
    if (f.group) s += field_group_xml(*f.group, sys);
    s += "</cacheField>";
  }
  return s + "</cacheFields></pivotCacheDefinition>";
}

// Pending tables are remembered by sheet and position, and this turns them back into a pointer. It
// returns null when either is out of range, and callers then skip the table.
const PivotTable* locate(const Workbook& book, std::size_t sheet, std::size_t index) {
  if (sheet >= book.sheets.size()) return nullptr;
  const auto& pivots = book.sheet(sheet).pivots;
  return index < pivots.size() ? &pivots[index] : nullptr;
}

// Gives the labels in the order that item indices count: the group's items for a grouped field,
// otherwise one label for each cached value. Building it converts every item, so table_xml calls
// it once per field and not inside its item loop.
std::vector<std::string> field_labels(const CField& f) {
  if (f.group) return f.group->items;
  std::vector<std::string> out;
  for (const Value& v : f.items) out.push_back(pivot::label(v));
  return out;
}

bool contains(const std::vector<std::uint32_t>& list, std::uint32_t x) {
  return std::find(list.begin(), list.end(), x) != list.end();
}

bool any_same(const std::vector<std::string>& list, std::string_view text) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return pivot::same(s, text); });
}

// The order a field's items are listed in: a field without a sort of its own in a table read from
// a file keeps the order the file listed them in (the report shows them so), the items it did
// not list after them; any other field lists them as the cache holds them.
std::vector<std::size_t> item_order(const std::vector<std::string>& labels, const PivotTable& t, const PivotField* field) {
  // The result holds positions in labels, not labels: it says which item to list next, and each
  // item keeps its own index.
  std::vector<std::size_t> order(labels.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto read = t.kept.against(t);
  const std::vector<std::string>* file =
      field && field->sort == PivotSort::None && read ? read.markup->parts->order_of(field->source_col) : nullptr;
  if (!file) return order;
  std::map<std::string, std::size_t> place;
  // Names are compared in lower case, and of two that fold to the same text the first place
  // counts.
  for (std::size_t i = 0; i < file->size(); ++i) place.try_emplace(to_lower_full((*file)[i]), i);
  // Items the file did not list get a rank past all the listed ones. With labels A, B, C, D and a
  // file order of C, A, the ranks are 1, 2, 0, 2 and the items come out as C, A, B, D.
  std::vector<std::size_t> rank(labels.size(), file->size());
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (const auto it = place.find(to_lower_full(labels[i])); it != place.end()) rank[i] = it->second;
  // The sort must be stable, as all unlisted items tie and have to stay in the cache's order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rank[a] < rank[b]; });
  return order;
}

// Two digests are equal when the source gives the same fields and records, and no cache gives no
// digest, which also compares equal to itself. The standard library promises equal hashes for
// equal text only within one run of the program, so a digest must not be stored in a file.
std::optional<std::uint64_t> digest_of(const std::optional<Cache>& cache, DateSystem sys) {
  if (!cache) return std::nullopt;
  // The relationship id is a fixed text, so the digest depends on the source alone and not on the
  // save in progress.
  std::string text = definition_xml(*cache, sys, std::string("rId1"));
  if (cache->records) text += *cache->records;
  return std::hash<std::string>{}(text);
}

// The numbers a cache definition's extension gives the cache (pivotCacheId), by which slicers and
// timelines name it.
std::vector<std::uint32_t> x14_cache_ids(std::string_view text) {
  std::vector<std::uint32_t> out;
  constexpr std::string_view key = "pivotCacheId=\"";
  for (std::size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
    const std::size_t from = at + key.size();
    const std::size_t end = text.find('"', from);
    if (end == std::string_view::npos) break;
    if (const auto id = xml::parse_u32(text.substr(from, end - from))) out.push_back(*id);
  }
  return out;
}

// A table nobody changed is saved as it was read: its layout, items in the file's order and all.
// Its cache is the file's too, as it stays until a refresh, unless a refresh found other source
// data than the file's cache was made from (or none where it found some). `build` gives the cache
// the source gives now.
template <class Build>
bool kept_as_read(const Workbook& book, const PivotTable& table, Build&& build) {
  // The test short-circuits: the cache is built and hashed only for a table that was refreshed
  // since it was read. A table left alone costs nothing more here.
  const PivotMarkup* read = table.kept.against(table).holding();
  return read && (!read->refreshed || digest_of(build(), book.date_system) == read->source_digest);
}

// The root element's start tag of a part: from its "<" to its ">".
std::optional<std::pair<std::size_t, std::size_t>> root_tag(std::string_view text) {
  // Passes over the XML declaration, comments and a document type to reach the first real tag. In
  // a text that starts with a declaration and then a root element, the first offset is that of the
  // root's bracket and not of the declaration's.
  std::size_t at = 0;
  while ((at = text.find('<', at)) != std::string_view::npos) {
    if (at + 1 < text.size() && text[at + 1] != '?' && text[at + 1] != '!') break;
    ++at;
  }
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t end = text.find('>', at);
  if (end == std::string_view::npos) return std::nullopt;
  return std::pair{at, end};
}

// The root element's attribute whose qualified name `pick` accepts, given `value`; false when
// the root has no such attribute.
template <class Pick>
bool set_root_attr(std::string& text, Pick&& pick, std::string_view value) {
  // The offsets are those of the text before any change, so the function returns straight after
  // its one replacement.
  const auto tag = root_tag(text);
  if (!tag) return false;
  std::size_t at = tag->first;
  while (at < tag->second) {
    const std::size_t eq = text.find("=\"", at);
    if (eq == std::string::npos || eq > tag->second) return false;
    // Walks back from the equals sign to the nearest space, so the picker sees the whole qualified
    // name. An attribute r:id is thus given as r:id and can't be taken for id.
    std::size_t name = eq;
    while (name > tag->first && text[name - 1] != ' ' && text[name - 1] != '\t' && text[name - 1] != '\n' &&
           text[name - 1] != '\r')
      --name;
    const std::size_t close = text.find('"', eq + 2);
    if (close == std::string::npos) return false;
    if (pick(std::string_view(text).substr(name, eq - name))) {
      // The value goes in as it is, so the caller must have escaped it. add_as_read does that for
      // the table's name.
      text.replace(eq + 2, close - eq - 2, value);
      return true;
    }
    // Goes on after the closing quote, so the search never starts inside a value.
    at = close + 1;
  }
  return false;
}

// The `ref` of a definition's `location` element set; false when it has none.
bool set_location(std::string& definition, const RangeRef& at) {
  const std::size_t loc = definition.find("<location ");
  if (loc == std::string::npos) return false;
  const std::size_t close = definition.find('>', loc);
  const std::size_t key = definition.find(" ref=\"", loc);
  // The attribute must lie inside the location tag itself; without this check a ref on some later
  // element could be overwritten.
  if (key == std::string::npos || key > close) return false;
  const std::size_t from = key + 6;
  const std::size_t to = definition.find('"', from);
  if (to == std::string::npos || to > close) return false;
  definition.replace(from, to - from, at.a1());
  return true;
}

// Where a table read from a file stands now: its location as read moved as the report moved.
std::optional<RangeRef> moved_location(const PivotParts& parts, const PivotTable& then, const PivotTable& now) {
  // Reads the location from the definition's text and shifts both corners by the distance the
  // anchor has moved. A table read at A3:C10 whose anchor went from A3 to B5 now stands at B5:D12,
  // its size unchanged.
  const std::size_t loc = parts.definition.find("<location ");
  const std::size_t key = loc == std::string::npos ? loc : parts.definition.find(" ref=\"", loc);
  if (key == std::string::npos) return std::nullopt;
  const std::size_t to = parts.definition.find('"', key + 6);
  const auto read = RangeRef::parse(std::string_view(parts.definition).substr(key + 6, to - key - 6));
  if (!read) return std::nullopt;
  // The difference is taken in signed 64-bit numbers, because the anchor can move up or left and
  // unsigned rows would wrap.
  const auto start = read->start.offset(std::int64_t(now.anchor.row) - then.anchor.row,
                                        std::int64_t(now.anchor.col) - then.anchor.col);
  const auto end = read->end.offset(std::int64_t(now.anchor.row) - then.anchor.row,
                                    std::int64_t(now.anchor.col) - then.anchor.col);
  // If either corner can't be moved that far there is no location, and add_sheet doesn't keep the
  // parts.
  if (!start || !end) return std::nullopt;
  return RangeRef(*start, *end);
}

}  // namespace

// Uses the same digest_of that kept_as_read compares with source_digest. Another way of hashing
// here would make unchanged data look changed.
std::optional<std::uint64_t> pivot_source_digest(const Workbook& book, const PivotTable& table, std::size_t sheet) {
  return digest_of(pivot::build_cache(book, table, sheet), book.date_system);
}

// Asks the first question add_sheet asks of each table. The answer is about the model and its
// source; add_as_read can still refuse the parts, and the table is then built anew.
bool pivot_saved_as_read(const Workbook& book, std::size_t sheet, const PivotTable& table) {
  return kept_as_read(book, table, [&] { return pivot::build_cache(book, table, sheet); });
}

// Maps the file's differential format ids to those of this save, passing each style through dxf_id
// on the save's list. Without a list the map is empty.
std::map<std::uint32_t, std::uint32_t> PivotWriter::dxf_ids(const PivotParts& parts, std::vector<Style>* dxfs) {
  std::map<std::uint32_t, std::uint32_t> out;
  if (dxfs)
    for (const auto& [file_id, style] : parts.dxfs) out[file_id] = dxf_id(*dxfs, style);
  return out;
}

// Writes a table from the text it was read from, changing only what this save must: its cache
// number and, when given, its name and location. Everything that can fail is tested before the
// first part goes out, so after a false the caller can take another route with nothing half
// written.
bool PivotWriter::add_as_read(const PivotParts& parts, std::optional<std::string_view> name, write::Out& out,
                              write::Rels& sheet_rels, std::vector<Style>* dxfs, std::optional<RangeRef> location) {
  if ((!parts.dxfs.empty() && !dxfs) || !parts.cache) return false;
  // Edits go into a copy, since the kept parts belong to the model and must serve the next save
  // too.
  std::string definition = parts.definition;
  if (location && !set_location(definition, *location)) return false;
  const PivotCacheParts& cache = *parts.cache;
  // Tables that shared a cache in the file share it here: it is written once, for the first.
  const auto shared = shared_.find(&cache);
  // A cache already written lends its number; a new one takes the next. With two caches written, a
  // third gets 3.
  const std::uint32_t n = shared != shared_.end() ? shared->second : static_cast<std::uint32_t>(caches_.size() + 1);
  const std::string ns = q(n);
  // This number must equal the cacheId that workbook_xml lists, or the table would point to
  // another cache or to none.
  if (!set_root_attr(definition, [](std::string_view attr) { return attr == "cacheId"; }, ns)) return false;
  if (name && !set_root_attr(definition, [](std::string_view attr) { return attr == "name"; }, xml::esc_attr(*name)))
    return false;
  const auto dxf_map = dxf_ids(parts, dxfs);
  if (shared == shared_.end()) {
    if (!cache.rels.empty()) {
      // The cache names its records and any workbook its source lies in by relationship ids: they
      // keep the ids they had, the records their new name.
      write::Renames renames;
      for (const KeptRel& r : cache.rels)
        if (!r.external) renames[package::normalize(r.target)] = "xl/pivotCache/pivotCacheRecords" + ns + ".xml";
      out.part("xl/pivotCache/_rels/pivotCacheDefinition" + ns + ".xml.rels", std::nullopt,
               write::part_rels_xml(cache.rels, renames));
      // The records are written inside the test for relationships because they are reached only
      // through one: the reader never sets records without adding its relationship.
      if (cache.records) out.part("xl/pivotCache/pivotCacheRecords" + ns + ".xml", ct_records, *cache.records);
    }
    // Definition texts wait in as_read_ until finish, as the ids of their number formats are not
    // known yet. The entry holds the address of the parts, so the workbook must stay alive and
    // unchanged until then.
    as_read_.push_back(AsRead{"xl/pivotCache/pivotCacheDefinition" + ns + ".xml", ct_definition, cache.definition,
                              &parts, {}});
    caches_.emplace_back(n, "pivotCache/pivotCacheDefinition" + ns + ".xml");
    shared_.emplace(&cache, n);
  }
  // Tables are counted across the whole workbook and apart from caches, since several tables can
  // share one cache.
  const std::uint32_t t = ++table_count_;
  sheet_rels.add("pivotTable", "../pivotTables/pivotTable" + q(t) + ".xml");
  write::Rels table_rels;
  table_rels.add("pivotCacheDefinition", "../pivotCache/pivotCacheDefinition" + ns + ".xml");
  out.part("xl/pivotTables/_rels/pivotTable" + q(t) + ".xml.rels", std::nullopt, table_rels.xml());
  as_read_.push_back(AsRead{"xl/pivotTables/pivotTable" + q(t) + ".xml", ct_table, std::move(definition), &parts,
                            dxf_map});
  return true;
}

// Takes each table down the first route that works: as it was read, built from its source, or, if
// the source can't be read, as it was read at its present place. A table that fits none is named
// in left_out_. Built tables are only queued here, for finish to write.
void PivotWriter::add_sheet(const Workbook& book, std::size_t s, write::Out& out, write::Rels& sheet_rels,
                            std::vector<Style>* dxfs) {
  if (s >= book.sheets.size()) return;
  const Sheet& sheet = book.sheet(s);
  const auto& pivots = sheet.pivots;
  for (std::size_t i = 0; i < pivots.size(); ++i) {
    // Each part made is a piece of the save (write::Out::part): a stopped save makes no more.
    if (work::stopped()) return;
    const PivotTable& table = pivots[i];
    const auto read = table.kept.against(table);
    const PivotAsRead* origin = read ? read.markup->parts.get() : nullptr;
    std::optional<Cache> cache;
    // Records that the build was tried, not that it worked. A failed build also leaves the cache
    // empty, and without this flag it would be run again at the next call.
    bool built = false;
    const auto build = [&]() -> const std::optional<Cache>& {
      if (!built) cache = pivot::build_cache(book, table, s);
      built = true;
      return cache;
    };
    // A refusal by add_as_read is not the end: control falls through to building the table from
    // the model.
    if (kept_as_read(book, table, build) && add_as_read(origin->parts, table.name, out, sheet_rels, dxfs)) continue;
    // Does the work now if the check above had no need of it; otherwise the stored result is used.
    build();
    // A table read from a file whose source no longer reads (its sheet deleted) keeps its parts,
    // the cache as read among them, where its report stands: it stays a PivotTable, and only a
    // refresh fails, as in the desktop application.
    if (!cache && origin) {
      // The snapshot gives the anchor at the time of reading and the table the one it has now. The
      // difference is what shifts the location.
      const auto location = moved_location(origin->parts, *read.snapshot, table);
      if (location && add_as_read(origin->parts, table.name, out, sheet_rels, dxfs, location)) continue;
    }
    if (!cache) {
      // Without a cache there is nothing the table part could point to; the report cells stay.
      left_out_.push_back("PivotTable \"" + table.name + "\" on sheet \"" + sheet.name +
                          "\" was not saved: its source data could not be read");
      continue;
    }
    // A number is taken only once a cache exists, so a table left out leaves no gap. A built cache
    // is not entered in shared_, so it serves this one table.
    const auto n = static_cast<std::uint32_t>(caches_.size() + 1);
    const std::string ns = q(n);
    std::optional<std::string> records_id;
    // Without records there is no records part and no relationship, and the empty id tells
    // definition_xml to say so.
    if (cache->records) {
      write::Rels def_rels;
      records_id = def_rels.add("pivotCacheRecords", "pivotCacheRecords" + ns + ".xml");
      out.part("xl/pivotCache/_rels/pivotCacheDefinition" + ns + ".xml.rels", std::nullopt, def_rels.xml());
      std::string r(decl);
      r += "<pivotCacheRecords xmlns=\"" + std::string(names::ns_main) + "\" xmlns:r=\"" + std::string(names::ns_rel) +
           "\" count=\"" + q(cache->record_count) + "\">" + *cache->records + "</pivotCacheRecords>";
      out.part("xl/pivotCache/pivotCacheRecords" + ns + ".xml", ct_records, std::move(r));
    }
    // A changed table's cache keeps what the one read held beside the model, number formats by
    // their codes among it: written once the styles have given the codes their ids.
    if (!origin)
      out.part("xl/pivotCache/pivotCacheDefinition" + ns + ".xml", ct_definition,
               definition_xml(*cache, book.date_system, records_id));
    // Frees the records before the cache is queued. This must follow their writing above;
    // record_count stays behind for a definition that is written later.
    cache->records.reset();  // the table part needs only the fields and the axis map
    caches_.emplace_back(n, "pivotCache/pivotCacheDefinition" + ns + ".xml");
    const std::uint32_t t = ++table_count_;
    sheet_rels.add("pivotTable", "../pivotTables/pivotTable" + q(t) + ".xml");
    write::Rels table_rels;
    table_rels.add("pivotCacheDefinition", "../pivotCache/pivotCacheDefinition" + ns + ".xml");
    out.part("xl/pivotTables/_rels/pivotTable" + q(t) + ".xml.rels", std::nullopt, table_rels.xml());
    // The nested optional has three states: no outer value means the definition has already been
    // written, an outer value with an empty inner one means a definition without records is still
    // to come, and a full one carries its records id.
    pending_.push_back(Pending{"xl/pivotTables/pivotTable" + q(t) + ".xml", std::move(*cache), s, i, n,
                               origin ? std::optional<std::optional<std::string>>(records_id) : std::nullopt,
                               origin ? dxf_ids(origin->parts, dxfs) : std::map<std::uint32_t, std::uint32_t>{}});
  }
  // These tables were never turned into model records, so they have no name to pass on and no
  // source to fall back to. If their text can't be saved, all that remains is to report them.
  for (const auto& kept : sheet.kept_pivots)
    if (!add_as_read(*kept, std::nullopt, out, sheet_rels, dxfs))
      left_out_.push_back("a PivotTable on sheet \"" + sheet.name + "\" that was kept as read could not be saved");
}

// Writes the caches that no table uses, as they were read. Each takes the next number of this save
// and not its number in the file, which one of the tables' caches may already have.
void PivotWriter::add_lone_caches(const Workbook& book, write::Out& out) {
  if (!book.kept) return;
  for (const auto& [file_id, parts] : book.kept->pivot_caches) {
    if (!parts || !parts->cache) continue;
    const PivotCacheParts& cache = *parts->cache;
    const std::uint32_t n = static_cast<std::uint32_t>(caches_.size() + 1);
    const std::string ns = q(n);
    if (!cache.rels.empty()) {
      write::Renames renames;
      for (const KeptRel& r : cache.rels)
        if (!r.external) renames[package::normalize(r.target)] = "xl/pivotCache/pivotCacheRecords" + ns + ".xml";
      out.part("xl/pivotCache/_rels/pivotCacheDefinition" + ns + ".xml.rels", std::nullopt,
               write::part_rels_xml(cache.rels, renames));
      if (cache.records) out.part("xl/pivotCache/pivotCacheRecords" + ns + ".xml", ct_records, *cache.records);
    }
    // As in add_as_read, the definition waits for finish and the entry points to parts owned by
    // the workbook. The map of differential formats stays empty, as there is no table to use any.
    as_read_.push_back(AsRead{"xl/pivotCache/pivotCacheDefinition" + ns + ".xml", ct_definition, cache.definition,
                              parts.get(), {}});
    caches_.emplace_back(n, "pivotCache/pivotCacheDefinition" + ns + ".xml");
  }
}

// Lists every cache under its number and adds a workbook relationship for each. It must be called
// once all sheets and lone caches have been added and before finish, which empties the list. With
// no caches it returns an empty text and no element.
std::string PivotWriter::workbook_xml(write::Rels& workbook_rels) const {
  if (caches_.empty()) return {};
  std::string s = "<pivotCaches>";
  for (const auto& [id, target] : caches_)
    s += "<pivotCache cacheId=\"" + q(id) + "\" r:id=\"" + workbook_rels.add("pivotCacheDefinition", target) + "\"/>";
  return s + "</pivotCaches>";
}

// Collects the format codes the waiting parts will need, each once, so the styles can give them
// ids before finish asks for those ids through lookup. Calling it after finish would find nothing,
// as the queues are then empty.
std::vector<std::string> PivotWriter::number_formats(const Workbook& book) const {
  std::vector<std::string> out;
  const auto add = [&](const std::string& code) {
    if (std::find(out.begin(), out.end(), code) == out.end()) out.push_back(code);
  };
  for (const AsRead& a : as_read_)
    for (const auto& [id, code] : a.origin->num_fmts) add(code);
  for (const Pending& p : pending_)
    if (const PivotTable* t = locate(book, p.sheet, p.pivot)) {
      for (const PivotValue& v : t->values)
        if (v.number_format) add(*v.number_format);
      // A changed table may still carry formats from its file that the model doesn't hold, and the
      // merge in finish needs ids for those as well.
      if (const auto read = t->kept.against(*t))
        for (const auto& [id, code] : read.markup->parts->parts.num_fmts) add(code);
    }
  return out;
}

// Writes the queued parts once number formats have their ids. It can be called only on an rvalue,
// because it moves the texts out and leaves the writer empty.
void PivotWriter::finish(const Workbook& book, write::Out& out, const NumFmtLookup& lookup) && {
  // The caches' own numbers, by which slicers and timelines name them, stay one to a cache: a
  // table split off a shared cache takes a number of its own.
  std::set<std::uint32_t> cache_numbers;
  // The numbers of caches saved as read are entered first, because their texts go out with those
  // numbers. The rebuilt caches then have to give way to them.
  for (const AsRead& a : as_read_)
    if (a.content_type == ct_definition)
      for (const std::uint32_t id : x14_cache_ids(a.text)) cache_numbers.insert(id);
  const auto own_numbers = [&](std::string text) {
    return pivot_merge::renumber(std::move(text), "pivotCacheId", [&](std::uint32_t id) -> std::optional<std::uint32_t> {
      // The first cache to claim a number keeps it, and a later one gets the highest number plus
      // one. If the set holds 5 and a rebuilt cache also says 5, it becomes 6.
      if (cache_numbers.insert(id).second) return std::nullopt;
      std::uint32_t next = cache_numbers.empty() ? 1 : *cache_numbers.rbegin() + 1;
      cache_numbers.insert(next);
      return next;
    });
  };
  for (const Pending& p : pending_) {
    if (work::stopped()) break;
    const PivotTable* t = locate(book, p.sheet, p.pivot);
    if (!t) continue;
    std::string text = table_xml(book, *t, p.pivot, p.cache, p.cache_id, lookup);
    if (const auto read = t->kept.against(*t)) {
      const PivotAsRead* origin = read.markup->parts.get();
      // The table is first written from the model, then merged with the text it came from, so that
      // what the model has no place for is carried over.
      text = pivot_merge::table(text, origin->parts, p.cache, lookup, p.dxfs);
      // Set only for a table that came from a file; a new table's definition was already written
      // by add_sheet.
      if (p.later_records_id) {
        const std::string name = "xl/pivotCache/pivotCacheDefinition" + q(p.cache_id) + ".xml";
        out.part(name, ct_definition,
                 own_numbers(pivot_merge::cache(definition_xml(p.cache, book.date_system, *p.later_records_id),
                                                origin->parts, lookup)));
      }
    }
    out.part(p.part, ct_table, std::move(text));
  }
  for (AsRead& a : as_read_) {
    if (work::stopped()) break;
    out.part(a.part, a.content_type, pivot_merge::with_save_ids(std::move(a.text), *a.origin, lookup, a.dxfs));
  }
  as_read_.clear();
  pending_.clear();
  caches_.clear();
  shared_.clear();
}

// Writes a whole table part from the model and its cache. Throughout, a field is known by its
// position in cache.fields, so the row, column, page and value lists all hold such positions. The
// elements go out in the order the format's schema sets, which the code must keep.
std::string table_xml(const Workbook& book, const PivotTable& t, std::size_t position, const Cache& cache,
                      std::uint32_t cache_id, const PivotWriter::NumFmtLookup& lookup) {
  (void)book;
  const auto& fields = cache.fields;
  std::vector<std::uint32_t> row_idx, col_idx;
  // The axis map lists the row fields and then the column fields, with no value for one the cache
  // lacks. With two row fields and one column field, the entries 0, none, 4 give row field 0 and
  // column field 4.
  for (std::size_t k = 0; k < cache.axis.size(); ++k)
    if (cache.axis[k]) (k < t.rows.size() ? row_idx : col_idx).push_back(*cache.axis[k]);

  std::vector<std::pair<std::uint32_t, const PivotValue*>> values;
  for (const PivotValue& v : t.values) {
    std::optional<std::uint32_t> found;
    // Source columns are searched before calculated fields, so a name that fits both means the
    // column. A value that fits neither is left out of the table.
    for (std::size_t k = 0; k < fields.size() && !found; ++k)
      if (fields[k].source && to_lower_full(fields[k].name) == to_lower_full(v.source_col)) found = std::uint32_t(k);
    for (std::size_t k = 0; k < fields.size() && !found; ++k)
      if (fields[k].formula && pivot::same(fields[k].name, v.source_col)) found = std::uint32_t(k);
    if (found) values.emplace_back(*found, &v);
  }

  std::map<std::uint32_t, const PivotFilter*> filter_map;
  std::vector<std::pair<std::uint32_t, const PivotFilter*>> pages;
  const auto page_has = [&](std::uint32_t c) {
    return std::any_of(pages.begin(), pages.end(), [&](const auto& e) { return e.first == c; });
  };
  // A filter on a column that stands on an axis only hides items there. One on any other source
  // column becomes a page field above the report. A filter whose column is not in the cache has no
  // effect.
  for (const PivotFilter& f : t.filters) {
    std::optional<std::size_t> pos;
    for (std::size_t k = 0; k < t.rows.size() && !pos; ++k)
      if (pivot::same(t.rows[k].source_col, f.source_col)) pos = k;
    for (std::size_t k = 0; k < t.columns.size() && !pos; ++k)
      if (pivot::same(t.columns[k].source_col, f.source_col)) pos = t.rows.size() + k;
    if (pos) {
      if (*pos < cache.axis.size() && cache.axis[*pos]) filter_map[*cache.axis[*pos]] = &f;
      continue;
    }
    for (std::size_t k = 0; k < fields.size(); ++k)
      if (fields[k].source && pivot::same(fields[k].name, f.source_col)) {
        const auto c = static_cast<std::uint32_t>(k);
        // A field can be a page field only once, so of several filters on one column the first is
        // used.
        if (!page_has(c)) {
          filter_map[c] = &f;
          pages.emplace_back(c, &f);
        }
        break;
      }
  }

  const std::string name = trim(t.name).empty() ? "PivotTable" + q(position + 1) : t.name;
  // The numbers of row fields, column fields and values set the location offsets and the counts
  // below. They count what was found in the cache, not what the model lists.
  const std::size_t R = row_idx.size(), C = col_idx.size(), V = values.size();

  std::string s(decl);
  s += "<pivotTableDefinition xmlns=\"" + std::string(names::ns_main) + "\" name=\"" + xml::esc_attr(name) +
       "\" cacheId=\"" + q(cache_id) +
       "\" applyNumberFormats=\"0\" applyBorderFormats=\"0\" applyFontFormats=\"0\" applyPatternFormats=\"0\" "
       "applyAlignmentFormats=\"0\" applyWidthHeightFormats=\"1\" dataCaption=\"Values\" updatedVersion=\"6\" "
       "minRefreshableVersion=\"3\" useAutoFormatting=\"1\" itemPrintTitles=\"1\" createdVersion=\"6\" indent=\"0\"";
  // Only departures from the root's defaults are written: compact is on and outline off when
  // absent. That is why Compact turns outline on and Tabular just turns compact off.
  switch (t.layout) {
    case PivotLayout::Compact: s += " outline=\"1\" outlineData=\"1\""; break;
    case PivotLayout::Outline: s += " compact=\"0\" compactData=\"0\" outline=\"1\" outlineData=\"1\""; break;
    case PivotLayout::Tabular: s += " compact=\"0\" compactData=\"0\""; break;
  }
  if (!t.show_headers) s += " showHeaders=\"0\"";
  if (!t.grand_totals_rows) s += " rowGrandTotals=\"0\"";
  if (!t.grand_totals_cols) s += " colGrandTotals=\"0\"";
  s += " multipleFieldFilters=\"0\">";

  RangeRef ref = RangeRef::cell(t.anchor);
  // The reference starts at the anchor and takes only the end of last_range, since that range may
  // begin higher up, at the page filters. The maximum keeps the end from falling before the
  // anchor.
  if (t.last_range)
    ref = RangeRef(t.anchor, CellRef{std::max(t.anchor.row, t.last_range->end.row),
                                     std::max(t.anchor.col, t.last_range->end.col)});
  // The data starts below one header row and one row for each column field, plus one for the value
  // names when there are several values. Two column fields with one value give 3, with three
  // values 4.
  const std::size_t first_row = C == 0 ? 1 : V >= 2 ? C + 2 : C + 1;
  // Compact puts all row fields in one column, so the data starts at 1; the other layouts give
  // each row field its own, so three of them give 3. A table with values alone has no label
  // column, hence 0.
  const std::size_t first_col = R == 0 && C == 0                  ? 0
                                : t.layout == PivotLayout::Compact ? 1
                                : R > 0                           ? R
                                                                  : 1;
  s += "<location ref=\"" + ref.a1() + "\" firstHeaderRow=\"1\" firstDataRow=\"" + q(first_row) +
       "\" firstDataCol=\"" + q(first_col) + "\"";
  if (!pages.empty()) s += " rowPageCount=\"" + q(pages.size()) + "\" colPageCount=\"1\"";
  s += "/>";

  s += "<pivotFields count=\"" + q(fields.size()) + "\">";
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const auto c = static_cast<std::uint32_t>(k);
    const CField& f = fields[k];
    s += "<pivotField";
    const bool is_page = page_has(c);
    bool on_axis = true;
    // A field gets one axis, with rows before columns and columns before pages. A field on none of
    // them has no items listed and closes early below.
    if (contains(row_idx, c)) s += " axis=\"axisRow\"";
    else if (contains(col_idx, c)) s += " axis=\"axisCol\"";
    else if (is_page) s += " axis=\"axisPage\"";
    else on_axis = false;
    if (std::any_of(values.begin(), values.end(), [&](const auto& e) { return e.first == c; })) s += " dataField=\"1\"";
    if (f.formula) s += " dragToRow=\"0\" dragToCol=\"0\" dragToPage=\"0\"";
    if (t.layout == PivotLayout::Outline) s += " compact=\"0\"";
    else if (t.layout == PivotLayout::Tabular) s += " compact=\"0\" outline=\"0\"";
    if (f.group) s += " numFmtId=\"14\"";
    const std::vector<std::string> labels = field_labels(f);
    std::vector<bool> hidden(labels.size(), false);
    // A page field with a single selected item is stated by the item index on its pageField
    // further down, so no items are hidden for it here.
    if (const auto it = filter_map.find(c); it != filter_map.end() && it->second->selected &&
                                            !(is_page && it->second->selected->size() == 1)) {
      for (std::size_t i = 0; i < labels.size(); ++i) hidden[i] = !any_same(*it->second->selected, labels[i]);
      // If the selection matches none of the labels, every item would be hidden. The filter is
      // then ignored and all items are shown.
      if (std::all_of(hidden.begin(), hidden.end(), [](bool h) { return h; })) hidden.assign(labels.size(), false);
    }
    const bool any_hidden = std::any_of(hidden.begin(), hidden.end(), [](bool h) { return h; });
    if (is_page && any_hidden) s += " multipleItemSelectionAllowed=\"1\"";
    s += " showAll=\"0\"";
    const PivotField* axis_field = nullptr;
    // Finds the model's field for this cache field, to take its sort and collapsed items from. A
    // page field has none, so the pointer stays null and is tested at each use.
    for (std::size_t a = 0; a < cache.axis.size() && !axis_field; ++a)
      if (cache.axis[a] == c) axis_field = a < t.rows.size() ? &t.rows[a] : &t.columns[a - t.rows.size()];
    if (axis_field && axis_field->sort == PivotSort::Asc) s += " sortType=\"ascending\"";
    if (axis_field && axis_field->sort == PivotSort::Desc) s += " sortType=\"descending\"";
    if (!t.subtotals) s += " defaultSubtotal=\"0\"";
    if (!t.subtotals_top) s += " subtotalTop=\"0\"";
    if (!on_axis) {
      s += "/>";
      continue;
    }
    // The count includes the closing subtotal item, which is written only when subtotals are on:
    // three labels give 4 with subtotals and 3 without.
    s += "><items count=\"" + q(labels.size() + (t.subtotals ? 1 : 0)) + "\">";
    for (const std::size_t i : item_order(labels, t, axis_field)) {
      // The index is the item's position in the cache, whatever its place in this list. Sorting
      // changes the order of the elements but not their numbers.
      s += "<item x=\"" + q(i) + "\"";
      if (hidden[i]) s += " h=\"1\"";
      if (axis_field && any_same(axis_field->collapsed_items, labels[i])) s += " sd=\"0\"";
      s += "/>";
    }
    if (t.subtotals) s += "<item t=\"default\"/>";
    s += "</items></pivotField>";
  }
  s += "</pivotFields>";

  if (R > 0) {
    s += "<rowFields count=\"" + q(R) + "\">";
    for (std::uint32_t c : row_idx) s += "<field x=\"" + q(c) + "\"/>";
    s += "</rowFields>";
  }
  if (C > 0 || V >= 2) {
    s += "<colFields count=\"" + q(C + (V >= 2 ? 1 : 0)) + "\">";
    for (std::uint32_t c : col_idx) s += "<field x=\"" + q(c) + "\"/>";
    // With two or more values their names need a place on the columns, marked by the field number
    // -2. It counts as a column field, so colFields is written even when there is no real one.
    if (V >= 2) s += "<field x=\"-2\"/>";
    s += "</colFields>";
  }
  if (!pages.empty()) {
    s += "<pageFields count=\"" + q(pages.size()) + "\">";
    for (const auto& [c, f] : pages) {
      s += "<pageField fld=\"" + q(c) + "\"";
      // Points to the one selected item by its position among the labels. If no label matches, the
      // attribute is left out, and the page field then shows all items.
      if (f->selected && f->selected->size() == 1 && c < fields.size()) {
        const auto labels = field_labels(fields[c]);
        for (std::size_t i = 0; i < labels.size(); ++i)
          if (pivot::same(labels[i], f->selected->front())) {
            s += " item=\"" + q(i) + "\"";
            break;
          }
      }
      s += " hier=\"-1\"/>";
    }
    s += "</pageFields>";
  }
  if (V > 0) {
    s += "<dataFields count=\"" + q(V) + "\">";
    std::vector<std::string> captions;
    // Running totals and ranks are worked out along a field: the first row field, or the first
    // column field if there are no rows. Field 0 stands in when both axes are empty.
    const std::uint32_t b = !row_idx.empty() ? row_idx[0] : !col_idx.empty() ? col_idx[0] : 0;
    for (const auto& [c, v] : values) {
      const std::string base = trim(v->name).empty()
                                   ? std::string(func_captions[static_cast<std::size_t>(v->func)]) + " of " + fields[c].name
                                   : v->name;
      std::string caption = base;
      // Captions must differ within a table, so a repeated one gets a number from 2 up: a second
      // Sum of Amount becomes Sum of Amount2. The comparison is the same loose one used for column
      // names.
      for (std::uint64_t n = 2; any_same(captions, caption); ++n) caption = base + q(n);
      captions.push_back(caption);
      s += "<dataField name=\"" + xml::esc_attr(caption) + "\" fld=\"" + q(c) + "\"";
      // Sum is the format's default and is left out; read_func takes a missing subtotal as Sum.
      if (v->func != PivotFunc::Sum)
        s += " subtotal=\"" + std::string(func_names[static_cast<std::size_t>(v->func)]) + "\"";
      switch (v->show_as) {
        case PivotShowAs::Normal: s += " baseField=\"0\" baseItem=\"0\""; break;
        case PivotShowAs::PercentOfGrandTotal: s += " showDataAs=\"percentOfTotal\" baseField=\"0\" baseItem=\"0\""; break;
        case PivotShowAs::PercentOfColumnTotal: s += " showDataAs=\"percentOfCol\" baseField=\"0\" baseItem=\"0\""; break;
        case PivotShowAs::PercentOfRowTotal: s += " showDataAs=\"percentOfRow\" baseField=\"0\" baseItem=\"0\""; break;
        case PivotShowAs::RunningTotal: s += " showDataAs=\"runTotal\" baseField=\"" + q(b) + "\" baseItem=\"0\""; break;
        // The base attributes alone don't say that this is a rank, since showDataAs has no word
        // for it. The extension written below says so, and read_show_as looks for it there first.
        case PivotShowAs::Rank: s += " baseField=\"" + q(b) + "\" baseItem=\"0\""; break;
      }
      // A caller may pass an empty lookup, and a code may have no id. In both cases the value goes
      // out without a number format.
      if (v->number_format && lookup)
        if (const auto id = lookup(*v->number_format)) s += " numFmtId=\"" + q(*id) + "\"";
      if (v->show_as == PivotShowAs::Rank)
        s += "><extLst><ext uri=\"" + std::string(rank_ext) + "\" xmlns:x14=\"" + std::string(names::ns_x14) +
             "\"><x14:dataField pivotShowAs=\"rankDescending\"/></ext></extLst></dataField>";
      else
        s += "/>";
    }
    s += "</dataFields>";
  }
  s += "<pivotTableStyleInfo";
  // An empty style is written as no name at all, which the reader turns back into an empty style.
  if (!t.style.empty()) s += " name=\"" + xml::esc_attr(t.style) + "\"";
  s += " showRowHeaders=\"1\" showColHeaders=\"1\" showRowStripes=\"0\" showColStripes=\"0\" showLastColumn=\"1\"/>";
  return s + "</pivotTableDefinition>";
}

}  // namespace quorvane
