// ShownHost: stored and spilled values as the workbook shows them.
#include "calc/shown_host.h"

namespace quorvane::calc {

// Reads of cells, spills and areas are answered from the workbook's present contents, and a sheet
// index past the end reads as empty. The generator is separate: it advances a state the caller
// holds, and a state of zero stays zero.
double xorshift_next(std::uint64_t& state) {
  std::uint64_t x = state;
  x ^= x >> 12;
  x ^= x << 25;
  x ^= x >> 27;
  state = x;
  const std::uint64_t m = x * 0x2545F4914F6CDD1Dull;
  // The top 53 bits fit a double exactly, so the result is at least 0 and below 1.
  return static_cast<double>(m >> 11) * 0x1.0p-53;
}

Value ShownHost::cell_value(std::size_t sheet, std::uint32_t row, std::uint32_t col) {
  if (sheet >= wb_.sheets.size()) return Value();
  return wb_.sheet(sheet).value(row, col);
}

std::optional<RangeRef> ShownHost::spill_range(std::size_t sheet, std::uint32_t row, std::uint32_t col) {
  if (sheet >= wb_.sheets.size()) return std::nullopt;
  const auto& spills = wb_.sheet(sheet).spill_ranges;
  auto it = spills.find(CellRef{row, col});
  if (it == spills.end()) return std::nullopt;
  return it->second;
}

// Plain gets the bounds alone, Walk a view over the sheet's cells and spilled values, and any
// other need an array built from that view.
AreaView ShownHost::area(std::size_t sheet, const RangeRef& range, AreaNeed need) {
  const Area a = Area::of(sheet, range);
  if (need == AreaNeed::Plain) return AreaView(a);
  // A sheet that is not there holds nothing.
  static const CellStore no_cells;
  const Sheet* sh = sheet < wb_.sheets.size() ? &wb_.sheet(sheet) : nullptr;
  AreaView shown(a, sh ? sh->cells : no_cells, sh ? &sh->spilled_values : nullptr, *this);
  if (need == AreaNeed::Walk) return shown;
  return AreaView(a, shown.to_array());
}

std::optional<RangeRef> ShownHost::used_range(std::size_t sheet) {
  auto it = used_.find(sheet);
  if (it != used_.end()) return it->second;
  // A missing sheet is remembered as having no range, so it too is looked up once.
  std::optional<RangeRef> r;
  if (sheet < wb_.sheets.size()) r = wb_.sheet(sheet).used_range();
  used_.emplace(sheet, r);
  return r;
}

}  // namespace quorvane::calc
