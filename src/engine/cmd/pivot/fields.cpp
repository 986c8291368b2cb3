// Placing fields on the four areas and taking them off: add_to_area, remove_from_area and the
// commands that add, remove and move fields.
#include <algorithm>

#include "core/text.h"
#include "engine/cmd/pivot/common.h"
#include "engine/cmd/pivot/handlers.h"
#include "engine/typed/params.h"
#include "engine/pivot/compute.h"
#include "engine/bus/services.h"

namespace quorvane::cmd::pivot {
namespace {

using ::quorvane::pivot::Source;

// Without a position the entry goes last, and a position past the end is clamped to the end: in a
// list of three, position 7 inserts at index 3, while 0 puts the entry first.
template <class T>
void insert_at(std::vector<T>& list, std::optional<std::size_t> position, T entry) {
  const std::size_t at = std::min(position.value_or(list.size()), list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
}

bool named(std::string_view a, std::string_view b) { return iequals_ascii(a, b); }

// Removes every entry reading the column, not just the first. It works on any of the lists because
// their entries all carry `source_col`.
template <class T>
void erase_named(std::vector<T>& list, std::string_view field) {
  std::erase_if(list, [&](const T& e) { return named(e.source_col, field); });
}

// The first value field captioned `field`, else the first reading it.
std::optional<std::size_t> value_index(const PivotTable& def, std::string_view field) {
  // Two full passes, so that a caption further down still beats a column match higher up. With
  // "Total" reading Qty at index 0 and a value captioned "Qty" reading Price at index 1, the field
  // "Qty" gives 1.
  for (std::size_t i = 0; i < def.values.size(); ++i)
    if (named(def.values[i].name, field)) return i;
  for (std::size_t i = 0; i < def.values.size(); ++i)
    if (named(def.values[i].source_col, field)) return i;
  return std::nullopt;
}

std::string not_in(std::string_view field, Area area) {
  return "`" + std::string(field) + "` isn't in the " + std::string(area_words[area]) + " area";
}

}  // namespace

// Each refusal here comes before the first change to the area lists. Rows, Columns and Filters
// take the field from wherever it stood among the axes, whereas Values adds one more entry and
// leaves the other areas alone, so a column can be both a row field and several value fields.
Result<void, EngineError> add_to_area(std::string_view id, PivotTable& def, const Source& src, std::string_view field,
                                      Area area, std::optional<PivotFunc> func,
                                      std::optional<std::string_view> caption, std::optional<std::size_t> position) {
  // Source columns are looked up first, so calculated fields are searched only when no column
  // answers to the name.
  const bool is_column = src.col(field).has_value();
  bool calculated = false;
  if (!is_column) {
    const std::string_view bare = trim(field);
    calculated = std::any_of(def.calculated_fields.begin(), def.calculated_fields.end(),
                             [&](const PivotCalcField& c) { return named(c.name, bare); });
    if (calculated && area != Area::Values) return Err{other("A calculated field can only be placed in the Values area.")};
  }
  auto name = canonical_any(id, def, src.names, field);
  if (!name) return Err{name.error()};

  if (area == Area::Values) {
    // A value field is an addition even when its column already has one, so a list that has
    // reached the limit is refused with no exception for fields already placed.
    if (def.values.size() > ::quorvane::pivot::max_value_fields - 1)
      return Err{other("A PivotTable can have at most " + std::to_string(::quorvane::pivot::max_value_fields) +
                       " value fields.")};
    // An explicit function wins. Otherwise calculated fields and numeric columns are summed, and
    // other columns, such as text, are counted.
    PivotFunc f = PivotFunc::Count;
    if (func) f = *func;
    else if (calculated) f = PivotFunc::Sum;
    else if (auto col = src.col(*name); col && src.numeric[*col]) f = PivotFunc::Sum;
    std::string base;
    // A blank caption counts as none and gets the automatic name. One that equals a source
    // column's name is refused.
    if (caption && !trim(*caption).empty()) {
      if (src.col(*caption)) return Err{other(name_exists)};
      base = std::string(*caption);
    } else {
      base = auto_name(f, *name);
    }
    PivotValue v;
    v.source_col = *name;
    v.func = f;
    // Summing the same column twice would give the same automatic name twice, so the name is made
    // unique before it is stored; value_index finds value fields by this caption first.
    v.name = unique_value_name(def, base, std::nullopt);
    insert_at(def.values, position, std::move(v));
    return {};
  }

  if (area == Area::Rows || area == Area::Columns) {
    // Rows and columns share one limit. A field already on an axis is exempt, since it is only
    // being moved and the total doesn't grow.
    if (def.rows.size() + def.columns.size() > ::quorvane::pivot::max_axis_fields - 1 && !in_axes(def, field))
      return Err{other("A PivotTable can have at most " + std::to_string(::quorvane::pivot::max_axis_fields) +
                       " row and column fields.")};
    PivotField entry;
    entry.source_col = *name;
    // The present entry is copied before the erasures below destroy it, so its sort order, date
    // grouping and collapsed items follow the field to its new place.
    auto existing = std::find_if(def.rows.begin(), def.rows.end(), [&](const PivotField& f) { return named(f.source_col, field); });
    if (existing != def.rows.end()) {
      entry = *existing;
    } else {
      existing = std::find_if(def.columns.begin(), def.columns.end(), [&](const PivotField& f) { return named(f.source_col, field); });
      if (existing != def.columns.end()) entry = *existing;
    }
    // Clearing both axes first keeps a field from standing on them twice. The position therefore
    // counts in the list without the field: with rows A, B, C, placing A at 1 gives B, A, C.
    erase_named(def.rows, field);
    erase_named(def.columns, field);
    // A filter entry without a selection only marks a page field and goes, as the field is now on
    // an axis. One with a selection stays, because it limits which items of the axis field count.
    std::erase_if(def.filters, [&](const PivotFilter& e) { return named(e.source_col, field) && !e.selected; });
    insert_at(area == Area::Rows ? def.rows : def.columns, position, std::move(entry));
    return {};
  }

  // Filters: a page field keeps the item selection the field had.
  erase_named(def.rows, field);
  // The field has to leave both axes, because remove_from_area regards a filter entry as a page
  // field only while its field is on neither.
  erase_named(def.columns, field);
  PivotFilter entry;
  entry.source_col = *name;
  auto found = std::find_if(def.filters.begin(), def.filters.end(), [&](const PivotFilter& e) { return named(e.source_col, field); });
  // The old entry is taken out before it is inserted again, so the field isn't listed twice and
  // lands at the requested position.
  if (found != def.filters.end()) {
    entry = *found;
    def.filters.erase(found);
  }
  insert_at(def.filters, position, std::move(entry));
  return {};
}

// Takes off at most one entry and returns the source column it read. That can differ from `field`,
// which may be a value's caption, and move_field needs the column to place it elsewhere.
Result<std::string, EngineError> remove_from_area(std::string_view id, PivotTable& def, std::string_view field,
                                                  Area area) {
  if (area == Area::Values) {
    auto i = value_index(def, field);
    if (!i) return Err{cmd::bad(id, not_in(field, Area::Values))};
    // Copied out first, because the erasure destroys the string.
    std::string col = def.values[*i].source_col;
    def.values.erase(def.values.begin() + static_cast<std::ptrdiff_t>(*i));
    return col;
  }
  if (area == Area::Rows || area == Area::Columns) {
    auto& list = area == Area::Rows ? def.rows : def.columns;
    auto it = std::find_if(list.begin(), list.end(), [&](const PivotField& f) { return named(f.source_col, field); });
    if (it == list.end()) return Err{cmd::bad(id, not_in(field, area))};
    std::string col = it->source_col;
    list.erase(it);
    // The item selection leaves with the axis field; otherwise the leftover entry would turn into
    // a page field. move_field saves it beforehand when the field is only changing places.
    erase_named(def.filters, field);
    return col;
  }
  // A filter entry whose field is on an axis holds that field's item selection and isn't a page
  // field, so it is not found here.
  auto it = std::find_if(def.filters.begin(), def.filters.end(),
                         [&](const PivotFilter& e) { return named(e.source_col, field) && !in_axes(def, e.source_col); });
  if (it == def.filters.end()) return Err{cmd::bad(id, not_in(field, Area::Filters))};
  std::string col = it->source_col;
  def.filters.erase(it);
  return col;
}

Reply add_field(Session& s, const Params& p) {
  const std::string_view id = p.subject();
  const std::string_view field = *p.text("field");
  const Area a = *p.choice<Area>("area");
  const std::optional<PivotFunc> func = p.choice<PivotFunc>("func");
  const auto caption = p.text("name");
  const auto position = p.whole("position");
  auto at = find_pivot(s, p);
  if (!at) return Err{at.error()};
  const std::string f(field);
  const std::optional<std::string> name = caption ? std::optional<std::string>(std::string(*caption)) : std::nullopt;
  return update(s, *at, replace_param(p), [&](PivotTable& def, const Source& src) -> Result<Json, EngineError> {
    if (auto r = add_to_area(id, def, src, f, a, func, name, position); !r) return Err{r.error()};
    auto canon = canonical_any(id, def, src.names, f);
    if (!canon) return Err{canon.error()};
    return Json(JsonObject{{"area", area_words[a]}, {"field", *canon}});
  });
}

Reply remove_field(Session& s, const Params& p) {
  const std::string_view id = p.subject();
  const std::string f(*p.text("field"));
  const std::optional<Area> area = p.choice<Area>("area");
  auto at = find_pivot(s, p);
  if (!at) return Err{at.error()};
  return update(s, *at, replace_param(p), [&](PivotTable& def, const Source&) -> Result<Json, EngineError> {
    if (area) {
      if (auto r = remove_from_area(id, def, f, *area); !r) return Err{r.error()};
      return Json::object();
    }
    // The call stands before `|| any` so that short-circuiting can't skip the remaining areas
    // after a first success. Failures in single areas are ignored, and only a field found in none
    // of them is an error.
    bool any = false;
    for (Area each : {Area::Rows, Area::Columns, Area::Values, Area::Filters})
      any = remove_from_area(id, def, f, each).has_value() || any;
    if (!any) return Err{cmd::bad(id, "`" + f + "` isn't in the PivotTable")};
    return Json::object();
  });
}

Reply move_field(Session& s, const Params& p) {
  const std::string_view id = p.subject();
  const std::string f(*p.text("field"));
  const auto from = p.choice<Area>("from");
  const auto to = p.choice<Area>("to");
  const auto position = p.whole("position");
  auto at = find_pivot(s, p);
  if (!at) return Err{at.error()};
  return update(s, *at, replace_param(p), [&](PivotTable& def, const Source& src) -> Result<Json, EngineError> {
    // Within one area the whole entry is moved, so a value field keeps its caption and function,
    // which removing and adding it again would reset. The position counts after the entry has been
    // taken out.
    if (*from == *to) {
      auto move_in = [&](auto& list, std::optional<std::size_t> i) -> Result<Json, EngineError> {
        if (!i) return Err{cmd::bad(id, not_in(f, *from))};
        auto entry = list[*i];
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(*i));
        insert_at(list, position, std::move(entry));
        return Json::object();
      };
      auto first = [&](const auto& list) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < list.size(); ++i)
          if (named(list[i].source_col, f)) return i;
        return std::nullopt;
      };
      switch (*from) {
        case Area::Values: return move_in(def.values, value_index(def, f));
        case Area::Rows: return move_in(def.rows, first(def.rows));
        case Area::Columns: return move_in(def.columns, first(def.columns));
        case Area::Filters: break;
      }
      return move_in(def.filters, first(def.filters));
    }
    // The axis settings and the item selection are saved before remove_from_area erases them.
    std::optional<PivotField> kept_axis;
    for (const auto* list : {&def.rows, &def.columns}) {
      if (kept_axis) break;
      for (const PivotField& e : *list)
        if (named(e.source_col, f)) {
          kept_axis = e;
          break;
        }
    }
    std::optional<PivotFilter> kept_filter;
    for (const PivotFilter& e : def.filters)
      if (named(e.source_col, f)) {
        kept_filter = e;
        break;
      }
    auto removed = remove_from_area(id, def, f, *from);
    if (!removed) return Err{removed.error()};
    // No function or caption is passed on, so a field moved into Values gets the default function
    // and an automatic name.
    if (auto r = add_to_area(id, def, src, *removed, *to, std::nullopt, std::nullopt, position); !r) return Err{r.error()};
    if (*to == Area::Rows || *to == Area::Columns) {
      auto& list = *to == Area::Rows ? def.rows : def.columns;
      // add_to_area no longer found the old axis entry and made a bare one. Overwriting it where
      // it stands restores the settings without disturbing the position.
      if (kept_axis)
        for (PivotField& e : list)
          if (named(e.source_col, *removed)) {
            e = *kept_axis;
            break;
          }
      // Puts back a selection that the removal erased, so that items filtered out before the move
      // stay out. A field coming from Values may still have its filter entry, and the check avoids
      // a second one.
      if (kept_filter && kept_filter->selected &&
          std::none_of(def.filters.begin(), def.filters.end(), [&](const PivotFilter& e) { return named(e.source_col, *removed); }))
        def.filters.push_back(*kept_filter);
    }
    return Json(JsonObject{{"field", *removed}, {"to", area_words[*to]}});
  });
}

}  // namespace quorvane::cmd::pivot
