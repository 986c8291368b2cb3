// Chart data references against the workbook: the rectangle a reference covers, its current
// values for the caches chart parts carry, and the colour texts of series.
#include "formats/xlsx/charts/chart_detail.h"

#include <algorithm>

#include "core/text.h"
#include "formula/parser.h"

namespace quorvane::chart {
namespace {

// The one reference a text consists of, or none.
std::optional<Reference> single_ref(std::string_view text) {
  // The whole text must parse to a single reference node; a sum, a function call or a text that
  // does not parse gives none.
  auto tree = parse_syntax(text, false);
  if (!tree) return std::nullopt;
  const auto* r = tree->as<Expr::Ref>();
  if (!r) return std::nullopt;
  return r->ref;
}

}  // namespace

bool is_single_ref(std::string_view text) { return single_ref(text).has_value(); }

std::optional<std::pair<std::size_t, RangeRef>> ref_range(const Workbook& book, std::size_t sheet,
                                                         std::string_view text) {
  const auto ref = single_ref(text);
  if (!ref) return std::nullopt;
  // A reference that names no sheet belongs to the sheet passed in.
  std::size_t index = sheet;
  // A reference across a span of sheets has no single rectangle to return.
  if (ref->sheet.as_span()) return std::nullopt;
  if (const auto* s = ref->sheet.as_sheet()) {
    // Sheet names are matched without regard to ASCII case; a name the workbook lacks gives none,
    // on which linked_title_tx relies to keep the text last shown.
    const auto it = std::find_if(book.sheets.begin(), book.sheets.end(),
                                 [&](const auto& sh) { return iequals_ascii(sh->name, s->name); });
    if (it == book.sheets.end()) return std::nullopt;
    index = static_cast<std::size_t>(it - book.sheets.begin());
  }
  // Guards the sheet number handed in by the caller, since a reference without a sheet name uses
  // it unchecked up to here.
  if (index >= book.sheets.size()) return std::nullopt;
  return std::pair{index, ref->range()};
}

std::optional<std::pair<std::size_t, RangeRef>> cache_cells(const Workbook& book, std::size_t sheet,
                                                           std::string_view text) {
  const auto found = ref_range(book, sheet, text);
  if (!found) return std::nullopt;
  const Sheet& sh = book.sheet(found->first);
  RangeRef r = found->second;
  // Whole columns and rows shrink to the cells in use before the size check.
  if (const auto used = sh.used_range()) {
    // Intersects the reference with the used range: A:A on a sheet using A1:D20 becomes A1:A20, 20
    // cells. A reference wholly outside gives none, so the chart part carries its formula without
    // a cache.
    const std::uint32_t r0 = std::max(r.start.row, used->start.row);
    const std::uint32_t c0 = std::max(r.start.col, used->start.col);
    const std::uint32_t r1 = std::min(r.end.row, used->end.row);
    const std::uint32_t c1 = std::min(r.end.col, used->end.col);
    if (r0 > r1 || c0 > c1) return std::nullopt;
    r = RangeRef(r0, c0, r1, c1);
  }
  // The product is taken in 64 bits, as a large rectangle could wrap a 32-bit count and slip under
  // the limit.
  const std::uint64_t cells =
      std::uint64_t(r.end.row - r.start.row + 1) * std::uint64_t(r.end.col - r.start.col + 1);
  if (cells > max_cache_cells) return std::nullopt;
  return std::pair{found->first, r};
}

std::optional<std::vector<Value>> ref_values(const Workbook& book, std::size_t sheet, std::string_view text) {
  const auto found = cache_cells(book, sheet, text);
  if (!found) return std::nullopt;
  const Sheet& sh = book.sheet(found->first);
  const RangeRef& r = found->second;
  std::vector<Value> out;
  out.reserve(std::size_t(r.end.row - r.start.row + 1) * std::size_t(r.end.col - r.start.col + 1));
  // Values come row by row with empty cells included, because a value's position here becomes its
  // point index in the cache.
  for (std::uint32_t row = r.start.row; row <= r.end.row; ++row)
    for (std::uint32_t col = r.start.col; col <= r.end.col; ++col) out.push_back(sh.value(row, col));
  return out;
}

std::optional<std::string> color_text(const Workbook& book, const std::optional<Color>& color) {
  if (!color) return std::nullopt;
  const auto hex = color->hex(book.theme);  // "#RRGGBB"; theme indexes past the list are black
  if (!hex) return std::nullopt;
  // The leading "#" is dropped, so "#FF8000" gives the value FF8000. The result is finished
  // markup, which callers embed without escaping.
  return "<a:srgbClr val=\"" + hex->substr(1) + "\"/>";
}

}  // namespace quorvane::chart
