// Recommended pivot tables: up to five layouts proposed from the kinds of a source's columns,
// and the creation of the one chosen.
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

// Proposes pivot layouts for a source and, when asked, builds one of them. Each column is sorted
// into dates, measures or categories; fixed patterns then turn the first few of each kind into
// JSON suggestions. recommended returns that list, or takes the entry at `apply`, turns its lists
// back into field entries and passes them to create. The JSON is thus both the reply and the input
// of the creation, so the keys written by suggestions must match those read afterwards.
constexpr std::size_t max_suggestions = 5;
// A column with more distinct labels than this is no category.
constexpr std::size_t max_categories = 1'000;

Json entry(std::string_view field, std::string_view key, std::string_view value) {
  return Json(JsonObject{{"field", field}, {std::string(key), value}});
}

JsonArray names(std::initializer_list<Json> list) { return JsonArray(list); }

// The proposals for a source, in the fixed order of the patterns.
Json suggestions(const Workbook& wb, const Source& src) {
  std::vector<std::string> cats, measures, dates;
  // At least 1, so that an empty source still gives the category test below a usable count.
  const std::size_t records = std::max<std::size_t>(src.rows.size(), 1);
  for (std::size_t c = 0; c < src.names.size(); ++c) {
    // The two tests are independent: a numeric date column counts as a date only, while a date
    // column that isn't numeric may also become a category.
    if (src.dates[c]) dates.push_back(src.names[c]);
    if (src.numeric[c]) {
      if (!src.dates[c]) measures.push_back(src.names[c]);
      continue;
    }
    // Asks for one label beyond the limit, 1,001, which is enough to tell a column with too many
    // from one with exactly 1,000.
    const std::size_t distinct = ::quorvane::pivot::distinct_labels(wb, src, c, PivotDateGroup::None, max_categories + 1).size();
    // A category has to repeat: 200 records with 200 different labels look like identifiers and
    // are left out, 199 labels pass. With one or two records that test is waived, as little could
    // repeat.
    if (distinct >= 1 && distinct <= max_categories && (distinct < records || records <= 2)) cats.push_back(src.names[c]);
  }
  JsonArray out;
  auto add = [&](std::string title, JsonArray rows, JsonArray cols, JsonArray values) {
    // The order of the calls below is the ranking. With two categories, two measures and a date,
    // the first five patterns fill the list and the average is dropped.
    if (out.size() >= max_suggestions) return;
    out.emplace_back(JsonObject{{"columns", Json(std::move(cols))},
                                {"index", out.size()},
                                {"rows", Json(std::move(rows))},
                                {"title", std::move(title)},
                                {"values", Json(std::move(values))}});
  };
  const std::size_t C = cats.size(), M = measures.size(), D = dates.size();
  auto sum = [&](std::size_t m) { return entry(measures[m], "func", "sum"); };
  if (C >= 1 && M >= 1) add("Sum of " + measures[0] + " by " + cats[0], names({Json(cats[0])}), {}, names({sum(0)}));
  if (C >= 2 && M >= 1)
    add("Sum of " + measures[0] + " by " + cats[0] + " and " + cats[1], names({Json(cats[0])}), names({Json(cats[1])}),
        names({sum(0)}));
  if (D >= 1 && M >= 1)
    add("Sum of " + measures[0] + " by " + dates[0] + " (quarters)", names({entry(dates[0], "group", "quarters")}), {},
        names({sum(0)}));
  if (C >= 1 && M >= 2)
    add("Sum of " + measures[0] + " and " + measures[1] + " by " + cats[0], names({Json(cats[0])}), {},
        names({sum(0), sum(1)}));
  if (C >= 1) add("Count of " + cats[0] + " by " + cats[0], names({Json(cats[0])}), {}, names({entry(cats[0], "func", "count")}));
  if (C >= 2 && M >= 1)
    add("Average of " + measures[0] + " by " + cats[1], names({Json(cats[1])}), {}, names({entry(measures[0], "func", "average")}));
  // A bare total is offered only when there is nothing to group by.
  if (C == 0 && D == 0 && M >= 1) add("Sum of " + measures[0], {}, {}, names({sum(0)}));
  return Json(std::move(out));
}

// The fields of a suggestion's list, as the suggestion wrote them: names, or {field, func}.
std::vector<FieldEntry> suggested(const Json* list) {
  std::vector<FieldEntry> out;
  if (!list || !list->is_array()) return out;
  for (const Json& item : *list->as_array()) {
    FieldEntry e;
    if (const std::string* name = item.as_string()) {
      e.field = *name;
    } else {
      e.shape = FieldEntry::Shape::Object;
      if (const Json* f = item.get("field"); f && f->is_string()) e.field = *f->as_string();
      if (const Json* f = item.get("func"); f && f->is_string()) e.func = func_words.find(*f->as_string()).value_or(PivotFunc::Sum);
    }
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace

std::vector<NeedsOn> recommend_needs(const Session& s, const Params& p) {
  // Listing suggestions only reads, so it needs nothing; with `apply` the command is a creation
  // and has the same needs as one.
  if (!p.given("apply")) return {};
  return create_needs(s, p);
}

Reply recommended(Session& s, const Params& p) {
  auto source = source_param(s, p.text("source"));
  if (!source) return Err{source.error()};
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  auto src = ::quorvane::pivot::read_source(wb, *source, wb.active_sheet);
  if (!src) return Err{other(src.error())};
  // Worked out afresh on every call, so an index refers to the source as it is now, not to a list
  // returned earlier.
  Json list = suggestions(wb, *src);
  const auto apply = p.whole("apply");
  if (!apply) return Json(JsonObject{{"source", *source}, {"suggestions", std::move(list)}});
  const JsonArray& all = *list.as_array();
  // Counted from zero: with three suggestions, 2 is the last index accepted.
  if (*apply >= all.size()) return Err{p.bad("no suggestion with that index")};
  const Json& chosen = all[*apply];
  CreateSpec spec;
  spec.source = *source;
  if (auto dest = p.text("destination")) spec.destination = std::string(*dest);
  spec.replace = replace_param(p);
  // The word for area a is also the key of its list in the suggestion, so the words and spec.areas
  // must keep the same order. Filters stay empty, as no suggestion has them.
  for (std::size_t a = 0; a < 3; ++a) spec.areas[a] = suggested(chosen.get(area_words.words[a]));
  auto made = create(s, spec);
  if (!made) return made;
  if (JsonObject* o = made->as_object()) o->set("suggestion", chosen);
  return made;
}

}  // namespace quorvane::cmd::pivot
