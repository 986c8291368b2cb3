// The items of one field: which of them count (filter), their order (sort), date grouping,
// and which hide their detail (collapse).
#include <algorithm>
#include <unordered_set>

#include "core/text.h"
#include "engine/cmd/pivot/common.h"
#include "engine/cmd/pivot/handlers.h"
#include "engine/typed/params.h"
#include "engine/pivot/items.h"
#include "engine/bus/session.h"
#include "engine/bus/services.h"

namespace quorvane::cmd::pivot {
namespace {

using ::quorvane::pivot::Source;

// One command takes at most this many item labels.
constexpr std::size_t max_labels = 100'000;

}  // namespace

// Sets which items of a field count. A list of labels replaces the selection, and no list lifts
// it; the labels are read and checked before the pivot table is looked up.
Reply filter(Session& s, const Params& p) {
  const std::string_view id = p.subject();
  const auto field = p.text("field");  // the row requires it
  std::optional<std::vector<std::string>> labels;
  if (const Json* v = p.json("selected")) {
    // A single string is taken as a list of one label.
    if (const std::string* t = v->as_string()) {
      labels = std::vector<std::string>{*t};
    } else if (const JsonArray* a = v->as_array()) {
      // Too long a list is refused rather than cut, since a shortened selection would silently
      // leave items out.
      if (a->size() > max_labels) return Err{cmd::bad(id, "too many items")};
      if (a->empty()) return Err{other("You must select at least one item.")};
      labels.emplace();
      labels->reserve(a->size());
      for (const Json& e : *a) {
        // Items are stored as label text: null becomes "(blank)", and other values that aren't
        // strings become their JSON text, so the number 2024 is stored as "2024".
        if (e.is_null()) labels->emplace_back("(blank)");
        else if (const std::string* t = e.as_string()) labels->push_back(*t);
        else labels->push_back(e.dump());
      }
    } else {
      return Err{cmd::bad(id, "`selected` is a list of item labels or null")};
    }
  }
  auto at = find_pivot(s, p);
  if (!at) return Err{at.error()};
  const std::string f(*field);
  return update(s, *at, replace_param(p), [&](PivotTable& def, const Source& src) -> Result<Json, EngineError> {
    auto name = canonical(id, src.names, f);
    if (!name) return Err{name.error()};
    auto entry = std::find_if(def.filters.begin(), def.filters.end(),
                              [&](const PivotFilter& e) { return iequals_ascii(e.source_col, *name); });
    // Lifting the selection depends on the field's place. For an axis field the entry exists only
    // to hold the selection, so it is erased; for a page field the entry is also its placement, so
    // only the selection is reset.
    if (entry != def.filters.end()) {
      if (labels) entry->selected = std::move(*labels);
      else if (in_axes(def, *name)) def.filters.erase(entry);
      else entry->selected.reset();
    } else if (labels) {
      // On an axis field this entry is just its selection. A field on neither axis becomes a page
      // field through it.
      def.filters.push_back(PivotFilter{*name, std::move(*labels)});
    }
    return Json(JsonObject{{"field", *name}});
  });
}

Reply sort(Session& s, const Params& p) {
  const std::string_view id = p.subject();
  const auto field = p.text("field");  // the row requires it
  const PivotSort value = *p.choice<PivotSort>("order");
  auto at = find_pivot(s, p);
  if (!at) return Err{at.error()};
  const std::string f(*field);
  // The order is stored in the field's axis entry, which add_to_area copies whole, so it survives
  // a move between rows and columns.
  return update(s, *at, replace_param(p), [&](PivotTable& def, const Source&) -> Result<Json, EngineError> {
    auto target = axis_field(id, def, f);
    if (!target) return Err{target.error()};
    (*target)->sort = value;
    return Json::object();
  });
}

Reply group(Session& s, const Params& p) {
  const std::string_view id = p.subject();
  const auto field = p.text("field");  // the row requires it
  const std::optional<PivotDateGroup> grouping = p.choice<PivotDateGroup>("by");
  auto at = find_pivot(s, p);
  if (!at) return Err{at.error()};
  const std::string f(*field);
  return update(s, *at, replace_param(p), [&](PivotTable& def, const Source& src) -> Result<Json, EngineError> {
    // Only setting a grouping needs a numeric column in the source; removing one skips both
    // checks.
    if (*grouping != PivotDateGroup::None) {
      const auto col = src.col(f);
      if (!col) return Err{cmd::bad(id, "no field `" + f + "` in the source data")};
      if (!src.numeric[*col]) return Err{other("Cannot group that selection.")};
    }
    // Item labels depend on the grouping, so the labels collapsed under the old one would no
    // longer name the field's items. The list is emptied along with the change.
    auto target = axis_field(id, def, f);
    if (!target) return Err{target.error()};
    (*target)->date_group = *grouping;
    (*target)->collapsed_items.clear();
    return Json::object();
  });
}

// Hides or shows the detail of items, hiding when `collapse` is left out. Without `items` it
// applies to the whole field.
Reply collapse(Session& s, const Params& p) {
  const std::string_view id = p.subject();
  const auto field = p.text("field");  // the row requires it
  const bool hide = p.flag("collapse").value_or(true);
  // None means every item, while an empty list means no item and changes nothing.
  std::optional<std::vector<std::string>> given;
  if (p.given("items")) {
    given.emplace();
    const Json& list = *p.json("items");
    // Labels past the limit are left out without an error, unlike in filter, and entries that
    // aren't strings are skipped.
    const std::size_t n = std::min(list.as_array()->size(), max_labels);
    for (std::size_t i = 0; i < n; ++i)
      if (const std::string* t = (*list.as_array())[i].as_string()) given->push_back(*t);
  }
  auto at = find_pivot(s, p);
  if (!at) return Err{at.error()};
  const std::string f(*field);
  auto d = s.doc();
  if (!d) return Err{d.error()};
  return update(s, *at, replace_param(p), [&](PivotTable& def, const Source& src) -> Result<Json, EngineError> {
    std::vector<std::string> targets;
    if (given) {
      targets = *given;
    } else {
      // The labels to collapse must be those the report shows, so the grouping is read from the
      // field's axis entry first: a grouped field has one label per group, not one per date.
      PivotDateGroup grouping = PivotDateGroup::None;
      for (const auto* list : {&def.rows, &def.columns}) {
        auto it = std::find_if(list->begin(), list->end(), [&](const PivotField& x) { return iequals_ascii(x.source_col, f); });
        if (it != list->end()) {
          grouping = it->date_group;
          break;
        }
      }
      if (auto col = src.col(f))
        targets = ::quorvane::pivot::distinct_labels(*(*d)->wb, src, *col, grouping, max_labels);
    }
    auto target = axis_field(id, def, f);
    if (!target) return Err{target.error()};
    std::vector<std::string>& items = (*target)->collapsed_items;
    // Labels are matched in lower case through a set, so a command of many labels over a long
    // list stays linear.
    std::unordered_set<std::string> have;
    have.reserve(items.size() + targets.size());
    for (const std::string& l : items) have.insert(ascii_lower(l));
    if (hide) {
      // The insertion both tests and records a label, so repeats within the command are dropped as
      // well. With "East" collapsed, the targets "east", "West" and "WEST" leave East and West.
      for (std::string& t : targets)
        if (have.insert(ascii_lower(t)).second) items.push_back(std::move(t));
    } else if (given) {
      // Case is ignored here too, and labels that aren't collapsed are passed over.
      std::unordered_set<std::string> drop;
      for (const std::string& t : targets) drop.insert(ascii_lower(t));
      std::erase_if(items, [&](const std::string& l) { return drop.contains(ascii_lower(l)); });
    } else {
      // Emptying the list also drops labels that no longer occur in the source, which removing the
      // found targets would leave behind.
      items.clear();
    }
    // The reply carries the whole list after the change, not only the labels this command touched.
    JsonArray out;
    out.reserve(items.size());
    for (const std::string& l : items) out.emplace_back(l);
    return Json(JsonObject{{"collapsed", Json(std::move(out))}});
  });
}

}  // namespace quorvane::cmd::pivot
