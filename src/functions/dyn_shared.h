// The dynamic-array family: lines of arrays, row identity, the shared argument readers and the
// bodies of its rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/value.h"
#include "functions/fn_spec.h"
#include "functions/util.h"

namespace quorvane::dynamic {

// The family's working form: a list of rows, each a list of values.
using Line = std::vector<Value>;
using Lines = std::vector<Line>;

// The cells of row `row` over columns [from, to); positions outside the array read as Empty.
Line row_cells(const Array& a, std::size_t row, std::size_t from, std::size_t to);
// Rows [from, to) over every column; every row when called without a range.
Lines rows_of(const Array& a);
Lines rows_of(const Array& a, std::size_t from, std::size_t to);
// Rows [r0, r1) over columns [c0, c1): the block TAKE and DROP keep.
Lines block(const Array& a, std::size_t r0, std::size_t r1, std::size_t c0, std::size_t c1);

// The array of a list of rows, shorter rows padded on the right with `pad`: no rows or no
// width gives #CALC!, more than 10,000,000 cells #NUM!.
FnResult from_rows(Lines rows, const Value& pad);

// Identity text of a row: equal texts exactly when the rows count as the same (numbers bit for
// bit with -0 as 0, texts ignoring letter case, errors by kind, Empty only equal to Empty).
std::string row_key(std::span<const Value> values);

// FILTER's include flag: Empty FALSE, any text #VALUE!, numbers TRUE unless 0.
Result<bool, CellError> truthy(const Value& v);

// The elements of a value as whole numbers, truncated toward zero; a non-finite number or one
// beyond 1e15 in magnitude gives #VALUE!, the first bad element decides.
Result<std::vector<std::int64_t>, CellError> int_list(const Value& v);

// True when an optional argument is left out: beyond the arguments, or an empty slot that did
// not come through a reference.
bool omitted(Args args, std::size_t pos);

// An optional whole-number argument (none when omitted); beyond 1e15 in magnitude #NUM!.
Result<std::optional<std::int64_t>, CellError> opt_count(Args args, std::size_t pos);
// An optional array argument (none when omitted); an error value is returned as the error.
Result<std::optional<std::shared_ptr<const Array>>, CellError> opt_arr(Args args, std::size_t pos);

// Sizes of SEQUENCE and RANDARRAY from the first two arguments.
struct Dims {
  std::size_t rows = 1;
  std::size_t cols = 1;
};
Result<Dims, CellError> dims(Args args);

// Element k of a sequence for k in [from, to): k × step + start, #NUM! where not finite.
Line sequence_elements(double start, double step, std::size_t from, std::size_t to);

// Grouping steps of the grouped summaries.
// The rows at the listed indexes, in list order (repeats repeat), over every column.
Lines listed_rows(const Array& a, std::span<const std::size_t> rows);
// The cells of column `col` at the listed rows; rows outside the array are skipped.
Line group_column_values(const Array& a, std::span<const std::size_t> rows, std::size_t col);
// One value per value column in [from, to): the aggregation of that column over the rows.
using Aggregation = std::function<Value(std::span<const Value>)>;
Line group_aggregates(const Array& a, std::span<const std::size_t> rows, std::size_t from, std::size_t to,
                      const Aggregation& aggregate);
// One output row per distinct key row: the key's values, then its group aggregates (a key
// missing from the map has no rows).
Lines group_rows(const Lines& keys, const std::unordered_map<std::string, std::vector<std::size_t>>& groups,
                 const Array& values, std::size_t from, std::size_t to, const Aggregation& aggregate);
// A source row with its row-key and column-key values.
struct KeyedRow {
  std::size_t index = 0;
  Line row_keys;
  Line col_keys;
};
// Indexes of the rows whose keys match the given row key and column key texts (an absent key
// matches every row), in source order.
std::vector<std::size_t> cell_rows(std::span<const KeyedRow> source, const std::optional<std::string>& row_key_text,
                                   const std::optional<std::string>& col_key_text);
// Headers of the value columns [from, to): the header row's cells (row 0 of `values`), or
// "Value 1", "Value 2", ... without a header row.
enum class Headers : std::uint8_t { None, FirstRow };
Line value_headers(Headers headers, const Array& values, std::size_t from, std::size_t to);

// Sorting steps of SORTBY.
// The element at `row` of each by-array in reading order, Empty where it has fewer elements.
Line sort_keys_of_row(std::span<const std::shared_ptr<const Array>> by, std::size_t row);
// Each line paired with its sort keys.
std::vector<std::pair<Line, Line>> rows_with_keys(Lines lines, std::span<const std::shared_ptr<const Array>> by);

// The bodies of the family's rows; specs() lists them in registry order.
Value filter_fn(Args args, Ctx& ctx);
Value sort_fn(Args args, Ctx& ctx);
Value sortby_fn(Args args, Ctx& ctx);
Value unique_fn(Args args, Ctx& ctx);
Value sequence_fn(Args args, Ctx& ctx);
Value randarray_fn(Args args, Ctx& ctx);
Value vstack_fn(Args args, Ctx& ctx);
Value hstack_fn(Args args, Ctx& ctx);
Value torow_fn(Args args, Ctx& ctx);
Value tocol_fn(Args args, Ctx& ctx);
Value wraprows_fn(Args args, Ctx& ctx);
Value wrapcols_fn(Args args, Ctx& ctx);
Value take_fn(Args args, Ctx& ctx);
Value drop_fn(Args args, Ctx& ctx);
Value chooserows_fn(Args args, Ctx& ctx);
Value choosecols_fn(Args args, Ctx& ctx);
Value expand_fn(Args args, Ctx& ctx);

// The family's rows in registry order.
std::span<const FnSpec> specs();

}  // namespace quorvane::dynamic
