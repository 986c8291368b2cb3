// The pivot description and the query commands built on it: the field list of one pivot table
// and the list of every pivot table. They read and never change the workbook.
#include <algorithm>

#include "core/text.h"
#include "engine/cmd/pivot/common.h"
#include "engine/cmd/pivot/handlers.h"
#include "engine/typed/params.h"
#include "engine/pivot/items.h"
#include "engine/bus/session.h"

namespace quorvane::cmd::pivot {
namespace {

// Describes pivot tables as JSON, from the stored definition and, for a single one, from its
// source as well. The `word` overloads turn enumerations into text, and pivot_json joins these
// with the axes, values and filters into one object. `list` answers that object for each pivot
// table of the workbook. `fields` picks one with find_pivot, reads its source afresh, and adds the
// columns with their areas and samples. An unreadable source doesn't fail `fields`: the
// description is still given, with the error inside it.
std::string_view word(PivotSort v) {
  switch (v) {
    case PivotSort::Asc: return "asc";
    case PivotSort::Desc: return "desc";
    case PivotSort::None: return "none";
  }
  return "asc";
}

// These are the words of group_words in common.h, so a grouping read from a description can be
// passed back as a parameter. The words for functions and layouts agree with func_words and
// layouts in the same way; a word changed in one place has to change in the other.
std::string_view word(PivotDateGroup v) {
  switch (v) {
    case PivotDateGroup::None: return "none";
    case PivotDateGroup::Years: return "years";
    case PivotDateGroup::Quarters: return "quarters";
    case PivotDateGroup::Months: return "months";
    case PivotDateGroup::Days: return "days";
  }
  return "none";
}

// This is the parameter's spelling and not the caption's: CountNumbers gives "countNumbers" here,
// while func_label gives "Count Numbers".
std::string_view word(PivotFunc v) {
  switch (v) {
    case PivotFunc::Sum: return "sum";
    case PivotFunc::Count: return "count";
    case PivotFunc::Average: return "average";
    case PivotFunc::Max: return "max";
    case PivotFunc::Min: return "min";
    case PivotFunc::Product: return "product";
    case PivotFunc::CountNumbers: return "countNumbers";
    case PivotFunc::StdDev: return "stdDev";
    case PivotFunc::StdDevP: return "stdDevP";
    case PivotFunc::Var: return "var";
    case PivotFunc::VarP: return "varP";
  }
  return "sum";
}

// The return after the switch covers a value outside the enumeration and describes it as "normal".
std::string_view word(PivotShowAs v) {
  switch (v) {
    case PivotShowAs::Normal: return "normal";
    case PivotShowAs::PercentOfGrandTotal: return "percentOfGrandTotal";
    case PivotShowAs::PercentOfColumnTotal: return "percentOfColumnTotal";
    case PivotShowAs::PercentOfRowTotal: return "percentOfRowTotal";
    case PivotShowAs::RunningTotal: return "runningTotal";
    case PivotShowAs::Rank: return "rank";
  }
  return "normal";
}

std::string_view word(PivotLayout v) {
  switch (v) {
    case PivotLayout::Compact: return "compact";
    case PivotLayout::Outline: return "outline";
    case PivotLayout::Tabular: return "tabular";
  }
  return "compact";
}

// An empty list gives an empty array and never null, which lets pivot_json keep null for "not
// set".
Json texts(const std::vector<std::string>& list) {
  JsonArray out;
  out.reserve(list.size());
  for (const std::string& t : list) out.emplace_back(t);
  return Json(std::move(out));
}

// The entries keep the order of the definition's list, so a reader can take a field's position
// from its place in the array.
Json axis(const std::vector<PivotField>& fields) {
  JsonArray out;
  for (const PivotField& f : fields)
    out.emplace_back(JsonObject{{"collapsed", texts(f.collapsed_items)},
                                {"field", f.source_col},
                                {"group", word(f.date_group)},
                                {"sort", word(f.sort)}});
  return Json(std::move(out));
}

// Looks at one axis only. in_axes answers for rows and columns together, but `fields` has to tell
// the two apart.
bool names(const std::vector<PivotField>& list, std::string_view col) {
  return std::any_of(list.begin(), list.end(), [&](const PivotField& f) { return iequals_ascii(f.source_col, col); });
}

}  // namespace

// The sheet index serves only to look up the name; an index past the end gives an empty name and
// no fault.
Json pivot_json(const Workbook& wb, std::size_t sheet, const PivotTable& def) {
  JsonArray values;
  for (const PivotValue& v : def.values)
    values.emplace_back(JsonObject{{"field", v.source_col},
                                   {"func", word(v.func)},
                                   {"name", v.name},
                                   {"numberFormat", v.number_format ? Json(*v.number_format) : Json()},
                                   {"showAs", word(v.show_as)}});
  // "report" is true for a filter whose field is on neither axis. "selected" is null when the
  // definition holds no selection, while a stored but empty selection gives an empty array, so the
  // two can be told apart.
  JsonArray filters;
  for (const PivotFilter& f : def.filters)
    filters.emplace_back(JsonObject{{"field", f.source_col},
                                    {"report", !in_axes(def, f.source_col)},
                                    {"selected", f.selected ? texts(*f.selected) : Json()}});
  JsonArray calc;
  for (const PivotCalcField& c : def.calculated_fields) calc.emplace_back(JsonObject{{"formula", c.formula}, {"name", c.name}});
  // Two flags become one word, and subtotals_top counts only while subtotals are on: off with top
  // set is still "none", on without top is "bottom".
  const std::string_view subtotals = !def.subtotals ? "none" : def.subtotals_top ? "top" : "bottom";
  return Json(JsonObject{
      {"anchor", def.anchor.a1()},
      {"calculatedFields", Json(std::move(calc))},
      {"columns", axis(def.columns)},
      {"filters", Json(std::move(filters))},
      {"grandTotalsCols", def.grand_totals_cols},
      {"grandTotalsRows", def.grand_totals_rows},
      {"id", def.id},
      {"layout", word(def.layout)},
      {"name", def.name},
      {"range", def.last_range ? Json(def.last_range->a1()) : Json()},
      {"rows", axis(def.rows)},
      {"sheet", sheet < wb.sheets.size() ? wb.sheet(sheet).name : std::string()},
      {"showHeaders", def.show_headers},
      {"source", def.source},
      {"style", def.style},
      {"subtotals", subtotals},
      {"values", Json(std::move(values))},
  });
}

// The definition's own description comes first and the field list is added to it, so the answer
// has everything `list` gives for this pivot table and more.
Reply fields(Session& s, const Params& p) {
  auto at = find_pivot(s, p);
  if (!at) return Err{at.error()};
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  if (at->sheet >= wb.sheets.size() || at->pivot >= wb.sheet(at->sheet).pivots.size()) return Err{other(no_such_pivot)};
  const PivotTable& def = wb.sheet(at->sheet).pivots[at->pivot];
  Json out = pivot_json(wb, at->sheet, def);
  JsonArray list;
  // The result is kept and not returned on failure, because the calculated fields below and the
  // description don't need the source.
  auto src = ::quorvane::pivot::read_source(wb, def.source, at->sheet);
  if (src) {
    for (std::size_t c = 0; c < src->names.size(); ++c) {
      const std::string& name = src->names[c];
      JsonArray areas;
      // Both answers are kept, since the filter test below needs them too.
      const bool row = names(def.rows, name), col = names(def.columns, name);
      if (row) areas.emplace_back("rows");
      if (col) areas.emplace_back("columns");
      // The areas aren't exclusive: a column used as a row field and also summed gets both "rows"
      // and "values".
      if (std::any_of(def.values.begin(), def.values.end(), [&](const PivotValue& v) { return iequals_ascii(v.source_col, name); }))
        areas.emplace_back("values");
      // A filter on a row or column field isn't listed as an area of its own, in line with the
      // "report" flag in pivot_json.
      if (!row && !col &&
          std::any_of(def.filters.begin(), def.filters.end(), [&](const PivotFilter& f) { return iequals_ascii(f.source_col, name); }))
        areas.emplace_back("filters");
      // names, dates and numeric are read with the same index c, one entry for each source column.
      // The samples are at most five distinct labels, taken without date grouping even if the
      // pivot table groups the field.
      list.emplace_back(JsonObject{
          {"areas", Json(std::move(areas))},
          {"date", bool(src->dates[c])},
          {"name", name},
          {"numeric", bool(src->numeric[c])},
          {"samples", texts(::quorvane::pivot::distinct_labels(wb, *src, c, PivotDateGroup::None, 5))},
      });
    }
  }
  // Calculated fields come from the definition, so they are listed even when the source can't be
  // read. Only the values are searched for them, and their date, numeric and samples entries are
  // fixed because no source column stands behind them.
  for (const PivotCalcField& c : def.calculated_fields) {
    JsonArray areas;
    if (std::any_of(def.values.begin(), def.values.end(), [&](const PivotValue& v) { return iequals_ascii(v.source_col, c.name); }))
      areas.emplace_back("values");
    list.emplace_back(JsonObject{{"areas", Json(std::move(areas))},
                                 {"calculated", true},
                                 {"date", false},
                                 {"formula", c.formula},
                                 {"name", c.name},
                                 {"numeric", true},
                                 {"samples", Json::array()}});
  }
  // pivot_json always builds an object, so the pointer isn't null. It points into `out`, which
  // therefore has to stay in place until the last set.
  JsonObject* o = out.as_object();
  o->set("fields", Json(std::move(list)));
  // The answer has either "records", the number of source rows read, or "error", never both. A
  // caller can tell from this whether the field list includes the source columns.
  if (src) o->set("records", Json(static_cast<std::uint64_t>(src->rows.size())));
  else o->set("error", Json(src.error()));
  return out;
}

// No source is read here, so a pivot table whose source is gone is listed like the others. The
// order is that of the sheets and then of each sheet's list, and a workbook without pivot tables
// gives an empty array.
Reply list(Session& s, const Params&) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  JsonArray out;
  for (std::size_t i = 0; i < wb.sheets.size(); ++i)
    for (const PivotTable& def : wb.sheet(i).pivots) out.push_back(pivot_json(wb, i, def));
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::pivot
