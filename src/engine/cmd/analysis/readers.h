// The parameter and input readers of the analysis tools: numbers and flags as callers write
// them, the input ranges, and the variables (one column or one row of cells each) the tools
// summarise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/value.h"
#include "engine/cmd/data/range_args.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::analysis {

// Input cells beyond this are refused before any is read.
inline constexpr std::uint64_t input_cell_limit = 1'000'000;
// The matrix tools compare at most this many variables.
inline constexpr std::size_t matrix_var_limit = 256;

// One input variable: the cells of one column (or one row) of the input range, the label cell
// taken off.
struct Var {
  std::string label;
  std::vector<Value> values;
};

// The default label of the variable at a zero-based index.
using DefaultLabel = std::function<std::string(std::size_t index)>;
std::string column_label(std::size_t index);         // "Column1"
std::string spaced_column_label(std::size_t index);  // "Column 1"

// A finite number, read by the row's lenient number: a JSON number, or a text such as " 4% " (the
// percent signs dropped, the value not divided); none otherwise.
std::optional<double> num(const Params& p, std::string_view key);
// The row's lenient flag: true, a non-zero number, "1" or "true" in any case; false for
// everything else.
bool flag(const Params& p, std::string_view key);
// How the input's variables are laid out, and where the report goes.
enum class Grouping : std::uint8_t { Columns, Rows };
enum class OutputTo : std::uint8_t { Range, NewSheet };
// `groupedBy` "rows".
bool by_rows(const Params& p);
// The ASCII letters and digits of a text, lower-cased: ids and labels match whatever their case,
// spacing and punctuation.
std::string norm(std::string_view text);
// The output text for `outputTo` "range": `output` (else `outputRange`), trimmed; none when blank.
std::optional<std::string> output_text(const Params& p);

// The range parameter `key` (or its alias) as a text, parsed on the active workbook (whole lines
// cut to the used range); at most input_cell_limit cells.
Result<quorvane::whatif::SheetRange, EngineError> input_range(const Session& s, const Params& p, std::string_view key);

// The shown values of a block, row by row.
std::vector<Value> block_values(const Session& s, std::size_t sheet, const RangeRef& range);

// The range cut into variables by columns (or rows), labels from the first cells when asked.
Result<std::vector<Var>, EngineError> variables(const Session& s, std::size_t sheet, const RangeRef& range, bool rows,
                                                bool labels, const DefaultLabel& default_label);

// Numbers in order; Empty passed over when `skip_empty`, anything else refused.
Result<std::vector<double>, EngineError> numbers(std::span<const Value> values, bool skip_empty);

// The numbers of the one-line range under `range` (or `input`), every cell a number.
Result<std::vector<double>, EngineError> series(const Session& s, const Params& p);
// The one-line range under `key` as a variable with its label.
Result<Var, EngineError> single(const Session& s, const Params& p, std::string_view key, std::string_view label);

struct TwoSamples {
  Var first;
  Var second;
  std::vector<double> x1;
  std::vector<double> x2;
};
// `range1` and `range2`, each with at least two numbers.
Result<TwoSamples, EngineError> two_samples(const Session& s, const Params& p, bool skip_empty);

// The variables of `range` (or `input`) as (label, numbers), every cell a number.
Result<std::vector<std::pair<std::string, std::vector<double>>>, EngineError> matrix_vars(const Session& s,
                                                                                         const Params& p);

// `confidence` in percent: a fraction (0.9) or a percentage (90), strictly between 0 and 100;
// none when it does not read as a number.
Result<std::optional<double>, EngineError> confidence_percent(const Params& p);

// The plain refusal of a cell that is not a number.
EngineError non_numeric();

}  // namespace quorvane::cmd::analysis
