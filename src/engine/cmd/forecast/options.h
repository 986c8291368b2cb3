// The forecast sheet's options: the parameters that shape the forecast formulas and the sheet,
// read in a fixed order, and the options text the formulas end with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "engine/engine_error.h"

namespace quorvane {
class Params;
}  // namespace quorvane

namespace quorvane::cmd::forecast {

// The forecast functions' codes: how missing points are completed, and how points of one date
// are aggregated.
enum class Completion : std::uint8_t { Zeros = 0, Interpolate = 1 };
enum class Aggregation : std::uint8_t { Average = 1, Count = 2, CountA = 3, Max = 4, Median = 5, Min = 6, Sum = 7 };
// The chart the forecast sheet draws.
enum class ForecastChart : std::uint8_t { Line, Column };

struct ForecastOptions {
  bool interval = true;        // the confidence bounds
  double confidence = 0.95;    // strictly between 0 and 1
  std::uint32_t season = 1;    // 1 detect, 0 none, else the season length
  std::optional<std::uint32_t> aggregation;  // the code, only when not average (1)
  bool statistics = false;
  bool column_chart = false;   // else a line chart
  std::uint32_t completion = 1;  // 1 interpolate, 0 zeros

  // The formulas' trailing arguments: "1,1", "12,0", "1,1,7".
  std::string text() const;
};

// None when the parameter is absent, null or an empty text; a JSON number; or a text trimmed, its
// trailing percent signs dropped (the number is not divided), trimmed again and read as a
// decimal. Anything else: "`name` is not a number".
Result<std::optional<double>, EngineError> number(const Params& p, std::string_view name);

// The options in the order they are checked, each refusal its own.
Result<ForecastOptions, EngineError> read_options(const Params& p);

}  // namespace quorvane::cmd::forecast
