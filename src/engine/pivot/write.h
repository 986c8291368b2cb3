// Writing a pivot report into its sheet: placement checks, styled cells, widened columns, the
// report's last range, and the series of the charts bound to the pivot table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/pivot/compute.h"
#include "model/color.h"
#include "model/features/series.h"
#include "model/workbook.h"

namespace quorvane::edit {
class Ctx;
}

namespace quorvane::pivot {

// The four colours a pivot style name gives.
struct PivotLook {
  Color header_fill;
  Color header_font;
  Color rule;
  Color filter_fill;

  bool operator==(const PivotLook&) const = default;
};

// The look of a style name: the Light, Medium or Dark family, its colour cycling in sevens.
PivotLook look(std::string_view style);

// Recomputes the report of pivot `pivot` of sheet `sheet` and writes it in place of the previous
// one. Every check runs before anything is written, so a refusal leaves the workbook as it was.
// `replace` allows covering cells that hold data outside the previous report.
Result<RangeRef, std::string> refresh(edit::Ctx& c, std::size_t sheet, std::size_t pivot, bool replace);

// Takes the cells of the pivot table's last report out of its sheet and forgets the range.
void clear_output(edit::Ctx& c, std::size_t sheet, std::size_t pivot);

// Whether a chart's pivot link names the pivot table `pivot` of sheet `sheet` (ASCII case ignored).
bool links_to(std::string_view link, std::string_view sheet, std::string_view pivot);

// The most report rows a bound chart's categories and values take.
inline constexpr std::size_t max_chart_rows = 10'000;

// The series of a chart bound to a report written at (top, left) of the named sheet: the
// innermost row labels as categories, one series per captioned data column.
std::vector<Series> chart_series(std::string_view sheet, std::uint32_t top, std::uint32_t left, const Output& out);

// The reference of one report column restricted to the given grid rows, consecutive rows
// joined into one range; none when there are no rows or a place passes the 32-bit range.
std::optional<std::string> rows_ref(std::string_view sheet, std::uint32_t top, std::uint32_t left,
                                    std::uint32_t offset, std::span<const std::uint32_t> rows);

// Gives every chart bound to the pivot table fresh series built from the report.
void rebind_charts(edit::Ctx& c, std::string_view sheet, std::string_view pivot, std::uint32_t top,
                   std::uint32_t left, const Output& out);

}  // namespace quorvane::pivot
