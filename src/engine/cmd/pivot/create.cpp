// Creating pivot tables: from a source block onto a new sheet or at a cell, with the requested
// fields placed and the first report written, all in one edit.
#include <algorithm>
#include <span>

#include "core/text.h"
#include "engine/cmd/pivot/common.h"
#include "engine/cmd/pivot/handlers.h"
#include "engine/bus/services.h"
#include "engine/pivot/write.h"
#include "engine/structure/carry.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::pivot {
namespace {

// Where the new pivot table goes: a new sheet, or a sheet (by index) and a cell.
struct Destination {
  // These defaults are the whole answer for an absent, blank or "new" destination. While new_sheet
  // is true, `sheet` has no meaning, and create works out the index itself.
  bool new_sheet = true;
  std::size_t sheet = 0;
  CellRef anchor{2, 0};
};

// Faults of a creation are reported for the creating command, whichever command asked for it.
EngineError create_fault(std::string message) { return EngineError::invalid_params(own_id(&insert_pivot), message); }

// "Data!B3:D9" gives the sheet Data and the anchor B3; the rest of the range is ignored, since the
// report's size comes from its fields. Without a sheet name the active sheet is taken. The word
// "new" in any letter case asks for a new sheet before any parsing as a cell.
Result<Destination, EngineError> destination_param(const Workbook& wb, const std::optional<std::string>& given) {
  const std::string_view text = trim(given ? std::string_view(*given) : std::string_view("new"));
  if (text.empty() || iequals_ascii(text, "new")) return Destination{};
  const SheetSplit split = split_sheet(text);
  Destination out;
  out.new_sheet = false;
  out.sheet = wb.active_sheet;
  if (split.sheet) {
    auto index = wb.sheet_index(*split.sheet);
    if (!index) return Err{create_fault("no sheet named `" + *split.sheet + "`")};
    out.sheet = *index;
  }
  auto range = RangeRef::parse(split.rest);
  if (!range) return Err{create_fault("not a cell: `" + std::string(text) + "`")};
  out.anchor = range->start;
  return out;
}

// The field entries of the four areas, placed area by area in list order.
Result<void, EngineError> place_fields(PivotTable& def, const ::quorvane::pivot::Source& src, const CreateSpec& spec) {
  const std::string_view id = own_id(&insert_pivot);
  // The index `a` stands for the same area in spec.areas and in area_words. spec_of fills the
  // lists by that same index, so the two orders have to stay alike or fields land in the wrong
  // area.
  for (std::size_t a = 0; a < spec.areas.size(); ++a) {
    const Area area = area_words.value(a);
    for (const FieldEntry& entry : spec.areas[a]) {
      // A bare name leaves the function, caption and position to add_to_area.
      if (entry.shape == FieldEntry::Shape::Name) {
        if (auto r = add_to_area(id, def, src, *entry.field, area, std::nullopt, std::nullopt, std::nullopt); !r) return r;
        continue;
      }
      // An entry that is neither a text nor an object fails the whole creation instead of being
      // skipped, because the error ends the edit.
      if (entry.shape != FieldEntry::Shape::Object) return Err{create_fault("fields are names or {field, func?, name?}")};
      if (!entry.field) return Err{create_fault("a field object needs `field`")};
      const std::string_view field = *entry.field;
      const std::optional<std::string_view> caption =
          entry.caption ? std::optional<std::string_view>(*entry.caption) : std::nullopt;
      if (auto r = add_to_area(id, def, src, field, area, entry.func, caption, std::nullopt); !r) return r;
      // A date grouping belongs to a row or column field; `group` on a value or filter entry is
      // ignored.
      if (area != Area::Rows && area != Area::Columns) continue;
      const auto group = entry.group;
      if (!group || *group == PivotDateGroup::None) continue;
      const auto col = src.col(field);
      // A grouping asked for a column not flagged numeric is dropped without a fault, and the
      // field stays placed as it is.
      if (!col || !src.numeric[*col]) continue;
      auto named = [&](const PivotField& f) { return iequals_ascii(f.source_col, field); };
      // add_to_area doesn't say where it put the field, so the entry is looked up again by name,
      // rows before columns.
      auto it = std::find_if(def.rows.begin(), def.rows.end(), named);
      if (it != def.rows.end()) {
        it->date_group = *group;
      } else if (auto c = std::find_if(def.columns.begin(), def.columns.end(), named); c != def.columns.end()) {
        c->date_group = *group;
      }
    }
  }
  return {};
}

}  // namespace

// Nothing is refused here: the shape of each item is kept, and place_fields reports the bad ones.
// Only the first 512 items of a list are read, so a list of 600 loses its last 88 without a fault.
std::vector<FieldEntry> field_entries(std::span<const Params> items) {
  std::vector<FieldEntry> out;
  const std::size_t n = std::min<std::size_t>(items.size(), 512);
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Params& item = items[i];
    FieldEntry e;
    e.shape = item.shape() == Params::Shape::Text     ? FieldEntry::Shape::Name
              : item.shape() == Params::Shape::Object ? FieldEntry::Shape::Object
                                                      : FieldEntry::Shape::Other;
    if (auto f = item.text("field")) e.field = std::string(*f);
    e.func = item.choice<PivotFunc>("func");
    if (auto c = item.text("name")) e.caption = std::string(*c);
    e.group = item.choice<PivotDateGroup>("group");
    out.push_back(std::move(e));
  }
  return out;
}

namespace {

// The text is copied so that a CreateSpec owns its strings and doesn't depend on the parameters it
// was read from.
std::optional<std::string> text_of(std::optional<std::string_view> text) {
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

// The creation a row's parameters ask for; `source` the text that stands for it.
CreateSpec spec_of(const Params& p, std::optional<std::string> source) {
  CreateSpec spec;
  spec.source = std::move(source);
  spec.destination = text_of(p.text("destination"));
  spec.name = text_of(p.text("name"));
  // area_words.words[a] is the parameter's name as well as the area's word, so the lists are read
  // from `rows`, `columns`, `values` and `filters`.
  for (std::size_t a = 0; a < spec.areas.size(); ++a) spec.areas[a] = field_entries(p.records(area_words.words[a]));
  spec.replace = replace_param(p);
  return spec;
}

}  // namespace

// A new sheet needs the workbook's structure unprotected; a report written on a sheet, that
// sheet unprotected.
std::vector<NeedsOn> create_needs(const Session& s, const Params& p) {
  if (!s.has_document()) return {};
  const Workbook& wb = *s.documents[s.active].wb;
  // The destination is read by the same function as in create, so the protection tested is that of
  // the sheet the report will be written on.
  auto dest = destination_param(wb, text_of(p.text("destination")));
  // An unreadable destination asks for nothing here; create reads it again and reports the fault.
  if (!dest) return {};
  if (dest->new_sheet) return {NeedsOn{wb.active_sheet, Need::Structure, {}, {}}};
  return {NeedsOn{dest->sheet, Need::EditObjects, {}, {}}};
}

Reply insert_pivot(Session& s, const Params& p) { return create(s, spec_of(p, text_of(p.text("source")))); }

Reply create(Session& s, const CreateSpec& spec) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  // The destination is read now, but its fault is returned only after the source and the name have
  // passed, so a bad source is reported ahead of a bad destination.
  auto dest = destination_param(wb, spec.destination);
  // This has to happen before the edit: a source taken from the selection, or a bare range, refers
  // to the sheet that is active now and not to the one about to be inserted.
  auto source = source_param(s, spec.source);
  if (!source) return Err{source.error()};
  // Placing fields needs the names and the column flags; the report reads the records itself.
  auto src = ::quorvane::pivot::read_source(wb, *source, wb.active_sheet, true);
  if (!src) return Err{other(src.error())};
  std::string name;
  // A blank name counts as none. A given name must be free on every sheet, because find_pivot
  // looks a name up over the whole workbook.
  if (const auto& given = spec.name; given && !trim(*given).empty()) {
    name = std::string(trim(*given));
    for (const auto& sheet : wb.sheets)
      for (const PivotTable& other_pivot : sheet->pivots)
        if (iequals_ascii(other_pivot.name, name)) return Err{other("A PivotTable with that name already exists.")};
  } else {
    name = next_pivot_name(wb);
  }
  if (!dest) return Err{dest.error()};
  const bool replace = spec.replace;
  std::size_t made_at = 0;
  auto created = cmd::edit(s, [&](Ctx& c) -> Result<Json, EngineError> {
    PivotTable def = PivotTable::defaults();
    def.id = c.wb.next_pivot_id();
    std::size_t sheet = dest->sheet;
    if (dest->new_sheet) {
      // The new sheet takes the active sheet's index and pushes that sheet one place on: with
      // sheet 1 of three active, the new one becomes 1 and the old one 2.
      sheet = std::min(c.wb.active_sheet, c.wb.sheets.size());
      c.wb.insert_sheet(sheet, Workbook::share(Sheet(c.wb.next_sheet_name())));
      // Names scoped to a sheet hold its index, so those at or after the insertion move with their
      // sheets. For an insertion at 1, scope 0 stays and scope 1 becomes 2.
      for (DefinedName& n : c.wb.names)
        if (n.scope && *n.scope >= sheet) ++*n.scope;
      structure::sheet_inserted(c, sheet);
    }
    def.name = name;
    def.source = *source;
    def.anchor = dest->anchor;
    // The fields are placed before the definition joins the sheet's list, so a field that can't be
    // placed never leaves a partly filled pivot table there.
    if (auto r = place_fields(def, *src, spec); !r) return Err{r.error()};
    auto target = c.sheet_mut(sheet);
    if (!target) return Err{target.error()};
    (*target)->pivots.push_back(def);
    // refresh finds the pivot table by its index, so it can run only after the push.
    const std::size_t index = (*target)->pivots.size() - 1;
    auto range = ::quorvane::pivot::refresh(c, sheet, index, replace);
    if (!range) return Err{other(range.error())};
    c.wb.active_sheet = sheet;
    c.sel = Selection::at(def.anchor);
    c.full_recalc = true;
    made_at = sheet;
    JsonArray names;
    // The answer names every column of the source, not only the fields placed.
    for (const std::string& n : src->names) names.emplace_back(n);
    return Json(JsonObject{{"anchor", def.anchor.a1()},
                           {"fields", Json(std::move(names))},
                           {"id", def.id},
                           {"name", def.name},
                           {"range", range->a1()},
                           {"sheet", c.wb.sheet(sheet).name},
                           {"source", def.source}});
  });
  if (!created) return created;
  // sheet_selections runs parallel to the sheets, so a new sheet needs an entry at its own index
  // or the later sheets would get their neighbour's selection. The list may be shorter than
  // made_at, hence the limit to its size. This waits until the edit has succeeded.
  if (dest->new_sheet) {
    DocState& doc = **s.doc();
    auto& saved = doc.sheet_selections;
    saved.insert(saved.begin() + static_cast<std::ptrdiff_t>(std::min(made_at, saved.size())), Selection::default_());
  }
  return created;
}

// A given `table` that doesn't exist isn't replaced by the table at the active cell; both cases
// end in the same "select a cell in a table" error. The table's stored name becomes the source,
// and a `source` parameter isn't read.
Reply summarize_table(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  std::optional<std::string> table;
  if (auto name = p.text("table")) {
    if (auto at = wb.table(*name)) table = wb.sheet(at->sheet).tables[at->table].name;
  } else if (wb.active_sheet < wb.sheets.size()) {
    for (const Table& t : wb.sheet(wb.active_sheet).tables)
      if (t.range.contains((*d)->selection.active)) {
        table = t.name;
        break;
      }
  }
  if (!table) return Err{EngineError::unavailable(p.command(), "select a cell in a table")};
  return create(s, spec_of(p, table));
}

}  // namespace quorvane::cmd::pivot
