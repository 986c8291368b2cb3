// Resolving a model chart against its workbook: series texts become numbers, names, category
// labels, colours and kinds. Pure: nothing is cached and the workbook is only read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chart/data.h"
#include "core/cell_ref.h"
#include "core/value.h"
#include "model/features/chart.h"
#include "model/workbook.h"

namespace quorvane {

// The chart's data, read in the context of `sheet` (the chart's own sheet: the default sheet
// of unqualified references). Never fails: what cannot be read becomes an empty list, a
// missing number or a default text. At most 255 series of at most 100,000 values each.
ChartData resolve(const Workbook& wb, std::size_t sheet, const Chart& chart);

// A reference text (leading "=" and white space allowed, an optional sheet prefix, quoted or
// not) → the sheet index and range; none when it is no reference or names no sheet. Without
// a prefix the default sheet is used, whether or not it exists.
std::optional<std::pair<std::size_t, RangeRef>> parse_ref(const Workbook& wb, std::size_t default_sheet,
                                                          std::string_view text);

// A series text → its values, flat: a literal list "(a,b,…)" is split at its top-level commas
// (four levels deep at most) and each piece evaluated; anything else is evaluated once at A1
// of the sheet, an array giving its elements row by row. At most 100,000 values.
std::vector<Value> eval_list_in(const Workbook& wb, std::size_t sheet, std::string_view text, int depth);

// eval_list_in, each value through to_num.
NumList nums(const Workbook& wb, std::size_t sheet, std::string_view text);

// The number of a finite Number value; missing (NaN) for every other value: texts, booleans,
// errors and empty values are not coerced.
double to_num(const Value& v);

// The plain text of a value, for names and unformatted category labels: General number text,
// the text itself, TRUE/FALSE, an error's literal, an array's top-left element, "" for Empty.
std::string value_text(const Value& v);

// The automatic colour of series n: accent (n mod 6) + 1 of the theme, lightened or darkened by
// the tint of round (n div 6) mod 6; alpha 255.
render::Rgba series_color(const std::array<std::uint32_t, 12>& theme_colors, std::size_t n);

}  // namespace quorvane
