// Where a forecast's history comes from: the timeline and values cells (given, or the first two
// columns of a block), the header rule, the points sorted by timeline value, and the number of
// forecast steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/engine_error.h"
#include "functions/ets_shared.h"
#include "model/style.h"

namespace quorvane {
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::forecast {

// History cells beyond this many per line are refused (a header row comes on top).
inline constexpr std::size_t history_limit = 10'000;
// The forecast steps: at most this many, and at most this many history × steps cells.
inline constexpr std::size_t steps_limit = 10'000;
inline constexpr std::size_t cells_limit = 500'000;

// One history point: a timeline value and its value, none when missing.
struct Point {
  double x = 0;
  std::optional<double> value;
};

struct History {
  std::vector<Point> points;  // sorted by x, equal x in source order
  std::string timeline_label = "Timeline";
  std::string values_label = "Values";
  NumFmt timeline_format;  // of the first data cell of each line
  NumFmt values_format;
};

// A range text on the active workbook: an optional sheet prefix (letter case ignored), whole
// lines cut at the used range unless they start beyond it.
Result<std::pair<std::size_t, RangeRef>, EngineError> range_on(const Session& s, const Params& p, std::string_view text);

// The cells of a one-row (left to right) or one-column (top to bottom) range.
Result<std::vector<CellRef>, EngineError> line_cells(const Params& p, const RangeRef& range);

// The timeline, the values, the structure check, the header and the points, each refusal in turn.
Result<History, EngineError> read_history(Session& s, const Params& p);

// The number of steps from the last point to `end` (a part step counts whole), at most `limit`.
Result<std::uint32_t, EngineError> steps_to(const Params& p, const ets::Timeline& timeline, double end,
                                            std::uint32_t limit);

}  // namespace quorvane::cmd::forecast
