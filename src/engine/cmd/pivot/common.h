// What the pivot commands share: finding the pivot table a command addresses, the readers of
// sources, areas, functions, groupings and field names, value captions, and `update`, the
// wrapper through which every change of an existing pivot table runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.h"
#include "engine/bus/command.h"
#include "engine/engine_error.h"
#include "engine/pivot/source.h"
#include "engine/typed/param.h"
#include "json/json.h"
#include "model/features/pivot_table.h"
#include "model/workbook.h"

namespace quorvane {
class Params;
class Session;
}

namespace quorvane::cmd::pivot {

// Where a pivot table is: its sheet and its place in that sheet's list.
struct PivotAt {
  std::size_t sheet = 0;
  std::size_t pivot = 0;
};

inline constexpr std::string_view no_such_pivot = "There's no such PivotTable.";
inline constexpr std::string_view name_exists = "PivotTable field name already exists.";

// A plain message.
EngineError other(std::string_view text);

// By `pivot` (a name, any sheet, the active one first; or an id), else the report holding the
// active cell, else the active sheet's last pivot table.
Result<PivotAt, EngineError> find_pivot(const Session& s, const Params& p);

// The source text of `source` (else `range`): a bare range gets the active sheet's name and
// "$" signs; without either, the table at the active cell or the selected block.
Result<std::string, EngineError> source_param(const Session& s, std::optional<std::string_view> given);

// The four areas of a pivot table, in the order insert.pivotTable lists them.
enum class Area : std::uint8_t { Rows, Columns, Values, Filters };

// The words of the rows: the areas, the functions, the date groupings and the report forms, with
// the other spellings callers write; letter case is ignored.
inline constexpr auto area_words = choices<Area>({
    {Area::Rows, "rows"},
    {Area::Columns, "columns"},
    {Area::Values, "values"},
    {Area::Filters, "filters"},
});
inline constexpr Synonym area_spellings[] = {{"row", "rows"},     {"cols", "columns"}, {"column", "columns"},
                                             {"data", "values"},  {"value", "values"}, {"filter", "filters"}};
inline constexpr auto func_words = choices<PivotFunc>({
    {PivotFunc::Sum, "sum"},
    {PivotFunc::Count, "count"},
    {PivotFunc::Average, "average"},
    {PivotFunc::Max, "max"},
    {PivotFunc::Min, "min"},
    {PivotFunc::Product, "product"},
    {PivotFunc::CountNumbers, "countNumbers"},
    {PivotFunc::StdDev, "stdDev"},
    {PivotFunc::StdDevP, "stdDevP"},
    {PivotFunc::Var, "var"},
    {PivotFunc::VarP, "varP"},
});
inline constexpr Synonym func_spellings[] = {{"counta", "count"},       {"avg", "average"},
                                             {"mean", "average"},       {"countNums", "countNumbers"},
                                             {"count numbers", "countNumbers"}};
inline constexpr auto group_words = choices<PivotDateGroup>({
    {PivotDateGroup::Years, "years"},
    {PivotDateGroup::Quarters, "quarters"},
    {PivotDateGroup::Months, "months"},
    {PivotDateGroup::Days, "days"},
    {PivotDateGroup::None, "none"},
});
inline constexpr Synonym group_spellings[] = {{"year", "years"}, {"quarter", "quarters"}, {"month", "months"},
                                              {"day", "days"},   {"ungroup", "none"}};
// Where subtotals go ("none" and "off" turning them off), and which grand totals are shown.
enum class SubtotalPlace : std::uint8_t { Top, Bottom, None, Off };
enum class TotalsMode : std::uint8_t { On, Off, Rows, Columns };
inline constexpr auto layouts = choices<PivotLayout>({
    {PivotLayout::Compact, "compact"},
    {PivotLayout::Outline, "outline"},
    {PivotLayout::Tabular, "tabular"},
});

// The first row field, else column field, of that name (ASCII case ignored).
Result<PivotField*, EngineError> axis_field(std::string_view id, PivotTable& def, std::string_view field);
// The source column of that name, spelled as the source spells it.
Result<std::string, EngineError> canonical(std::string_view id, std::span<const std::string> names,
                                           std::string_view field);
// A calculated field's name when no source column bears the name, else as canonical.
Result<std::string, EngineError> canonical_any(std::string_view id, const PivotTable& def,
                                               std::span<const std::string> names, std::string_view field);
// Whether a row or column field reads that source column.
bool in_axes(const PivotTable& def, std::string_view field);

// "Sum of Sales": a value field's automatic caption.
std::string_view func_label(PivotFunc f);
std::string auto_name(PivotFunc f, std::string_view field);
// The base, else the base numbered from 2, that no value field carries (`excluded` not counted).
std::string unique_value_name(const PivotTable& def, std::string_view base, std::optional<std::size_t> excluded);

bool replace_param(const Params& p);

// A change of a definition: the writable copy and the source read for it.
using Change = std::function<Result<Json, EngineError>(PivotTable&, const ::quorvane::pivot::Source&)>;

// Runs a change of the pivot table at `at` in one edit: its source read afresh (`source_text`
// in place of the stored one when given), the change applied to a copy, the report rewritten,
// and "range" added to an object answer.
Reply update(Session& s, PivotAt at, bool replace, const Change& change,
             std::optional<std::string> source_text = std::nullopt);

// A free name "PivotTable{n}" for a new pivot table (its id: Workbook::next_pivot_id).
std::string next_pivot_name(const Workbook& wb);

// Places one field on one area of a definition (the command id labels parameter faults).
Result<void, EngineError> add_to_area(std::string_view id, PivotTable& def, const ::quorvane::pivot::Source& src,
                                      std::string_view field, Area area, std::optional<PivotFunc> func,
                                      std::optional<std::string_view> caption, std::optional<std::size_t> position);
// Takes one field off one area; answers the removed entry's source column.
Result<std::string, EngineError> remove_from_area(std::string_view id, PivotTable& def, std::string_view field,
                                                  Area area);

}  // namespace quorvane::cmd::pivot

namespace quorvane::cmd::pivot {

// The description of one pivot table in the words of the command parameters.
Json pivot_json(const Workbook& wb, std::size_t sheet, const PivotTable& def);

}  // namespace quorvane::cmd::pivot
