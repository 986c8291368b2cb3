// PassHost: the rows of a wave's cells by column, so that long column reads skip the lookups of
// the many formulas the wave does not compute.
#include <algorithm>
#include <array>
#include <utility>

#include "calc/pass_host.h"

namespace quorvane::calc {

const std::vector<std::uint32_t>* PassHost::due_rows_in(std::size_t sheet, std::uint32_t col) {
  // Only a wave over part of a graph gains: a full one computes nearly every formula read.
  if (!ids_ || order_.size() * 2 > ids_->id_bound()) return nullptr;
  if (!due_rows_listed_) {
    due_rows_listed_ = true;
    // A wave walks its rows across the same few columns: the lists of the last two columns met
    // are kept at hand, so most cells cost no hashing (a map's entries stay where they are).
    std::array<std::pair<SheetCol, std::vector<std::uint32_t>*>, 2> recent{};
    for (std::uint32_t id : order_) {
      const CellKey& k = ids_->key(id);
      const SheetCol at{k.sheet, k.cell.col};
      std::vector<std::uint32_t>* rows;
      if (recent[0].second && recent[0].first == at) {
        rows = recent[0].second;
      } else if (recent[1].second && recent[1].first == at) {
        rows = recent[1].second;
        std::swap(recent[0], recent[1]);
      } else {
        rows = &due_rows_[at];
        recent[1] = recent[0];
        recent[0] = {at, rows};
      }
      rows->push_back(k.cell.row);
    }
    // The wave's cells mostly come in key order, each column's rows ascending already.
    for (auto& [at, rows] : due_rows_)
      if (!std::is_sorted(rows.begin(), rows.end())) std::sort(rows.begin(), rows.end());
  }
  static const std::vector<std::uint32_t> none;
  auto it = due_rows_.find(SheetCol{sheet, col});
  return it == due_rows_.end() ? &none : &it->second;
}

}  // namespace quorvane::calc
