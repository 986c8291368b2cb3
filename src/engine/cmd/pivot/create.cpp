// Creating pivot tables: from a source block onto a new sheet or at a cell, with the requested
// fields placed and the first report written, all in one edit.
#include <algorithm>

#include "core/text.h"
#include "engine/cmd/pivot/common.h"
#include "engine/cmd/pivot/handlers.h"
#include "engine/edit/edit.h"
#include "engine/pivot/write.h"
#include "engine/session.h"
#include "engine/typed/readers.h"

namespace quorvane::cmd::pivot {
namespace {


// Where the new pivot table goes: a new sheet, or a sheet (by index) and a cell.
struct Destination {
  bool new_sheet = true;
  std::size_t sheet = 0;
  CellRef anchor{2, 0};
};

Result<Destination, EngineError> destination_param(const Workbook& wb, const Json& p) {
  std::optional<std::string_view> given = text_param(p, "destination");
  if (!given) given = text_param(p, "location");
  const std::string_view text = trim(given.value_or("new"));
  if (text.empty() || iequals_ascii(text, "new")) return Destination{};
  const SheetSplit split = split_sheet(text);
  Destination out;
  out.new_sheet = false;
  out.sheet = wb.active_sheet;
  if (split.sheet) {
    auto index = wb.sheet_index(*split.sheet);
    if (!index) return Err{cmd::bad(own_id(&insert_pivot), "no sheet named `" + *split.sheet + "`")};
    out.sheet = *index;
  }
  auto range = RangeRef::parse(split.rest);
  if (!range) return Err{cmd::bad(own_id(&insert_pivot), "not a cell: `" + std::string(text) + "`")};
  out.anchor = range->start;
  return out;
}

// The field entries of the four areas, placed area by area in list order.
Result<void, EngineError> place_fields(PivotTable& def, const ::quorvane::pivot::Source& src, const Json& p) {
  static constexpr std::string_view areas[] = {"rows", "columns", "values", "filters"};
  for (std::string_view area : areas) {
    for (const Json& entry : field_list(p.get(area))) {
      if (const std::string* name = entry.as_string()) {
        if (auto r = add_to_area(own_id(&insert_pivot), def, src, *name, area, std::nullopt, std::nullopt, std::nullopt); !r)
          return r;
        continue;
      }
      if (!entry.is_object()) return Err{cmd::bad(own_id(&insert_pivot), "fields are names or {field, func?, name?}")};
      const auto field = text_param(entry, "field");
      if (!field) return Err{cmd::bad(own_id(&insert_pivot), "a field object needs `field`")};
      const auto func = func_param(text_param(entry, "func"));
      if (auto r = add_to_area(own_id(&insert_pivot), def, src, *field, area, func, text_param(entry, "name"), std::nullopt); !r)
        return r;
      if (area != "rows" && area != "columns") continue;
      const auto group = group_param(text_param(entry, "group"));
      if (!group || *group == PivotDateGroup::None) continue;
      const auto col = src.col(*field);
      if (!col || !src.numeric[*col]) continue;
      auto named = [&](const PivotField& f) { return iequals_ascii(f.source_col, *field); };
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

Reply insert_pivot(Session& s, const Json& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  auto dest = destination_param(wb, p);
  // The structure check comes first, but only a new sheet needs it.
  if (wb.protected_structure && (dest ? dest->new_sheet : false))
    return Err{other("The workbook is protected and cannot be changed.")};
  auto source = source_param(s, p);
  if (!source) return Err{source.error()};
  auto src = ::quorvane::pivot::read_source(wb, *source, wb.active_sheet);
  if (!src) return Err{other(src.error())};
  std::string name;
  if (auto given = text_param(p, "name"); given && !trim(*given).empty()) {
    name = std::string(trim(*given));
    for (const auto& sheet : wb.sheets)
      for (const PivotTable& other_pivot : sheet->pivots)
        if (iequals_ascii(other_pivot.name, name)) return Err{other("A PivotTable with that name already exists.")};
  } else {
    name = next_pivot_name(wb);
  }
  if (!dest) return Err{dest.error()};
  const bool replace = replace_param(p);
  std::size_t made_at = 0;
  auto created = cmd::edit(s, [&](Ctx& c) -> Result<Json, EngineError> {
    PivotTable def = PivotTable::defaults();
    def.id = next_pivot_id(c.wb);
    std::size_t sheet = dest->sheet;
    if (dest->new_sheet) {
      sheet = std::min(c.wb.active_sheet, c.wb.sheets.size());
      c.wb.sheets.insert(c.wb.sheets.begin() + static_cast<std::ptrdiff_t>(sheet),
                         Workbook::share(Sheet(c.wb.next_sheet_name())));
      for (DefinedName& n : c.wb.names)
        if (n.scope && *n.scope >= sheet) ++*n.scope;
    }
    def.name = name;
    def.source = *source;
    def.anchor = dest->anchor;
    if (auto r = place_fields(def, *src, p); !r) return Err{r.error()};
    auto target = c.sheet_mut(sheet);
    if (!target) return Err{target.error()};
    (*target)->pivots.push_back(def);
    const std::size_t index = (*target)->pivots.size() - 1;
    auto range = ::quorvane::pivot::refresh(c, sheet, index, replace);
    if (!range) return Err{other(range.error())};
    c.wb.active_sheet = sheet;
    c.sel = Selection::at(def.anchor);
    c.full_recalc = true;
    made_at = sheet;
    JsonArray names;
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
  if (dest->new_sheet) {
    DocState& doc = **s.doc();
    auto& saved = doc.sheet_selections;
    saved.insert(saved.begin() + static_cast<std::ptrdiff_t>(std::min(made_at, saved.size())), Selection::default_());
  }
  return created;
}

Reply summarize_table(Session& s, const Json& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  std::optional<std::string> table;
  if (auto name = text_param(p, "table")) {
    if (auto at = wb.table(*name)) table = wb.sheet(at->sheet).tables[at->table].name;
  } else if (wb.active_sheet < wb.sheets.size()) {
    for (const Table& t : wb.sheet(wb.active_sheet).tables)
      if (t.range.contains((*d)->selection.active)) {
        table = t.name;
        break;
      }
  }
  if (!table) return Err{EngineError::unavailable(own_id(&summarize_table), "select a cell in a table")};
  Json params = with(p, "source", Json(*table));
  params.as_object()->erase("table");
  return insert_pivot(s, params);
}

}  // namespace quorvane::cmd::pivot
