// GROUPBY and PIVOTBY: argument preparation, the twelve aggregations, distinct keys and their
// order, and the two result layouts. The dynamic-array family lists the two rows
// (groupby_row, pivotby_row below).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/value.h"
#include "functions/fn_spec.h"
#include "functions/util.h"

namespace quorvane::groupby {

// ---- aggregations (groupby_aggregate.cpp) ----
// PercentOf is the share of the group's sum in the sum of the whole it is measured against.
enum class AggKind : std::uint8_t { Sum, Average, Count, CountA, Max, Min, Product, Median, Stdev, StdevP, Var, VarP, PercentOf };
// The aggregation a `function` argument names: a SUBTOTAL number or a function name (the
// evaluator hands a function given by its name over as that name).
Result<AggKind, CellError> parse_agg(const Value& v);
// One group's cells of one value column, in row order, to a number or an error value; `whole`
// holds the cells the group is measured against (PercentOf only).
Value aggregate(AggKind kind, std::span<const Value* const> cells, std::span<const Value* const> whole);

// A summary of the caller's own (a LAMBDA): the group's cells, then the whole it is measured
// against, to one value.
using Summary = std::function<Value(std::span<const Value* const> group, std::span<const Value* const> whole)>;

// ---- preparation (groupby_prepare.cpp) ----
using Key = std::vector<Value>;
struct Prepared {
  std::vector<Value> headers;        // one label per key field, row fields then column fields
  std::vector<Value> value_headers;  // one label per value column
  std::vector<std::size_t> rows;     // taking-part data rows, ascending
  bool show_headers = false;
};
Result<Prepared, CellError> prepare(std::span<const std::shared_ptr<const Array>> keys, const Array& values,
                                    std::optional<std::int64_t> header_code,
                                    const std::optional<std::shared_ptr<const Array>>& filter);
// The cells of row r of a key array, Empty outside its stored data.
Key key_row(const Array& a, std::size_t r);
// Identity text of a key: equal exactly when the keys fall into one group.
std::string key_text(std::span<const Value> values);

// ---- order (groupby_layout.cpp) ----
// Field-by-field comparison under per-field directions (negative: descending); Empty last.
int cmp_keys(const Key& a, const Key& b, std::span<const std::int64_t> directions);
// Distinct keys (first occurrences) in result order for a sort argument.
std::vector<Key> distinct_keys(const std::vector<Key>& keys, std::int64_t sort);

// ---- the two functions ----
Value groupby_fn(Args args, Ctx& ctx);
Value pivotby_fn(Args args, Ctx& ctx);
// The same with the caller's summary in place of the `function` argument, which is not read.
Value groupby_with(Args args, const Summary& summary);
Value pivotby_with(Args args, const Summary& summary);

inline constexpr FnSpec groupby_row{
    "GROUPBY", 3, 8, lift_none, Category::Lookup, groupby_fn,
    "GROUPBY(row_fields, values, function, [field_headers], [total_depth], [sort_order], [filter_array], "
    "[field_relationship])",
    "Groups rows by key fields and aggregates the values of each group."};
inline constexpr FnSpec pivotby_row{
    "PIVOTBY", 4, 11, lift_none, Category::Lookup, pivotby_fn,
    "PIVOTBY(row_fields, col_fields, values, function, [field_headers], [row_total_depth], [row_sort_order], "
    "[col_total_depth], [col_sort_order], [filter_array], [relative_to])",
    "Builds a summary table grouping values by row and column fields."};

}  // namespace quorvane::groupby
