// The shared readers of the pivot commands and the update wrapper.
#include "engine/cmd/pivot/common.h"

#include <algorithm>

#include "core/text.h"
#include "engine/bus/services.h"
#include "engine/pivot/write.h"
#include "engine/state/selection.h"
#include "engine/bus/session.h"
#include "core/sheet_name.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::pivot {

// Resolves what a pivot command was given (a pivot table, a source, a field name) to exact indexes
// and stored spellings, and applies changes to existing pivot tables. Names are compared without
// regard to ASCII letter case, and what is returned is the spelling the workbook or source holds.
// A position from find_pivot is two plain indexes, so update tests them again inside the edit
// before using them. update then works on a copy of the definition, stores it once the change has
// succeeded, and rewrites the report last.
EngineError other(std::string_view text) { return EngineError::message(text); }

Result<PivotAt, EngineError> find_pivot(const Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  const std::size_t active = wb.active_sheet;
  const Json* want = p.json("pivot");
  if (want) {
    // A text is compared only with names and an integer only with ids, so "3" looks for a pivot
    // table named 3 and not for id 3. Any other kind of JSON value matches nothing and ends in the
    // error below.
    auto matches = [&](const PivotTable& p) {
      if (const std::string* t = want->as_string()) return iequals_ascii(p.name, *t);
      if (want->is_integer()) {
        const auto n = want->as_u64();
        return n && *n == p.id;
      }
      return false;
    };
    // With three sheets and sheet 1 active the order is 1, 0, 2, so a name used on two sheets
    // finds the active sheet's pivot table first. An active index past the end is left out, and
    // the sheets are then searched in plain order.
    std::vector<std::size_t> order;
    if (active < wb.sheets.size()) order.push_back(active);
    for (std::size_t i = 0; i < wb.sheets.size(); ++i)
      if (i != active) order.push_back(i);
    for (std::size_t i : order) {
      const auto& pivots = wb.sheet(i).pivots;
      for (std::size_t k = 0; k < pivots.size(); ++k)
        if (matches(pivots[k])) return PivotAt{i, k};
    }
    const std::string shown = want->is_string() ? *want->as_string() : want->dump();
    return Err{cmd::bad("pivot", "no PivotTable `" + shown + "`")};
  }
  const auto unavailable = EngineError::unavailable("pivot", "select a cell in a PivotTable (or pass `pivot`)");
  if (active >= wb.sheets.size()) return Err{unavailable};
  const auto& pivots = wb.sheet(active).pivots;
  if (pivots.empty()) return Err{unavailable};
  const CellRef cell = (*d)->selection.active;
  // A pivot table without a last_range can't hold the cell and is passed over.
  for (std::size_t k = 0; k < pivots.size(); ++k)
    if (pivots[k].last_range && pivots[k].last_range->contains(cell)) return PivotAt{active, k};
  // The list isn't empty here, so the subtraction can't wrap below zero.
  return PivotAt{active, pivots.size() - 1};
}

namespace {

// The range on a sheet as "Sheet1!$A$1:$E$200", both corners written even for one cell.
std::string absolute(std::string_view sheet, const RangeRef& r) {
  // Rows count from 0 in a CellRef and from 1 in the text, so row 199 is written as $200.
  auto corner = [](CellRef c) { return "$" + col_to_letters(c.col) + "$" + std::to_string(c.row + 1); };
  return quote_sheet(sheet, SheetQuoting::Link) + "!" + corner(r.start) + ":" + corner(r.end);
}

}  // namespace

// The result is a text, not a checked range: whether it can be read as a source is found out by
// the read_source call that follows in create.
Result<std::string, EngineError> source_param(const Session& s, std::optional<std::string_view> given) {
  if (given && !trim(*given).empty()) {
    auto d = s.doc();
    if (!d) return Err{d.error()};
    std::string_view text = trim(*given);
    while (text.starts_with('=')) text.remove_prefix(1);
    // A text with "!" already names its sheet and is passed on as written, without "$" signs being
    // added.
    if (text.find('!') != std::string_view::npos) return std::string(text);
    const Workbook& wb = *(*d)->wb;
    // On an active sheet Sheet1, "A1:E200" becomes "Sheet1!$A$1:$E$200". Fixing the sheet now
    // matters because the active sheet can change later, as it does when create inserts one.
    if (auto r = RangeRef::parse(text); r && wb.active_sheet < wb.sheets.size())
      return absolute(wb.sheet(wb.active_sheet).name, *r);
    // What doesn't parse as a range, such as a table's name, goes on unchanged.
    return std::string(text);
  }
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  if (wb.active_sheet >= wb.sheets.size()) return Err{EngineError::no_workbook()};
  const Sheet& sheet = wb.sheet(wb.active_sheet);
  const Selection& sel = (*d)->selection;
  // A table at the active cell wins even over a selection of many cells, and its name, not its
  // range, becomes the source.
  for (const Table& t : sheet.tables)
    if (t.range.contains(sel.active)) return t.name;
  RangeRef block;
  // Of several selected ranges the last one counts. It is cut to the used range, so whole columns
  // A to E over data in A1:E200 give A1:E200; a selection that doesn't meet the used range stays
  // as it is.
  if (!sel.ranges.empty() && !sel.ranges.back().is_single()) {
    block = sel.ranges.back();
    if (auto used = sheet.used_range())
      if (auto cut = block.intersection(*used)) block = *cut;
  } else {
    block = selection::current_region(sheet, sel.active.row, sel.active.col);
  }
  // Only a lone empty cell is refused here; larger blocks go on even when they hold no data.
  if (block.is_single() && sheet.value(block.start.row, block.start.col).is_empty())
    return Err{other("The reference isn't valid. Select a cell in a range with labeled columns, or pass `source`.")};
  return absolute(sheet.name, block);
}

// The pointer leads into def's own rows or columns, so it is good only until that list grows,
// shrinks or is replaced.
Result<PivotField*, EngineError> axis_field(std::string_view id, PivotTable& def, std::string_view field) {
  for (PivotField& f : def.rows)
    if (iequals_ascii(f.source_col, field)) return &f;
  for (PivotField& f : def.columns)
    if (iequals_ascii(f.source_col, field)) return &f;
  return Err{cmd::bad(id, "`" + std::string(field) + "` isn't in the rows or columns area")};
}

// With a source column "Sales", the field "sales" answers "Sales". If two columns differ only in
// letter case, the first one is taken.
Result<std::string, EngineError> canonical(std::string_view id, std::span<const std::string> names,
                                           std::string_view field) {
  for (const std::string& n : names)
    if (iequals_ascii(n, field)) return n;
  return Err{cmd::bad(id, "no field `" + std::string(field) + "` in the source data")};
}

// Source columns are tested first, so a calculated field that shares a column's name isn't
// reached. A name found in neither place gets its error from canonical.
Result<std::string, EngineError> canonical_any(std::string_view id, const PivotTable& def,
                                               std::span<const std::string> names, std::string_view field) {
  const bool is_column = std::any_of(names.begin(), names.end(), [&](const std::string& n) { return iequals_ascii(n, field); });
  if (!is_column) {
    const std::string_view bare = trim(field);
    for (const PivotCalcField& c : def.calculated_fields)
      if (iequals_ascii(c.name, bare)) return c.name;
  }
  return canonical(id, names, field);
}

// Value fields and filters don't count. pivot_json relies on this to tell a report filter from a
// filter on a row or column field.
bool in_axes(const PivotTable& def, std::string_view field) {
  auto named = [&](const PivotField& f) { return iequals_ascii(f.source_col, field); };
  return std::any_of(def.rows.begin(), def.rows.end(), named) || std::any_of(def.columns.begin(), def.columns.end(), named);
}

// These are caption words, not parameter words: StdDevP is "StdDevp" here but "stdDevP" in
// func_words. The return after the switch answers for a value outside the enumeration.
std::string_view func_label(PivotFunc f) {
  switch (f) {
    case PivotFunc::Sum: return "Sum";
    case PivotFunc::Count: return "Count";
    case PivotFunc::Average: return "Average";
    case PivotFunc::Max: return "Max";
    case PivotFunc::Min: return "Min";
    case PivotFunc::Product: return "Product";
    case PivotFunc::CountNumbers: return "Count Numbers";
    case PivotFunc::StdDev: return "StdDev";
    case PivotFunc::StdDevP: return "StdDevp";
    case PivotFunc::Var: return "Var";
    case PivotFunc::VarP: return "Varp";
  }
  return "Sum";
}

std::string auto_name(PivotFunc f, std::string_view field) {
  return std::string(func_label(f)) + " of " + std::string(field);
}

// An empty `excluded` differs from every index, so then all value fields count as taken. When a
// field is being renamed, passing its index lets it keep its own caption. With "Sum of Sales" and
// "Sum of Sales2" in use, the next caption is "Sum of Sales3".
std::string unique_value_name(const PivotTable& def, std::string_view base, std::optional<std::size_t> excluded) {
  auto taken = [&](std::string_view caption) {
    for (std::size_t i = 0; i < def.values.size(); ++i)
      if (i != excluded && iequals_ascii(def.values[i].name, caption)) return true;
    return false;
  };
  if (!taken(base)) return std::string(base);
  for (int n = 2; n <= 9999; ++n) {
    std::string candidate = std::string(base) + std::to_string(n);
    if (!taken(candidate)) return candidate;
  }
  return std::string(base);
}

bool replace_param(const Params& p) { return p.flag("replace").value_or(false); }

Reply update(Session& s, PivotAt at, bool replace, const Change& change, std::optional<std::string> source_text) {
  return cmd::edit(s, [&](Ctx& c) -> Result<Json, EngineError> {
    if (at.sheet >= c.wb.sheets.size() || at.pivot >= c.wb.sheet(at.sheet).pivots.size()) return Err{other(no_such_pivot)};
    // Working on a copy means that an unreadable source or a refused change leaves the stored
    // definition as it was.
    PivotTable def = c.wb.sheet(at.sheet).pivots[at.pivot];
    // `source_text` only decides what is read here. It isn't written to def.source, so a change
    // that moves the pivot table to another source has to set that itself.
    auto src = ::quorvane::pivot::read_source(c.wb, source_text ? *source_text : def.source, at.sheet);
    if (!src) return Err{other(src.error())};
    auto answer = change(def, *src);
    if (!answer) return Err{std::move(answer).error()};
    // The new definition must be in the sheet's list before refresh runs, because refresh is given
    // indexes and not the definition.
    auto sheet = c.sheet_mut(at.sheet);
    if (!sheet) return Err{sheet.error()};
    (*sheet)->pivots[at.pivot] = std::move(def);
    auto range = ::quorvane::pivot::refresh(c, at.sheet, at.pivot, replace);
    if (!range) return Err{other(range.error())};
    c.full_recalc = true;
    Json out = std::move(*answer);
    // A change with nothing to say may answer null and still gets "range". An answer that is
    // neither null nor an object is returned without it.
    if (out.is_null()) out = Json::object();
    if (JsonObject* o = out.as_object()) o->set("range", range->a1());
    return out;
  });
}

// The lowest free number wins over all sheets: with PivotTable1 and pivottable3 present the answer
// is PivotTable2. The loop ends because the workbook holds finitely many names.
std::string next_pivot_name(const Workbook& wb) {
  for (std::size_t n = 1;; ++n) {
    const std::string candidate = "PivotTable" + std::to_string(n);
    bool taken = false;
    for (const auto& sheet : wb.sheets)
      for (const PivotTable& p : sheet->pivots) taken = taken || iequals_ascii(p.name, candidate);
    if (!taken) return candidate;
  }
}

}  // namespace quorvane::cmd::pivot
