// PassHost: the rows of a wave's cells by column, so that long column reads skip the lookups of
// the many formulas the wave does not compute.
#include <algorithm>

#include "calc/pass_host.h"

namespace quorvane::calc {

const std::vector<std::uint32_t>* PassHost::due_rows_in(std::size_t sheet, std::uint32_t col) {
  // Only a wave over part of a graph gains: a full one computes nearly every formula read.
  if (!ids_ || order_.size() * 2 > ids_->id_bound()) return nullptr;
  auto [it, fresh] = due_rows_.try_emplace(SheetCol{sheet, col});
  std::vector<std::uint32_t>& rows = it->second;
  if (!fresh) return &rows;
  // One pass over the wave for each column asked about (a wave's reads ask about a few): the
  // wave's other columns, whole columns of a running total, are not copied out.
  // The keys lie by node id, a cache miss apart: each is asked for some cells ahead.
  constexpr std::size_t keys_ahead = 16;
  const std::size_t n = order_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i + keys_ahead < n) __builtin_prefetch(&ids_->key(order_[i + keys_ahead]));
    const CellKey& k = ids_->key(order_[i]);
    if (k.cell.col == col && k.sheet == sheet) rows.push_back(k.cell.row);
  }
  // The wave's cells mostly come in key order, the rows ascending already.
  if (!std::is_sorted(rows.begin(), rows.end())) std::sort(rows.begin(), rows.end());
  return &rows;
}

}  // namespace quorvane::calc
