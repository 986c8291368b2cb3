// AreaView: an area handed out by a host, walked in place or materialised.
#include "calc/area_view.h"

#include <algorithm>

#include "calc/host.h"

namespace quorvane::calc {

AreaView::AreaView(const Area& area, const CellStore& cells, const SpillOverlay* overlay, Host& host)
    : area_(area), host_(&host), cells_(&cells) {
  if (overlay) {
    overlay_ = overlay;
    if (inside(overlay->lower_bound(area.range().start)) == overlay->end()) overlay_ = nullptr;
  }
}

AreaView::AreaView(const Area& area, std::span<const NotedCell> noted, Host& host) : area_(area), host_(&host) {
  noted_count_ = static_cast<std::uint8_t>(std::min(noted.size(), max_noted));
  std::copy_n(noted.begin(), noted_count_, noted_.begin());
}

Value AreaView::formula_value(CellRef at) const { return host_->cell_value(area_.sheet, at.row, at.col); }

SpillOverlay::const_iterator AreaView::inside(SpillOverlay::const_iterator it) const {
  // Jumps over the parts of each row outside the area's columns, as the overlay may hold far
  // more cells than the area.
  const auto end = overlay_->end();
  while (it != end && it->first.row <= area_.last_row) {
    if (it->first.col < area_.first_col) it = overlay_->lower_bound(CellRef{it->first.row, area_.first_col});
    else if (it->first.col > area_.last_col) it = overlay_->lower_bound(CellRef{it->first.row + 1, area_.first_col});
    else return it;
  }
  return end;
}

Value AreaView::to_array() const {
  if (!host_) return value_;
  const std::size_t cols = area_.cols();
  std::vector<Value> out(static_cast<std::size_t>(area_.cells()));
  walk_cells([&](CellRef at, const Value& v) {
    out[std::size_t(at.row - area_.first_row) * cols + (at.col - area_.first_col)] = v;
    return true;
  });
  auto arr = Array::create(area_.rows(), cols, std::move(out));
  if (!arr) return Value::error(CellError::Value);
  return Value::array(std::move(*arr));
}

}  // namespace quorvane::calc
