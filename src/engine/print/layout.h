// Cutting sheets into pages: the printed range, the paper, margins and scale of a sheet, and its
// row and column bands. Page rendering draws from these records and the preview reports them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/cell_ref.h"
#include "engine/print/options.h"
#include "model/features/print_settings.h"

namespace quorvane {
struct Sheet;
struct Workbook;
}  // namespace quorvane

namespace quorvane::print {

// A print lists at most this many pages, and a sheet at most this many bands each way.
inline constexpr std::size_t max_pages = 2'000;
inline constexpr std::size_t max_bands = 2'000;

// Points per sheet pixel at 100 %, and the least room the margins leave across or down (points).
inline constexpr double pixel_points = 0.75;
inline constexpr double min_printable = 36.0;

using Span = std::pair<std::uint32_t, std::uint32_t>;  // first and last row (or column)

struct SheetLayout {
  PrintSettings settings;                               // the sheet's, copied
  std::vector<Span> row_bands;                          // top to bottom, one page height each
  std::vector<Span> col_bands;                          // left to right, one page width each
  std::vector<std::pair<std::size_t, std::size_t>> pages;  // (row band, column band): down, then across
  std::size_t sheet = 0;
  std::array<float, 4> margins{};     // left, right, top, bottom, in points
  std::array<float, 2> hf_margins{};  // header and footer distances, in points
  RangeRef range;
  std::optional<Span> title_rows;
  std::optional<Span> title_cols;
  float page_width = 612;  // points, after orientation
  float page_height = 792;
  float scale = 1;            // 0.1 to 4; a sheet pixel prints as 0.75 × scale points
  float heading_width = 0;    // sheet pixels; 0 without headings
  float heading_height = 0;
  bool manual_breaks = true;  // false when the sheet was fitted to pages
  // What the band and page limits left out, one sentence each; empty when all of it prints.
  std::vector<std::string> cut;
};

// A rectangle of cells placed on a page. `xs` holds the page x of each column's left edge from
// first_col to last_col and then the right edge of the last; `ys` likewise for rows.
struct Block {
  std::vector<double> xs;
  std::vector<double> ys;
  const Workbook* workbook = nullptr;  // borrowed for one page
  const Sheet* sheet = nullptr;
  std::size_t sheet_index = 0;
  std::uint32_t first_row = 0;
  std::uint32_t last_row = 0;
  std::uint32_t first_col = 0;
  std::uint32_t last_col = 0;
  double unit = 0.75;  // points per sheet pixel
  double scale = 1;

  struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
  };
  // The page rectangle of a range, relative to this block even where the range lies outside it:
  // edges outside the block are measured from its first edge in sheet geometry.
  Rect rect(const RangeRef& range) const;
};

// The range that prints without a range given: the (first) print area (whole rows or columns clipped to
// the used cells), else the used range widened over charts, pictures and shapes; none for a sheet
// with nothing in it.
std::optional<RangeRef> print_range(const Sheet& sheet);

// One sheet cut into pages; none when `index` is not a sheet of the workbook. `range` replaces the
// print area when given. Its page list is not yet cut to the page limit.
std::optional<SheetLayout> layout_sheet(const Workbook& wb, std::size_t index, const PrintOptions& options,
                                        std::optional<RangeRef> range);

// The layouts of one sheet: with `range`, or with fewer than two print areas, the one of
// layout_sheet; else one for each print area, in order, so that each area starts a new page, until
// they hold `room` pages (the areas left are named in the last layout's `cut`). The areas'
// layouts keep the sheet's settings without its areas, each printing its own `range`.
std::vector<SheetLayout> sheet_layouts(const Workbook& wb, std::size_t index, const PrintOptions& options,
                                       std::optional<RangeRef> range, std::size_t room = max_pages);

// The layouts of the sheets that print, in workbook order, at most max_pages pages in all. A sheet
// left out by the page limit is named in `cut` (when given); limits met inside a sheet are in its
// layout's own `cut`. The walk over the lines takes steps of the calling thread's work budget;
// once that stops the work (work::stopped), the layouts are unfinished and only fit to be dropped.
std::vector<SheetLayout> layouts(const Workbook& wb, const PrintOptions& options,
                                 std::vector<std::string>* cut = nullptr);

// What a print of the active sheet alone leaves out: none when it prints every sheet, or when no
// other visible sheet has anything to print; else a note naming the active sheet and counting the
// others.
std::optional<std::string> sheets_left_out(const Workbook& wb, const PrintOptions& options);

// Everything the limits left out of these layouts, in order, then `extra`.
std::vector<std::string> cut_warnings(const std::vector<SheetLayout>& sheets, const std::vector<std::string>& extra);

}  // namespace quorvane::print
