// ShownHost: stored and spilled values as the workbook shows them.
#include "calc/shown_host.h"

namespace quorvane::calc {

double xorshift_next(std::uint64_t& state) {
  std::uint64_t x = state;
  x ^= x >> 12;
  x ^= x << 25;
  x ^= x >> 27;
  state = x;
  const std::uint64_t m = x * 0x2545F4914F6CDD1Dull;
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

std::vector<Value> ShownHost::range_values(std::size_t sheet, const RangeRef& area) {
  std::vector<Value> out(area.cell_count());
  if (sheet >= wb_.sheets.size()) return out;
  const Sheet& sh = wb_.sheet(sheet);
  const std::size_t cols = area.col_count();
  sh.cells.for_each_in(area, [&](CellRef at, const Cell& cell) {
    out[std::size_t(at.row - area.start.row) * cols + (at.col - area.start.col)] = cell.value;
  });
  for (auto it = sh.spilled_values.lower_bound(area.start); it != sh.spilled_values.end() && it->first.row <= area.end.row; ++it) {
    if (!area.contains(it->first)) continue;
    Value& slot = out[std::size_t(it->first.row - area.start.row) * cols + (it->first.col - area.start.col)];
    if (!sh.cell(it->first.row, it->first.col)) slot = it->second;
  }
  return out;
}

std::optional<RangeRef> ShownHost::used_range(std::size_t sheet) {
  auto it = used_.find(sheet);
  if (it != used_.end()) return it->second;
  std::optional<RangeRef> r;
  if (sheet < wb_.sheets.size()) r = wb_.sheet(sheet).used_range();
  used_.emplace(sheet, r);
  return r;
}

bool ShownHost::visit_range(std::size_t sheet, const RangeRef& area, const RangeVisitor& visitor) {
  if (sheet >= wb_.sheets.size()) return false;
  const Sheet& sh = wb_.sheet(sheet);
  // Spilled values are not stored cells; such areas are read whole instead.
  for (const auto& [anchor, r] : sh.spill_ranges)
    if (r.intersection(area)) return false;
  sh.cells.for_each_in(area, [&](CellRef, const Cell& cell) { return visitor(cell.value); });
  return true;
}

}  // namespace quorvane::calc
