// Autofill (the fill-handle drag) and fill series, run inside the edit wrapper.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/engine_error.h"

namespace quorvane::edit {
class Ctx;
}

namespace quorvane::fill {

enum class Mode { Series, Alternate, Copy, Formats, Values };

// Extends the source block of a sheet over the target block, line by line: values follow each
// line's pattern, formulas move with their cells, styles and in-cell pictures are copied as the
// mode says. Cells of the target inside the source are never written; a sheet index past the
// workbook's sheets does nothing.
Result<void, EngineError> fill(edit::Ctx& c, std::size_t sheet, const RangeRef& source, const RangeRef& target, Mode mode);

// How each value of a series follows from the one before: the step added, multiplied in, or
// counted in date units.
enum class SeriesType { Linear, Growth, Date, AutoFill };
enum class DateUnit { Day, Weekday, Month, Year };

struct SeriesSpec {
  bool rows = false;  // lines run along rows, else down columns
  SeriesType type = SeriesType::Linear;  // AutoFill adds, as Linear does
  double step = 1;
  std::optional<double> stop;
  DateUnit date_unit = DateUnit::Day;
};

// Fills each line of the range from the number in its first cell; lines starting with anything
// else are left alone.
Result<void, EngineError> series(edit::Ctx& c, std::size_t sheet, const RangeRef& range, const SeriesSpec& spec);

}  // namespace quorvane::fill
