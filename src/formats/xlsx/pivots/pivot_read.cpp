// Reading PivotTables from pivot table and pivot cache definition parts into model records.
#include "formats/xlsx/pivots/pivot_part.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/text.h"
#include "core/work_budget.h"
#include "formats/xlsx/cells/iso_datetime.h"
#include "formats/xlsx/sheets/book_io.h"
#include "formats/xlsx/sheets/kept_read.h"
#include "formats/xlsx/styles/styles_read.h"
#include "formats/xlsx/workbook/workbook_part.h"
#include "formula/printer.h"

namespace quorvane {
namespace {

using FieldIn = CachesIn::FieldIn;
using CacheIn = CachesIn::CacheIn;

bool blank(std::string_view s) { return trim(s).empty(); }
// An attribute with no readable value counts as true here and as false in is_true, so the choice
// between the two sets the default for a file that leaves the attribute out. Swapping them would
// change how such a file reads.
bool not_false(const El& el, std::string_view name) { return el.attr_bool(name) != false; }
bool is_true(const El& el, std::string_view name) { return el.attr_bool(name) == true; }

// Turns a list of shared or group items into their label texts, one for each child. A null list
// gives an empty vector, so callers pass the result of child() unchecked.
std::vector<std::string> labels_of(const El* list, DateSystem sys) {
  std::vector<std::string> out;
  if (list)
    for (const El& item : list->children) {
      // The reader fails once the work is stopped: the items left are passed over.
      if (work::piece()) break;
      // Every child gets a label, whatever its element name, because pivot items point into this
      // list by position. Leaving one out would shift all the indices after it.
      out.push_back(item_label_el(item, sys));
    }
  return out;
}

// Any other grouping, such as hours, gives no value. field_ref then warns and uses the field
// ungrouped.
std::optional<PivotDateGroup> group_by(std::string_view by) {
  if (by == "years") return PivotDateGroup::Years;
  if (by == "quarters") return PivotDateGroup::Quarters;
  if (by == "months") return PivotDateGroup::Months;
  if (by == "days") return PivotDateGroup::Days;
  return std::nullopt;
}

// A cache that cannot be read is refused; optional_xml has reported why.
std::optional<CacheIn> read_cache(read::Import& imp, const std::string& part, std::string_view sheet_name) {
  read::Ctx& ctx = imp.ctx;
  const DateSystem sys = imp.date1904 ? DateSystem::D1904 : DateSystem::D1900;
  // The result has two layers, a failed read and a part that gave no element, and both end as
  // nullopt here. read_pivots stores that nullopt under the part's name, so the part is not tried
  // again for the next table.
  auto el = ctx.optional_xml(part);
  if (!el || !*el) return std::nullopt;
  const El& root = **el;
  if (root.name != "pivotCacheDefinition") {
    ctx.warn(part + " is not a pivot cache definition; its PivotTable was kept as plain cells");
    return std::nullopt;
  }
  const El* src = root.child("cacheSource");
  if (!src) {
    ctx.warn("a PivotTable's cache has no worksheet source; kept as plain cells");
    return std::nullopt;
  }
  // A source without a type is taken to be a worksheet.
  const std::string type(src->attr("type").value_or("worksheet"));
  if (type != "worksheet") {
    ctx.warn("PivotTables with a " + type + " data source are not supported; kept as plain cells");
    return std::nullopt;
  }
  const El* ws = src->child("worksheetSource");
  if (!ws) {
    ctx.warn("a PivotTable's cache has no worksheet source; kept as plain cells");
    return std::nullopt;
  }
  CacheIn cache;
  // A non-blank name, of a table or a defined name, wins over ref and sheet, which are then not
  // looked at.
  if (const auto name = ws->attr("name"); name && !blank(*name)) {
    cache.source = std::string(trim(*name));
    // A table renamed as the import read it is named by its new name.
    if (const auto to = imp.table_renames.formulas.find(ascii_lower(cache.source));
        to != imp.table_renames.formulas.end()) {
      cache.source = to->second;
      // read_pivots tests this flag and does not hold on to the parts as read, since their text
      // still carries the old name. Such a table is later written from the model.
      cache.renamed_source = true;
    }
  } else {
    if (ws->attr("id")) ctx.warn("a PivotTable's source is in another workbook; its source reference may not resolve");
    std::optional<RangeRef> range;
    if (const auto ref = ws->attr("ref")) {
      // The dollar signs are stripped before parsing, so $A$1:$C$9 is parsed as A1:C9.
      std::string bare;
      for (char c : *ref)
        if (c != '$') bare += c;
      range = RangeRef::parse(bare);
    }
    if (!range) {
      ctx.warn("a PivotTable's source reference is missing or invalid; kept as plain cells");
      return std::nullopt;
    }
    const auto sheet = ws->attr("sheet");
    // Without a sheet attribute the range is taken to lie on the sheet passed in. A cache is
    // parsed once, so for a shared cache that is the sheet of the first table that reached it.
    cache.source = quote_sheet(sheet && !sheet->empty() ? *sheet : sheet_name) + "!" + abs_range(*range);
  }
  const El* fields = root.child("cacheFields");
  if (!fields || fields->kids("cacheField").empty()) {
    ctx.warn("a PivotTable's cache has no fields; kept as plain cells");
    return std::nullopt;
  }
  for (const El& f : fields->kids("cacheField")) {
    // Fields beyond the limit, or met after the work was stopped, are left off the end. Positions
    // of the fields already read stay right, and later lookups check an index against the size of
    // this list before using it.
    if (cache.fields.size() >= CachesIn::max_fields || work::piece()) break;
    FieldIn field;
    field.items = labels_of(f.child("sharedItems"), sys);
    if (const El* g = f.child("fieldGroup")) {
      CachesIn::GroupIn group;
      // The base is the position of another cache field, possibly one not read yet, so it can't be
      // checked here. field_ref and item_order test its range when they use it.
      group.base = g->attr_u32("base");
      if (const El* range = g->child("rangePr"))
        if (const auto by = range->attr("groupBy")) group.by = group_by(*by);
      group.items = labels_of(g->child("groupItems"), sys);
      field.group = std::move(group);
    }
    field.name = std::string(f.attr("name").value_or(""));
    // False marks a field that is not a column of the source: one made by grouping another field,
    // or a calculated one.
    field.database_field = not_false(f, "databaseField");
    if (const auto formula = f.attr("formula")) field.formula = std::string(*formula);
    cache.fields.push_back(std::move(field));
  }
  return cache;
}

// What a field index in the file resolves to. The file refers to cache fields by position and
// gives a grouped date a field of its own, while the model names the source column and keeps the
// grouping beside it.
struct FieldRef {
  std::string name;
  PivotDateGroup group = PivotDateGroup::None;
};

// Resolves a cache field index to a source column, or to nothing when the model can't hold the
// field. For example, if field 0 is Date and field 3 is a derived field with base 0 grouped by
// months, index 3 gives Date with Months. Callers skip an index that gives nothing, and the rest
// of the table is still read.
std::optional<FieldRef> field_ref(read::Ctx& ctx, const CacheIn& cache, std::int64_t index) {
  if (index < 0 || static_cast<std::uint64_t>(index) >= cache.fields.size()) return std::nullopt;
  const FieldIn& f = cache.fields[static_cast<std::size_t>(index)];
  if (f.formula) {
    ctx.warn("calculated PivotTable fields are not supported");
    return std::nullopt;
  }
  if (!f.group) {
    // With neither a group nor a formula, a source column is used as it stands. A derived field
    // has no column the model could name.
    if (f.database_field) return FieldRef{f.name, PivotDateGroup::None};
    ctx.warn("PivotTable field \"" + f.name + "\" (grouped items) is not supported");
    return std::nullopt;
  }
  PivotDateGroup by = PivotDateGroup::None;
  if (f.group->by) {
    by = *f.group->by;
  } else {
    // The grouping stays None and the code goes on, so the field is still placed under its own
    // name or its base's.
    ctx.warn("PivotTable grouping of \"" + f.name + "\" is not supported; the field is ungrouped");
  }
  if (f.database_field) return FieldRef{f.name, by};
  // A derived field takes its name from its base. The index comes from the file, so it is checked
  // before it is used.
  if (f.group->base && *f.group->base < cache.fields.size()) return FieldRef{cache.fields[*f.group->base].name, by};
  return std::nullopt;
}

// Item indices of a grouped field count through the group's items, not the shared ones. The shared
// items serve when there is no group or its list is empty. The reference points into f and lasts
// only as long as that cache record.
const std::vector<std::string>& field_labels(const FieldIn& f) {
  return f.group && !f.group->items.empty() ? f.group->items : f.items;
}

// The item children of a pivotField that stand for items (no subtotal or grand-total items).
std::vector<const El*> field_items(const El* pf) {
  // The pointers lead into the parsed tree, so the tree must outlive the result. A null pf, as
  // pf_at returns for an index past the end, gives an empty list.
  std::vector<const El*> out;
  if (!pf) return out;
  if (const El* items = pf->child("items"))
    for (const El& it : items->kids("item")) {
      const auto t = it.attr("t");
      // An item without a type is an ordinary data item.
      if (!t || *t == "data") out.push_back(&it);
    }
  return out;
}

// Null when the item has no index or one past the end of the labels, so each caller must test it.
// The pointer is into the labels passed in.
const std::string* label_at(const El& item, const std::vector<std::string>& labels) {
  const auto x = item.attr_u32("x");
  return x && *x < labels.size() ? &labels[*x] : nullptr;
}

// Negative indices are kept, since -2 marks the place of the values among the fields and is not an
// error. The users of this list skip them.
std::vector<std::int64_t> indices(const El* list) {
  std::vector<std::int64_t> out;
  if (list)
    for (const El& f : list->children)
      if (const auto x = f.attr_i64("x")) out.push_back(*x);
  return out;
}

// Indexed by the numeric value of PivotFunc, so the order must follow the enum. Count stands twice
// because counting all values and counting numbers share one caption.
constexpr std::string_view func_captions[] = {"Sum", "Count",  "Average", "Max", "Min", "Product",
                                              "Count", "StdDev", "StdDevp", "Var", "Varp"};

// A missing subtotal attribute means Sum. An unknown function also becomes Sum, but with a
// warning, so the value field is kept rather than lost.
PivotFunc read_func(read::Ctx& ctx, const El& df) {
  static constexpr std::pair<std::string_view, PivotFunc> names[] = {
      {"sum", PivotFunc::Sum},         {"count", PivotFunc::Count},   {"average", PivotFunc::Average},
      {"max", PivotFunc::Max},         {"min", PivotFunc::Min},       {"product", PivotFunc::Product},
      {"countNums", PivotFunc::CountNumbers}, {"stdDev", PivotFunc::StdDev}, {"stdDevp", PivotFunc::StdDevP},
      {"var", PivotFunc::Var},         {"varp", PivotFunc::VarP},
  };
  const auto sub = df.attr("subtotal");
  if (!sub) return PivotFunc::Sum;
  for (const auto& [name, f] : names)
    if (*sub == name) return f;
  ctx.warn("PivotTable function " + std::string(*sub) + " is not supported; using Sum");
  return PivotFunc::Sum;
}

// The extension is searched before showDataAs because rank is stated only there: table_xml writes
// it with no showDataAs at all. When an extension value is present it decides alone, and an
// unsupported one gives Normal whatever showDataAs says.
PivotShowAs read_show_as(read::Ctx& ctx, const El& df) {
  std::optional<std::string_view> ext_value;
  if (const El* ext_list = df.child("extLst"))
    for (const El& ext : ext_list->kids("ext")) {
      const El* inner = ext.child("dataField");
      if (inner && inner->attr("pivotShowAs")) {
        ext_value = inner->attr("pivotShowAs");
        break;
      }
    }
  if (ext_value) {
    if (*ext_value == "rankDescending") return PivotShowAs::Rank;
    ctx.warn("PivotTable show-values-as " + std::string(*ext_value) + " is not supported");
    return PivotShowAs::Normal;
  }
  const auto as = df.attr("showDataAs");
  if (!as || *as == "normal") return PivotShowAs::Normal;
  if (*as == "percentOfTotal") return PivotShowAs::PercentOfGrandTotal;
  if (*as == "percentOfCol") return PivotShowAs::PercentOfColumnTotal;
  if (*as == "percentOfRow") return PivotShowAs::PercentOfRowTotal;
  if (*as == "runTotal") return PivotShowAs::RunningTotal;
  ctx.warn("PivotTable show-values-as " + std::string(*as) + " is not supported");
  return PivotShowAs::Normal;
}

// Builds the model record from a table definition and its parsed cache. Only a missing or invalid
// location makes it return nothing; fields, filters and values it can't use are passed over one by
// one. The id serves just for a fallback name, such as PivotTable7 for id 7, and the caller sets
// t.id itself.
std::optional<PivotTable> read_table(read::Import& imp, const El& root, const CacheIn& cache, std::uint32_t id) {
  read::Ctx& ctx = imp.ctx;
  PivotTable t = PivotTable::defaults();
  const auto name = root.attr("name");
  t.name = name && !blank(*name) ? std::string(*name) : "PivotTable" + std::to_string(id);
  t.source = cache.source;
  std::optional<RangeRef> location;
  if (const El* loc = root.child("location"))
    if (const auto ref = loc->attr("ref")) {
      std::string bare;
      for (char c : *ref)
        if (c != '$') bare += c;
      location = RangeRef::parse(bare);
    }
  if (!location) {
    ctx.warn("PivotTable \"" + t.name + "\" has no valid location; kept as plain cells");
    return std::nullopt;
  }
  // The pivotField elements run parallel to the cache fields: position i here describes cache
  // field i. pf_at guards against a table that lists fewer of them than the cache has.
  std::vector<const El*> pfs;
  if (const El* list = root.child("pivotFields"))
    for (const El& pf : list->kids("pivotField")) pfs.push_back(&pf);
  const auto pf_at = [&](std::int64_t i) -> const El* {
    return i >= 0 && static_cast<std::uint64_t>(i) < pfs.size() ? pfs[static_cast<std::size_t>(i)] : nullptr;
  };
  const std::vector<std::int64_t> row_idx = indices(root.child("rowFields"));
  const std::vector<std::int64_t> col_idx = indices(root.child("colFields"));
  std::vector<const El*> page_els;
  if (const El* list = root.child("pageFields"))
    for (const El& pf : list->kids("pageField")) page_els.push_back(&pf);

  // Finds the first real field on the axes, rows before columns. With no row fields and column
  // fields -2 and 4, the result is 4.
  std::optional<std::int64_t> first;
  for (const auto* list : {&row_idx, &col_idx}) {
    for (std::int64_t i : *list)
      if (i >= 0) {
        first = i;
        break;
      }
    if (first) break;
  }
  // The file states layout and subtotals field by field, while the model has one setting for the
  // whole table, so the first axis field speaks for all of them.
  if (const El* pf = first ? pf_at(*first) : nullptr) {
    // Both attributes default to on for a field. Neither given means Compact, compact off alone
    // means Outline, and both off means Tabular.
    t.layout = not_false(*pf, "compact") ? PivotLayout::Compact
               : !not_false(*pf, "outline") ? PivotLayout::Tabular
                                            : PivotLayout::Outline;
    t.subtotals = not_false(*pf, "defaultSubtotal");
    t.subtotals_top = not_false(*pf, "subtotalTop");
  } else {
    // On the root element outline defaults to off, unlike on a field, hence is_true here.
    // table_xml writes its root attributes by the same defaults.
    t.layout = not_false(root, "compact") ? PivotLayout::Compact
               : is_true(root, "outline")  ? PivotLayout::Outline
                                           : PivotLayout::Tabular;
  }
  t.grand_totals_rows = not_false(root, "rowGrandTotals");
  t.grand_totals_cols = not_false(root, "colGrandTotals");
  t.show_headers = not_false(root, "showHeaders");
  // Cleared first so that a table without style information ends up with no style, rather than one
  // set by the defaults.
  t.style.clear();
  if (const El* info = root.child("pivotTableStyleInfo")) t.style = std::string(info->attr("name").value_or(""));
  if (is_true(root, "dataOnRows")) ctx.warn("PivotTable \"" + t.name + "\": values on rows are shown on columns");
  const El* filters = root.child("filters");
  if (root.child("calculatedItems") || (filters && filters->child("filter")))
    ctx.warn("PivotTable \"" + t.name + "\": calculated items and label/value filters are not supported");

  std::vector<PivotFilter> page_filters;
  for (const El* page : page_els) {
    const auto fld = page->attr_i64("fld");
    if (!fld || *fld < 0) continue;
    auto ref = field_ref(ctx, cache, *fld);
    if (!ref) continue;
    // The index is in range here: field_ref has returned a value for it, which it does only for an
    // index inside the cache fields.
    const auto& labels = field_labels(cache.fields[static_cast<std::size_t>(*fld)]);
    PivotFilter f{ref->name, std::nullopt};
    // There are three outcomes. A valid item index selects that one label; no index but some
    // hidden items selects the labels still shown; otherwise selected stays unset, which means no
    // restriction. An index past the labels also leaves it unset.
    if (const auto item = page->attr_u32("item")) {
      if (*item < labels.size()) f.selected = std::vector<std::string>{labels[*item]};
    } else {
      const auto items = field_items(pf_at(*fld));
      if (std::any_of(items.begin(), items.end(), [](const El* it) { return is_true(*it, "h"); })) {
        std::vector<std::string> sel;
        for (const El* it : items)
          if (!is_true(*it, "h"))
            if (const std::string* l = label_at(*it, labels)) sel.push_back(*l);
        f.selected = std::move(sel);
      }
    }
    page_filters.push_back(std::move(f));
  }

  // Filled by axis_fields as a side effect, so both axes must be read before these are appended to
  // the table's filters.
  std::vector<PivotFilter> hidden_filters;
  const auto axis_fields = [&](const std::vector<std::int64_t>& idx) {
    std::vector<PivotField> out;
    for (std::int64_t i : idx) {
      // Skips the -2 placeholder for the values, which is not a field of the cache.
      if (i < 0) continue;
      auto ref = field_ref(ctx, cache, i);
      if (!ref) continue;
      PivotField field;
      field.source_col = ref->name;
      field.date_group = ref->group;
      field.sort = PivotSort::None;
      const auto& labels = field_labels(cache.fields[static_cast<std::size_t>(i)]);
      if (const El* pf = pf_at(i)) {
        const auto sort = pf->attr("sortType");
        field.sort = sort == "ascending" ? PivotSort::Asc : sort == "descending" ? PivotSort::Desc : PivotSort::None;
        const auto items = field_items(pf);
        bool any_hidden = false;
        std::vector<std::string> shown;
        for (const El* it : items) {
          const std::string* l = label_at(*it, labels);
          // An sd of false marks an item whose details are folded away. It is recorded even for a
          // hidden item, so the fold is still there if the item is shown again.
          if (l && it->attr_bool("sd") == false) field.collapsed_items.push_back(*l);
          if (is_true(*it, "h")) any_hidden = true;
          else if (l) shown.push_back(*l);
        }
        // The model filters by source column, so each column gets one filter from its hidden
        // items. When Date stands on the axes by years and again by months, the first of the two
        // with hidden items supplies the filter, and rows are read before columns.
        if (any_hidden && std::none_of(hidden_filters.begin(), hidden_filters.end(), [&](const PivotFilter& f) {
              return pivot::same(f.source_col, field.source_col);
            }))
          hidden_filters.push_back(PivotFilter{field.source_col, std::move(shown)});
      }
      out.push_back(std::move(field));
    }
    return out;
  };
  t.rows = axis_fields(row_idx);
  t.columns = axis_fields(col_idx);
  // Page filters go first, in the file's order, followed by those that came from hidden axis
  // items.
  t.filters = std::move(page_filters);
  for (auto& f : hidden_filters) t.filters.push_back(std::move(f));

  if (const El* dfs = root.child("dataFields"))
    for (const El& df : dfs->kids("dataField")) {
      const auto fld = df.attr_u32("fld");
      if (!fld || *fld >= cache.fields.size()) continue;
      PivotValue v;
      v.func = read_func(ctx, df);
      v.show_as = read_show_as(ctx, df);
      // Id 0 is the General format, so it leaves the value without a format of its own.
      if (const auto id_ = df.attr_u32("numFmtId"); id_ && *id_ != 0)
        if (const auto code = file_format_code(*id_, imp.num_fmts)) v.number_format = std::string(*code);
      // The name is taken straight from the cache, not through field_ref, so a calculated field
      // can serve as a value here though it can't stand on an axis.
      const std::string& field_name = cache.fields[*fld].name;
      if (const auto n = df.attr("name")) v.name = std::string(*n);
      else v.name = std::string(func_captions[static_cast<std::size_t>(v.func)]) + " of " + field_name;
      v.source_col = field_name;
      t.values.push_back(std::move(v));
    }

  // Calculated fields are gathered from the cache whether or not the table shows them. Of two
  // names that compare the same, the first is kept. The model's formulas start with an equals
  // sign, so Price*2 becomes =Price*2.
  for (const FieldIn& f : cache.fields) {
    if (!f.formula || blank(f.name)) continue;
    if (std::any_of(t.calculated_fields.begin(), t.calculated_fields.end(),
                    [&](const PivotCalcField& c) { return pivot::same(c.name, f.name); }))
      continue;
    const std::string_view body = trim(*f.formula);
    t.calculated_fields.push_back(
        PivotCalcField{f.name, body.starts_with('=') ? std::string(body) : "=" + std::string(body)});
  }

  // The location covers the report without its page filters, so the anchor is the report's own
  // corner. The page fields stand above it, one row each with an empty row between, and last_range
  // is stretched up over them. With start.row 4 and two page fields, up is 3 and the range starts
  // at row 1.
  t.anchor = location->start;
  RangeRef last = *location;
  if (!page_els.empty()) {
    const std::uint64_t up = page_els.size() + 1;
    // The rows are unsigned, so a report too near the top is clamped to row 0 instead of wrapping
    // round to a huge number.
    last.start.row = up >= last.start.row ? 0 : static_cast<std::uint32_t>(last.start.row - up);
  }
  t.last_range = last;
  return t;
}

// The values of every attribute named `name` in a part's text, as numbers, each once, in
// the order met; values that are not numbers are passed over.
void attr_numbers(std::string_view text, std::string_view name, std::vector<std::uint32_t>& out) {
  // The search runs over the raw text, since the text itself is what will be saved. The key
  // includes the equals sign and opening quote, so only that spelling is found.
  const std::string key = std::string(name) + "=\"";
  for (std::size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
    // Only the attribute itself, not one whose name merely ends the same way.
    if (at > 0 && !xml::is_xml_space(text[at - 1]) && text[at - 1] != ':') continue;
    const std::size_t from = at + key.size();
    const std::size_t end = text.find('"', from);
    // A value without a closing quote ends the search, and the numbers found so far stay in the
    // list. The list is added to, not cleared, so one call can follow another to gather ids from
    // two parts.
    if (end == std::string_view::npos) break;
    const auto id = xml::parse_u32(text.substr(from, end - from));
    if (id && std::find(out.begin(), out.end(), *id) == out.end()) out.push_back(*id);
  }
}

// A part read whole, to be saved as read; none when it cannot be, or when it declares entities,
// which would go into the save with it.
std::optional<std::string> whole_part(read::Import& imp, const std::string& name) {
  auto bytes = imp.ctx.pkg.read(name);
  if (!bytes || !*bytes) return std::nullopt;
  if (auto why = kept::entity_fault(name, **bytes)) {
    imp.ctx.warn("pivot table part " + name + " was not kept as read: " + *why);
    return std::nullopt;
  }
  return std::move(**bytes);
}

// A cache's definition and records parts as read, read once for all the tables that share it;
// none when a part cannot be read whole or the cache names a part of the package other than its
// records, which a save could not give it again.
std::shared_ptr<const PivotCacheParts> cache_as_read(read::Import& imp, CachesIn& caches, const std::string& cache_part) {
  // Failures are remembered as null pointers too, so a second table on the same cache neither
  // rereads the parts nor repeats the warnings.
  if (const auto it = caches.as_read.find(cache_part); it != caches.as_read.end()) return it->second;
  // Wrapped in a lambda so that every early return of null still reaches the emplace below.
  // lone_caches also relies on that entry to see that a part has been handled.
  auto made = [&]() -> std::shared_ptr<const PivotCacheParts> {
    auto bytes = whole_part(imp, cache_part);
    if (!bytes) return nullptr;
    auto rels = kept::raw_rels(imp.ctx.pkg, cache_part);
    if (!rels) return nullptr;
    auto parts = std::make_shared<PivotCacheParts>();
    parts->definition = std::move(*bytes);
    for (KeptRel& r : *rels) {
      // A definition has at most one records part; a second one makes the whole cache unfit to
      // keep. An external relationship, such as the workbook the source lies in, is kept because
      // it needs no part in the package.
      if (kept::is_kind(r, {"pivotCacheRecords"}) && !r.external) {
        if (parts->records) return nullptr;
        parts->records = whole_part(imp, r.target);
        if (!parts->records) return nullptr;
      } else if (!r.external) {
        // A save writes just the definition and its records, so an internal relationship to
        // anything else would lead nowhere.
        return nullptr;
      }
      parts->rels.push_back(std::move(r));
    }
    return parts;
  }();
  caches.as_read.emplace(cache_part, made);
  return made;
}

// A table's definition and cache parts as read, with the formats and relationships they name,
// for saving them unchanged. None when a part cannot be read whole, or when they name something a
// save could not give them again: a differential format the styles part lacks, or a part of the
// package other than the records.
std::optional<PivotParts> parts_as_read(read::Import& imp, CachesIn& caches, const std::string& table_part,
                                        const std::string& cache_part) {
  auto definition = whole_part(imp, table_part);
  if (!definition) return std::nullopt;
  auto cache = cache_as_read(imp, caches, cache_part);
  if (!cache) return std::nullopt;
  PivotParts made;
  std::vector<std::uint32_t> ids;
  // Both calls add to one list, so an id used in the table and in its cache is looked up once.
  attr_numbers(*definition, "numFmtId", ids);
  attr_numbers(cache->definition, "numFmtId", ids);
  for (const std::uint32_t id : ids) {
    // An id the styles part does not define is left as the file wrote it; one it defines (a
    // built-in id it redefines too) is saved under the id this save gives its code.
    if (const auto it = imp.num_fmts.find(id); it != imp.num_fmts.end()) made.num_fmts.emplace_back(id, it->second);
  }
  std::vector<std::uint32_t> dxfs;
  attr_numbers(*definition, "dxfId", dxfs);
  for (const std::uint32_t id : dxfs) {
    // A differential format id is a position in the styles part's list. The style is stored beside
    // the id the file used, so that PivotWriter::dxf_ids can map it to the id it gets in the save.
    if (id >= imp.dxfs.size()) return std::nullopt;
    made.dxfs.emplace_back(id, imp.dxfs[id]);
  }
  made.definition = std::move(*definition);
  // The pointer is shared, not the content copied: PivotWriter recognises tables with a common
  // cache by this address and writes that cache once.
  made.cache = std::move(cache);
  return made;
}

// The labels of each field's items in the order the definition lists them, by field name: the
// order the report shows them in.
std::vector<std::pair<std::string, std::vector<std::string>>> item_order(const El& root, const CacheIn& cache) {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  const El* list = root.child("pivotFields");
  if (!list) return out;
  std::size_t index = 0;
  for (const El& pf : list->kids("pivotField")) {
    // The position advances before any of the skips below, so it keeps matching the cache field
    // even when a field is passed over.
    const std::size_t at = index++;
    if (at >= cache.fields.size()) break;
    const FieldIn& f = cache.fields[at];
    if (f.formula) continue;
    std::string name = f.name;
    // A derived field is listed under the name of its base column. A column grouped in two ways
    // can therefore appear twice in the result, each time with its own labels.
    if (!f.database_field) {
      if (!f.group || !f.group->base || *f.group->base >= cache.fields.size()) continue;
      name = cache.fields[*f.group->base].name;
    }
    const auto& labels = field_labels(f);
    std::vector<std::string> order;
    for (const El* item : field_items(&pf)) {
      if (work::piece()) return out;
      if (const std::string* l = label_at(*item, labels)) order.push_back(*l);
    }
    // A field without usable labels is left out, so finding no entry for it means that the file
    // gave no order.
    if (!order.empty()) out.emplace_back(std::move(name), std::move(order));
  }
  return out;
}

}  // namespace

// Maps each cacheId in the workbook to the part its relationship leads to. Entries lacking either
// id, or whose relationship is not found, are passed over, and a cacheId listed again replaces the
// earlier entry. read_pivots turns to this map when a table has no cache relationship of its own.
CachesIn::CachesIn(const El& workbook, std::span<const Rel> workbook_rels) {
  const El* list = workbook.child("pivotCaches");
  if (!list) return;
  for (const El& pc : list->kids("pivotCache")) {
    const auto id = pc.attr_u32("cacheId");
    const auto rid = pc.attr("id");
    if (!id || !rid) continue;
    for (const Rel& r : workbook_rels)
      if (r.id == *rid) {
        by_id[*id] = r.target;
        break;
      }
  }
}

// Collects the caches that no table uses. It must run after read_pivots has gone through every
// sheet, since the caches' parsed and as_read maps are what show which ones were used; run
// earlier, it would take used caches for lone ones.
std::vector<std::pair<std::uint32_t, std::shared_ptr<const PivotParts>>> lone_caches(read::Import& imp,
                                                                                     CachesIn& caches) {
  std::vector<std::pair<std::uint32_t, std::shared_ptr<const PivotParts>>> out;
  for (const auto& [id, part] : caches.by_id) {
    // A cache a table read, and one listed twice (after the first), are not lone.
    if (caches.parsed.contains(part) || caches.as_read.contains(part)) continue;
    // Reading through cache_as_read records the part there, which is how a second id for the same
    // part is passed over on its turn.
    auto cache = imp.ctx.pkg.has(part) ? cache_as_read(imp, caches, part) : nullptr;
    if (!cache) {
      if (!imp.ctx.pkg.has(part)) continue;  // a number leading to no part holds nothing
      const std::string text = "the pivot cache " + part + ", which no PivotTable uses, was dropped: it names parts "
                               "other than its records, or cannot be read whole";
      imp.ctx.report.drop("rel:pivotCacheDefinition", text);
      imp.ctx.report.drop("book:pivotCaches", text);
      continue;
    }
    // These parts have a cache and number formats but no table definition and no differential
    // formats, since there is no table. PivotWriter::add_lone_caches uses nothing else of them.
    auto parts = std::make_shared<PivotParts>();
    std::vector<std::uint32_t> ids;
    attr_numbers(cache->definition, "numFmtId", ids);
    for (const std::uint32_t n : ids)
      if (const auto it = imp.num_fmts.find(n); it != imp.num_fmts.end()) parts->num_fmts.emplace_back(n, it->second);
    parts->cache = std::move(cache);
    out.emplace_back(id, std::move(parts));
  }
  return out;
}

// Gives the text by which an item is known in filters and collapsed lists, chosen by the element's
// name. Strings and kinds not handled here use the v attribute as it stands, and a missing v gives
// an empty text.
std::string item_label_el(const El& item, DateSystem sys) {
  const std::string_view v = item.attr("v").value_or("");
  if (item.name == "b") {
    const std::string_view t = trim(v);
    return t == "1" || t == "true" ? "TRUE" : "FALSE";
  }
  // A date becomes the text of its serial number, which depends on the workbook's date system. One
  // that can't be parsed keeps the text from the file.
  if (item.name == "d") {
    if (const auto serial = parse_iso_datetime(v, sys)) return number_to_text(*serial);
    return std::string(v);
  }
  if (item.name == "m") return "(blank)";
  if (item.name == "n") {
    // A number is parsed and printed again, so different spellings of one value give the same
    // label. Text that is not a finite number is kept as written.
    if (const auto x = xml::parse_f64(trim(v)); x && std::isfinite(*x)) return number_to_text(*x);
    return std::string(v);
  }
  return std::string(v);
}

// Reads all the PivotTables of one sheet. The same CachesIn must be passed for every sheet: it
// holds the parsed caches, the parts as read and the next table id, which run on from sheet to
// sheet. Only a failed read of relationships or of a table part returns an error; a table that
// can't be used is warned about and passed over or kept whole.
Result<PivotsIn, IoError> read_pivots(read::Import& imp, CachesIn& caches, std::string_view part,
                                     std::string_view sheet_name) {
  read::Ctx& ctx = imp.ctx;
  auto rels = ctx.rels(part);
  if (!rels) return Err{std::move(rels).error()};
  PivotsIn out;
  for (const Rel& rel : *rels) {
    if (rel.kind != "pivotTable" || rel.external) continue;
    // The items laid out on the rows and columns are what the table showed when it was saved: the
    // model lays them out again, and the part goes back as read, so they are never built.
    static constexpr std::string_view laid_out[] = {"rowItems", "colItems"};
    auto el = ctx.optional_xml(rel.target, laid_out);
    if (!el) return Err{std::move(el).error()};
    if (!*el) continue;
    const El& root = **el;
    if (root.name != "pivotTableDefinition") {
      ctx.warn(rel.target + " is not a PivotTable definition; skipped");
      continue;
    }
    auto table_rels = ctx.rels(rel.target);
    if (!table_rels) return Err{std::move(table_rels).error()};
    // The table's own relationship to its cache is tried first, and the cacheId through the
    // workbook's list only if there is none.
    std::optional<std::string> cache_part;
    for (const Rel& r : *table_rels)
      if (r.kind == "pivotCacheDefinition" && !r.external) {
        cache_part = r.target;
        break;
      }
    if (!cache_part)
      if (const auto id = root.attr_u32("cacheId"))
        if (const auto it = caches.by_id.find(*id); it != caches.by_id.end()) cache_part = it->second;
    if (!cache_part) {
      ctx.warn("PivotTable in " + rel.target + " has no cache; kept as plain cells");
      continue;
    }
    auto found = caches.parsed.find(*cache_part);
    // An empty result is stored as well, so a cache that was refused is parsed and warned about
    // once. Each table on it still goes through keep_whole.
    if (found == caches.parsed.end()) {
      auto cache = read_cache(imp, *cache_part, sheet_name);
      found = caches.parsed.emplace(*cache_part, std::move(cache)).first;
    }
    // A table the model cannot hold (over a cube or a connection, say) still goes back into the
    // file as it came.
    const auto keep_whole = [&] {
      if (auto parts = parts_as_read(imp, caches, rel.target, *cache_part))
        out.kept.push_back(std::make_shared<const PivotParts>(std::move(*parts)));
    };
    if (!found->second) {
      keep_whole();
      continue;
    }
    auto table = read_table(imp, root, *found->second, caches.next_id);
    if (!table) {
      keep_whole();
      continue;
    }
    table->id = caches.next_id;
    // The id is used up only by a table that was read, and the counter stays at its highest value
    // rather than wrapping round to 0.
    if (caches.next_id != std::numeric_limits<std::uint32_t>::max()) ++caches.next_id;
    // Without the parts the table is still added, just with nothing kept beside it, so a save
    // builds it from the model.
    if (auto parts = found->second->renamed_source ? std::nullopt : parts_as_read(imp, caches, rel.target, *cache_part)) {
      auto read = std::make_shared<PivotAsRead>();
      read->parts = std::move(*parts);
      // The file's item order is taken now, while the parsed tree is at hand. The item_order
      // function on the writing side looks it up by column name to list the items the same way.
      read->item_order = item_order(root, *found->second);
      // Its snapshot and the digest of its source are taken once every sheet is read.
      table->kept = Kept<PivotTable, PivotMarkup>(PivotTable{}, PivotMarkup{std::move(read), std::nullopt, false});
    }
    out.tables.push_back(std::move(*table));
  }
  return out;
}

}  // namespace quorvane
